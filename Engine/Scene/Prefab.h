#pragma once

#include "Core/UUID.h"
#include "Scene/Scene.h"
#include "Scene/ScriptField.h"

#include <unordered_map>

namespace Zelvane {

// A small scene of its own, read from a prefab file and never started: a root entity, its
// descendants, their components and their script field values. Instantiating leaves it unchanged.
class Prefab : public Scene
{
public:
	static AssetType GetStaticType() { return AssetType::Prefab; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	// Copies every prefab entity into target under new UUIDs, rebuilds the hierarchy from the child
	// lists, remaps references between prefab entities and creates the copies' scripts at once,
	// running or not. The counterpart of Root; 0 when Root names none of the prefab's entities.
	UUID SpawnPrefab(const Ref<Scene>& target);

	UUID Root; // drawn at random until the reader sets it
	std::unordered_map<UUID, EntityOverrideMap> EntityOverrides; // prefab entity -> class -> field values
};

}
