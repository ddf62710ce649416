/*
 * Serves assets from the registry file found through the VFS: construction fills the registry, and
 * GetAsset later loads each object on first use. Records sit in the registry under its own lock,
 * while loaded and memory objects sit in two maps under m_Lock. The registry lock may be taken
 * while m_Lock is held, but never the other way round, which keeps the two from deadlocking.
 */
#include "Asset/RuntimeAssetManager.h"

#include "Asset/AssetImporter.h"
#include "Core/Log.h"
#include "Platform/Linux/FileSystem.h"
#include "System/File/VFS.h"

#include <yaml-cpp/yaml.h>

#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

namespace Zelvane {

namespace {
	constexpr const char* RegistryEntry = "zvreg";

	// The file whose presence shows that a record's asset can be loaded; empty when none is tested.
	std::string PresenceTestPath(AssetType type, AssetHandle handle, const std::string& filePath)
	{
		switch (type)
		{
			case AssetType::Script: return {};
			// Meshes and animations are tested by a cache file named after the handle, not by the
			// recorded path: a mesh with handle 42 needs "Cache/Mesh/42.zvmesh".
			case AssetType::Mesh: return "Cache/Mesh/" + std::to_string(uint64_t(handle)) + ".zvmesh";
			case AssetType::Animation: return "Cache/Animation/" + std::to_string(uint64_t(handle)) + ".zvanim";
			default: return filePath;
		}
	}

	// The registry's records in file order; throws the YAML library's errors.
	std::vector<AssetMetadata> ParseRegistry(const std::string& text, bool& hasAssets)
	{
		std::vector<AssetMetadata> records;
		const YAML::Node document = YAML::Load(text);
		const YAML::Node assets = document["Assets"];
		// Tells a missing key from an empty list: the first is reported as corruption, the second
		// is a valid registry without records.
		hasAssets = bool(assets);
		if (!hasAssets)
			return records;

		for (const YAML::Node& element : assets)
		{
			const YAML::Node filePathNode = element["FilePath"];
			// YAML reads an unquoted null as a null node rather than text, so the word is put back
			// here.
			const std::string filePath = filePathNode.IsNull() ? "null" : filePathNode.as<std::string>();
			// A missing or non-numeric handle throws, which drops the whole registry and not just
			// this record.
			const auto handle = AssetHandle(element["Handle"].as<uint64_t>());
			const AssetType type = AssetTypeFromString(element["Type"].as<std::string>());
			// Names are matched exactly, so "texture" gives None and its record is skipped without
			// a message.
			if (type == AssetType::None)
				continue;

			const std::string tested = PresenceTestPath(type, handle, filePath);
			// Only a warning: the record is kept, so its handle still counts as valid, and loading
			// is tried when the asset is asked for.
			if (!tested.empty() && !VFS::Get().Exists(tested))
				ZV_CORE_WARN("[AssetManager] Missing asset '{0}' detected in registry file", filePath);

			if (handle == 0)
			{
				ZV_CORE_WARN("[AssetManager] AssetHandle for {0} is 0, this shouldn't happen.", filePath);
				continue;
			}
			records.push_back({ handle, type, filePath, false, false });
		}
		return records;
	}
}

RuntimeAssetManager::RuntimeAssetManager()
{
	AssetImporter::Init();
	DeserializeAssetRegistry();
}

RuntimeAssetManager::~RuntimeAssetManager()
{
	FileSystem::ClearChangeListeners();
}

void RuntimeAssetManager::DeserializeAssetRegistry()
{
	ZV_CORE_INFO("[AssetManager] Loading the Asset Registry");
	if (!VFS::Get().Exists(RegistryEntry))
		return;

	// Parsed into a local list first, so an error halfway through leaves m_Registry untouched.
	std::vector<AssetMetadata> records;
	try
	{
		bool hasAssets = false;
		records = ParseRegistry(VFS::Get().ReadText(RegistryEntry), hasAssets);
		if (!hasAssets)
		{
			ZV_CORE_ERROR("[AssetManager] Asset Registry appears to be corrupted!");
			return;
		}
	}
	catch (const YAML::Exception& error)
	{
		// A damaged registry leaves the game without assets rather than ending it.
		ZV_CORE_ERROR("[AssetManager] Could not read the Asset Registry '{0}': {1}", RegistryEntry, error.what());
		return;
	}

	// A later record of a handle replaces an earlier one.
	for (AssetMetadata& record : records)
		m_Registry[record.Handle] = std::move(record);
}

AssetMetadata& RuntimeAssetManager::GetMetadata(AssetHandle handle)
{
	// Indexing would insert a default record for an unknown handle, so presence is tested first.
	if (m_Registry.Contains(handle))
		return m_Registry[handle];
	return EmptyAssetMetadata();
}

AssetType RuntimeAssetManager::GetAssetType(AssetHandle handle)
{
	if (!IsValidAssetHandle(handle))
		return AssetType::None;
	return GetMetadata(handle).Type;
}

Ref<Asset> RuntimeAssetManager::GetAsset(AssetHandle handle)
{
	{
		// The shared lock lasts until the returned reference is copied, so no unload can slip in
		// between. Memory assets are searched first and thus hide a loaded asset under the same
		// handle.
		std::shared_lock lock(m_Lock);
		if (auto memory = m_MemoryAssets.find(handle); memory != m_MemoryAssets.end())
			return memory->second;
		if (auto loaded = m_LoadedAssets.find(handle); loaded != m_LoadedAssets.end())
			return loaded->second;
	}

	AssetMetadata& metadata = GetMetadata(handle);
	if (!metadata.IsUsable())
		return nullptr;

	// Loaded without the lock: a reader may fetch the assets it depends on, and a long load
	// holds up no other thread. When two threads load at once, the object stored first wins.
	Ref<Asset> asset;
	if (!AssetImporter::Load(metadata, asset))
		return nullptr;

	std::scoped_lock lock(m_Lock);
	// Leaves an existing entry alone. The losing thread's object is destroyed only after the lock
	// is released, because asset is declared before it.
	auto [stored, inserted] = m_LoadedAssets.try_emplace(handle, asset);
	if (inserted)
		metadata.IsLoaded = true;
	return stored->second;
}

void RuntimeAssetManager::AddMemoryAsset(Ref<Asset> asset)
{
	if (!asset)
		return;
	// Declared before the lock, so the replaced object is destroyed after it is released; a
	// destructor that called back into this manager would otherwise deadlock.
	Ref<Asset> replaced;
	std::scoped_lock lock(m_Lock);
	const AssetHandle handle = asset->Handle;
	// Overwrites any record of the handle. The empty path and the memory-only flag make IsUsable
	// false, so the asset is never loaded or reloaded from a file.
	m_Registry[handle] = { handle, asset->GetAssetType(), {}, true, true };
	Ref<Asset>& slot = m_MemoryAssets[handle];
	replaced = std::move(slot);
	slot = std::move(asset);
}

bool RuntimeAssetManager::ReloadAsset(AssetHandle handle)
{
	AssetMetadata& metadata = GetMetadata(handle);
	if (!metadata.IsUsable())
	{
		ZV_CORE_ERROR("Trying to reload an invalid asset");
		return false;
	}

	Ref<Asset> asset;
	// Loads without holding m_Lock. If this fails, an object already in the map stays there and
	// GetAsset keeps returning it.
	metadata.IsLoaded = AssetImporter::Load(metadata, asset);
	if (!metadata.IsLoaded)
		return false;

	// The old object goes after the lock is released, with this scope.
	std::scoped_lock lock(m_Lock);
	// Also covers an asset not loaded before, as indexing first creates an empty slot. Code that
	// holds the old object keeps it; only later lookups get the new one.
	std::swap(m_LoadedAssets[handle], asset);
	return true;
}

bool RuntimeAssetManager::IsValidAssetHandle(AssetHandle handle)
{
	// Memory assets need their own test because their records fail IsUsable.
	return IsMemoryAsset(handle) || GetMetadata(handle).IsUsable();
}

bool RuntimeAssetManager::IsMemoryAsset(AssetHandle handle)
{
	std::shared_lock lock(m_Lock);
	return m_MemoryAssets.contains(handle);
}

bool RuntimeAssetManager::IsAssetLoaded(AssetHandle handle)
{
	std::shared_lock lock(m_Lock);
	return m_LoadedAssets.contains(handle);
}

std::unordered_set<AssetHandle> RuntimeAssetManager::GetAllAssetsOfType(AssetType type)
{
	std::unordered_set<AssetHandle> handles;
	// Runs under the registry's non-recursive lock, so the visitor only reads the record it is
	// given. Memory assets are included, since they have records too.
	m_Registry.ForEach([&](const AssetMetadata& metadata) {
		if (metadata.Type == type)
			handles.insert(metadata.Handle);
	});
	return handles;
}

void RuntimeAssetManager::AddLoadedAsset(AssetHandle handle, const Ref<Asset>& asset)
{
	if (!asset)
		return;
	std::scoped_lock lock(m_Lock);
	if (!m_LoadedAssets.try_emplace(handle, asset).second)
		return;
	AssetMetadata& metadata = GetMetadata(handle);
	// Without a record, the metadata is the shared empty one, which must not be written to; the
	// object itself is stored all the same.
	if (metadata.IsUsable())
		metadata.IsLoaded = true;
}

std::filesystem::path RuntimeAssetManager::GetAssetFilePath(AssetHandle handle)
{
	const AssetMetadata& metadata = GetMetadata(handle);
	return metadata.IsUsable() ? metadata.FilePath : std::filesystem::path();
}

bool RuntimeAssetManager::UnloadAsset(AssetHandle handle)
{
	// Declared before the lock, so the object is destroyed after it is released.
	Ref<Asset> unloaded;
	std::scoped_lock lock(m_Lock);
	auto entry = m_LoadedAssets.find(handle);
	// The map's own reference counts as one, so 2 or more means that someone else uses the asset.
	// The exclusive lock keeps GetAsset from handing out another reference between this test and
	// the removal.
	if (entry == m_LoadedAssets.end() || entry->second->GetRefCount() >= 2)
		return false;

	AssetMetadata& metadata = GetMetadata(handle);
	if (metadata.IsUsable())
		metadata.IsLoaded = false;
	unloaded = std::move(entry->second);
	m_LoadedAssets.erase(entry);
	return true;
}

uint32_t RuntimeAssetManager::UnloadUnreferenced()
{
	// Keeps the removed objects alive until the lock is released. An asset held only by another
	// one removed in this pass still counts 2 references here, so it stays until a later call.
	std::vector<Ref<Asset>> unloaded;
	std::scoped_lock lock(m_Lock);
	for (auto entry = m_LoadedAssets.begin(); entry != m_LoadedAssets.end();)
	{
		if (entry->second->GetRefCount() >= 2)
		{
			++entry;
			continue;
		}
		AssetMetadata& metadata = GetMetadata(entry->first);
		if (metadata.IsUsable())
			metadata.IsLoaded = false;
		unloaded.push_back(std::move(entry->second));
		entry = m_LoadedAssets.erase(entry);
	}
	return static_cast<uint32_t>(unloaded.size());
}

}
