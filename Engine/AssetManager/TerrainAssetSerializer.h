#pragma once

#include "Asset/AssetSerializer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane {

class TerrainAsset;

// Terrains in their binary file ("ZVTR", version 3; versions 1 and 2 are read too). The reader
// takes the file from the disk: in a packed game it is first copied out of the packs, and a copy
// already on disk wins.
class TerrainAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override;
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

std::vector<uint8_t> WriteTerrainFile(const TerrainAsset& terrain);
// A new terrain from the file's bytes; null for a wrong magic, a short header, or heights or
// splat bytes that the file can't hold.
Ref<TerrainAsset> ReadTerrainFile(const uint8_t* data, size_t size);
// The same, from the file at the path; null as well when it can't be opened.
Ref<TerrainAsset> ReadTerrainFile(const std::string& path);

}
