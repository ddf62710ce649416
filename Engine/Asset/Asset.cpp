/*
 * Translates between asset kinds, their registry names and file extensions, using two constant
 * tables. Names convert both ways by position in the first table, while extensions are lowered and
 * searched for in the second, where several may lead to one kind. Whatever is not found becomes
 * None, so callers test for that value rather than for an error.
 */
#include "Asset/Asset.h"
#include "Asset/AssetExtensions.h"
#include "Asset/AssetMetadata.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

namespace Zelvane {

namespace {
	// Indexed by the kind's value.
	constexpr std::array<const char*, 23> TypeNames = {
		"None", "Scene", "Script", "Texture", "Audio", "Font", "Prefab", "MeshSource", "Mesh",
		"Material", "Animation", "Shader", "Terrain", "RenderTexture", "AudioMixer", "Tile",
		"TilePalette", "Tilemap", "Particle", "Animator", "Sequence", "StringTable", "VisualScript",
	};

	// Extension is written in lower case with its dot, because the lookup lowers only the text it
	// is given; an entry with a capital would never match.
	struct ExtensionEntry
	{
		std::string_view Extension;
		AssetType Type;
	};

	// Model files register as Mesh; nothing maps to MeshSource or Animation.
	constexpr ExtensionEntry AssetExtensionMap[] = {
		{ ".zelvane", AssetType::Scene },
		{ ".cs", AssetType::Script },
		{ ".png", AssetType::Texture }, { ".jpg", AssetType::Texture }, { ".gif", AssetType::Texture },
		{ ".bmp", AssetType::Texture }, { ".tga", AssetType::Texture },
		{ ".mp3", AssetType::Audio }, { ".wav", AssetType::Audio }, { ".ogg", AssetType::Audio },
		{ ".flac", AssetType::Audio },
		{ ".ttf", AssetType::Font }, { ".otf", AssetType::Font },
		{ ".zvprefab", AssetType::Prefab },
		{ ".fbx", AssetType::Mesh }, { ".gltf", AssetType::Mesh }, { ".glb", AssetType::Mesh },
		{ ".obj", AssetType::Mesh }, { ".x", AssetType::Mesh }, { ".3ds", AssetType::Mesh },
		{ ".dae", AssetType::Mesh }, { ".blend", AssetType::Mesh }, { ".ply", AssetType::Mesh },
		{ ".stl", AssetType::Mesh }, { ".lwo", AssetType::Mesh }, { ".lws", AssetType::Mesh },
		{ ".ase", AssetType::Mesh }, { ".ms3d", AssetType::Mesh }, { ".md2", AssetType::Mesh },
		{ ".md3", AssetType::Mesh }, { ".md5mesh", AssetType::Mesh }, { ".mdl", AssetType::Mesh },
		{ ".ac", AssetType::Mesh }, { ".off", AssetType::Mesh }, { ".x3d", AssetType::Mesh },
		{ ".3mf", AssetType::Mesh }, { ".b3d", AssetType::Mesh }, { ".q3o", AssetType::Mesh },
		{ ".q3s", AssetType::Mesh }, { ".smd", AssetType::Mesh }, { ".cob", AssetType::Mesh },
		{ ".ogex", AssetType::Mesh }, { ".irrmesh", AssetType::Mesh }, { ".nff", AssetType::Mesh },
		{ ".ifc", AssetType::Mesh }, { ".dxf", AssetType::Mesh }, { ".hmp", AssetType::Mesh },
		{ ".xgl", AssetType::Mesh }, { ".zgl", AssetType::Mesh },
		{ ".zvmaterial", AssetType::Material },
		{ ".zvshader", AssetType::Shader }, { ".glsl", AssetType::Shader },
		{ ".zvterrain", AssetType::Terrain },
		{ ".zvrendertexture", AssetType::RenderTexture },
		{ ".zvmixer", AssetType::AudioMixer },
		{ ".zvtile", AssetType::Tile },
		{ ".zvtilepalette", AssetType::TilePalette },
		{ ".zvtilemap", AssetType::Tilemap },
		{ ".zvparticle", AssetType::Particle },
		{ ".zvanimator", AssetType::Animator },
		{ ".zvsequence", AssetType::Sequence },
		{ ".zvstringtable", AssetType::StringTable },
		{ ".zvvisualscript", AssetType::VisualScript },
	};
}

const char* AssetTypeToString(AssetType type)
{
	const auto index = static_cast<size_t>(type);
	// A value cast from a number may lie past the table: 22 gives "VisualScript", 23 falls back to
	// "None".
	return index < TypeNames.size() ? TypeNames[index] : TypeNames[0];
}

AssetType AssetTypeFromString(std::string_view name)
{
	// The position found is cast straight to the kind, so the table's order must follow the enum:
	// "Texture" is found at index 3, which is AssetType::Texture. Inserting a name in the middle
	// would shift every kind after it.
	for (size_t index = 0; index < TypeNames.size(); index++)
		if (name == TypeNames[index])
			return static_cast<AssetType>(index);
	return AssetType::None;
}

AssetMetadata& EmptyAssetMetadata()
{
	// One shared object, so that a lookup can return a reference even when there is no record. Its
	// handle stays 0 as long as nobody writes to it, and IsUsable is therefore false.
	static AssetMetadata empty;
	return empty;
}

AssetType AssetTypeFromExtension(std::string_view extension)
{
	std::string lower(extension);
	// Lowers only A to Z by hand, so the result does not depend on the locale and other bytes pass
	// unchanged: ".PNG" becomes ".png".
	std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
	for (const ExtensionEntry& entry : AssetExtensionMap)
		if (entry.Extension == lower)
			return entry.Type;
	return AssetType::None;
}

AssetType AssetTypeFromPath(const std::filesystem::path& path)
{
	// Only the last extension counts: "rock.old.png" gives ".png" and so Texture. A name without
	// an extension gives an empty string, which matches no entry.
	return AssetTypeFromExtension(path.extension().string());
}

bool AssetTypeHasExtension(AssetType type)
{
	// False for None as well, since no entry maps to it.
	return std::any_of(std::begin(AssetExtensionMap), std::end(AssetExtensionMap),
		[type](const ExtensionEntry& entry) { return entry.Type == type; });
}

size_t AssetExtensionCount()
{
	// Counts entries, not kinds: Texture alone adds five.
	return std::size(AssetExtensionMap);
}

}
