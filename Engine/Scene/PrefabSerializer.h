#pragma once

#include "Core/Ref.h"
#include "Core/UUID.h"
#include "Scene/ScriptField.h"

#include <string>
#include <unordered_map>

namespace YAML {
class Node;
}

namespace Zelvane {

class Prefab;
class Scene;

// Reads a prefab file (".zvprefab") into a prefab: its entities, Root and the entities' script
// field values. The player never writes prefabs. Made for one call; main thread only.
class PrefabSerializer
{
public:
	explicit PrefabSerializer(const Ref<Prefab>& prefab) : m_Prefab(prefab) {}

	// False, and the prefab left without entities, for a file that is missing, lacks "Prefab",
	// names no root or is damaged (logged on the console, except the first).
	bool Deserialize(const std::string& path);
	// The scene file's entity reader over the given scene; collect mode returns the script
	// field values and leaves the script host's store alone.
	static std::unordered_map<UUID, EntityOverrideMap> DeserializeEntities(const Ref<Scene>& scene, const YAML::Node& root,
		bool collectOverrides, bool clearOverrides);

private:
	Ref<Prefab> m_Prefab;
};

}
