/*
 * Stores script field overrides by entity id in one process-wide map.
 */
#include "ECS/ScriptFieldOverrides.h"

namespace Zelvane {

namespace {
	std::unordered_map<UUID, EntityOverrideMap>& Store()
	{
		static std::unordered_map<UUID, EntityOverrideMap> store;
		return store;
	}
}

EntityOverrideMap& ScriptFieldOverrides::Get(UUID entityID)
{
	// Looking up an unknown id inserts an empty map, which is why Has also requires a non-empty
	// one.
	return Store()[entityID];
}

bool ScriptFieldOverrides::Has(UUID entityID)
{
	auto it = Store().find(entityID);
	return it != Store().end() && !it->second.empty();
}

void ScriptFieldOverrides::Clear()
{
	Store().clear();
}

}
