#pragma once

#include "Asset/AssetManagerBase.h"
#include "Asset/AssetRegistry.h"
#include "Asset/ReadMostlyMutex.h"

namespace Zelvane {

// The operations both asset managers share over their registry, loaded-asset and memory-asset
// maps; the managers differ in where their registry comes from and what they do with files.
class RegistryAssetManager : public AssetManagerBase
{
public:
	AssetType GetAssetType(AssetHandle handle) override;
	Ref<Asset> GetAsset(AssetHandle handle) override;
	void AddMemoryAsset(Ref<Asset> asset) override;
	bool ReloadAsset(AssetHandle handle) override;
	bool IsValidAssetHandle(AssetHandle handle) override;
	bool IsMemoryAsset(AssetHandle handle) override;
	bool IsAssetLoaded(AssetHandle handle) override;
	std::unordered_set<AssetHandle> GetAllAssetsOfType(AssetType type) override;
	const AssetMap& GetLoadedAssets() override { return m_LoadedAssets; }
	const AssetMap& GetMemoryAssets() override { return m_MemoryAssets; }
	void AddLoadedAsset(AssetHandle handle, const Ref<Asset>& asset) override;
	std::filesystem::path GetAssetFilePath(AssetHandle handle) override;
	bool UnloadAsset(AssetHandle handle) override;
	bool RemoveMemoryAsset(AssetHandle handle) override;
	uint32_t UnloadUnreferenced() override;

protected:
	// The handle's record, or the empty record; never inserts.
	AssetMetadata& FindMetadata(AssetHandle handle);

	AssetMap m_LoadedAssets;
	AssetMap m_MemoryAssets;
	// Over both maps: shared for look-ups, exclusive for changes. Taken before the registry
	// lock, never while an asset loads.
	ReadMostlyMutex m_Lock;
	AssetRegistry m_Registry;
};

}
