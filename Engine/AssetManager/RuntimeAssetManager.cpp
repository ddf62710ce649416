/*
 * Fills the registry of a packed game from YAML text in the VFS; look-ups and loading then run
 * through the base class. ParseRegistry builds the whole list of records first, and
 * DeserializeAssetRegistry moves them into m_Registry only when that succeeded, so a damaged file
 * adds no records at all. No asset is loaded at this stage.
 */
#include "AssetManager/RuntimeAssetManager.h"

#include "AssetManager/AssetImporter.h"
#include "Core/Log.h"
#include "OS/FileSystem.h"
#include "Files/VFS.h"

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
		// Meshes and animations are tested by their cache file, named after the handle: a mesh
		// with handle 42 is looked for at "Cache/Mesh/42.zvmesh", whatever its FilePath says.
		switch (type)
		{
			case AssetType::Script: return {};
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
		hasAssets = bool(assets);
		if (!hasAssets)
			return records;

		for (const YAML::Node& element : assets)
		{
			const YAML::Node filePathNode = element["FilePath"];
			// An unquoted null in YAML is the null value and not text, so a path of that name is
			// put back by hand.
			const std::string filePath = filePathNode.IsNull() ? "null" : filePathNode.as<std::string>();
			const auto handle = AssetHandle(element["Handle"].as<uint64_t>());
			const AssetType type = AssetTypeFromString(element["Type"].as<std::string>());
			// Skipped before the presence test, so such a record causes no warning about a missing
			// file.
			if (type == AssetType::None)
				continue;

			const std::string tested = PresenceTestPath(type, handle, filePath);
			// A missing file is only warned about; its record is kept, and the asset fails when it
			// is loaded.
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
	// Without the entry the registry stays as it is, and no error is logged.
	if (!VFS::Get().Exists(RegistryEntry))
		return;

	std::vector<AssetMetadata> records;
	try
	{
		bool hasAssets = false;
		// One bad record ends the parse: a Handle that is not a number throws, and the records
		// read before it are lost with the list.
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

}
