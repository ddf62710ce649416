#pragma once

#include "Asset/Asset.h"
#include "Renderer/Texture.h"

#include <glm/glm.hpp>

#include <vector>

namespace Zelvane {

// One cell picture: a region of a texture, a tint, whether it collides, and optionally an
// animation through other tiles.
class TileAsset : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Tile; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	AssetHandle Texture = 0;
	glm::vec4 UVRect = { 0.0f, 0.0f, 1.0f, 1.0f }; // u min, v min, u max, v max
	glm::vec4 Color = { 1.0f, 1.0f, 1.0f, 1.0f };
	bool Collides = false; // cells of this tile get a 2D collider
	std::vector<AssetHandle> AnimationFrames; // tiles shown in turn instead of this one
	float AnimationFPS = 4.0f;

	Ref<Texture2D> CachedTexture; // filled by the first draw; not in the file
};

// An ordered list of tiles, so that a script can name a tile by its position.
class TilePaletteAsset : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::TilePalette; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	std::vector<AssetHandle> Tiles;
	AssetHandle SourceTexture = 0;
	glm::ivec2 CellPixels = { 16, 16 };
};

}
