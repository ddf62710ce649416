#include "Scene/PrefabSerializer.h"

#include "Core/Log.h"
#include "Scene/Prefab.h"
#include "Scene/SceneSerializer.h"
#include "Files/VFS.h"
#include "Utils/YamlValues.h"

#include <yaml-cpp/yaml.h>

#include <exception>

namespace Zelvane {

std::unordered_map<UUID, EntityOverrideMap> PrefabSerializer::DeserializeEntities(const Ref<Scene>& scene, const YAML::Node& root,
	bool collectOverrides, bool clearOverrides)
{
	return SceneSerializer(scene).DeserializeEntities(root, collectOverrides, clearOverrides);
}

bool PrefabSerializer::Deserialize(const std::string& path)
{
	SceneSerializer::ClearEntities(*m_Prefab);
	// A document that is a lone scalar makes the library throw already at the first look-up,
	// so the look-ups sit inside the handler too.
	try
	{
		const YAML::Node root = Yaml::LoadWithoutAliases(VFS::Get().ReadText(path));
		if (!root.IsDefined() || root.IsNull() || !root["Prefab"])
			return false;

		const std::string name = Yaml::ReadText(root["Prefab"]);
		if (name.empty())
		{
			ZV_CONSOLE_ERROR("Prefab {0} has no name: its \"Prefab\" key should be the root entity's name.", path);
			return false;
		}
		m_Prefab->Root = UUID(Yaml::ReadOr<uint64_t>(root["Root"], 0));
		if (uint64_t(m_Prefab->Root) == 0)
		{
			ZV_CONSOLE_ERROR("Prefab {0} has no readable \"Root\" id naming its root entity.", path);
			return false;
		}

		ZV_CORE_TRACE("Deserializing prefab '{0}'", name);
		m_Prefab->EntityOverrides = DeserializeEntities(m_Prefab, root, true, true);
		return true;
	}
	catch (const std::exception& error)
	{
		// A damaged file never ends the program, whatever the reader below raised.
		ZV_CONSOLE_ERROR("Prefab {0} is malformed and was not loaded\n\t{1}", path, error.what());
	}
	SceneSerializer::ClearEntities(*m_Prefab);
	return false;
}

}
