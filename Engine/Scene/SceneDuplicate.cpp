/*
 * Copies an entity and its subtree within one scene by recursion. Each call makes one entity,
 * copies its data, cuts the links that came with the transform, and then attaches copies of the
 * children. Without the cut, the copy would still name the source's parent and children.
 */
#include "Scene/Components.h"
#include "Scene/ComponentCopy.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/ScriptFieldOverrides.h"

#include <string>
#include <vector>

namespace Zelvane {

Entity Scene::DuplicateEntity(Entity source)
{
	const EntityId handle = source.GetHandle();
	const NameComponent* name = Registry.TryGet<NameComponent>(handle);
	const TransformComponent* transform = Registry.TryGet<TransformComponent>(handle);
	// A copy of the list, so that entities created during the recursion cannot disturb the loop
	// over it.
	const std::vector<EntityId> children = transform ? transform->Children : std::vector<EntityId>();
	const UUID sourceID = source.GetUUID();

	Entity copy = CreateEntityWithId(UUID(), name ? std::string(name->Name) : std::string());
	if (!copy)
		return {};
	CopyEntityComponents(copy, source);
	CopyEntityTag(copy, source);
	CopyEntityFlags(copy, source);
	if (ScriptFieldOverrides::Has(sourceID))
	{
		// Copied out first: making the copy's entry may move the source's.
		EntityOverrideMap values = ScriptFieldOverrides::Get(sourceID);
		ScriptFieldOverrides::Get(copy.GetUUID()) = std::move(values);
	}

	TransformComponent& links = copy.GetComponent<TransformComponent>();
	links.OwningScene = this;
	links.Parent = NullEntity;
	links.Children.clear();
	++HierarchyChanges;
	// The rigid-body rules have already marked bodies pending in a running scene.
	ClearRuntimeHandles(Registry, copy.GetHandle());

	for (EntityId child : children)
	{
		if (!Registry.Valid(child))
			continue;
		Entity childCopy = DuplicateEntity(Entity(child, Ref<Scene>(this)));
		// A child whose copy could not be made is left out, and its siblings still follow.
		if (childCopy)
			childCopy.SetParentRaw(copy, true);
	}
	return copy;
}

}
