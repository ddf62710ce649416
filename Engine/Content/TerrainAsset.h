#pragma once

#include "Asset/Asset.h"

#include <cstdint>
#include <vector>

namespace Zelvane {

// Height samples of a terrain.
class TerrainAsset : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Terrain; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	uint32_t Resolution = 256; // height samples per side
	float Size = 100.0f;       // width and depth, centred on the entity
	float HeightScale = 1.0f;
	std::vector<float> Heights; // Resolution x Resolution, row by row: sample (x, z) at z x Resolution + x
};

}
