/*
 * Connects managed scripts to native entities and components. One step hands the generated table
 * of native functions to the core assembly and then uploads them together. Another fills four maps
 * that lead from a component's managed name to a plain function for testing, adding, or reading
 * and writing its switch. GetScriptEntity goes the other way, from the id a script holds to an
 * Entity in the current scene context.
 */
#include "Scripting/ScriptBridge.h"
#include "Scene/Components.h"
#include "Scene/CopyableComponents.h"
#include "Scripting/Calls/ScriptCallSupport.h"
#include "Scripting/Host/Assembly.h"
#include "Scripting/ScriptEngineData.h"

namespace Zelvane {

std::unordered_map<std::string, HasComponentFn> s_HasComponentFuncs;
std::unordered_map<std::string, AddComponentFn> s_AddComponentFuncs;
std::unordered_map<std::string, GetEnabledFn> s_GetEnabledFuncs;
std::unordered_map<std::string, SetEnabledFn> s_SetEnabledFuncs;
thread_local std::vector<uint64_t> s_FoundEntities;

namespace {

	struct Registration
	{
		const char* FieldName;
		void* Function;
	};

	const Registration Registrations[] = {
#include "Scripting/ScriptCallRegistration.gen.inc"
	};

	template<typename T>
	concept HasEnabledSwitch = requires(T component) { { component.Enabled } -> std::same_as<bool&>; };

	template<typename T>
	void RegisterHasComponent(const char* name)
	{
		s_HasComponentFuncs.emplace(name, [](const Entity& entity) { return entity.HasComponent<T>(); });
	}

	template<typename T>
	void RegisterAddComponent(const char* name)
	{
		s_AddComponentFuncs.emplace(name, [](const Entity& entity) { Entity(entity).AddComponent<T>(); });
	}

	template<typename T>
	void RegisterEnabled(const char* name)
	{
		// A type without a bool Enabled gets no entry in either map, so looking up its name there
		// finds nothing.
		if constexpr (HasEnabledSwitch<T>)
		{
			s_GetEnabledFuncs.emplace(name, [](const Entity& entity) {
				const T* component = entity.GetScene()->Registry.template TryGet<T>(entity.GetHandle());
				// An entity without the component reads as enabled; the setter below leaves such
				// an entity alone.
				return !component || component->Enabled;
			});
			s_SetEnabledFuncs.emplace(name, [](const Entity& entity, bool enabled) {
				if (T* component = entity.GetScene()->Registry.template TryGet<T>(entity.GetHandle()))
					component->Enabled = enabled;
			});
		}
	}

// Expands to a sum of ones and zeros over the component list, so a new component with a switch
// stops the build until 66 is raised.
#define ZELVANE_COUNT_ENABLED(T) +(HasEnabledSwitch<T> ? 1 : 0)
	// Transform, Grid and RectTransform have no switch.
	static_assert(0 ZELVANE_COPYABLE_COMPONENTS(ZELVANE_COUNT_ENABLED) == 66);

}

void ScriptBridge::RegisterFunctions(Coral::ManagedAssembly& coreAssembly)
{
	for (const Registration& registration : Registrations)
		coreAssembly.AddInternalCall("ZelvaneEngine.InternalCalls", registration.FieldName, registration.Function);
	coreAssembly.UploadInternalCalls();
}

void ScriptBridge::RegisterComponents()
{
	// emplace keeps an existing key, so without clearing, a second registration would leave the
	// old entries in place.
	s_HasComponentFuncs.clear();
	s_AddComponentFuncs.clear();
	s_GetEnabledFuncs.clear();
	s_SetEnabledFuncs.clear();
#define ZELVANE_REGISTER_HAS(T) RegisterHasComponent<T>("ZelvaneEngine." #T);
#define ZELVANE_REGISTER_ADD(T) RegisterAddComponent<T>("ZelvaneEngine." #T);
#define ZELVANE_REGISTER_ENABLED(T) RegisterEnabled<T>("ZelvaneEngine." #T);
	// Scripts see the copyable types; each key is "ZelvaneEngine." and the struct's name as the list
	// writes it (GCC's typeid names are mangled).
	ZELVANE_COPYABLE_COMPONENTS(ZELVANE_REGISTER_HAS)
	ZELVANE_COPYABLE_COMPONENTS(ZELVANE_REGISTER_ADD)
	ZELVANE_COPYABLE_COMPONENTS(ZELVANE_REGISTER_ENABLED)
}

Entity GetScriptEntity(UUID id)
{
	const ScriptSceneContext context = GetScriptSceneContext();
	if (!context.Owner)
		return {};
	const EntityId entity = FindScriptEntityId(context, id);
	// An entity that lacks a TransformComponent counts as not found, and the caller gets an empty
	// Entity.
	if (IsNullEntity(entity) || !context.Owner->Registry.Has<TransformComponent>(entity))
		return {};
	return Entity(entity, Ref<Scene>(context.Owner));
}

}
