#include "AssetManager/TerrainAssetSerializer.h"

#include "Content/TerrainAsset.h"
#include "Utils/BinaryReader.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace Zelvane {

namespace {
	constexpr char Magic[4] = { 'Z', 'V', 'T', 'R' };
	constexpr uint32_t CurrentVersion = 3;
	constexpr uint32_t LayerCount = 4;
	constexpr uint32_t MinChunkResolution = 3, MaxChunkResolution = 129;
	constexpr uint32_t MaxLodLevels = 6;

	// Version 2 on: the splat map, the layers and the shading values. Every short read keeps the
	// field's new value, except that a splat resolution or count the file does not hold reads 0.
	bool ReadSplatAndLayers(BinaryReader& reader, TerrainAsset& terrain)
	{
		terrain.SplatResolution = 0;
		reader.Read(terrain.SplatResolution);
		uint32_t splatBytes = 0;
		// A count the remaining bytes can't hold is refused before anything is reserved.
		if (reader.Read(splatBytes) && !reader.ReadArray(terrain.SplatData, splatBytes))
			return false;

		uint32_t layers = 0;
		reader.Read(layers);
		for (uint32_t i = 0; i < layers; i++)
		{
			uint64_t handle = 0;
			float tiling = 32.0f;
			if (!reader.Read(handle))
				break;
			reader.Read(tiling);
			if (i < LayerCount)
			{
				terrain.LayerTextures[i] = AssetHandle(handle);
				terrain.LayerTiling[i] = tiling;
			}
		}
		reader.Read(terrain.ShadingValueA);
		reader.Read(terrain.ShadingValueB);
		return true;
	}

	void ReadChunking(BinaryReader& reader, TerrainAsset& terrain)
	{
		uint32_t chunkResolution = 33, lodLevels = 4;
		if (!reader.Read(chunkResolution) || !reader.Read(lodLevels))
			return;
		terrain.ChunkResolution = int32_t(std::clamp(chunkResolution, MinChunkResolution, MaxChunkResolution));
		terrain.LODCount = int32_t(std::clamp(lodLevels, 1u, MaxLodLevels));
	}
}

std::vector<uint8_t> WriteTerrainFile(const TerrainAsset& terrain)
{
	std::vector<uint8_t> bytes;
	BinaryWriter writer(bytes);
	writer.WriteBytes(Magic, sizeof(Magic));
	writer.Write(CurrentVersion);
	writer.Write(terrain.Resolution);
	writer.Write(terrain.Size);
	writer.Write(terrain.HeightScale);
	writer.Write(uint32_t(terrain.Heights.size()));
	writer.WriteArray(terrain.Heights);
	writer.Write(terrain.SplatResolution);
	writer.Write(uint32_t(terrain.SplatData.size()));
	writer.WriteArray(terrain.SplatData);
	writer.Write(LayerCount);
	for (uint32_t i = 0; i < LayerCount; i++)
	{
		writer.Write(uint64_t(terrain.LayerTextures[i]));
		writer.Write(terrain.LayerTiling[i]);
	}
	writer.Write(terrain.ShadingValueA);
	writer.Write(terrain.ShadingValueB);
	writer.Write(uint32_t(terrain.ChunkResolution));
	writer.Write(uint32_t(terrain.LODCount));
	return bytes;
}

Ref<TerrainAsset> ReadTerrainFile(const uint8_t* data, size_t size)
{
	BinaryReader reader(data, size);
	uint32_t version = 0, resolution = 0, heightCount = 0;
	float extent = 0.0f, heightScale = 0.0f;
	if (!reader.Match(Magic, sizeof(Magic)) || !reader.Read(version) || !reader.Read(resolution) || !reader.Read(extent)
		|| !reader.Read(heightScale) || !reader.Read(heightCount))
		return nullptr;

	Ref<TerrainAsset> terrain = Ref<TerrainAsset>::Create();
	terrain->Resolution = resolution;
	terrain->Size = extent;
	terrain->HeightScale = heightScale;
	if (!reader.ReadArray(terrain->Heights, heightCount))
		return nullptr;

	if (version < 2)
	{
		terrain->EnsureSplatmap();
	}
	else
	{
		if (!ReadSplatAndLayers(reader, *terrain))
			return nullptr;
		// Later versions are read as this one; what follows is theirs.
		if (version >= 3)
			ReadChunking(reader, *terrain);
	}
	terrain->NeedsRebuild = true;
	return terrain;
}

void TerrainAssetSerializer::Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const
{
	if (!asset || asset->GetAssetType() != AssetType::Terrain)
		return;
	const Ref<TerrainAsset> terrain = asset.As<TerrainAsset>();
	const std::vector<uint8_t> bytes = WriteTerrainFile(*terrain);
	WriteAssetFile(metadata, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool TerrainAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	uint64_t size = 0;
	const std::unique_ptr<uint8_t[]> bytes = ReadAssetFileFromDisk(metadata, size);
	if (!bytes)
		return false;
	Ref<TerrainAsset> terrain = ReadTerrainFile(bytes.get(), size_t(size));
	if (!terrain)
		return false;
	terrain->Handle = metadata.Handle;
	asset = terrain;
	return true;
}

}
