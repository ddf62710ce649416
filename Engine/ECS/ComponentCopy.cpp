#include "ECS/ComponentCopy.h"

#include "ECS/Components.h"
#include "ECS/CopyableComponents.h"
#include "ECS/Entity.h"

namespace Zelvane {

#define ZELVANE_COUNT_COMPONENT(T) +1
static_assert(0 ZELVANE_COPYABLE_COMPONENTS(ZELVANE_COUNT_COMPONENT) == 69);
#undef ZELVANE_COUNT_COMPONENT

void Scene::CopyEntityComponents(Entity destination, Entity source)
{
	const EntityRegistry& from = source.GetScene()->Registry;
	const EntityId entity = source.GetHandle();
	// The component is copied into the call's argument before the destination's pool is touched,
	// so a source in the same scene stays intact.
#define ZELVANE_COPY_WITH_RULE(T) \
	if (const T* component = from.TryGet<T>(entity)) \
		destination.AddOrReplaceComponent<T>(*component);
	ZELVANE_COPYABLE_COMPONENTS(ZELVANE_COPY_WITH_RULE)
#undef ZELVANE_COPY_WITH_RULE
}

namespace {
	template<typename T>
	void CopyRaw(EntityRegistry& destination, EntityId destinationEntity, const EntityRegistry& source, EntityId sourceEntity)
	{
		const T* component = source.TryGet<T>(sourceEntity);
		if (!component)
			return;
		// A new component is built from the source in place of a by-value copy moved in: carries
		// and spawns make thousands. The pool builds it before it grows, so a source in the same
		// pool stays intact.
		ComponentPool<T>& pool = destination.AssurePool<T>();
		if (pool.Contains(destinationEntity))
			pool.Replace(destination, destinationEntity, *component);
		else
			pool.Emplace(destination, destinationEntity, *component);
	}
}

RegistryComponentCopier::RegistryComponentCopier(const EntityRegistry& source) : m_Source(source)
{
#define ZELVANE_ADD_RAW_COPY(T) \
	if (source.GetPool<T>()) \
		m_Copies[m_Count++] = &CopyRaw<T>;
	ZELVANE_COPYABLE_COMPONENTS(ZELVANE_ADD_RAW_COPY)
#undef ZELVANE_ADD_RAW_COPY
}

void RegistryComponentCopier::Copy(EntityRegistry& destination, EntityId destinationEntity, EntityId sourceEntity) const
{
	for (size_t i = 0; i < m_Count; ++i)
		m_Copies[i](destination, destinationEntity, m_Source, sourceEntity);
}

void CopyRegistryComponents(EntityRegistry& destination, EntityId destinationEntity, const EntityRegistry& source, EntityId sourceEntity)
{
	RegistryComponentCopier(source).Copy(destination, destinationEntity, sourceEntity);
}

void CopyEntityTag(const Entity& destination, const Entity& source)
{
	if (const auto* tag = source.GetScene()->Registry.TryGet<TagComponent>(source.GetHandle()))
		destination.GetScene()->Registry.EmplaceOrReplace<TagComponent>(destination.GetHandle(), *tag);
}

void CopyEntityFlags(const Entity& destination, const Entity& source)
{
	const IDComponent& from = source.GetComponent<IDComponent>();
	IDComponent& to = destination.GetComponent<IDComponent>();
	to.Layer = from.Layer;
	to.Active = from.Active;
	to.DontDestroyOnLoad = from.DontDestroyOnLoad;
}

void ClearRuntimeHandles(EntityRegistry& registry, EntityId entity)
{
	if (auto* body = registry.TryGet<Rigidbody2DComponent>(entity))
		body->RuntimeBody = 0;
	if (auto* body = registry.TryGet<Rigidbody3DComponent>(entity))
		body->BodyID = -1;
	if (auto* character = registry.TryGet<CharacterController3DComponent>(entity))
		character->CharacterIndex = -1;
	// The next navigation update adds the agent to the crowd again.
	if (auto* agent = registry.TryGet<NavMeshAgentComponent>(entity))
	{
		agent->AgentIndex = -1;
		agent->MeshEpoch = 0;
	}
}

}
