#pragma once

// What the native script calls share: the script scene, entity lookups and string conversion.
#include "ECS/Entity.h"
#include "Scripting/ScriptCalls.gen.h"

#include <string>
#include <string_view>

namespace Zelvane {

// The scene the scripts run in, uncounted: safe for a call that runs no script code and destroys
// nothing, which is every plain getter and setter. Null without a scene context.
Scene* GetScriptScene();

// The registry id of the UUID in the scene; NullEntity when the scene lacks it.
inline EntityId FindScriptEntityId(Scene& scene, UUID id)
{
	const auto entry = scene.EntityMap.find(id);
	return entry == scene.EntityMap.end() ? NullEntity : entry->second;
}

// The entity of the UUID in the script scene when it has a TransformComponent, else the null entity.
Entity GetScriptEntity(UUID id);

// The entity's T in the script scene, or null; the pointer lives until T is next added or removed.
template<typename T>
T* GetScriptComponent(UUID id)
{
	Scene* scene = GetScriptScene();
	if (!scene)
		return nullptr;
	const EntityId entity = FindScriptEntityId(*scene, id);
	return IsNullEntity(entity) ? nullptr : scene->Registry.TryGet<T>(entity);
}

// A script's text as UTF-8; a null text is the empty string.
inline std::string ToNativeString(const Coral::String& text) { return text.ToUTF8(); }
// A new host string for a result; the managed side frees it.
inline Coral::String ToHostString(std::string_view text) { return Coral::String::New(text); }

}
