#pragma once

#include "Asset/Asset.h"

namespace Zelvane {

// One tile that tilemap cells name.
class TileAsset : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Tile; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	bool Collides = false; // cells of this tile get a 2D collider
};

}
