/*
 * Copies components from one entity to another, in the same registry or between two. A copier
 * notes once which copyable types the source has pools for and keeps two functions for each: a
 * plain copy and a copy followed by the scene's after-add rule. Its loops then run one kind or the
 * other for an entity. The tag and the identity flags have functions of their own. Copies are by
 * value and bring runtime ids along, so ClearRuntimeHandles belongs after the copy, on the new
 * entity.
 */
#include "Scene/ComponentCopy.h"

#include "Scene/Components.h"
#include "Scene/CopyableComponents.h"
#include "Scene/Entity.h"

namespace Zelvane {

#define ZELVANE_COUNT_COMPONENT(T) +1
// The list expands to 0 +1 +1 and so on. The sum must equal the size of m_Copies, which the
// constructor fills without a bounds check; a new type means changing both numbers.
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

	// Drops the returned pointer so that the signature fits the copier's function table.
	template<typename T>
	void CopyRaw(EntityRegistry& destination, EntityId destinationEntity, const EntityRegistry& source, EntityId sourceEntity)
	{
		CopyInPlace<T>(destination, destinationEntity, source, sourceEntity);
	}

	// The rule gets the stored copy, not the source's component, and does not run when the source
	// lacks the type.
	template<typename T>
	void CopyWithRule(const Entity& destination, const EntityRegistry& source, EntityId sourceEntity)
	{
		if (T* copy = CopyInPlace<T>(destination.GetScene()->Registry, destination.GetHandle(), source, sourceEntity))
			destination.GetScene()->AfterComponentAdded<T>(destination, *copy);
	}
}

// Keeps a reference, so the source registry must outlive the copier.
RegistryComponentCopier::RegistryComponentCopier(const EntityRegistry& source) : m_Source(source)
{
// Entries are packed from the front in list order: with pools for three of the types, m_Count is 3
// and each copy visits three entries.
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

// A type's rule runs before the next type is copied, so it can't count on components that come
// later in the list.
void RegistryComponentCopier::CopyWithRules(const Entity& destination, EntityId sourceEntity) const
{
	for (size_t i = 0; i < m_Count; ++i)
		m_Copies[i].WithRule(destination, m_Source, sourceEntity);
}

// Builds a copier for a single entity; for many entities of one source, keep a copier and call
// Copy on it.
void CopyRegistryComponents(EntityRegistry& destination, EntityId destinationEntity, const EntityRegistry& source, EntityId sourceEntity)
{
	RegistryComponentCopier(source).Copy(destination, destinationEntity, sourceEntity);
}

void CopyEntityTag(const Entity& destination, const Entity& source)
{
	if (const auto* tag = source.GetScene()->Registry.TryGet<TagComponent>(source.GetHandle()))
		destination.GetScene()->Registry.EmplaceOrReplace<TagComponent>(destination.GetHandle(), *tag);
}

// Both entities must already have an IDComponent, as neither lookup is checked.
void CopyEntityFlags(const Entity& destination, const Entity& source)
{
	const IDComponent& from = source.GetComponent<IDComponent>();
	IDComponent& to = destination.GetComponent<IDComponent>();
	to.Layer = from.Layer;
	to.Active = from.Active;
	to.DontDestroyOnLoad = from.DontDestroyOnLoad;
}

namespace {
	// A missing component is skipped, so the caller needn't know which types the entity has.
	template<typename T, typename Clear>
	void ClearIn(EntityRegistry& registry, EntityId entity, Clear&& clear)
	{
		if (T* component = registry.TryGet<T>(entity))
			clear(*component);
	}
}

void ClearRuntimeHandles(EntityRegistry& registry, EntityId entity)
{
	// Ids restart in every world: a stale one names another entity's body there.
	ClearIn<Rigidbody2DComponent>(registry, entity, [](auto& c) { c.RuntimeBody = 0; });
	ClearIn<BoxCollider2DComponent>(registry, entity, [](auto& c) { c.RuntimeShape = 0; });
	ClearIn<CircleCollider2DComponent>(registry, entity, [](auto& c) { c.RuntimeShape = 0; });
	ClearIn<PolygonCollider2DComponent>(registry, entity, [](auto& c) { c.RuntimeShape = 0; });
	ClearIn<CapsuleCollider2DComponent>(registry, entity, [](auto& c) { c.RuntimeShape = 0; });
	ClearIn<EdgeCollider2DComponent>(registry, entity, [](auto& c) { c.RuntimeShape = 0; });
	ClearIn<DistanceJoint2DComponent>(registry, entity, [](auto& c) { c.RuntimeJoint = 0; });
	ClearIn<HingeJoint2DComponent>(registry, entity, [](auto& c) { c.RuntimeJoint = 0; });
	ClearIn<SliderJoint2DComponent>(registry, entity, [](auto& c) { c.RuntimeJoint = 0; });
	ClearIn<WeldJoint2DComponent>(registry, entity, [](auto& c) { c.RuntimeJoint = 0; });
	ClearIn<TilemapComponent>(registry, entity, [](auto& c) { c.RuntimeBody = 0; });
	// From here on the cleared value is -1, where the 2D handles above use 0.
	ClearIn<Rigidbody3DComponent>(registry, entity, [](auto& c) { c.BodyID = -1; });
	ClearIn<TerrainComponent>(registry, entity, [](auto& c) { c.BodyID = -1; });
	ClearIn<CharacterController3DComponent>(registry, entity, [](auto& c) { c.CharacterIndex = -1; });
	// The next navigation update adds the agent to the crowd again.
	if (auto* agent = registry.TryGet<NavMeshAgentComponent>(entity))
	{
		agent->AgentIndex = -1;
		agent->MeshEpoch = 0;
	}
}

}
