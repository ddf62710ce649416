#pragma once

#include "Asset/Asset.h"

namespace Zelvane {

// Height samples of a terrain.
class TerrainAsset : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Terrain; }
	AssetType GetAssetType() const override { return GetStaticType(); }
};

}
