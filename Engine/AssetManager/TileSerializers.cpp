/*
 * Reads and writes three tile assets in two kinds of file: tiles and palettes as YAML text,
 * tilemaps as raw binary records. Each has a pair of functions working on text or bytes, and a
 * serializer class that adds the type check and the file access. The YAML readers fill gaps with
 * defaults, whereas the tilemap reader refuses a file whose records do not all fit. Loads set the
 * caller's reference only on success.
 */
#include "AssetManager/TileSerializers.h"

#include "AssetManager/YamlAssetFile.h"
#include "Core/Log.h"
#include "Utils/BinaryReader.h"
#include "Utils/YamlValues.h"

#include <yaml-cpp/yaml.h>

#include <cstring>
#include <memory>

namespace Zelvane {

namespace {

	constexpr char TilemapMagic[4] = { 'Z', 'V', 'T', 'M' };
	constexpr uint32_t TilemapVersion = 1;
	// A cell key of 8 bytes and a tile handle of 8 bytes. Being 64 bits wide, it also keeps the
	// size sum in SerializeTilemap from wrapping: 300,000,000 cells need 4,800,000,000 bytes, more
	// than 32 bits hold.
	constexpr uint64_t TilemapRecordSize = 16;

	// Each element in file order; one that does not convert (a map gives one per pair) reads 0.
	std::vector<AssetHandle> ReadHandles(const YAML::Node& node)
	{
		std::vector<AssetHandle> handles;
		if (!node || (!node.IsSequence() && !node.IsMap()))
			return handles;
		// A bad element keeps its place, so those after it do not shift: [12, x, 15] gives 12, 0,
		// 15.
		handles.reserve(node.size());
		for (const auto& element : node)
			handles.push_back(AssetHandle(element.as<uint64_t>(0)));
		return handles;
	}

	void WriteHandles(YAML::Emitter& out, const std::vector<AssetHandle>& handles)
	{
		// Written as plain 64-bit numbers, the form ReadHandles converts back.
		out << YAML::Flow << YAML::BeginSeq;
		for (AssetHandle handle : handles)
			out << uint64_t(handle);
		out << YAML::EndSeq;
	}

	// True only for an asset that is there and has exactly the type of T. The Serialize methods
	// test this before they cast, so a null or foreign asset writes no file.
	template<typename T>
	bool IsOfType(const Ref<Asset>& asset)
	{
		return asset && asset->GetAssetType() == T::GetStaticType();
	}

	void AppendRaw(std::string& bytes, const void* data, size_t size)
	{
		// Copies the value as it lies in memory, so the file has the byte order of the machine
		// that writes it.
		bytes.append(static_cast<const char*>(data), size);
	}

}

std::string SerializeTile(const TileAsset& tile)
{
	YAML::Emitter out;
	out << YAML::BeginMap << YAML::Key << "Tile" << YAML::Value << YAML::BeginMap;
	out << YAML::Key << "Texture" << YAML::Value << uint64_t(tile.Texture);
	out << YAML::Key << "UVRect" << YAML::Value << tile.UVRect;
	out << YAML::Key << "Color" << YAML::Value << tile.Color;
	out << YAML::Key << "Collides" << YAML::Value << tile.Collides;
	out << YAML::Key << "AnimationFPS" << YAML::Value << tile.AnimationFPS;
	out << YAML::Key << "AnimationFrames" << YAML::Value;
	WriteHandles(out, tile.AnimationFrames);
	out << YAML::EndMap << YAML::EndMap;
	return std::string(out.c_str()) + "\n";
}

std::string SerializeTilePalette(const TilePaletteAsset& palette)
{
	YAML::Emitter out;
	out << YAML::BeginMap << YAML::Key << "TilePalette" << YAML::Value << YAML::BeginMap;
	out << YAML::Key << "SourceTexture" << YAML::Value << uint64_t(palette.SourceTexture);
	// The reader accepts only a sequence of exactly two numbers here.
	out << YAML::Key << "CellPixels" << YAML::Value << YAML::Flow << YAML::BeginSeq << palette.CellPixels.x
		<< palette.CellPixels.y << YAML::EndSeq;
	out << YAML::Key << "Tiles" << YAML::Value;
	WriteHandles(out, palette.Tiles);
	out << YAML::EndMap << YAML::EndMap;
	return std::string(out.c_str()) + "\n";
}

Ref<TileAsset> DeserializeTile(const std::string& text, AssetHandle handle, std::string_view source)
{
	Ref<TileAsset> tile = Ref<TileAsset>::Create();
	tile->Handle = handle;
	const bool read = ReadYamlAssetText(text, "Tile", source, [&](const YAML::Node& root) {
		// The fallbacks differ: texture, collision and frame rate get fixed values (0, false, 4),
		// while the rectangle and the colour keep what a new tile starts with.
		tile->Texture = Yaml::ReadOr<UUID>(root["Texture"], 0);
		tile->UVRect = Yaml::ReadOr(root["UVRect"], tile->UVRect);
		tile->Color = Yaml::ReadOr(root["Color"], tile->Color);
		tile->Collides = Yaml::ReadOr(root["Collides"], false);
		tile->AnimationFPS = Yaml::ReadOr(root["AnimationFPS"], 4.0f);
		tile->AnimationFrames = ReadHandles(root["AnimationFrames"]);
	});
	// A failed read drops the tile, including the fields already set.
	return read ? tile : nullptr;
}

Ref<TilePaletteAsset> DeserializeTilePalette(const std::string& text, AssetHandle handle, std::string_view source)
{
	Ref<TilePaletteAsset> palette = Ref<TilePaletteAsset>::Create();
	palette->Handle = handle;
	const bool read = ReadYamlAssetText(text, "TilePalette", source, [&](const YAML::Node& root) {
		palette->SourceTexture = Yaml::ReadOr<UUID>(root["SourceTexture"], 0);
		// Taken only from exactly two numbers; a word among them is a damaged file.
		const YAML::Node cellPixels = root["CellPixels"];
		// With any other shape, such as one number or three, the palette keeps its default cell
		// size. The conversions have no fallback value, so a word throws, unlike in ReadHandles,
		// where it reads 0.
		if (cellPixels && cellPixels.IsSequence() && cellPixels.size() == 2)
			palette->CellPixels = { cellPixels[0].as<int32_t>(), cellPixels[1].as<int32_t>() };
		palette->Tiles = ReadHandles(root["Tiles"]);
	});
	return read ? palette : nullptr;
}

std::string SerializeTilemap(const TilemapAsset& tilemap)
{
	// The format stores the count in 32 bits, so it is narrowed once here and used for both the
	// reserve and the header.
	const auto count = uint32_t(tilemap.Cells.size());
	std::string bytes;
	// The header takes 12 bytes: magic, version and count of 4 each. A map of 3 cells makes 12 +
	// 16 * 3 = 60 bytes.
	bytes.reserve(12 + TilemapRecordSize * count);
	AppendRaw(bytes, TilemapMagic, sizeof(TilemapMagic));
	AppendRaw(bytes, &TilemapVersion, sizeof(TilemapVersion));
	AppendRaw(bytes, &count, sizeof(count));
	// Records follow the order in which the map is walked; the reader does not depend on it.
	for (const auto& [key, tile] : tilemap.Cells)
	{
		// Copied into a plain integer so that exactly the 8 bytes of the handle are written.
		const uint64_t handle = tile;
		AppendRaw(bytes, &key, sizeof(key));
		AppendRaw(bytes, &handle, sizeof(handle));
	}
	return bytes;
}

Ref<TilemapAsset> DeserializeTilemap(const uint8_t* data, uint64_t size, AssetHandle handle, std::string_view source)
{
	BinaryReader reader(data, size_t(size));
	// A wrong magic returns null without a message from here; only a file that is cut short is
	// logged.
	if (!reader.Match(TilemapMagic, sizeof(TilemapMagic)))
		return nullptr;

	// The version is not looked at: a later version with this layout still loads.
	uint32_t version = 0, count = 0;
	// The count comes from the file, so it is held against the bytes left before anything is
	// reserved. A count of 1000 needs 16,000 bytes after the header.
	if (!reader.Read(version) || !reader.Read(count) || !reader.FitsRecords(count, TilemapRecordSize))
	{
		ZV_CORE_ERROR("[Asset] Tilemap '{0}' is cut short", source);
		return nullptr;
	}

	Ref<TilemapAsset> tilemap = Ref<TilemapAsset>::Create();
	tilemap->Handle = handle;
	tilemap->Cells.reserve(count);
	for (uint32_t i = 0; i < count; i++)
	{
		// The results of these reads are not tested because FitsRecords has already accepted the
		// whole run of records. The order, key and then tile, must match SerializeTilemap.
		uint64_t key = 0, tile = 0;
		reader.Read(key);
		reader.Read(tile);
		tilemap->Cells.insert_or_assign(key, AssetHandle(tile)); // a later record of a cell wins
	}
	return tilemap;
}

void TileAssetSerializer::Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const
{
	if (IsOfType<TileAsset>(asset))
		WriteAssetFile(metadata, SerializeTile(*asset.As<TileAsset>()));
}

bool TileAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	// The path is passed only as the name to show in log messages.
	Ref<TileAsset> tile = DeserializeTile(ReadAssetFileText(metadata), metadata.Handle, metadata.FilePath.string());
	if (!tile)
		return false;
	asset = tile;
	return true;
}

void TilePaletteAssetSerializer::Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const
{
	if (IsOfType<TilePaletteAsset>(asset))
		WriteAssetFile(metadata, SerializeTilePalette(*asset.As<TilePaletteAsset>()));
}

bool TilePaletteAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	Ref<TilePaletteAsset> palette = DeserializeTilePalette(ReadAssetFileText(metadata), metadata.Handle, metadata.FilePath.string());
	if (!palette)
		return false;
	asset = palette;
	return true;
}

void TilemapAssetSerializer::Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const
{
	if (IsOfType<TilemapAsset>(asset))
		WriteAssetFile(metadata, SerializeTilemap(*asset.As<TilemapAsset>()));
}

bool TilemapAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	uint64_t size = 0;
	// Fetched as bytes with their size, not as text, since the records are binary. The buffer is
	// owned here and may go at the end of the call: the tilemap keeps copies of the keys and
	// handles, not pointers into it.
	const std::unique_ptr<uint8_t[]> bytes = ReadAssetFileFromDisk(metadata, size);
	if (!bytes)
		return false;
	Ref<TilemapAsset> tilemap = DeserializeTilemap(bytes.get(), size, metadata.Handle, metadata.FilePath.string());
	if (!tilemap)
		return false;
	asset = tilemap;
	return true;
}

}
