#pragma once

#include "Asset/Asset.h"

namespace Zelvane {

// The cells of a tilemap, each naming a tile asset.
class TilemapAsset : public Asset
{
public:
	AssetType GetAssetType() const override { return AssetType::Tilemap; }
};

}
