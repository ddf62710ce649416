/*
 * Parses the text of a YAML asset and passes the value under its root key to a callback, turning
 * library exceptions into a logged failure.
 */
#include "AssetManager/YamlAssetFile.h"

#include "Asset/AssetSerializer.h"
#include "Core/Log.h"
#include "Files/VFS.h"
#include "Utils/YamlValues.h"

#include <yaml-cpp/yaml.h>

namespace Zelvane {

bool ReadYamlAssetText(const std::string& text, const char* rootKey, std::string_view source,
	const std::function<void(const YAML::Node&)>& read)
{
	try
	{
		const YAML::Node document = Yaml::LoadWithoutAliases(text);
		const YAML::Node root = document[rootKey];
		if (!root)
			return false;
		// Inside the try, so a throwing conversion in the callback also returns false; whatever it
		// filled in before stays.
		read(root);
		return true;
	}
	catch (const YAML::Exception& error)
	{
		ZV_CORE_ERROR("[Asset] Could not read '{0}': {1}", source, error.what());
		return false;
	}
}

std::string ReadAssetFileText(const AssetMetadata& metadata)
{
	return VFS::Get().ReadText(ResolveAssetPath(metadata).string());
}

}
