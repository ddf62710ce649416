#pragma once

// What the native script calls share: the script scene, entity lookups and string conversion.
#include "Scene/Entity.h"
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

// Where the entity of a UUID last had its T: the pool and the position in it, by the UUID's low
// bits. An entry holds for its context epoch while the pool holds the entity: a pool lives as
// long as its scene, and a destroyed entity leaves every pool. Going straight to the position
// saves the entity and sparse look-ups of each call.
template<typename T>
struct RecentScriptComponent
{
	uint64_t Epoch = 0;
	uint64_t ID = 0;
	ComponentPool<T>* Pool = nullptr;
	EntityId Entity = NullEntity;
	uint32_t Position = 0;
};
template<typename T>
inline thread_local RecentScriptComponent<T> t_RecentScriptComponents[16];

template<typename T>
RecentScriptComponent<T>& RecentScriptComponentSlot(UUID id) { return t_RecentScriptComponents<T>[uint64_t(id) & 15]; }

// Past the remembered position: find the entity and its T, and remember where.
template<typename T>
[[gnu::noinline]] T* GetScriptComponentByLookUp(const ScriptSceneContext& context, UUID id)
{
	const EntityId entity = FindScriptEntityId(context, id);
	ComponentPool<T>* pool = IsNullEntity(entity) ? nullptr : context.Owner->Registry.GetPool<T>();
	const size_t position = pool ? pool->Find(entity) : PoolBase::NotFound;
	if (position == PoolBase::NotFound)
		return nullptr;
	RecentScriptComponentSlot<T>(id) = { context.Epoch, uint64_t(id), pool, entity, uint32_t(position) };
	return &pool->At(position);
}

// The entity's T in the script scene, or null; the pointer lives until T is next added or removed.
template<typename T>
T* GetScriptComponent(UUID id)
{
	const ScriptSceneContext& context = GetScriptSceneContext();
	// Only a lookup in a scene fills an entry, so one of this epoch means the scene is there.
	RecentScriptComponent<T>& recent = RecentScriptComponentSlot<T>(id);
	if (recent.Epoch == context.Epoch && recent.ID == uint64_t(id))
	{
		// The position first; past it, the pool's own look-up (a removal elsewhere moved it).
		const size_t position = recent.Pool->Find(recent.Entity, recent.Position);
		if (position != PoolBase::NotFound)
		{
			if (position != recent.Position)
				recent.Position = uint32_t(position);
			return &recent.Pool->At(position);
		}
	}
	return context.Owner ? GetScriptComponentByLookUp<T>(context, id) : nullptr;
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
