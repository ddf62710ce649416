#pragma once

#include "Asset/AssetSerializer.h"
#include "Content/Animation.h"
#include "Content/Mesh.h"

#include <filesystem>
#include <functional>

namespace Zelvane {

// Meshes and clips come from model files through binary caches: in a packed game the caches
// are read from the packs ("Cache/Mesh/<handle>.zvmesh", "Cache/Animation/<handle>.zvanim");
// in a project they sit under the project directory and are rebuilt from the model whenever
// their time stamp differs from the model's (and, for meshes, its ".import" file's).
class MeshAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override {}
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

class AnimationAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override {}
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

// The model importer the loaders call when a cache must be rebuilt; either function may be
// empty, and the loaders then treat the model as missing. Each logs its own failures.
struct ModelImporter
{
	std::function<Ref<MeshSource>(const std::filesystem::path& source)> ImportMesh;
	std::function<Ref<Animation>(const std::filesystem::path& source)> ImportFirstAnimationClip;
};
void SetModelImporter(ModelImporter importer);

// "Cache/Mesh/<handle>.zvmesh" and "Cache/Animation/<handle>.zvanim", relative to the pack root
// or the project directory.
std::filesystem::path MeshCachePath(AssetHandle handle);
std::filesystem::path AnimationCachePath(AssetHandle handle);
// The model's import settings file: its path with ".import" appended.
std::filesystem::path GetImportSettingsPath(const std::filesystem::path& source);

}
