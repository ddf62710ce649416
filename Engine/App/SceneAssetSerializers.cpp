/*
 * Connects scene and prefab files to the asset importer. Each Load creates an empty object, gives
 * it the record's handle and lets the matching reader fill it from the record's file; the
 * installer registers one factory per kind, so that the importer can make these serializers by
 * asset type.
 */
#include "App/SceneAssetSerializers.h"

#include "AssetManager/AssetImporter.h"
#include "AssetManager/EditorAssetManager.h"
#include "Scene/Prefab.h"
#include "Scene/PrefabSerializer.h"
#include "Scene/SceneSerializer.h"

#include <memory>

namespace Zelvane {

void SceneAssetSerializer::Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const
{
	SceneSerializer(asset.As<Scene>()).Serialize(EditorAssetManager::GetFileSystemPath(metadata).string());
}

bool SceneAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	Ref<Scene> scene = Ref<Scene>::Create();
	scene->Handle = metadata.Handle;
	// The out reference is replaced before the file is read, so after a false result it no longer
	// holds the old asset; callers must go by the return value.
	asset = scene;
	return SceneSerializer(scene).Deserialize(EditorAssetManager::GetFileSystemPath(metadata).string());
}

bool PrefabAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	Ref<Prefab> prefab = Ref<Prefab>::Create();
	prefab->Handle = metadata.Handle;
	asset = prefab;
	return PrefabSerializer(prefab).Deserialize(ResolveAssetPath(metadata).string());
}

void InstallSceneAssetSerializers()
{
	AssetImporter::InstallSerializer(AssetType::Scene, [] { return std::make_unique<SceneAssetSerializer>(); });
	AssetImporter::InstallSerializer(AssetType::Prefab, [] { return std::make_unique<PrefabAssetSerializer>(); });
}

}
