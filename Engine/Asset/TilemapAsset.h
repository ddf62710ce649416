#pragma once

#include "Asset/Asset.h"

namespace Zelvane {

// The cells of a tilemap, each naming a tile asset.
class TilemapAsset : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Tilemap; }
	AssetType GetAssetType() const override { return GetStaticType(); }
};

}
