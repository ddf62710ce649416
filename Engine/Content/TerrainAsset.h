#pragma once

#include "Asset/Asset.h"

namespace Zelvane {

// Height samples of a terrain.
class TerrainAsset : public Asset
{
public:
	AssetType GetAssetType() const override { return AssetType::Terrain; }
};

}
