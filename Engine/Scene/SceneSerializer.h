#pragma once

#include "Asset/Asset.h"
#include "Core/Ref.h"
#include "Core/UUID.h"
#include "Scene/Scene.h"
#include "Scene/ScriptField.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace YAML {
class Emitter;
class Node;
}

namespace Zelvane {

class Entity;

// Reads a scene file (".zelvane") into a newly constructed scene and writes a scene as YAML.
// Made for one call; main thread only.
class SceneSerializer
{
public:
	explicit SceneSerializer(const Ref<Scene>& scene) : m_Scene(scene) {}

	// Replaces the file as a whole; false (logged) when it could not be written, the old file
	// then kept as it was.
	bool Serialize(const std::string& path);
	std::string SerializeToYaml();
	// False for a missing file, a file without "Scene" and a damaged file (logged); a scene
	// whose read failed must not be used. The script field values of the scene read before
	// are replaced only by a read that succeeds.
	bool Deserialize(const std::string& path);

	// Destroys every entity of the scene and empties its UUID index, so no look-up finds one.
	static void ClearEntities(Scene& scene);
	// The handles under "Dependencies"; as far as they could be read, never an error.
	static std::vector<AssetHandle> ReadDependencies(const std::string& path);
	// The stored name, or for none or "Untitled" the file name without its extension.
	static std::string GetSceneName(const std::string& storedName, const std::string& path);

	// Scene mode (collectOverrides false) puts script field values into the script host's
	// store, emptied first when clearOverrides is set; collect mode returns them instead.
	std::unordered_map<UUID, EntityOverrideMap> DeserializeEntities(const YAML::Node& root, bool collectOverrides, bool clearOverrides);
	// Every live entity, from the registry's last slot to its first.
	void SerializeEntities(YAML::Emitter& out);
	void SerializeEntity(YAML::Emitter& out, const Entity& entity);

	static void WriteFieldValue(YAML::Emitter& out, const ScriptField& field, const FieldValue& value);
	static void WriteScalarFieldValue(YAML::Emitter& out, ScriptFieldType type, const FieldValue& value);
	static void ReadFieldValue(ScriptFieldType type, const YAML::Node& node, FieldValue& value, bool isCollection);
	static void ReadScalarFieldValue(ScriptFieldType type, const YAML::Node& node, FieldValue& value);

private:
	Ref<Scene> m_Scene;
};

}
