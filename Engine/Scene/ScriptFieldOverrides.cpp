/*
 * Keeps one process-wide map from entity id to script field values, which every method here works
 * on.
 */
#include "Scene/ScriptFieldOverrides.h"

#include <utility>

namespace Zelvane {

namespace {
	ScriptFieldOverrides::Store& Instance()
	{
		static ScriptFieldOverrides::Store store;
		return store;
	}
}

EntityOverrideMap& ScriptFieldOverrides::Get(UUID entityID)
{
	// Asking for an unknown id inserts an empty map, which is why Has also tests for emptiness.
	return Instance()[entityID];
}

bool ScriptFieldOverrides::Has(UUID entityID)
{
	auto it = Instance().find(entityID);
	return it != Instance().end() && !it->second.empty();
}

void ScriptFieldOverrides::Erase(UUID entityID)
{
	Instance().erase(entityID);
}

void ScriptFieldOverrides::Clear()
{
	Instance().clear();
}

ScriptFieldOverrides::Store ScriptFieldOverrides::Exchange(Store store)
{
	std::swap(Instance(), store);
	// The parameter now holds the former store.
	return store;
}

}
