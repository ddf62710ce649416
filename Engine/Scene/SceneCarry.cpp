#include "Scene/Components.h"
#include "Scene/ComponentCopy.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"

#include <string>
#include <vector>

namespace Zelvane {

namespace {

	// Parent before children, children in list order; descendants go whatever their own flag.
	void CollectWithDescendants(const EntityRegistry& registry, EntityId entity, std::vector<EntityId>& carried)
	{
		carried.push_back(entity);
		const auto* transform = registry.TryGet<TransformComponent>(entity);
		if (!transform)
			return;
		for (EntityId child : transform->Children)
			if (registry.Valid(child))
				CollectWithDescendants(registry, child, carried);
	}

	// A flagged entity under a flagged ancestor comes with that ancestor's subtree.
	bool HasPersistentAncestor(const EntityRegistry& registry, EntityId entity)
	{
		const auto* transform = registry.TryGet<TransformComponent>(entity);
		while (transform && !IsNullEntity(transform->Parent) && registry.Valid(transform->Parent))
		{
			const EntityId parent = transform->Parent;
			if (const auto* id = registry.TryGet<IDComponent>(parent); id && id->DontDestroyOnLoad)
				return true;
			transform = registry.TryGet<TransformComponent>(parent);
		}
		return false;
	}

	std::vector<EntityId> CollectPersistentEntities(const EntityRegistry& registry)
	{
		std::vector<EntityId> carried;
		for (EntityId entity : registry.ViewOf<IDComponent>())
		{
			if (registry.TryGet<IDComponent>(entity)->DontDestroyOnLoad && !HasPersistentAncestor(registry, entity))
				CollectWithDescendants(registry, entity, carried);
		}
		return carried;
	}

}

void Scene::CarryPersistentEntities(Scene& from, Scene& to)
{
	const std::vector<EntityId> carried = CollectPersistentEntities(from.Registry);
	if (carried.empty())
		return;

	// The new scene's own entities of these UUIDs go before any copy is made.
	for (EntityId entity : carried)
	{
		if (Entity existing = to.GetEntityByUUID(from.Registry.Get<IDComponent>(entity).ID))
			to.DestroyEntity(existing);
	}

	// Counterparts by the old entity's index: the parent and child links look them up once every
	// copy is made. Only copies with links need that second visit; the rest is done while the
	// entity's components are at hand.
	std::vector<EntityId> counterparts(from.Registry.SlotCount(), NullEntity);
	std::vector<EntityId> linked;
	from.CarriedOutEntities.reserve(from.CarriedOutEntities.size() + carried.size());
	to.CarriedInEntities.reserve(to.CarriedInEntities.size() + carried.size());
	const RegistryComponentCopier copier(from.Registry);
	for (EntityId entity : carried)
	{
		const IDComponent& id = from.Registry.Get<IDComponent>(entity);
		const auto* name = from.Registry.TryGet<NameComponent>(entity);
		Entity counterpart = to.CreateEntityWithId(id.ID, name ? std::string(name->Name) : std::string());
		if (!counterpart)
			continue;
		const EntityId handle = counterpart.GetHandle();
		copier.Copy(to.Registry, handle, entity);
		if (const auto* tag = from.Registry.TryGet<TagComponent>(entity))
			to.Registry.EmplaceOrReplace<TagComponent>(handle, *tag);
		IDComponent& flags = to.Registry.Get<IDComponent>(handle);
		flags.Layer = id.Layer;
		flags.Active = id.Active;
		flags.DontDestroyOnLoad = id.DontDestroyOnLoad;
		TransformComponent& transform = to.Registry.Get<TransformComponent>(handle);
		transform.OwningScene = &to;
		if (!IsNullEntity(transform.Parent) || !transform.Children.empty())
			linked.push_back(handle);
		ClearRuntimeHandles(to.Registry, handle);
		counterparts[EntityIndex(entity)] = handle;
		from.CarriedOutEntities.insert(id.ID);
		to.CarriedInEntities.insert(id.ID);
	}

	auto counterpartOf = [&](EntityId entity) {
		return !IsNullEntity(entity) && from.Registry.Valid(entity) ? counterparts[EntityIndex(entity)] : NullEntity;
	};
	for (EntityId handle : linked)
	{
		TransformComponent& transform = to.Registry.Get<TransformComponent>(handle);
		transform.Parent = counterpartOf(transform.Parent);
		size_t kept = 0;
		for (EntityId child : transform.Children)
			if (const EntityId copied = counterpartOf(child); !IsNullEntity(copied))
				transform.Children[kept++] = copied;
		transform.Children.resize(kept);
		++to.HierarchyChanges;
	}
}

}
