// Dropdowns: one item per option, copied from the popup's template, and the popup shown while open.
#include "Scene/UI/UIDropdowns.h"

#include "Core/Profiling.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/UI/UIInteraction.h"

#include <algorithm>

namespace Zelvane {

// ItemHeight runs this search on the template and DressItem runs it on each copy, so the first
// text in child-list order both sets the row height and receives the option's words.
EntityId FindDescendantWith(const EntityRegistry& registry, EntityId entity)
{
	if (registry.Has<UITextComponent>(entity))
		return entity;
	if (const auto* transform = registry.TryGet<TransformComponent>(entity))
		for (EntityId child : transform->Children)
		{
			const EntityId found = FindDescendantWith(registry, child);
			if (!IsNullEntity(found))
				return found;
		}
	return NullEntity;
}

// A nonzero Checkmark is the stop signal for the whole recursion, so a caller must zero it first,
// as DressItem does, or the search ends before it looks at anything.
void FindChildByName(const EntityRegistry& registry, EntityId entity, const std::string& name, UIToggleComponent& toggle)
{
	if (toggle.Checkmark != 0)
		return;
	const auto* entityName = registry.TryGet<NameComponent>(entity);
	if (entityName && entityName->Name == name)
	{
		// A match without an IDComponent leaves Checkmark at 0. Its own children are skipped, but
		// the search goes on among its siblings.
		if (const auto* id = registry.TryGet<IDComponent>(entity))
			toggle.Checkmark = id->ID;
		return;
	}
	if (const auto* transform = registry.TryGet<TransformComponent>(entity))
		for (EntityId child : transform->Children)
			FindChildByName(registry, child, name, toggle);
}

namespace {

	bool IsItem(const UIDropdownComponent& dropdown, const EntityRegistry& registry, EntityId entity)
	{
		const auto* id = registry.TryGet<IDComponent>(entity);
		return id && std::find(dropdown.ItemEntities.begin(), dropdown.ItemEntities.end(), id->ID) != dropdown.ItemEntities.end();
	}

	// The masked viewport's content element, or the popup root itself.
	EntityId FindContainer(const EntityRegistry& registry, EntityId root)
	{
		// Only direct children of the root are tried. A mask without children is passed over, and
		// the first one that has some gives its first child.
		if (const auto* transform = registry.TryGet<TransformComponent>(root))
			for (EntityId child : transform->Children)
			{
				const auto* childTransform = registry.TryGet<TransformComponent>(child);
				if (registry.Has<UIRectMask2DComponent>(child) && childTransform && !childTransform->Children.empty())
					return childTransform->Children.front();
			}
		return root;
	}

	// Items live beside the template in the container, so the template is the first child that
	// ItemEntities does not list. NullEntity comes back when the container has no transform or
	// holds nothing but items.
	EntityId FindTemplate(const EntityRegistry& registry, const UIDropdownComponent& dropdown, EntityId container)
	{
		const auto* transform = registry.TryGet<TransformComponent>(container);
		if (transform)
			for (EntityId child : transform->Children)
				if (!IsItem(dropdown, registry, child))
					return child;
		return NullEntity;
	}

	// A new Value alone needs no rebuild, since ShowPopupAndMarks handles it. Changed options do,
	// and so does an item that was destroyed elsewhere.
	bool NeedsRebuild(const Scene& scene, const UIDropdownComponent& dropdown)
	{
		if (dropdown.BuiltOptions != dropdown.Options)
			return true;
		return std::any_of(dropdown.ItemEntities.begin(), dropdown.ItemEntities.end(),
			[&](UUID item) { return IsNullEntity(FindEntity(scene, item)); });
	}

	// Noted while nothing is being created or destroyed, and carried out afterwards. The ids are
	// plain entity ids, so BuildItems and its caller ask Valid before they use them.
	struct Rebuild
	{
		EntityId Dropdown;
		EntityId Container;
		EntityId Template;
	};

	// Takes the template's own height, or 20 if that is not positive, and raises it to fit the
	// text: height 24 with Scaling 24 gives max(24, 30) = 30. It also hides the template, and
	// DressItem sets Visible on each copy.
	float ItemHeight(EntityRegistry& registry, EntityId templ)
	{
		float h = 20.0f;
		if (auto* rect = registry.TryGet<RectTransformComponent>(templ))
		{
			if (rect->SizeDelta.y > 0.0f)
				h = rect->SizeDelta.y;
			rect->Visible = false;
		}
		const EntityId text = FindDescendantWith(registry, templ);
		if (!IsNullEntity(text))
			h = std::max(h, registry.Get<UITextComponent>(text).Scaling * 1.25f);
		return h;
	}

	// Names, places and fills the copy of the template for option i, and points its toggle at the
	// copy's own checkmark.
	void DressItem(Scene& scene, EntityId item, size_t i, float h, const std::string& option, int32_t value)
	{
		EntityRegistry& registry = scene.Registry;
		if (auto* name = registry.TryGet<NameComponent>(item))
			name->Name = "Item (" + std::to_string(i) + ")";
		if (auto* rect = registry.TryGet<RectTransformComponent>(item))
		{
			// Stretches the item over the container's width and stacks it by index. With h = 30,
			// item 2 covers 60 to 90 along y from the container's position.
			rect->AnchorMin = { 0.0f, 0.0f };
			rect->AnchorMax = { 1.0f, 0.0f };
			rect->Pivot = { 0.5f, 0.0f };
			rect->AnchoredPosition = { 0.0f, float(i) * h };
			rect->SizeDelta = { 0.0f, h };
			rect->Visible = true;
		}
		const EntityId text = FindDescendantWith(registry, item);
		if (!IsNullEntity(text))
			registry.Get<UITextComponent>(text).Text = option;
		auto* toggle = registry.TryGet<UIToggleComponent>(item);
		if (!toggle || toggle->Checkmark == 0)
			return;
		// The old checkmark is needed for its name, so it is looked up before Checkmark is zeroed
		// for the search. If it has no name, or the copy holds no element of that name, Checkmark
		// stays 0.
		const EntityId checkmark = FindEntity(scene, toggle->Checkmark);
		const auto* checkmarkName = IsNullEntity(checkmark) ? nullptr : registry.TryGet<NameComponent>(checkmark);
		const std::string name = checkmarkName ? checkmarkName->Name : std::string();
		toggle->Checkmark = 0;
		if (!name.empty())
			FindChildByName(registry, item, name, *toggle);
		toggle->IsOn = int32_t(i) == value;
	}

	void BuildItems(Scene& scene, const Rebuild& rebuild)
	{
		EntityRegistry& registry = scene.Registry;
		{
			auto& dropdown = registry.Get<UIDropdownComponent>(rebuild.Dropdown);
			// Copies: destroying an item may change the component's storage.
			const std::vector<UUID> items = std::move(dropdown.ItemEntities);
			dropdown.ItemEntities.clear();
			// Recorded before the template is checked, so that a dropdown without a template is
			// not rebuilt every frame.
			dropdown.BuiltOptions = dropdown.Options;
			for (UUID item : items)
			{
				const EntityId entity = FindEntity(scene, item);
				if (!IsNullEntity(entity))
					scene.DestroyEntity(Entity(entity, Ref<Scene>(&scene)));
			}
		}
		// Asked only now because the destruction above may have taken the template or the dropdown
		// along.
		if (IsNullEntity(rebuild.Template) || !registry.Valid(rebuild.Template) || !registry.Valid(rebuild.Dropdown))
			return;
		const float h = ItemHeight(registry, rebuild.Template);
		const size_t count = registry.Get<UIDropdownComponent>(rebuild.Dropdown).Options.size();
		const Ref<Scene> self(&scene);
		const Entity container(rebuild.Container, self);
		for (size_t i = 0; i < count; ++i)
		{
			Entity item = scene.DuplicateEntity(Entity(rebuild.Template, self));
			item.SetParentRaw(container);
			// Copying adds components: references are taken again after it.
			const auto& dropdown = registry.Get<UIDropdownComponent>(rebuild.Dropdown);
			DressItem(scene, item.GetHandle(), i, h, dropdown.Options[i], dropdown.Value);
			// Listing the copy lets FindTemplate skip it and lets the next rebuild destroy it.
			registry.Get<UIDropdownComponent>(rebuild.Dropdown).ItemEntities.push_back(item.GetUUID());
		}
		// Only a masked viewport's content is resized, to the height of all rows: 5 options at 30
		// make 150. When the popup root itself is the container, it keeps its own rectangle.
		if (rebuild.Container != FindEntity(scene, registry.Get<UIDropdownComponent>(rebuild.Dropdown).OptionsRoot))
			if (auto* rect = registry.TryGet<RectTransformComponent>(rebuild.Container))
			{
				rect->AnchorMin = { 0.0f, 0.0f };
				rect->AnchorMax = { 1.0f, 0.0f };
				rect->Pivot = { 0.5f, 0.0f };
				rect->AnchoredPosition = { 0.0f, 0.0f };
				rect->SizeDelta = { 0.0f, float(count) * h };
			}
	}

	// Runs for every living dropdown each frame, rebuilt or not, so changes to Value and Expanded
	// show without new items. A Value outside the options leaves the label's text as it was and
	// switches every item's toggle off.
	void ShowPopupAndMarks(Scene& scene, EntityId entity)
	{
		EntityRegistry& registry = scene.Registry;
		const auto& dropdown = registry.Get<UIDropdownComponent>(entity);
		const bool validValue = dropdown.Value >= 0 && size_t(dropdown.Value) < dropdown.Options.size();
		const EntityId label = FindEntity(scene, dropdown.Label);
		if (validValue && !IsNullEntity(label))
			if (auto* text = registry.TryGet<UITextComponent>(label))
				text->Text = dropdown.Options[size_t(dropdown.Value)];
		const EntityId root = FindEntity(scene, dropdown.OptionsRoot);
		if (!IsNullEntity(root))
		{
			if (auto* rect = registry.TryGet<RectTransformComponent>(root))
				rect->Visible = dropdown.Expanded;
			if (auto* id = registry.TryGet<IDComponent>(root); id && id->Active != dropdown.Expanded)
				id->Active = dropdown.Expanded;
		}
		for (size_t i = 0; i < dropdown.ItemEntities.size(); ++i)
		{
			const EntityId item = FindEntity(scene, dropdown.ItemEntities[i]);
			if (auto* toggle = IsNullEntity(item) ? nullptr : registry.TryGet<UIToggleComponent>(item))
				toggle->IsOn = int32_t(i) == dropdown.Value;
		}
	}

}

// Works in steps: collect the dropdowns, note which need new items, build those, then refresh them
// all. Building creates and destroys entities, so it must not happen while the component view is
// being walked.
void Scene::UpdateDropdowns()
{
	ZV_PROFILE_FUNC();
	// Reused: noted rebuilds are rare, the walk is every frame.
	static thread_local std::vector<EntityId> dropdowns;
	static thread_local std::vector<Rebuild> rebuilds;
	// The lists outlive the call and keep their capacity, so they must be emptied before use.
	dropdowns.clear();
	rebuilds.clear();
	for (EntityId entity : Registry.ViewOf<UIDropdownComponent>())
		dropdowns.push_back(entity);

	for (EntityId entity : dropdowns)
	{
		const auto& dropdown = Registry.Get<UIDropdownComponent>(entity);
		const EntityId root = FindEntity(*this, dropdown.OptionsRoot);
		// Without a popup root no items are built, but the last loop still updates the label.
		if (IsNullEntity(root))
			continue;
		const EntityId container = FindContainer(Registry, root);
		if (!Registry.Has<TransformComponent>(container))
			continue;
		if (NeedsRebuild(*this, dropdown))
			rebuilds.push_back({ entity, container, FindTemplate(Registry, dropdown, container) });
	}
	// An earlier rebuild in this loop may have destroyed a later dropdown, so each one is checked
	// again.
	for (const Rebuild& rebuild : rebuilds)
		if (Registry.Valid(rebuild.Dropdown) && Registry.Has<UIDropdownComponent>(rebuild.Dropdown))
			BuildItems(*this, rebuild);
	for (EntityId entity : dropdowns)
		if (Registry.Valid(entity) && Registry.Has<UIDropdownComponent>(entity))
			ShowPopupAndMarks(*this, entity);
}

}
