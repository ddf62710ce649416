#include "Scene/ComponentCopy.h"

#include "Scene/Components.h"
#include "Scene/CopyableComponents.h"
#include "Scene/Entity.h"

namespace Zelvane {

#define ZELVANE_COUNT_COMPONENT(T) +1
static_assert(0 ZELVANE_COPYABLE_COMPONENTS(ZELVANE_COUNT_COMPONENT) == 69);
#undef ZELVANE_COUNT_COMPONENT

void Scene::CopyEntityComponents(Entity destination, Entity source)
{
	RegistryComponentCopier(source.GetScene()->Registry).CopyWithRules(destination, source.GetHandle());
}

namespace {
	// Emplace-or-replace of the source's component; null when the source has none. A new component
	// is built from the source in place of a by-value copy moved in: carries and spawns make
	// thousands. The pool builds it before it grows, so a source in the same pool stays intact.
	template<typename T>
	T* CopyInPlace(EntityRegistry& destination, EntityId destinationEntity, const EntityRegistry& source, EntityId sourceEntity)
	{
		const T* component = source.TryGet<T>(sourceEntity);
		if (!component)
			return nullptr;
		ComponentPool<T>& pool = destination.AssurePool<T>();
		if (pool.Contains(destinationEntity))
			return &pool.Replace(destination, destinationEntity, *component);
		return &pool.Emplace(destination, destinationEntity, *component);
	}

	template<typename T>
	void CopyRaw(EntityRegistry& destination, EntityId destinationEntity, const EntityRegistry& source, EntityId sourceEntity)
	{
		CopyInPlace<T>(destination, destinationEntity, source, sourceEntity);
	}

	template<typename T>
	void CopyWithRule(const Entity& destination, const EntityRegistry& source, EntityId sourceEntity)
	{
		if (T* copy = CopyInPlace<T>(destination.GetScene()->Registry, destination.GetHandle(), source, sourceEntity))
			destination.GetScene()->AfterComponentAdded<T>(destination, *copy);
	}
}

RegistryComponentCopier::RegistryComponentCopier(const EntityRegistry& source) : m_Source(source)
{
#define ZELVANE_ADD_COPY(T) \
	if (source.GetPool<T>()) \
		m_Copies[m_Count++] = { &CopyRaw<T>, &CopyWithRule<T> };
	ZELVANE_COPYABLE_COMPONENTS(ZELVANE_ADD_COPY)
#undef ZELVANE_ADD_COPY
}

void RegistryComponentCopier::Copy(EntityRegistry& destination, EntityId destinationEntity, EntityId sourceEntity) const
{
	for (size_t i = 0; i < m_Count; ++i)
		m_Copies[i].Raw(destination, destinationEntity, m_Source, sourceEntity);
}

void RegistryComponentCopier::CopyWithRules(const Entity& destination, EntityId sourceEntity) const
{
	for (size_t i = 0; i < m_Count; ++i)
		m_Copies[i].WithRule(destination, m_Source, sourceEntity);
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
