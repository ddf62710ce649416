#pragma once

#include "Asset/AssetSerializer.h"

namespace Zelvane {

// Scenes as assets: read with the scene reader from the file under the project's asset
// directory, in a packed game too.
class SceneAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override;
	// False when the scene reader rejects the file, so that no empty scene is kept as loaded.
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

// Prefabs as assets, read from the record's file as every asset is; the player writes none.
class PrefabAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override {}
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

// Lets every asset manager load scenes and prefabs.
void InstallSceneAssetSerializers();

}
