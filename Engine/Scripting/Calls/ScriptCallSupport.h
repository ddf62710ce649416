#pragma once

// What the native script calls share: the script scene, entity lookups and string conversion.
#include "ECS/Entity.h"
#include "Scripting/ScriptCalls.gen.h"
#include "Scripting/ScriptEngine.h"

#include <string>
#include <string_view>

namespace Zelvane {

// The scene the scripts run in, uncounted: safe for a call that runs no script code and destroys
// nothing, which is every plain getter and setter. Owner is null without a scene context.
inline const ScriptSceneContext& GetScriptSceneContext() { return ScriptEngine::GetCallContext(); }
inline Scene* GetScriptScene() { return GetScriptSceneContext().Owner; }

// Scripts ask for the same few entities again and again: where each UUID was last found in the
// script scene, by the UUID's low bits. An entry holds for its context epoch while its entity
// lives, since an entity's UUID does not change while it lives.
struct RecentScriptEntity
{
	uint64_t Epoch = 0;
	uint64_t ID = 0;
	EntityId Entity = NullEntity;
};
inline thread_local RecentScriptEntity t_RecentScriptEntities[64];

inline RecentScriptEntity& RecentScriptEntitySlot(UUID id) { return t_RecentScriptEntities[uint64_t(id) & 63]; }

// The registry id of the UUID in the script scene (by hash, remembering the answer); NullEntity
// when the scene lacks it.
inline EntityId LookUpScriptEntity(const ScriptSceneContext& context, UUID id)
{
	const auto entry = context.Owner->EntityMap.find(id);
	if (entry == context.Owner->EntityMap.end())
		return NullEntity;
	RecentScriptEntitySlot(id) = { context.Epoch, uint64_t(id), entry->second };
	return entry->second;
}

// The registry id of the UUID in the script scene; NullEntity when the scene lacks it.
inline EntityId FindScriptEntityId(const ScriptSceneContext& context, UUID id)
{
	const RecentScriptEntity& recent = RecentScriptEntitySlot(id);
	if (recent.Epoch == context.Epoch && recent.ID == uint64_t(id) && context.Owner->Registry.Valid(recent.Entity))
		return recent.Entity;
	return LookUpScriptEntity(context, id);
}

// The entity of the UUID in the script scene when it has a TransformComponent, else the null entity.
Entity GetScriptEntity(UUID id);

// Past the remembered entity: look the UUID up again.
template<typename T>
[[gnu::noinline]] T* GetScriptComponentByLookUp(const ScriptSceneContext& context, UUID id)
{
	const EntityId entity = LookUpScriptEntity(context, id);
	return IsNullEntity(entity) ? nullptr : context.Owner->Registry.TryGet<T>(entity);
}

// The entity's T in the script scene, or null; the pointer lives until T is next added or removed.
template<typename T>
T* GetScriptComponent(UUID id)
{
	const ScriptSceneContext& context = GetScriptSceneContext();
	if (!context.Owner)
		return nullptr;
	// The component's own pool tells whether a remembered entity still lives.
	const RecentScriptEntity& recent = RecentScriptEntitySlot(id);
	if (recent.Epoch == context.Epoch && recent.ID == uint64_t(id))
		if (T* component = context.Owner->Registry.TryGet<T>(recent.Entity))
			return component;
	return GetScriptComponentByLookUp<T>(context, id);
}

// A field of the entity's T; the fallback without a scene, the entity or its T. The fallback is
// made from 0 rather than defaulted, since a defaulted UUID is a new random one.
template<typename T, typename V>
V ReadScriptField(UUID id, V T::*field, V fallback = V(0))
{
	const T* component = GetScriptComponent<T>(id);
	return component ? component->*field : fallback;
}

// Stores the value in the entity's T; nothing without a scene, the entity or its T.
template<typename T, typename V>
void WriteScriptField(UUID id, V T::*field, V value)
{
	if (T* component = GetScriptComponent<T>(id))
		component->*field = value;
}

// A vector that a script passes. The managed side writes it field by field, and one wide load
// over several narrow stores must wait for them to reach memory, so the fields are loaded one by
// one (volatile keeps the compiler from merging the loads).
template<int N>
glm::vec<N, float> ReadScriptVector(const glm::vec<N, float>* vector)
{
	const volatile float* fields = &(*vector)[0];
	glm::vec<N, float> value;
	for (int i = 0; i < N; ++i)
		value[i] = fields[i];
	return value;
}

// A script's text as UTF-8; a null text is the empty string.
inline std::string ToNativeString(const Coral::String& text) { return text.ToUTF8(); }
// A new host string for a result; the managed side frees it.
inline Coral::String ToHostString(std::string_view text) { return Coral::String::New(text); }

}
