#pragma once

#include "Asset/Asset.h"
#include "Core/Ref.h"

#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace Zelvane {

using AssetMap = std::unordered_map<AssetHandle, Ref<Asset>>;

// The process-wide asset manager's interface; Project::SetActive creates the concrete one.
// The virtual operations keep this order.
class AssetManagerBase : public RefCounted
{
public:
	virtual ~AssetManagerBase() = default;

	virtual AssetType GetAssetType(AssetHandle handle) = 0;
	// The asset for the handle, loaded on first use; null when there is none or it does not load.
	virtual Ref<Asset> GetAsset(AssetHandle handle) = 0;
	// The asset already carries its handle.
	virtual void AddMemoryAsset(Ref<Asset> asset) = 0;
	virtual bool ReloadAsset(AssetHandle handle) = 0;
	virtual bool IsValidAssetHandle(AssetHandle handle) = 0;
	virtual bool IsMemoryAsset(AssetHandle handle) = 0;
	// False for memory assets.
	virtual bool IsAssetLoaded(AssetHandle handle) = 0;
	virtual std::unordered_set<AssetHandle> GetAllAssetsOfType(AssetType type) = 0;
	// The maps themselves, read without the manager's lock.
	virtual const AssetMap& GetLoadedAssets() = 0;
	virtual const AssetMap& GetMemoryAssets() = 0;
	// Keeps the object stored first; an empty Ref is ignored.
	virtual void AddLoadedAsset(AssetHandle handle, const Ref<Asset>& asset) = 0;
	virtual std::filesystem::path GetAssetFilePath(AssetHandle handle) = 0;
	// Only when the manager holds the only reference.
	virtual bool UnloadAsset(AssetHandle handle) = 0;
	// Unloads every loaded asset held nowhere else; returns how many.
	virtual uint32_t UnloadUnreferenced() = 0;
	// Forgets a memory asset and its record, so that the handle no longer resolves; false when
	// the handle names no memory asset.
	virtual bool RemoveMemoryAsset(AssetHandle handle) = 0;
};

}
