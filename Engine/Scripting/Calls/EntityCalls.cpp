/*
 * Entity and component operations that scripts call with plain values: an entity travels as its
 * 64-bit UUID, and 0 stands for no entity. A call looks the UUID up again in the current scene,
 * and a missing scene or entity turns it into a no-op or a neutral return value. Components chosen
 * by name go through function tables keyed by that name, and a name without an entry is passed
 * over without a message. A search by script class spans two calls: the first fills a shared list
 * and returns its size, the second reads that list by index.
 */
#include "Core/Log.h"
#include "Core/Profiling.h"
#include "Scripting/Calls/ScriptCallSupport.h"
#include "Scripting/ScriptBridge.h"
#include "Scripting/ScriptInstance.h"

#include <algorithm>

namespace Zelvane::ScriptCalls {

namespace {

	// The script scene and the entity of the UUID in it; Entity is NullEntity when either is missing.
	struct Located
	{
		Scene* Owner = nullptr;
		EntityId Entity = NullEntity;

		// Tests the entity alone. Locate sets an entity only together with its scene, so a true
		// result also means Owner is not null.
		explicit operator bool() const { return !IsNullEntity(Entity); }
	};

	// Owner can be set while Entity is null, when the scene exists but does not hold the UUID.
	// Callers therefore test the result as a whole, not Owner.
	Located Locate(UUID id)
	{
		const ScriptSceneContext context = GetScriptSceneContext();
		return context.Owner ? Located{ context.Owner, FindScriptEntityId(context, id) } : Located{};
	}

	// The entity of the UUID in the script scene, holding the scene; the null entity when missing.
	Entity FindEntity(UUID id)
	{
		const Located found = Locate(id);
		return found ? Entity(found.Entity, Ref<Scene>(found.Owner)) : Entity();
	}

	// Transforms link parents and children by EntityId, while scripts know only UUIDs; this
	// translates one into the other. A null entity, or one without an IDComponent, gives 0.
	uint64_t UUIDOf(Scene& scene, EntityId entity)
	{
		const IDComponent* id = IsNullEntity(entity) ? nullptr : scene.Registry.TryGet<IDComponent>(entity);
		return id ? uint64_t(id->ID) : 0;
	}

}

void Entity_AddComponent(uint64_t entityID, const Coral::String& type)
{
	ZV_PROFILE_FUNC();
	Entity entity = FindEntity(entityID);
	if (!entity)
		return;
	if (auto add = s_AddComponentFuncs.find(ToNativeString(type)); add != s_AddComponentFuncs.end())
		add->second(entity);
}

// Only queues the UUID: the scene is not touched here, and whether the entity exists is not
// tested.
void Entity_Destroy(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	ScriptEngine::AddEntityToDestroyQueue(entityID);
}

uint64_t Entity_FindEntityByName(const Coral::String& name)
{
	ZV_PROFILE_FUNC();
	Scene* scene = GetScriptScene();
	if (!scene)
		return 0;
	Entity entity = scene->GetEntityByName(ToNativeString(name));
	return entity ? uint64_t(entity.GetUUID()) : 0;
}

// The local Ref ends with the call, so the returned handle does not own the script instance or
// keep it alive.
void* Entity_GetScriptInstance(uint64_t entityID, const Coral::String& className)
{
	ZV_PROFILE_FUNC();
	Ref<ScriptInstance> instance = ScriptEngine::GetEntityScriptInstance(entityID, ToNativeString(className));
	return instance ? instance->GetManagedObject().GetHandle() : nullptr;
}

bool Entity_Exists(uint64_t entityID)
{
	return bool(Locate(entityID));
}

bool Entity_HasComponent(uint64_t entityID, const Coral::String& type)
{
	ZV_PROFILE_FUNC();
	Entity entity = FindEntity(entityID);
	if (!entity)
		return false;
	auto has = s_HasComponentFuncs.find(ToNativeString(type));
	return has != s_HasComponentFuncs.end() && has->second(entity);
}

void* Entity_SpawnAs(const Coral::String& className)
{
	ZV_PROFILE_FUNC();
	if (!GetScriptScene())
		return nullptr;
	return ScriptEngine::AddAndCreateEntityOfType(ToNativeString(className));
}

// A missing entity gives an empty string, but an entity that merely has no tag component gives
// "Untagged", so a script can tell the two apart.
Coral::String Entity_GetTag(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	const Located found = Locate(entityID);
	if (!found)
		return ToHostString("");
	const TagComponent* tag = found.Owner->Registry.TryGet<TagComponent>(found.Entity);
	return ToHostString(tag ? std::string_view(tag->Tag) : std::string_view("Untagged"));
}

// Goes through AddComponent so that an entity without a tag component gets one. Entity_SetName
// differs: it drops the name when the component is missing.
void Entity_SetTag(uint64_t entityID, const Coral::String& tag)
{
	ZV_PROFILE_FUNC();
	Entity entity = FindEntity(entityID);
	if (entity)
		entity.AddComponent<TagComponent>().Tag = ToNativeString(tag);
}

Coral::String Entity_GetName(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	const NameComponent* name = GetScriptComponent<NameComponent>(entityID);
	return ToHostString(name ? std::string_view(name->Name) : std::string_view());
}

void Entity_SetName(uint64_t entityID, const Coral::String& name)
{
	ZV_PROFILE_FUNC();
	if (NameComponent* component = GetScriptComponent<NameComponent>(entityID))
		component->Name = ToNativeString(name);
}

int32_t Entity_ChildCount(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	const TransformComponent* transform = GetScriptComponent<TransformComponent>(entityID);
	return transform ? int32_t(transform->Children.size()) : 0;
}

uint64_t Entity_GetParent(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	const TransformComponent* transform = GetScriptComponent<TransformComponent>(entityID);
	// The scene is dereferenced without a test because the transform was just found in it.
	return transform ? UUIDOf(*GetScriptScene(), transform->Parent) : 0;
}

void Entity_SetParent(uint64_t entityID, uint64_t parentID)
{
	ZV_PROFILE_FUNC();
	ZV_PROFILE_FUNC();
	Ref<Scene> scene = ScriptEngine::GetSceneContext();
	if (!scene)
		return;
	Entity entity = scene->GetEntityByUUID(entityID);
	if (!entity)
	{
		ZV_CONSOLE_ERROR("[Script] Setting Parent on entity {0}, which is not in the scene.", entityID);
		return;
	}
	// Parent 0 means detach and is handled before the lookup, which would otherwise report it as a
	// missing parent. The null entity still carries the scene.
	if (parentID == 0)
	{
		entity.SetParent(Entity(NullEntity, scene));
		return;
	}
	Entity parent = scene->GetEntityByUUID(parentID);
	if (!parent)
	{
		ZV_CONSOLE_ERROR("[Script] Cannot parent '{0}' to entity {1}, which is not in the scene.", entity.GetName(), parentID);
		return;
	}
	// The scene refuses, with its own message, a parent that is the entity or one of its descendants.
	entity.SetParent(parent);
}

uint64_t Entity_GetChild(uint64_t entityID, int32_t index)
{
	ZV_PROFILE_FUNC();
	const TransformComponent* transform = GetScriptComponent<TransformComponent>(entityID);
	// The negative test must come before the cast to size_t, which would turn -1 into a huge
	// number. With 3 children, indices 0 to 2 give a child; -1 and 3 give 0.
	if (!transform || index < 0 || size_t(index) >= transform->Children.size())
		return 0;
	return UUIDOf(*GetScriptScene(), transform->Children[size_t(index)]);
}

uint64_t Entity_Create(const Coral::String& name)
{
	ZV_PROFILE_FUNC();
	Scene* scene = GetScriptScene();
	if (!scene)
		return 0;
	return uint64_t(scene->CreateEntity(ToNativeString(name)).GetUUID());
}

int32_t Entity_FindEntitiesWithScript(const Coral::String& className)
{
	ZV_PROFILE_FUNC();
	// Cleared before the early returns, so a search that cannot run leaves no earlier matches for
	// Entity_GetFoundEntity to hand out.
	s_FoundEntities.clear();
	Scene* scene = GetScriptScene();
	if (!scene)
		return 0;
	ComponentPool<IDComponent>* ids = scene->Registry.GetPool<IDComponent>();
	if (!ids)
		return 0;
	const std::string name = ToNativeString(className);
	// Walks the pool from its last element to its first. With 3 elements i takes the values 2, 1,
	// 0; with none the body never runs, although i is unsigned.
	for (size_t i = ids->Size(); i-- > 0;)
	{
		const UUID id = ids->At(i).ID;
		if (ScriptEngine::GetEntityScriptInstance(id, name))
			s_FoundEntities.push_back(id);
	}
	return int32_t(s_FoundEntities.size());
}

// Reads the list left by the latest Entity_FindEntitiesWithScript, so the next search invalidates
// earlier indices. The entities are not looked up again here.
uint64_t Entity_GetFoundEntity(int32_t index)
{
	if (index < 0 || size_t(index) >= s_FoundEntities.size())
		return 0;
	return s_FoundEntities[size_t(index)];
}

int32_t Entity_GetLayer(uint64_t entityID)
{
	const IDComponent* id = GetScriptComponent<IDComponent>(entityID);
	return id ? int32_t(id->Layer) : 0;
}

void Entity_SetLayer(uint64_t entityID, int32_t layer)
{
	// Clamped while still signed: 40 becomes 31 and -3 becomes 0, where a direct cast of -3 would
	// give a huge layer.
	if (IDComponent* id = GetScriptComponent<IDComponent>(entityID))
		id->Layer = uint32_t(std::clamp(layer, 0, 31));
}

// The entity's own flag only; Entity_GetActiveInHierarchy asks the scene, which takes the
// hierarchy into account.
bool Entity_GetActiveSelf(uint64_t entityID)
{
	const IDComponent* id = GetScriptComponent<IDComponent>(entityID);
	return id && id->Active;
}

bool Entity_GetActiveInHierarchy(uint64_t entityID)
{
	const Located found = Locate(entityID);
	return found && found.Owner->IsActiveInHierarchy(found.Entity);
}

void Entity_SetActive(uint64_t entityID, bool active)
{
	if (const Located found = Locate(entityID))
		found.Owner->SetEntityActive(found.Entity, active);
}

void Entity_SetDontDestroyOnLoad(uint64_t entityID, bool keep)
{
	if (IDComponent* id = GetScriptComponent<IDComponent>(entityID))
		id->DontDestroyOnLoad = keep;
}

// The kind picks the one argument that is passed on: 1 the integer, 2 the float, 3 the string, 4
// the integer as a bool (5 gives true). With other kinds the method is called without arguments.
void Entity_SendMessage(uint64_t entityID, const Coral::String& method, int32_t kind, int32_t i, float f, const Coral::String& s)
{
	Ref<Scene> scene = ScriptEngine::GetSceneContext();
	if (!scene)
		return;
	Entity entity = scene->GetEntityByUUID(entityID);
	if (!entity)
		return;
	const std::string methodName = ToNativeString(method);
	const std::string text = ToNativeString(s);
	// A called method may add or remove scripts: dispatch to the instances as they were.
	std::vector<Ref<ScriptInstance>> instances;
	// The copied Refs also keep each instance alive until the loop below has finished with it.
	for (const auto& [className, instance] : ScriptEngine::GetEntityScriptInstances(entity))
		if (instance)
			instances.push_back(instance);
	for (const Ref<ScriptInstance>& instance : instances)
	{
		switch (kind)
		{
		case 1: instance->InvokeMethod(methodName, i); break;
		case 2: instance->InvokeMethod(methodName, f); break;
		case 3: instance->InvokeMethod(methodName, text); break;
		case 4: instance->InvokeMethod(methodName, i != 0); break;
		default: instance->InvokeMethod(methodName); break;
		}
	}
}

// True is the fallback for a missing entity and for a type without an entry in the table, so a
// component that cannot be switched off reads as enabled.
bool Component_GetEnabled(uint64_t entityID, const Coral::String& type)
{
	ZV_PROFILE_FUNC();
	Entity entity = FindEntity(entityID);
	if (!entity)
		return true;
	auto get = s_GetEnabledFuncs.find(ToNativeString(type));
	return get == s_GetEnabledFuncs.end() || get->second(entity);
}

void Component_SetEnabled(uint64_t entityID, const Coral::String& type, bool enabled)
{
	ZV_PROFILE_FUNC();
	Entity entity = FindEntity(entityID);
	if (!entity)
		return;
	if (auto set = s_SetEnabledFuncs.find(ToNativeString(type)); set != s_SetEnabledFuncs.end())
		set->second(entity, enabled);
}

ZELVANE_CHECK_SCRIPT_CALLS_Entity();
ZELVANE_CHECK_SCRIPT_CALLS_Component();

}
