/*
 * Resolves asset handles through the registry and two maps, one of memory assets and one of assets
 * loaded from files. GetAsset tries the maps first and goes to AssetImporter only for a handle in
 * neither, then stores the result so that later calls share one object. UnloadAsset and
 * UnloadUnreferenced take out only what nobody but the map still holds, while RemoveMemoryAsset
 * takes out its entry whoever holds it.
 */
#include "AssetManager/RegistryAssetManager.h"

#include "AssetManager/AssetImporter.h"
#include "Core/Log.h"

#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace Zelvane {

AssetMetadata& RegistryAssetManager::FindMetadata(AssetHandle handle)
{
	// Contains comes first because operator[] adds a record for an unknown handle, which
	// AddMemoryAsset relies on.
	if (m_Registry.Contains(handle))
		return m_Registry[handle];
	return EmptyAssetMetadata();
}

AssetType RegistryAssetManager::GetAssetType(AssetHandle handle)
{
	if (!IsValidAssetHandle(handle))
		return AssetType::None;
	return FindMetadata(handle).Type;
}

Ref<Asset> RegistryAssetManager::GetAsset(AssetHandle handle)
{
	{
		std::shared_lock lock(m_Lock);
		// A memory asset hides a loaded asset of the same handle.
		if (auto memory = m_MemoryAssets.find(handle); memory != m_MemoryAssets.end())
			return memory->second;
		if (auto loaded = m_LoadedAssets.find(handle); loaded != m_LoadedAssets.end())
			return loaded->second;
	}

	AssetMetadata& metadata = FindMetadata(handle);
	if (!metadata.IsUsable())
		return nullptr;

	// Loaded without the lock: a reader may fetch the assets it depends on, and a long load
	// holds up no other thread. When two threads load at once, the object stored first wins.
	Ref<Asset> asset;
	if (!AssetImporter::Load(metadata, asset))
		return nullptr;

	std::scoped_lock lock(m_Lock);
	auto [stored, inserted] = m_LoadedAssets.try_emplace(handle, asset);
	// Only the call whose object was stored sets the flag; a losing object goes when its call
	// returns.
	if (inserted)
		metadata.IsLoaded = true;
	return stored->second;
}

void RegistryAssetManager::AddMemoryAsset(Ref<Asset> asset)
{
	if (!asset)
		return;
	// Takes the object stored before under this handle, if any, so that it is destroyed only after
	// the lock is released.
	Ref<Asset> replaced;
	std::scoped_lock lock(m_Lock);
	const AssetHandle handle = asset->Handle;
	// Overwrites any record of the handle. The path is empty and both flags are set, where a
	// record from the registry file starts with both unset.
	m_Registry[handle] = { handle, asset->GetAssetType(), {}, true, true };
	Ref<Asset>& slot = m_MemoryAssets[handle];
	replaced = std::move(slot);
	slot = std::move(asset);
}

bool RegistryAssetManager::ReloadAsset(AssetHandle handle)
{
	AssetMetadata& metadata = FindMetadata(handle);
	if (!metadata.IsUsable())
	{
		ZV_CORE_ERROR("Trying to reload an invalid asset");
		return false;
	}

	Ref<Asset> asset;
	// When the load fails the old object stays in the map, so GetAsset still returns it.
	metadata.IsLoaded = AssetImporter::Load(metadata, asset);
	if (!metadata.IsLoaded)
		return false;

	// The old object goes after the lock is released, with this scope.
	std::scoped_lock lock(m_Lock);
	// operator[] makes an empty slot for a handle not loaded yet, so a reload also serves as a
	// first load. Whoever holds the old object keeps it until they fetch the asset again.
	std::swap(m_LoadedAssets[handle], asset);
	return true;
}

bool RegistryAssetManager::IsValidAssetHandle(AssetHandle handle)
{
	return IsMemoryAsset(handle) || FindMetadata(handle).IsUsable();
}

bool RegistryAssetManager::IsMemoryAsset(AssetHandle handle)
{
	std::shared_lock lock(m_Lock);
	return m_MemoryAssets.contains(handle);
}

bool RegistryAssetManager::IsAssetLoaded(AssetHandle handle)
{
	std::shared_lock lock(m_Lock);
	return m_LoadedAssets.contains(handle);
}

std::unordered_set<AssetHandle> RegistryAssetManager::GetAllAssetsOfType(AssetType type)
{
	std::unordered_set<AssetHandle> handles;
	// Walks the registry, not the maps, so assets that are not loaded yet are included.
	m_Registry.ForEach([&](const AssetMetadata& metadata) {
		if (metadata.Type == type)
			handles.insert(metadata.Handle);
	});
	return handles;
}

void RegistryAssetManager::AddLoadedAsset(AssetHandle handle, const Ref<Asset>& asset)
{
	if (!asset)
		return;
	std::scoped_lock lock(m_Lock);
	// The object stored first stays; a second one for the same handle is ignored.
	if (!m_LoadedAssets.try_emplace(handle, asset).second)
		return;
	AssetMetadata& metadata = FindMetadata(handle);
	if (metadata.IsUsable())
		metadata.IsLoaded = true;
}

std::filesystem::path RegistryAssetManager::GetAssetFilePath(AssetHandle handle)
{
	const AssetMetadata& metadata = FindMetadata(handle);
	return metadata.IsUsable() ? metadata.FilePath : std::filesystem::path();
}

bool RegistryAssetManager::UnloadAsset(AssetHandle handle)
{
	// Declared before the lock, so the object is destroyed after it is released.
	Ref<Asset> unloaded;
	std::scoped_lock lock(m_Lock);
	auto entry = m_LoadedAssets.find(handle);
	// The map itself holds one reference, so a count of 2 or more means the asset is in use
	// elsewhere. The exclusive lock keeps GetAsset from handing out another reference between this
	// test and the erase.
	if (entry == m_LoadedAssets.end() || entry->second->GetRefCount() >= 2)
		return false;

	AssetMetadata& metadata = FindMetadata(handle);
	if (metadata.IsUsable())
		metadata.IsLoaded = false;
	unloaded = std::move(entry->second);
	m_LoadedAssets.erase(entry);
	return true;
}

bool RegistryAssetManager::RemoveMemoryAsset(AssetHandle handle)
{
	// Declared before the lock, so the object is destroyed after it is released.
	Ref<Asset> removed;
	std::scoped_lock lock(m_Lock);
	auto entry = m_MemoryAssets.find(handle);
	if (entry == m_MemoryAssets.end())
		return false;
	removed = std::move(entry->second);
	m_MemoryAssets.erase(entry);
	// Without this, GetAllAssetsOfType would go on listing the handle.
	m_Registry.Remove(handle);
	return true;
}

uint32_t RegistryAssetManager::UnloadUnreferenced()
{
	std::vector<Ref<Asset>> unloaded;
	std::scoped_lock lock(m_Lock);
	for (auto entry = m_LoadedAssets.begin(); entry != m_LoadedAssets.end();)
	{
		if (entry->second->GetRefCount() >= 2)
		{
			++entry;
			continue;
		}
		AssetMetadata& metadata = FindMetadata(entry->first);
		if (metadata.IsUsable())
			metadata.IsLoaded = false;
		// The objects live on in this list until the pass is over, so what they refer to still
		// counts as used. If only a material holds a texture, the first call unloads the material
		// and the texture, at count 2, waits for the next call.
		unloaded.push_back(std::move(entry->second));
		entry = m_LoadedAssets.erase(entry);
	}
	return static_cast<uint32_t>(unloaded.size());
}

}
