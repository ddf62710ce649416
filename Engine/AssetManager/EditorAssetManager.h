#pragma once

#include "AssetManager/RegistryAssetManager.h"
#include "OS/FileSystem.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Zelvane {

// Asset manager of a project unpacked on disk: it reads the registry file from the project's
// folder, imports every asset file of the asset directory, and keeps the registry in step with
// file-change events. Registry paths are relative to the asset directory for files inside it;
// paths compare component by component, '/' and '\' alike.
class EditorAssetManager : public RegistryAssetManager
{
public:
	using AssetChangeCallback = std::function<void(const FileSystemChangedEvent&)>;

	EditorAssetManager();
	~EditorAssetManager() override;

	// Counted under the asset-loading memory category.
	Ref<Asset> GetAsset(AssetHandle handle) override;
	// A successful reload is remembered in the reloaded-asset list.
	bool ReloadAsset(AssetHandle handle) override;

	AssetHandle GetAssetHandleFromFilePath(const std::filesystem::path& path);
	// The empty record when none matches.
	const AssetMetadata& GetMetadata(const std::filesystem::path& path);
	const AssetMetadata& GetMetadata(AssetHandle handle);
	// Relative to the asset directory when the file lies inside it, else the lexically normal path.
	std::filesystem::path GetRelativePath(const std::filesystem::path& path);
	// The file's handle, recording it first when it has none; 0 for a file of no asset kind.
	AssetHandle ImportAsset(const std::filesystem::path& path);

	// The record's file under the current asset directory (the loading manager's, else the
	// active project's), in a packed game too.
	static std::filesystem::path GetFileSystemPath(const AssetMetadata& metadata);
	static AssetType GetAssetTypeFromExtension(std::string_view extension);
	static AssetType GetAssetTypeFromPath(const std::filesystem::path& path);

	// Imports every asset file below the directory, except below "obj", "bin" and ".vs".
	void ProcessDirectory(const std::filesystem::path& directory);

	void OnFileSystemChanged(const FileSystemChangedEvent& event);
	void OnAssetFileAdded(const std::filesystem::path& path);

	void SerializeAssetRegistry();
	void DeserializeAssetRegistry();

	void SetAssetChangeCallback(AssetChangeCallback callback) { m_AssetChangeCallback = std::move(callback); }
	std::vector<AssetHandle> GetReloadedAssets();
	std::vector<AssetHandle> GetModifiedShaders();

private:
	void ProcessDirectory(const std::filesystem::path& directory, std::unordered_set<std::string>& visited);
	const AssetMetadata& FindByRelativePath(const std::filesystem::path& relativePath);
	const AssetMetadata& FindByKey(const std::string& key);
	// Sets a record and files it under its path.
	void SetRecord(const AssetMetadata& record);
	void RemoveRecord(AssetHandle handle);
	void MoveRecord(AssetMetadata& record, const std::filesystem::path& relativePath);
	// Where a missing file went; empty when no candidate was found.
	std::filesystem::path Relocate(const std::string& storedPath);
	// Whether the asset folder can be listed; one error when it cannot, until it can again.
	bool CanListAssetFolder();

	AssetChangeCallback m_AssetChangeCallback;
	std::mutex m_ReloadedAssetsMutex;
	std::vector<AssetHandle> m_ReloadedAssets;
	std::mutex m_ModifiedShadersMutex;
	std::vector<AssetHandle> m_ModifiedShaders;

	// Record handles by the generic text of their lexically normal path.
	std::unordered_map<std::string, AssetHandle> m_HandlesByPath;
	// The project's, as it was when the manager was made.
	std::filesystem::path m_AssetDirectory, m_CanonicalAssetDirectory, m_RegistryPath;
	uint64_t m_ListenerId = 0;
	// A registry file that could not be read or parsed is left for its owner to mend, never
	// overwritten.
	bool m_RegistryDamaged = false;
	// An asset folder that cannot be listed (absent, moved, unreadable) says nothing of its
	// files: the registry is kept as it is and not written.
	bool m_AssetFolderUnlistable = false;
	// Records kept while the asset folder could not be listed, their files not found; filled
	// by the constructor only.
	std::unordered_set<AssetHandle> m_MissingFiles;
};

}
