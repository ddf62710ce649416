#pragma once

#include "Asset/AssetSerializer.h"
#include "Content/TileAsset.h"
#include "Content/TilemapAsset.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Zelvane {

// ".zvtile" and ".zvtilepalette": one YAML document whose root map holds "Tile" or "TilePalette".
std::string SerializeTile(const TileAsset& tile);
std::string SerializeTilePalette(const TilePaletteAsset& palette);
// Null when the root key is missing or the text is damaged (logged, naming `source`).
Ref<TileAsset> DeserializeTile(const std::string& text, AssetHandle handle, std::string_view source);
Ref<TilePaletteAsset> DeserializeTilePalette(const std::string& text, AssetHandle handle, std::string_view source);

// ".zvtilemap": "ZVTM", version 1, the cell count, then per cell its key and tile handle, all
// little-endian.
std::string SerializeTilemap(const TilemapAsset& tilemap);
// Null for another magic (silently) or fewer bytes than the count needs (logged).
Ref<TilemapAsset> DeserializeTilemap(const uint8_t* data, uint64_t size, AssetHandle handle, std::string_view source);

class TileAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override;
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

class TilePaletteAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override;
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

class TilemapAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override;
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

}
