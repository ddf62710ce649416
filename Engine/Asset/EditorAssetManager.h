/*
 * An asset manager that answers as if the project were empty: lookups give None, null or an empty
 * path, tests and unloads give false, and added assets are ignored. Code that goes through the
 * base interface can run against it and simply finds nothing.
 */
#pragma once

#include "Asset/AssetManagerBase.h"

namespace Zelvane {

// Asset manager of an unpacked project: its registry file lies under the project's folder.
// It reads no registry yet, so it knows no handle.
class EditorAssetManager : public AssetManagerBase
{
public:
	EditorAssetManager() = default;
	~EditorAssetManager() override;

	AssetType GetAssetType(AssetHandle handle) override { return AssetType::None; }
	Ref<Asset> GetAsset(AssetHandle handle) override { return nullptr; }
	// The reference passed in is released on return, so the asset lives on only if someone else
	// holds it.
	void AddMemoryAsset(Ref<Asset> asset) override {}
	bool ReloadAsset(AssetHandle handle) override { return false; }
	bool IsValidAssetHandle(AssetHandle handle) override { return false; }
	bool IsMemoryAsset(AssetHandle handle) override { return false; }
	bool IsAssetLoaded(AssetHandle handle) override { return false; }
	std::unordered_set<AssetHandle> GetAllAssetsOfType(AssetType type) override { return {}; }
	const AssetMap& GetLoadedAssets() override { return m_LoadedAssets; }
	const AssetMap& GetMemoryAssets() override { return m_MemoryAssets; }
	void AddLoadedAsset(AssetHandle handle, const Ref<Asset>& asset) override {}
	std::filesystem::path GetAssetFilePath(AssetHandle handle) override { return {}; }
	bool UnloadAsset(AssetHandle handle) override { return false; }
	uint32_t UnloadUnreferenced() override { return 0; }

private:
	// Both maps stay empty, as nothing here inserts into them; they exist because the getters must
	// return a reference to something that outlives the call.
	AssetMap m_LoadedAssets;
	AssetMap m_MemoryAssets;
};

}
