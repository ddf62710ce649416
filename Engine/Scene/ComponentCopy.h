#pragma once

#include "Scene/Registry/EntityId.h"

#include <array>
#include <cstddef>

namespace Zelvane {

class Entity;
class EntityRegistry;

// The copyable types that a source registry has pools of, found once, for copying many of its
// entities: each copy then visits only those types. A pool the source gains later is not seen.
class RegistryComponentCopier
{
public:
	explicit RegistryComponentCopier(const EntityRegistry& source);
	// No after-add rule runs.
	void Copy(EntityRegistry& destination, EntityId destinationEntity, EntityId sourceEntity) const;
	// Each stored copy is followed by its type's after-add rule on the destination and its scene.
	void CopyWithRules(const Entity& destination, EntityId sourceEntity) const;

private:
	using CopyFunction = void (*)(EntityRegistry&, EntityId, const EntityRegistry&, EntityId);
	using CopyWithRuleFunction = void (*)(const Entity&, const EntityRegistry&, EntityId);
	struct TypeCopies
	{
		CopyFunction Raw = nullptr;
		CopyWithRuleFunction WithRule = nullptr;
	};

	const EntityRegistry& m_Source;
	std::array<TypeCopies, 69> m_Copies{};
	size_t m_Count = 0;
};

// The copyable components of the source entity onto the destination, by value and in list order,
// overwriting what the destination has of a type; no after-add rule runs (Scene::CopyEntityComponents
// is the walk with them). A registry without a type's pool has none of it.
void CopyRegistryComponents(EntityRegistry& destination, EntityId destinationEntity, const EntityRegistry& source, EntityId sourceEntity);
// The source's tag onto the destination; nothing when the source has none.
void CopyEntityTag(const Entity& destination, const Entity& source);
// IDComponent Layer, Active and DontDestroyOnLoad; the destination's UUID stays.
void CopyEntityFlags(const Entity& destination, const Entity& source);
// Forgets every physics body, shape, joint, character and crowd slot that the entity's components
// name, so that a copy never shares them: a rigid body is made at the next fixed step that finds
// bodies pending, the crowd slot at the next navigation update, the rest at the next physics start.
void ClearRuntimeHandles(EntityRegistry& registry, EntityId entity);

}
