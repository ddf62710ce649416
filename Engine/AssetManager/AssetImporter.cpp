/*
 * Maps asset kinds to the serializers that read and write them, and sends load requests through
 * that map. Init fills it with the built-in serializers and, for scenes and prefabs, with whatever
 * a factory installed earlier makes, or a placeholder that refuses to load. Factories are kept in
 * a second map that Init doesn't clear, so they outlast a rebuild while serializers set directly
 * do not. Neither map is locked.
 */
#include "AssetManager/AssetImporter.h"

#include "AssetManager/AnimatorGraphSerializer.h"
#include "AssetManager/FileAssetSerializers.h"
#include "AssetManager/ParticleAssetSerializer.h"
#include "AssetManager/SequenceSerializer.h"
#include "AssetManager/StringTableSerializer.h"
#include "AssetManager/TerrainAssetSerializer.h"
#include "AssetManager/TileSerializers.h"
#include "AssetManager/VisualScriptSerializer.h"
#include "Audio/AudioMixerSerializer.h"
#include "Content/MaterialSerializer.h"
#include "Content/MeshAssetSerializers.h"
#include "Content/ModelImport/AnimationImporter.h"
#include "Content/ModelImport/MeshImporter.h"
#include "Content/RenderTextureSerializer.h"
#include "Core/Log.h"

#include <memory>
#include <unordered_map>

namespace Zelvane {

namespace {
	std::unordered_map<AssetType, std::unique_ptr<AssetSerializer>> s_Serializers;

	void WarnNoImporter(AssetType type)
	{
		ZV_CORE_WARN("There's no importer for assets of type {0}", AssetTypeToString(type));
	}

	// Holds the place of a kind whose reader is not part of the engine yet; it answers as if
	// the kind had no importer.
	class UnavailableAssetSerializer : public AssetSerializer
	{
	public:
		explicit UnavailableAssetSerializer(AssetType type) : m_Type(type) {}
		// Saving does nothing and gives no warning; Load is where the missing reader is reported.
		void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override {}
		bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override
		{
			WarnNoImporter(m_Type);
			return false;
		}

	private:
		AssetType m_Type;
	};

	template<typename T>
	void Register(AssetType type)
	{
		s_Serializers[type] = std::make_unique<T>();
	}

	void RegisterUnavailable(AssetType type)
	{
		s_Serializers[type] = std::make_unique<UnavailableAssetSerializer>(type);
	}

	std::unordered_map<AssetType, AssetImporter::SerializerFactory> s_InstalledFactories;

	void RegisterInstalled(AssetType type)
	{
		const auto factory = s_InstalledFactories.find(type);
		if (factory == s_InstalledFactories.end())
			RegisterUnavailable(type);
		else
			s_Serializers[type] = factory->second();
	}
}

void AssetImporter::Init()
{
	s_Serializers.clear();
	RegisterInstalled(AssetType::Scene);
	Register<Texture2DAssetSerializer>(AssetType::Texture);
	Register<AudioFileAssetSerializer>(AssetType::Audio);
	RegisterInstalled(AssetType::Prefab);
	Register<FontAssetSerializer>(AssetType::Font);
	Register<MaterialAssetSerializer>(AssetType::Material);
	Register<MeshAssetSerializer>(AssetType::Mesh);
	Register<AnimationAssetSerializer>(AssetType::Animation);
	// The mesh entry asks for the import settings of its source at each call, not once here at
	// start-up.
	SetModelImporter({
		[](const std::filesystem::path& source) { return ImportMesh(source, LoadMeshImportSettings(source)); },
		ImportFirstAnimationClip,
	});
	Register<ShaderAssetSerializer>(AssetType::Shader);
	Register<TerrainAssetSerializer>(AssetType::Terrain);
	Register<RenderTextureAssetSerializer>(AssetType::RenderTexture);
	Register<AudioMixerAssetSerializer>(AssetType::AudioMixer);
	Register<TileAssetSerializer>(AssetType::Tile);
	Register<TilePaletteAssetSerializer>(AssetType::TilePalette);
	Register<TilemapAssetSerializer>(AssetType::Tilemap);
	Register<ParticleAssetSerializer>(AssetType::Particle);
	Register<AnimatorGraphAssetSerializer>(AssetType::Animator);
	Register<SequenceAssetSerializer>(AssetType::Sequence);
	Register<StringTableAssetSerializer>(AssetType::StringTable);
	Register<VisualScriptAssetSerializer>(AssetType::VisualScript);
}

bool AssetImporter::Load(const AssetMetadata& metadata, Ref<Asset>& asset)
{
	// Without a serializer the caller's asset reference is left untouched.
	const AssetSerializer* serializer = GetSerializer(metadata.Type);
	if (!serializer)
	{
		WarnNoImporter(metadata.Type);
		return false;
	}
	return serializer->Load(metadata, asset);
}

void AssetImporter::InstallSerializer(AssetType type, SerializerFactory factory)
{
	// Stored first, because RegisterInstalled looks the factory up in this map; the kind's
	// serializer is then replaced at once, without waiting for the next Init. The factory must be
	// callable, since calling an empty std::function throws.
	s_InstalledFactories[type] = std::move(factory);
	RegisterInstalled(type);
}

void AssetImporter::SetSerializer(AssetType type, std::unique_ptr<AssetSerializer> serializer)
{
	// Takes ownership and destroys the serializer it replaces. A null one makes Load answer as if
	// the kind had no importer, though the kind still counts in GetSerializerCount.
	s_Serializers[type] = std::move(serializer);
}

const AssetSerializer* AssetImporter::GetSerializer(AssetType type)
{
	auto entry = s_Serializers.find(type);
	// The map keeps ownership; the pointer holds until the kind's serializer is replaced or Init
	// runs.
	return entry != s_Serializers.end() ? entry->second.get() : nullptr;
}

size_t AssetImporter::GetSerializerCount()
{
	return s_Serializers.size();
}

}
