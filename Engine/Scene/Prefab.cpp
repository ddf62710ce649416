/*
 * Copies a prefab's entities into a target scene under new UUIDs and returns the UUID of the
 * root's copy. SpawnPrefabEntities makes the copies as unlinked roots and fills the map from
 * prefab UUID to copy, which the later passes search. SpawnPrefab then rebuilds the hierarchy,
 * points entity references at the copies, and tells physics and scripts about them. The order
 * matters: links and references need every copy to exist, and the two systems should meet finished
 * entities.
 */
#include "Scene/Prefab.h"

#include "Core/Log.h"
#include "Scene/Components.h"
#include "Scene/ComponentCopy.h"
#include "Scene/Entity.h"
#include "Scene/Registry/ComponentLookup.h"
#include "Scene/SceneSystem.h"
#include "Scene/ScriptFieldOverrides.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Zelvane {

namespace {

	// One prefab entity's copy: the prefab UUID, the new one, and the handles the passes after the
	// copy use.
	struct Counterpart
	{
		UUID PrefabID;
		UUID ID;
		// A handle in the prefab's registry, whereas Copy belongs to the target scene; the two are
		// not interchangeable.
		EntityId Source = NullEntity;
		Entity Copy;
	};
	// Sorted ascending by prefab UUID once every copy is made, so every pass over one instantiation
	// runs in the same order; one array in place of a tree node per entity.
	using PrefabUUIDMap = std::vector<Counterpart>;

	// The entry of the prefab UUID, or end.
	template<typename Map>
	auto FindCounterpart(Map& map, UUID prefabID)
	{
		// Needs the sorted map. The search gives the first entry not below the key, so equality is
		// tested afterwards: with UUIDs 10, 20 and 30, a search for 25 lands on 30 and is
		// rejected.
		const auto found = std::ranges::lower_bound(map, uint64_t(prefabID), {}, [](const Counterpart& entry) { return uint64_t(entry.PrefabID); });
		return found != map.end() && found->PrefabID == prefabID ? found : map.end();
	}

	// A UUID with no entry in the map stays as it is, so a reference to an entity outside the
	// prefab survives.
	void RemapUUID(const PrefabUUIDMap& map, UUID& field)
	{
		if (uint64_t(field) == 0)
			return;
		if (const auto found = FindCounterpart(map, field); found != map.end())
			field = found->ID;
	}

	// The caller checks the declared type once, for the outer value; nested items are taken to be
	// entities as well.
	void RemapEntityValue(const PrefabUUIDMap& map, FieldValue& value)
	{
		UUID id(value.Get<uint64_t>());
		RemapUUID(map, id);
		value.Set<uint64_t>(id);
		for (FieldValue& item : value.Items)
			RemapEntityValue(map, item);
	}

	// Only values whose field the class declares as an entity are references.
	void RemapScriptValues(UUID entityID, const PrefabUUIDMap& map)
	{
		SceneScriptSystem* scripts = SceneSystems::Get().Scripts;
		if (!scripts || !ScriptFieldOverrides::Has(entityID))
			return;
		for (auto& [className, values] : ScriptFieldOverrides::Get(entityID))
		{
			const ScriptFieldMap& fields = scripts->GetEntityFields(className);
			for (auto& [fieldName, value] : values)
			{
				// Without the type test, a plain number that happens to equal a prefab UUID would
				// be rewritten too.
				const auto field = fields.find(fieldName);
				if (field != fields.end() && field->second.Type == ScriptFieldType::Entity)
					RemapEntityValue(map, value);
			}
		}
	}

	// The target's pools of the types that hold entity references, fetched once for all copies:
	// remapping adds no component.
	using ReferenceLookup = ComponentLookup<UIButtonComponent, UIToggleComponent, UISliderComponent, UIScrollbarComponent,
		UIDropdownComponent, UIScrollRectComponent, Joint3DComponent, DistanceJoint2DComponent, HingeJoint2DComponent,
		SliderJoint2DComponent, WeldJoint2DComponent, IKComponent, ScriptComponent>;

	template<typename T, typename Remap>
	void RemapComponent(const ReferenceLookup& registry, EntityId entity, Remap&& remap)
	{
		if (T* component = registry.TryGet<T>(entity))
			remap(*component);
	}

	// The copied components still hold prefab UUIDs, which are replaced in place. A further
	// component type with entity references needs an entry in ReferenceLookup and a call here, or
	// its copies keep naming the prefab's entities.
	void RemapPrefabReferences(const ReferenceLookup& registry, const Counterpart& counterpart, const PrefabUUIDMap& map)
	{
		const EntityId entity = counterpart.Copy.GetHandle();
		auto field = [&map](UUID& id) { RemapUUID(map, id); };
		RemapComponent<UIButtonComponent>(registry, entity, [&](UIButtonComponent& c) {
			for (UIButtonListener& listener : c.OnClick)
			{
				field(listener.Target);
				field(listener.EntityValue);
			}
		});
		RemapComponent<UIToggleComponent>(registry, entity, [&](UIToggleComponent& c) { field(c.Checkmark); });
		RemapComponent<UISliderComponent>(registry, entity, [&](UISliderComponent& c) {
			field(c.FillRect);
			field(c.HandleRect);
		});
		RemapComponent<UIScrollbarComponent>(registry, entity, [&](UIScrollbarComponent& c) { field(c.HandleRect); });
		RemapComponent<UIDropdownComponent>(registry, entity, [&](UIDropdownComponent& c) {
			field(c.Label);
			field(c.OptionsRoot);
		});
		RemapComponent<UIScrollRectComponent>(registry, entity, [&](UIScrollRectComponent& c) {
			field(c.Content);
			field(c.HorizontalScrollbar);
			field(c.VerticalScrollbar);
		});
		RemapComponent<Joint3DComponent>(registry, entity, [&](Joint3DComponent& c) { field(c.ConnectedEntity); });
		RemapComponent<DistanceJoint2DComponent>(registry, entity, [&](DistanceJoint2DComponent& c) { field(c.ConnectedBody); });
		RemapComponent<HingeJoint2DComponent>(registry, entity, [&](HingeJoint2DComponent& c) { field(c.ConnectedBody); });
		RemapComponent<SliderJoint2DComponent>(registry, entity, [&](SliderJoint2DComponent& c) { field(c.ConnectedBody); });
		RemapComponent<WeldJoint2DComponent>(registry, entity, [&](WeldJoint2DComponent& c) { field(c.ConnectedBody); });
		RemapComponent<IKComponent>(registry, entity, [&](IKComponent& c) {
			for (IKConstraint& constraint : c.Constraints)
			{
				field(constraint.TargetEntity);
				field(constraint.PoleEntity);
			}
		});
		// Script values are stored by entity UUID outside the component, so they are reached
		// through the new UUID and not the handle.
		if (registry.Has<ScriptComponent>(entity))
			RemapScriptValues(counterpart.ID, map);
	}

	// The new UUID's values of each attached class start as a copy of the prefab's, or empty.
	void PrepareScriptValues(const Prefab& prefab, UUID prefabID, const ScriptComponent& script, UUID newID)
	{
		const auto prefabValues = prefab.EntityOverrides.find(prefabID);
		EntityOverrideMap& values = ScriptFieldOverrides::Get(newID);
		for (const AttachedEntityScript& attached : script.AttachedEntityScripts)
		{
			FieldValueMap classValues;
			if (prefabValues != prefab.EntityOverrides.end())
				if (const auto found = prefabValues->second.find(attached.Name); found != prefabValues->second.end())
					classValues = found->second;
			values[attached.Name] = std::move(classValues);
		}
	}

	void SpawnPrefabEntities(Prefab& prefab, PrefabUUIDMap& map, const Ref<Scene>& target)
	{
		static const std::string Unnamed;
		const Ref<Scene> self(&prefab);
		const RegistryComponentCopier copier(prefab.Registry);
		map.reserve(prefab.EntityMap.size());
		for (const auto& [prefabID, handle] : prefab.EntityMap)
		{
			const Entity source(handle, self);
			const UUID newID;
			// Stored before the entity is created, so the values are in place at every later step,
			// up to OnCreateEntity.
			if (const auto* script = prefab.Registry.TryGet<ScriptComponent>(handle))
				PrepareScriptValues(prefab, prefabID, *script, newID);

			const auto* name = prefab.Registry.TryGet<NameComponent>(handle);
			Entity counterpart = target->CreateEntityWithId(newID, name ? name->Name : Unnamed);
			// An entity that could not be made gets no map entry: references to it stay unchanged
			// and the copies of its children remain roots.
			if (!counterpart)
				continue;
			CopyEntityTag(counterpart, source);
			copier.CopyWithRules(counterpart, handle);
			CopyEntityFlags(counterpart, source);
			// Fetched only after the copying, since an insert into the transform pool would
			// invalidate the reference.
			TransformComponent& transform = counterpart.GetComponent<TransformComponent>();
			transform.OwningScene = target.Raw();
			// The copied links are handles of the prefab's registry and could name unrelated
			// entities in the target. They are cleared directly, not through RelinkParent, so the
			// change counter is raised here.
			transform.Parent = NullEntity;
			transform.Children.clear();
			++target->HierarchyChanges;
			map.push_back({ prefabID, newID, handle, std::move(counterpart) });
		}
		std::ranges::sort(map, {}, [](const Counterpart& entry) { return uint64_t(entry.PrefabID); });
	}

}

UUID Prefab::SpawnPrefab(const Ref<Scene>& target)
{
	PrefabUUIDMap map;
	SpawnPrefabEntities(*this, map, target);

	// Only child lists are read; a prefab entity that no one lists stays a root.
	for (const Counterpart& counterpart : map)
	{
		const auto* transform = Registry.TryGet<TransformComponent>(counterpart.Source);
		if (!transform)
			continue;
		for (EntityId child : transform->Children)
		{
			const auto* childID = Registry.Valid(child) ? Registry.TryGet<IDComponent>(child) : nullptr;
			if (!childID)
				continue;
			// The copied local fields are already relative to the parent, so they must stay as
			// they are. For a child at local x = 1 under a parent at x = 5, SetParent would take 1
			// as the world position and turn the local x into -4.
			if (const auto found = FindCounterpart(map, childID->ID); found != map.end())
				found->Copy.SetParentRaw(counterpart.Copy);
		}
	}

	const ReferenceLookup references(target->Registry);
	for (const Counterpart& counterpart : map)
		RemapPrefabReferences(references, counterpart, map);

	// Called once for the whole batch and after the remapping, so joints already name the copies
	// they connect to.
	if (SceneSystem* physics = SceneSystems::Get().Physics; physics && target->IsRunning)
	{
		std::vector<EntityId> entities;
		entities.reserve(map.size());
		for (const Counterpart& counterpart : map)
			entities.push_back(counterpart.Copy.GetHandle());
		physics->OnEntitiesSpawned(*target, entities);
	}

	// Runs last, so a script's create call finds the whole prefab linked and remapped. Unlike the
	// physics call, it does not depend on IsRunning.
	if (SceneScriptSystem* scripts = SceneSystems::Get().Scripts)
		for (Counterpart& counterpart : map)
			if (counterpart.Copy.HasComponent<ScriptComponent>())
				scripts->OnCreateEntity(counterpart.Copy);

	// Root is a prefab UUID, so the map translates it to the new one.
	const auto root = FindCounterpart(map, Root);
	if (root == map.end())
	{
		ZV_CONSOLE_WARN("[Prefab] Prefab {0} has no entity {1} for its \"Root\"; its entities were made, but no root is returned.",
			uint64_t(Handle), uint64_t(Root));
		return UUID(0);
	}
	return root->ID;
}

}
