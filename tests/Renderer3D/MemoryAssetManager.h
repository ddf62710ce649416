/*
 * Lets code that looks up assets through AssetContext find objects a test made itself, with no
 * files involved. A test creates a ScopedMemoryAssets and gives it assets through Add; lookups
 * then go through the context's ActiveManager function to the one static manager and its map. When
 * the scope ends, the previous function is put back.
 */
#pragma once

// An asset manager of memory assets only, made active for the scope of a test.
#include "Asset/AssetContext.h"
#include "Asset/AssetManagerBase.h"

namespace Zelvane::Testing {

class MemoryAssetManager : public AssetManagerBase
{
public:
	AssetType GetAssetType(AssetHandle handle) override
	{
		// Looks up with find because operator[] would insert an empty entry for an unknown handle,
		// which would then count as valid.
		const auto found = m_Assets.find(handle);
		return found != m_Assets.end() ? found->second->GetAssetType() : AssetType::None;
	}
	Ref<Asset> GetAsset(AssetHandle handle) override
	{
		const auto found = m_Assets.find(handle);
		return found != m_Assets.end() ? found->second : nullptr;
	}
	// The key is the asset's own Handle, so it must be set beforehand and the asset must not be
	// null. A second asset with the same handle replaces the first.
	void AddMemoryAsset(Ref<Asset> asset) override { m_Assets[asset->Handle] = asset; }
	bool RemoveMemoryAsset(AssetHandle handle) override { return m_Assets.erase(handle) > 0; }
	bool ReloadAsset(AssetHandle) override { return false; }
	bool IsValidAssetHandle(AssetHandle handle) override { return m_Assets.contains(handle); }
	bool IsMemoryAsset(AssetHandle handle) override { return m_Assets.contains(handle); }
	// False even for assets in the map: they count as memory assets, not loaded ones.
	bool IsAssetLoaded(AssetHandle) override { return false; }
	std::unordered_set<AssetHandle> GetAllAssetsOfType(AssetType) override { return {}; }
	const AssetMap& GetLoadedAssets() override { return m_None; }
	const AssetMap& GetMemoryAssets() override { return m_Assets; }
	void AddLoadedAsset(AssetHandle, const Ref<Asset>&) override {}
	std::filesystem::path GetAssetFilePath(AssetHandle) override { return {}; }
	bool UnloadAsset(AssetHandle) override { return false; }
	uint32_t UnloadUnreferenced() override { return 0; }

private:
	// m_None stays empty; it exists because GetLoadedAssets has to return a reference.
	AssetMap m_Assets, m_None;
};

// Makes a MemoryAssetManager the active manager while it lives.
class ScopedMemoryAssets
{
public:
	ScopedMemoryAssets() : m_Previous(AssetContext::Get().ActiveManager)
	{
		Current() = Ref<MemoryAssetManager>::Create();
		// ActiveManager is a plain function pointer, so the lambda cannot capture anything and
		// reaches the manager through the static Current(). For the same reason scopes must not be
		// nested: they would share one manager.
		AssetContext::Get().ActiveManager = [] { return Ref<AssetManagerBase>(Current()); };
	}
	~ScopedMemoryAssets()
	{
		// Restored before the manager is released, so the context is not left with a function that
		// returns null.
		AssetContext::Get().ActiveManager = m_Previous;
		Current() = nullptr;
	}
	ScopedMemoryAssets(const ScopedMemoryAssets&) = delete;
	ScopedMemoryAssets& operator=(const ScopedMemoryAssets&) = delete;

	template<typename T>
	Ref<T> Add(Ref<T> asset, AssetHandle handle)
	{
		// Must come before AddMemoryAsset, which files the asset under this handle.
		asset->Handle = handle;
		Current()->AddMemoryAsset(asset);
		return asset;
	}

private:
	static Ref<MemoryAssetManager>& Current()
	{
		static Ref<MemoryAssetManager> manager;
		return manager;
	}
	Ref<AssetManagerBase> (*m_Previous)();
};

}
