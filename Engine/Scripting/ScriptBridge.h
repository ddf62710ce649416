#pragma once

#include "Core/UUID.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Coral {
class ManagedAssembly;
}

namespace Zelvane {

class Entity;

// The native functions scripts call, handed to "ZelvaneEngine.InternalCalls" of the core assembly,
// and the registries through which they reach components by managed type name.
class ScriptBridge
{
public:
	// Registers every function of the registered families of the script-call table, then uploads them once.
	static void RegisterFunctions(Coral::ManagedAssembly& coreAssembly);
	// Empties and refills the four component registries.
	static void RegisterComponents();
};

using HasComponentFn = bool (*)(const Entity&);
using AddComponentFn = void (*)(const Entity&);
using GetEnabledFn = bool (*)(const Entity&);
using SetEnabledFn = void (*)(const Entity&, bool);

// Keyed by "ZelvaneEngine.<Struct>"; filled by ScriptBridge::RegisterComponents.
extern std::unordered_map<std::string, HasComponentFn> s_HasComponentFuncs;
extern std::unordered_map<std::string, AddComponentFn> s_AddComponentFuncs;
extern std::unordered_map<std::string, GetEnabledFn> s_GetEnabledFuncs;
extern std::unordered_map<std::string, SetEnabledFn> s_SetEnabledFuncs;

// This thread's result of the last Entity_FindEntitiesWithScript.
extern thread_local std::vector<uint64_t> s_FoundEntities;

}
