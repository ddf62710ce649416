#pragma once

#include "Core/Ref.h"
#include "Core/UUID.h"

#include <cstdint>
#include <string_view>

namespace Zelvane {

using AssetHandle = UUID;

enum class AssetType : uint16_t
{
	None = 0,
	Scene = 1,
	Script = 2,
	Texture = 3,
	Audio = 4,
	Font = 5,
	Prefab = 6,
	MeshSource = 7,
	Mesh = 8,
	Material = 9,
	Animation = 10,
	Shader = 11,
	Terrain = 12,
	RenderTexture = 13,
	AudioMixer = 14,
	Tile = 15,
	TilePalette = 16,
	Tilemap = 17,
	Particle = 18,
	Animator = 19,
	Sequence = 20,
	StringTable = 21,
	VisualScript = 22,
};

// Base of every asset, and of other shared engine objects that use it for counting and a handle.
class Asset : public RefCounted
{
public:
	virtual ~Asset() = default;
	virtual AssetType GetAssetType() const { return AssetType::None; }
	virtual bool operator==(const Asset& other) const { return Handle == other.Handle; }
	virtual bool operator!=(const Asset& other) const { return !(*this == other); }

	AssetHandle Handle = 0;
};

// The kind's name as the registry file stores it; "None" for any value outside the table.
const char* AssetTypeToString(AssetType type);
// Exact, case-sensitive match of a kind's name; None for any other text.
AssetType AssetTypeFromString(std::string_view name);

}
