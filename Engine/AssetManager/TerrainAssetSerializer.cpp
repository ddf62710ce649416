#include "AssetManager/TerrainAssetSerializer.h"

#include "Content/TerrainAsset.h"
#include "Utils/BinaryReader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace Zelvane {

namespace {
	constexpr char Magic[4] = { 'Z', 'V', 'T', 'R' };
	constexpr uint32_t CurrentVersion = 3;
	constexpr uint32_t LayerCount = 4;
	constexpr uint32_t MinChunkResolution = 3, MaxChunkResolution = 129;
	constexpr uint32_t MaxLodLevels = 6;

	// A 4096 x 4096 RGBA8 splat map: the most a file cut short may have zeros filled in for.
	constexpr uint32_t MaxZeroFilledSplatBytes = 4096u * 4096u * 4u;

	// The splat bytes a file cut short still holds, the missing ones zero. A count beyond both the
	// file and a 4096 x 4096 map is refused before anything is reserved: a word overwritten in the
	// count must not reserve gigabytes of zeros.
	bool ReadSplatData(BinaryReader& reader, uint32_t count, std::vector<uint8_t>& out)
	{
		if (count <= reader.Remaining())
			return reader.ReadArray(out, count);
		if (count > MaxZeroFilledSplatBytes)
			return false;
		const size_t present = reader.Remaining();
		out.assign(count, 0);
		reader.ReadBytes(out.data(), present);
		reader.Fail(); // the file has ended
		return true;
	}

	// Version 2 on: the splat map, the layers and the shading values. Every short read keeps the
	// field's new value, except that a splat resolution or count the file does not hold reads 0.
	bool ReadSplatAndLayers(BinaryReader& reader, TerrainAsset& terrain)
	{
		terrain.SplatResolution = 0;
		reader.Read(terrain.SplatResolution);
		uint32_t splatBytes = 0;
		if (reader.Read(splatBytes) && !ReadSplatData(reader, splatBytes, terrain.SplatData))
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

namespace {
	// Magic, version, Resolution, Size, HeightScale and the height count H.
	constexpr size_t HeaderSize = 24;
	static_assert(HeaderSize == TerrainFileHeightsOffset);

	struct Header
	{
		uint32_t Version = 0;
		uint32_t HeightCount = 0;
	};

	// A new terrain with the header's fields; null for a wrong magic or a short header.
	Ref<TerrainAsset> ReadHeader(BinaryReader& reader, Header& header)
	{
		uint32_t resolution = 0;
		float extent = 0.0f, heightScale = 0.0f;
		if (!reader.Match(Magic, sizeof(Magic)) || !reader.Read(header.Version) || !reader.Read(resolution) || !reader.Read(extent)
			|| !reader.Read(heightScale) || !reader.Read(header.HeightCount))
			return nullptr;
		Ref<TerrainAsset> terrain = Ref<TerrainAsset>::Create();
		terrain->Resolution = resolution;
		terrain->Size = extent;
		terrain->HeightScale = heightScale;
		return terrain;
	}

	// What follows the heights; false when the splat bytes don't fit.
	bool ReadAfterHeights(BinaryReader& reader, uint32_t version, TerrainAsset& terrain)
	{
		if (version < 2)
		{
			terrain.EnsureSplatmap();
		}
		else
		{
			if (!ReadSplatAndLayers(reader, terrain))
				return false;
			// Later versions are read as this one; what follows is theirs.
			if (version >= 3)
				ReadChunking(reader, terrain);
		}
		terrain.NeedsRebuild = true;
		return true;
	}

	struct FileCloser
	{
		void operator()(std::FILE* file) const { std::fclose(file); }
	};
	using File = std::unique_ptr<std::FILE, FileCloser>;

	bool ReadExactly(std::FILE* file, void* out, size_t size)
	{
		return size == 0 || std::fread(out, 1, size, file) == size;
	}

	// The heights read from the file straight into their list, which grows without a fill.
	bool ReadHeights(std::FILE* file, uint32_t count, TerrainHeights& heights)
	{
		heights.resize(count);
		return ReadExactly(file, heights.data(), size_t(count) * sizeof(float));
	}
}

Ref<TerrainAsset> ReadTerrainFile(const uint8_t* data, size_t size)
{
	BinaryReader reader(data, size);
	Header header;
	Ref<TerrainAsset> terrain = ReadHeader(reader, header);
	if (!terrain || !reader.ReadArray(terrain->Heights, header.HeightCount) || !ReadAfterHeights(reader, header.Version, *terrain))
		return nullptr;
	return terrain;
}

Ref<TerrainAsset> ReadTerrainFile(const std::string& path)
{
	std::error_code error;
	const uintmax_t size = std::filesystem::file_size(path, error);
	const File file(error ? nullptr : std::fopen(path.c_str(), "rb"));
	if (!file)
		return nullptr;
	// Unbuffered: the heights go from the file into their list with no copy in between.
	std::setvbuf(file.get(), nullptr, _IONBF, 0);

	uint8_t headerBytes[HeaderSize];
	const size_t headerSize = std::min<uintmax_t>(size, HeaderSize);
	if (!ReadExactly(file.get(), headerBytes, headerSize))
		return nullptr;
	BinaryReader headerReader(headerBytes, headerSize);
	Header header;
	Ref<TerrainAsset> terrain = ReadHeader(headerReader, header);
	// The height count is held against the bytes that remain before anything is reserved.
	const uintmax_t remaining = size - headerSize;
	if (!terrain || uint64_t(header.HeightCount) * sizeof(float) > remaining || !ReadHeights(file.get(), header.HeightCount, terrain->Heights))
		return nullptr;

	std::vector<uint8_t> rest(size_t(remaining - uint64_t(header.HeightCount) * sizeof(float)));
	if (!ReadExactly(file.get(), rest.data(), rest.size()))
		return nullptr;
	BinaryReader restReader(rest.data(), rest.size());
	if (!ReadAfterHeights(restReader, header.Version, *terrain))
		return nullptr;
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
	Ref<TerrainAsset> terrain = ReadTerrainFile(AssetFileOnDisk(metadata));
	if (!terrain)
		return false;
	terrain->Handle = metadata.Handle;
	asset = terrain;
	return true;
}

}
