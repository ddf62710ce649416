#include "AssetManager/EditorAssetManager.h"

#include "Asset/AssetContext.h"
#include "Asset/AssetExtensions.h"
#include "Asset/AssetSerializer.h"
#include "AssetManager/AssetImporter.h"
#include "Core/Allocator.h"
#include "Core/Log.h"
#include "Files/VFS.h"
#include "Utils/StringUtils.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace Zelvane {

namespace {

	using Utils::ForwardSlashes;

	// '\' separates components here as '/' does, though the file system takes it for a character.
	std::filesystem::path ForwardSlashes(const std::filesystem::path& path)
	{
		return ForwardSlashes(path.string());
	}

	// What two paths naming one file share: runs of separators and "." components fold away.
	std::string PathKey(const std::filesystem::path& path)
	{
		return ForwardSlashes(path).lexically_normal().generic_string();
	}

	// Both texts canonical (absolute, normal): compared component by component, so "Assets2" is
	// not inside "Assets". The path's text relative to the directory, or nothing.
	std::optional<std::string> TextInside(const std::string& path, const std::string& directory)
	{
		if (path.compare(0, directory.size(), directory) != 0)
			return std::nullopt;
		if (path.size() == directory.size())
			return std::string(".");
		if (directory.ends_with('/'))
			return path.substr(directory.size());
		if (path[directory.size()] != '/')
			return std::nullopt;
		return path.substr(directory.size() + 1);
	}

	// The YAML emitter tests every scalar against its grammar, which cost a quarter of the
	// construction scan; a path made only of these characters is a plain scalar as it stands.
	std::string RegistryScalar(const std::string& text)
	{
		const bool plain = !text.empty() && text.front() != '-' && text != "null" && text != "Null" && text != "NULL"
			&& std::all_of(text.begin(), text.end(), [](char c) {
				   return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '/' || c == '-';
			   });
		if (plain)
			return text;
		YAML::Emitter out;
		out << text;
		return out.c_str();
	}

	bool IsSkippedDirectory(const std::string& name)
	{
		return name == "obj" || name == "bin" || name == ".vs";
	}

	// Such a file would be recorded under another path, which the registry's writer then drops.
	bool HoldsBackslash(const std::filesystem::path& path)
	{
		return path.filename().native().find('\\') != std::string::npos;
	}

	void WarnSkipped(const std::filesystem::path& path)
	{
		ZV_CORE_WARN("[AssetManager] Skipping '{0}': registry paths read '\\' in a name as a separator", path.string());
	}

}

// The project's folders are taken once: a manager kept after another project became active
// still serves, reads and writes its own project only.
EditorAssetManager::EditorAssetManager()
	: m_AssetDirectory(AssetContext::Get().AssetDirectory()), m_RegistryPath(AssetContext::Get().AssetRegistryPath())
{
	std::error_code error;
	if (!m_AssetDirectory.empty())
		m_CanonicalAssetDirectory = std::filesystem::weakly_canonical(ForwardSlashes(m_AssetDirectory), error);
	if (error)
		m_CanonicalAssetDirectory.clear();
	if (!m_CanonicalAssetDirectory.has_filename())
		m_CanonicalAssetDirectory = m_CanonicalAssetDirectory.parent_path();

	AssetImporter::Init();
	const bool listable = CanListAssetFolder();
	DeserializeAssetRegistry();
	if (AssetContext::Get().PackMode)
		return;

	m_ListenerId = FileSystem::AddChangeListener([this](const FileSystemChangedEvent& event) { OnFileSystemChanged(event); });
	if (!listable)
		return;
	ProcessDirectory(m_AssetDirectory);
	SerializeAssetRegistry();
}

EditorAssetManager::~EditorAssetManager()
{
	if (m_ListenerId != 0)
		FileSystem::RemoveChangeListener(m_ListenerId);
	try
	{
		SerializeAssetRegistry();
	}
	catch (const std::exception& error)
	{
		ZV_CORE_ERROR("[AssetManager] Could not write the Asset Registry: {0}", error.what());
	}
	catch (...)
	{
	}
}

Ref<Asset> EditorAssetManager::GetAsset(AssetHandle handle)
{
	MemoryCategoryScope category(MemoryCategoryAssetLoading);
	// A texture or font whose file is away would load as a broken asset and stay so once the
	// folder is back.
	if (!m_MissingFiles.empty() && m_MissingFiles.contains(handle) && !IsAssetLoaded(handle))
	{
		std::error_code error;
		if (!std::filesystem::exists(m_AssetDirectory / ForwardSlashes(FindMetadata(handle).FilePath), error))
			return nullptr;
	}
	const AssetDirectoryScope directory(m_AssetDirectory);
	return RegistryAssetManager::GetAsset(handle);
}

bool EditorAssetManager::ReloadAsset(AssetHandle handle)
{
	const AssetDirectoryScope directory(m_AssetDirectory);
	if (!RegistryAssetManager::ReloadAsset(handle))
		return false;
	std::scoped_lock lock(m_ReloadedAssetsMutex);
	m_ReloadedAssets.push_back(handle);
	return true;
}

AssetHandle EditorAssetManager::GetAssetHandleFromFilePath(const std::filesystem::path& path)
{
	return GetMetadata(path).Handle;
}

const AssetMetadata& EditorAssetManager::GetMetadata(const std::filesystem::path& path)
{
	return FindByRelativePath(GetRelativePath(path));
}

const AssetMetadata& EditorAssetManager::GetMetadata(AssetHandle handle)
{
	return FindMetadata(handle);
}

const AssetMetadata& EditorAssetManager::FindByRelativePath(const std::filesystem::path& relativePath)
{
	return FindByKey(PathKey(relativePath));
}

const AssetMetadata& EditorAssetManager::FindByKey(const std::string& key)
{
	const auto entry = m_HandlesByPath.find(key);
	if (entry == m_HandlesByPath.end())
		return EmptyAssetMetadata();
	const AssetMetadata& record = FindMetadata(entry->second);
	return PathKey(record.FilePath) == key ? record : EmptyAssetMetadata();
}

std::filesystem::path EditorAssetManager::GetRelativePath(const std::filesystem::path& path)
{
	const std::filesystem::path normal = ForwardSlashes(path).lexically_normal();
	const std::filesystem::path& directory = m_CanonicalAssetDirectory;
	if (directory.empty())
		return normal;

	std::error_code error;
	const std::filesystem::path canonical = std::filesystem::weakly_canonical(normal, error);
	if (error)
		return normal;
	std::optional<std::string> relative = TextInside(canonical.native(), directory.native());
	return relative ? std::filesystem::path(std::move(*relative)) : normal;
}

AssetHandle EditorAssetManager::ImportAsset(const std::filesystem::path& path)
{
	const std::filesystem::path relative = GetRelativePath(path);
	std::string key = PathKey(relative);
	const AssetMetadata& existing = FindByKey(key);
	if (existing.IsUsable())
		return existing.Handle;

	const AssetType type = GetAssetTypeFromPath(relative);
	if (type == AssetType::None)
		return 0;

	AssetHandle handle = UUID(); // a new random value; 0 means none
	while (handle == 0)
		handle = UUID();
	m_Registry[handle] = { handle, type, relative, false, false };
	m_HandlesByPath[std::move(key)] = handle;
	return handle;
}

std::filesystem::path EditorAssetManager::GetFileSystemPath(const AssetMetadata& metadata)
{
	return CurrentAssetDirectory() / metadata.FilePath;
}

AssetType EditorAssetManager::GetAssetTypeFromExtension(std::string_view extension)
{
	return AssetTypeFromExtension(extension);
}

AssetType EditorAssetManager::GetAssetTypeFromPath(const std::filesystem::path& path)
{
	return AssetTypeFromPath(ForwardSlashes(path));
}

void EditorAssetManager::ProcessDirectory(const std::filesystem::path& directory)
{
	std::unordered_set<std::string> visited;
	ProcessDirectory(directory, visited);
}

void EditorAssetManager::ProcessDirectory(const std::filesystem::path& directory, std::unordered_set<std::string>& visited)
{
	// A directory met again (through a link to an ancestor, say) is not scanned twice.
	std::error_code error;
	const std::filesystem::path canonical = std::filesystem::weakly_canonical(directory, error);
	if (!error && !visited.insert(canonical.string()).second)
		return;

	std::filesystem::directory_iterator entry(directory, error);
	if (error)
	{
		ZV_CORE_WARN("[AssetManager] Could not scan '{0}': {1}", directory.string(), error.message());
		return;
	}
	for (const std::filesystem::directory_iterator end; entry != end;)
	{
		// The listing's own file type, so only links cost a status query (which follows them).
		std::error_code statusError;
		if (HoldsBackslash(entry->path()))
			WarnSkipped(entry->path());
		else if (FileSystem::IsReplaceTemporary(entry->path()))
			FileSystem::RemoveIfStaleTemporary(entry->path());
		else if (entry->is_directory(statusError))
		{
			if (!IsSkippedDirectory(entry->path().filename().string()))
				ProcessDirectory(entry->path(), visited);
		}
		else
			ImportAsset(entry->path());

		entry.increment(error);
		if (error)
		{
			ZV_CORE_WARN("[AssetManager] Could not scan '{0}': {1}", directory.string(), error.message());
			return;
		}
	}
}

void EditorAssetManager::OnFileSystemChanged(const FileSystemChangedEvent& event)
{
	// A manager that is no longer the active one is on its way out; its project is scanned
	// again when it is next opened.
	if (AssetContext::Get().ActiveManager().Raw() != this)
		return;
	if (!event.IsDirectory && HoldsBackslash(event.Path))
		WarnSkipped(event.Path);
	else if (!event.IsDirectory)
	{
		switch (event.Action)
		{
			case FileChangeAction::Added:
				OnAssetFileAdded(event.Path);
				break;
			case FileChangeAction::NameChanged:
			{
				const AssetType oldType = GetAssetTypeFromPath(event.PreviousPath);
				const AssetType newType = GetAssetTypeFromPath(event.Path);
				if (oldType != AssetType::None || newType == AssetType::None)
				{
					const AssetMetadata& record = GetMetadata(event.PreviousPath);
					if (record.IsUsable())
					{
						MoveRecord(m_Registry[record.Handle], GetRelativePath(event.Path));
						SerializeAssetRegistry();
					}
				}
				else
					ImportAsset(event.Path);
				break;
			}
			case FileChangeAction::Modified:
			{
				const AssetMetadata& record = GetMetadata(GetAssetHandleFromFilePath(event.Path));
				if (!record.IsUsable())
					break;
				if (record.Type == AssetType::Shader)
				{
					std::scoped_lock lock(m_ModifiedShadersMutex);
					m_ModifiedShaders.push_back(record.Handle);
				}
				else
					ReloadAsset(record.Handle);
				break;
			}
			case FileChangeAction::Removed:
			{
				const AssetMetadata record = GetMetadata(GetAssetHandleFromFilePath(event.Path));
				if (!record.IsUsable())
					break;
				RemoveRecord(record.Handle);
				Ref<Asset> released; // goes after the lock
				{
					std::scoped_lock lock(m_Lock);
					if (auto loaded = m_LoadedAssets.find(record.Handle); loaded != m_LoadedAssets.end())
					{
						released = std::move(loaded->second);
						m_LoadedAssets.erase(loaded);
					}
				}
				SerializeAssetRegistry();
				break;
			}
		}
	}
	if (m_AssetChangeCallback)
		m_AssetChangeCallback(event);
}

void EditorAssetManager::OnAssetFileAdded(const std::filesystem::path& path)
{
	ImportAsset(path);
	SerializeAssetRegistry();
}

void EditorAssetManager::SetRecord(const AssetMetadata& record)
{
	m_Registry[record.Handle] = record;
	m_HandlesByPath[PathKey(record.FilePath)] = record.Handle;
}

void EditorAssetManager::RemoveRecord(AssetHandle handle)
{
	const auto entry = m_HandlesByPath.find(PathKey(FindMetadata(handle).FilePath));
	if (entry != m_HandlesByPath.end() && entry->second == handle)
		m_HandlesByPath.erase(entry);
	m_Registry.Remove(handle);
}

void EditorAssetManager::MoveRecord(AssetMetadata& record, const std::filesystem::path& relativePath)
{
	const auto entry = m_HandlesByPath.find(PathKey(record.FilePath));
	if (entry != m_HandlesByPath.end() && entry->second == record.Handle)
		m_HandlesByPath.erase(entry);
	record.FilePath = relativePath;
	m_HandlesByPath[PathKey(relativePath)] = record.Handle;
}

std::vector<AssetHandle> EditorAssetManager::GetReloadedAssets()
{
	std::scoped_lock lock(m_ReloadedAssetsMutex);
	return m_ReloadedAssets;
}

std::vector<AssetHandle> EditorAssetManager::GetModifiedShaders()
{
	std::scoped_lock lock(m_ModifiedShadersMutex);
	return m_ModifiedShaders;
}

void EditorAssetManager::SerializeAssetRegistry()
{
	// Without a listing every record's file would count as deleted.
	if (m_RegistryDamaged || !CanListAssetFolder())
		return;

	std::vector<AssetMetadata> records;
	m_Registry.ForEach([&](const AssetMetadata& record) {
		if (record.Handle != 0 && !record.FilePath.empty() && !record.IsMemoryOnly)
			records.push_back(record);
	});

	// Checked outside the registry lock: one file-system test per record.
	const std::filesystem::path& assetDirectory = m_AssetDirectory;
	std::map<uint64_t, std::pair<std::string, AssetType>> sorted;
	for (const AssetMetadata& record : records)
	{
		std::string text = ForwardSlashes(record.FilePath.string());
		std::error_code error;
		if (std::filesystem::exists(assetDirectory / text, error))
			sorted[uint64_t(record.Handle)] = { std::move(text), record.Type };
	}

	// Block style, as the emitter writes it.
	std::string text = sorted.empty() ? "Assets:\n  []\n" : "Assets:\n";
	for (const auto& [handle, entry] : sorted)
		text += fmt::format("  - Handle: {}\n    FilePath: {}\n    Type: {}\n", handle, RegistryScalar(entry.first), AssetTypeToString(entry.second));
	FileSystem::WriteReplacing(m_RegistryPath, text);
}

void EditorAssetManager::DeserializeAssetRegistry()
{
	ZV_CORE_INFO("[AssetManager] Loading the Asset Registry");
	const std::string path = m_RegistryPath.string();
	if (!VFS::Get().Exists(path))
		return;
	// Present but unreadable (a folder in its place, an I/O error): the records it holds are
	// unknown, so the file is kept as it is rather than written over with the scan's fresh handles.
	uint64_t size = 0;
	const std::unique_ptr<uint8_t[]> bytes(VFS::Get().ReadBytes(path, size));
	if (!bytes)
	{
		ZV_CORE_ERROR("[AssetManager] Could not read the Asset Registry '{0}'; it is left as it is", path);
		m_RegistryDamaged = true;
		return;
	}

	const std::filesystem::path& assetDirectory = m_AssetDirectory;
	try
	{
		const YAML::Node document = YAML::Load(std::string(reinterpret_cast<const char*>(bytes.get()), size));
		const YAML::Node assets = document["Assets"];
		if (!assets)
		{
			ZV_CORE_ERROR("[AssetManager] Asset Registry appears to be corrupted!");
			// An empty file holds nothing to keep; any other text is left for its owner.
			m_RegistryDamaged = !document.IsNull();
			return;
		}

		for (const YAML::Node& element : assets)
		{
			const YAML::Node filePathNode = element["FilePath"];
			const std::string filePath = filePathNode.IsNull() ? "null" : filePathNode.as<std::string>();
			const auto handle = AssetHandle(element["Handle"].as<uint64_t>());
			const YAML::Node typeNode = element["Type"];
			const AssetType stored = AssetTypeFromString(typeNode.IsNull() ? "null" : typeNode.as<std::string>());
			if (stored == AssetType::None)
				continue;

			// The stored kind stays where the extension cannot tell: an unlisted extension, or a
			// kind that no extension names.
			AssetType type = stored;
			const AssetType fromExtension = GetAssetTypeFromPath(filePath);
			if (fromExtension != stored && fromExtension != AssetType::None && AssetTypeHasExtension(stored))
			{
				ZV_CORE_WARN("[AssetManager] Mismatch between stored AssetType and extension type when reading asset registry!");
				type = fromExtension;
			}

			// Joined as the writer tests it, '\' already a separator: a path that begins with
			// one is rooted, not inside the asset directory, and is relocated. Found through the
			// file system's folding instead, it would be kept and then left out of the next write.
			std::filesystem::path filePathOnDisk = filePath;
			if (m_AssetFolderUnlistable)
			{
				// Nothing to relocate against: kept as stored until the folder is back.
				if (handle != 0 && !VFS::Get().Exists((assetDirectory / ForwardSlashes(filePathOnDisk)).string()))
					m_MissingFiles.insert(handle);
			}
			else if (!VFS::Get().Exists((assetDirectory / ForwardSlashes(filePathOnDisk)).string()))
			{
				filePathOnDisk = Relocate(filePath);
				if (filePathOnDisk.empty())
					continue;
			}

			if (handle == 0)
			{
				ZV_CORE_WARN("[AssetManager] AssetHandle for {0} is 0, this shouldn't happen.", filePathOnDisk.string());
				continue;
			}
			SetRecord({ handle, type, filePathOnDisk, false, false });
		}
	}
	catch (const YAML::Exception&)
	{
		// The records read so far stay; the file is not written over.
		ZV_CORE_ERROR("[AssetManager] Asset Registry appears to be corrupted!");
		m_RegistryDamaged = true;
	}
}

bool EditorAssetManager::CanListAssetFolder()
{
	std::error_code error;
	const std::filesystem::directory_iterator listing(m_AssetDirectory.empty() ? "." : m_AssetDirectory, error);
	if (!error)
	{
		m_AssetFolderUnlistable = false;
		return true;
	}
	if (!m_AssetFolderUnlistable)
		ZV_CORE_ERROR("[AssetManager] Could not list the asset folder '{0}': {1}; the Asset Registry keeps its records and is not written until it can",
			m_AssetDirectory.string(), error.message());
	m_AssetFolderUnlistable = true;
	return false;
}

std::filesystem::path EditorAssetManager::Relocate(const std::string& storedPath)
{
	ZV_CORE_WARN("[AssetManager] Missing asset '{0}' detected in registry file, trying to locate...", storedPath);
	const std::filesystem::path name = std::filesystem::path(ForwardSlashes(storedPath)).filename();

	std::string best;
	uint32_t bestScore = 0;
	const std::filesystem::path& assetDirectory = m_AssetDirectory;
	std::error_code error;
	std::filesystem::recursive_directory_iterator entry(assetDirectory, error);
	for (const std::filesystem::recursive_directory_iterator end; !error && entry != end; entry.increment(error))
	{
		if (entry->path().filename() != name)
			continue;
		if (bestScore > 0)
			ZV_CORE_WARN("[AssetManager] Multiple candidates found ...");

		const std::string candidate = entry->path().string();
		uint32_t score = 0;
		for (const std::string& component : Utils::SplitString(candidate, "/\\"))
			if (storedPath.find(component) != std::string::npos)
				score++;
		ZV_CORE_WARN("'{0}' has a score of {1}, best score is {2}", candidate, score, bestScore);
		if (score > bestScore)
		{
			best = candidate;
			bestScore = score;
		}
	}
	if (error)
		ZV_CORE_WARN("[AssetManager] Could not search '{0}': {1}", assetDirectory.string(), error.message());

	if (bestScore == 0)
	{
		ZV_CORE_WARN("[AssetManager] Failed to locate a potential match for '{0}'", storedPath);
		return {};
	}

	std::error_code canonicalError;
	const std::filesystem::path found = std::filesystem::weakly_canonical(ForwardSlashes(best), canonicalError);
	const std::filesystem::path relative = found.lexically_relative(m_CanonicalAssetDirectory);
	ZV_CORE_WARN("[AssetManager] Found most likely match '{0}'", relative.string());
	return relative;
}

}
