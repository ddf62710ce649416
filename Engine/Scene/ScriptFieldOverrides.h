#pragma once

#include "Core/UUID.h"
#include "Scene/ScriptField.h"

namespace Zelvane {

// The script field values that scene files give entities, per entity id: filled by the scene
// reader, read when an entity's scripts are made; kept until the process ends.
class ScriptFieldOverrides
{
public:
	using Store = std::unordered_map<UUID, EntityOverrideMap>;

	// Created empty on first use.
	static EntityOverrideMap& Get(UUID entityID);
	// Whether the id has a non-empty map; creates none.
	static bool Has(UUID entityID);
	static void Clear();
	// Puts the store in place of the present one and returns that.
	static Store Exchange(Store store);
};

}
