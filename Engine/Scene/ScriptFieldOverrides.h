#pragma once

#include "Core/UUID.h"
#include "Scene/ScriptField.h"

namespace Zelvane {

// The script field values that scene files, spawns and duplicates give entities, per entity id:
// read when an entity's scripts are made; an entry goes when its entity is destroyed in a running
// scene, the rest when the next scene is read.
class ScriptFieldOverrides
{
public:
	using Store = std::unordered_map<UUID, EntityOverrideMap>;

	// Created empty on first use.
	static EntityOverrideMap& Get(UUID entityID);
	// Whether the id has a non-empty map; creates none.
	static bool Has(UUID entityID);
	static void Erase(UUID entityID);
	static void Clear();
	// Puts the store in place of the present one and returns that.
	static Store Exchange(Store store);
};

}
