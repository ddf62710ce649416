// The per-frame UI pass: pointer targets, clicks, drags, focus, and the widgets' dependent elements.
#include "Core/Log.h"
#include "Core/Profiling.h"
#include "Scene/Components.h"
#include "Scene/Scene.h"
#include "Scene/SceneSystem.h"
#include "Scene/UI/UIInteraction.h"

#include <algorithm>
#include <type_traits>

namespace Zelvane {

namespace {

	using Kind = ScriptMethodArgument::Kind;

	// Gives 0 for an entity without an id. As 0 also means "none" in the pressed and dragged ids,
	// code that compares ids has to rule out 0 first.
	uint64_t UUIDOf(const EntityRegistry& registry, EntityId entity)
	{
		const auto* id = registry.TryGet<IDComponent>(entity);
		return id ? uint64_t(id->ID) : 0;
	}

	// The first entity from e up its parents for which test holds; NullEntity when the walk
	// reaches a null or dead id or an entity without a transform.
	template<typename Test>
	EntityId WalkUp(const EntityRegistry& registry, EntityId e, Test&& test)
	{
		while (!IsNullEntity(e) && registry.Valid(e))
		{
			if (test(e))
				return e;
			const auto* transform = registry.TryGet<TransformComponent>(e);
			if (!transform)
				return NullEntity;
			e = transform->Parent;
		}
		return NullEntity;
	}

	// The search includes e itself, so a widget hit directly is its own result.
	template<typename T>
	EntityId WalkUpTo(const EntityRegistry& registry, EntityId e)
	{
		return WalkUp(registry, e, [&](EntityId x) { return registry.Has<T>(x); });
	}

	template<typename T>
	bool IsEnabled(const EntityRegistry& registry, EntityId entity)
	{
		const T* component = registry.TryGet<T>(entity);
		return component && component->Enabled;
	}

	// Without a script system the call is dropped. Scripts may destroy entities and components, so
	// callers must not use component references after this returns.
	void CallScripts(Scene& scene, EntityId entity, const std::string& method, const ScriptMethodArgument& argument)
	{
		if (SceneScriptSystem* scripts = SceneSystems::Get().Scripts)
			scripts->InvokeScriptMethod(scene, entity, method, argument);
	}

	// A widget's change method with its new value. The name is copied first: the scripts may
	// remove the widget.
	template<typename V>
	void ReportChange(Scene& scene, EntityId entity, const std::string& method, V value)
	{
		ScriptMethodArgument argument;
		// The value's type picks the argument kind: sliders and scrollbars report Float, toggles
		// Bool, and a dropdown's index goes out as Int.
		if constexpr (std::is_same_v<V, float>)
			argument.Type = Kind::Float, argument.Float = value;
		else if constexpr (std::is_same_v<V, bool>)
			argument.Type = Kind::Bool, argument.Bool = value;
		else
			argument.Type = Kind::Int, argument.Int = value;
		CallScripts(scene, entity, std::string(method), argument);
	}

	// Takes rect as its minimum and maximum corners. The maximum edges are excluded, so a point on
	// the border of two adjoining rects is inside just one of them.
	bool Inside(const glm::vec2& p, const glm::vec4& rect)
	{
		return rect.x <= p.x && p.x < rect.z && rect.y <= p.y && p.y < rect.w;
	}

	// The UI state of one frame that later steps read.
	struct PointerFrame
	{
		// The nearest interactive entity at or above the hovered one, found once at the start of
		// the frame. Scripts called during the frame may destroy it, so it can be stale in later
		// steps.
		EntityId Target = NullEntity;
		uint64_t TargetUUID = 0;
		bool Down = false;
		bool Pressed = false;
		bool Released = false;
	};

	EntityId HitTest(const Scene& scene)
	{
		const glm::vec2 p = scene.UI.Pointer.Position;
		// Goes from the last rect to the first, so where rects overlap the later one wins. A
		// clipped rect must also contain the pointer within its clip area, and rects of entities
		// destroyed since are passed over.
		for (auto it = scene.UI.HitRects.rbegin(); it != scene.UI.HitRects.rend(); ++it)
			if (Inside(p, it->ScreenRect) && (!it->Clip || Inside(p, it->ClipRect)) && scene.Registry.Valid(it->Entity))
				return it->Entity;
		return scene.UI.HoveredEntity;
	}

	// Moves the content of the nearest scroll view at or above the hovered entity. It changes
	// AnchoredPosition and leaves RectPosition alone, which stays the measured position that the
	// step is computed from.
	void Scroll(Scene& scene)
	{
		EntityRegistry& registry = scene.Registry;
		const EntityId view = registry.Valid(scene.UI.HoveredEntity) ? WalkUpTo<UIScrollRectComponent>(registry, scene.UI.HoveredEntity) : NullEntity;
		if (!IsNullEntity(view))
		{
			const auto& scroll = registry.Get<UIScrollRectComponent>(view);
			const EntityId content = FindEntity(scene, scroll.Content);
			auto* contentRect = IsNullEntity(content) ? nullptr : registry.TryGet<RectTransformComponent>(content);
			const auto* viewRect = registry.TryGet<RectTransformComponent>(view);
			if (contentRect && viewRect)
			{
				const float m = scene.UI.Pointer.Wheel * scroll.ScrollSensitivity;
				for (int axis = 0; axis < 2; ++axis)
				{
					if (!(axis == 1 ? scroll.Vertical : scroll.Horizontal))
						continue;
					// Content smaller than the view has no overflow, which pins it to the view's
					// start.
					const float overflow = std::max(contentRect->RectSize[axis] - viewRect->RectSize[axis], 0.0f);
					const float start = viewRect->RectPosition[axis];
					// Keeps the content's start between start - overflow and start. With a view of
					// 100 at 50 and content of 250, the range is -100 to 50; content at 40 pushed
					// by 30 stops at 50 and so moves by 10.
					const float edge = std::min(start, std::max(start - overflow, contentRect->RectPosition[axis] + m));
					contentRect->AnchoredPosition[axis] += edge - contentRect->RectPosition[axis];
				}
			}
		}
		// Cleared even when no view took it, so one turn of the wheel is not applied again next
		// frame.
		scene.UI.Pointer.Wheel = 0.0f;
	}

	// Drags of sliders (steps 5 and 6) and scrollbars (7 and 8) share their shape.
	template<typename Widget>
	void StartOrEndDrag(Scene& scene, const PointerFrame& frame, uint64_t& dragged)
	{
		// The drag is stored as an id and not as an entity, so a widget destroyed in mid-drag
		// simply is no longer found. The drag goes on when the pointer leaves the widget, since
		// only a press picks a new one.
		if (frame.Pressed && scene.Registry.Valid(scene.UI.HoveredEntity))
		{
			const EntityId widget = WalkUpTo<Widget>(scene.Registry, scene.UI.HoveredEntity);
			if (!IsNullEntity(widget))
				dragged = UUIDOf(scene.Registry, widget);
		}
		// Comes after the press, so a press and release within one frame leave no drag behind.
		if (!frame.Down)
			dragged = 0;
	}

	// The pointer's fraction along the widget's track; false when the widget has no area.
	template<typename Widget>
	bool DragFraction(Scene& scene, uint64_t dragged, EntityId& entity, float& t)
	{
		entity = FindEntity(scene, dragged);
		if (IsNullEntity(entity))
			return false;
		const auto* widget = scene.Registry.TryGet<Widget>(entity);
		const auto* rect = scene.Registry.TryGet<RectTransformComponent>(entity);
		// Written as "not greater than zero" so that NaN sizes are refused along with zero, before
		// the divisions below.
		if (!widget || !rect || !(rect->ScreenRect.z > 0.0f) || !(rect->ScreenRect.w > 0.0f))
			return false;
		const glm::vec4& r = rect->ScreenRect;
		const glm::vec2 p = scene.UI.Pointer.Position;
		// ScreenRect is used here as position and size. Screen y grows downward, so the vertical
		// fraction is flipped to make the bottom 0 and the top 1: on a track at y 100 with height
		// 200, a pointer at 150 gives 0.75.
		t = widget->Vertical ? 1.0f - (p.y - r.y) / r.w : (p.x - r.x) / r.z;
		t = std::clamp(t, 0.0f, 1.0f);
		return true;
	}

	void DragSlider(Scene& scene)
	{
		EntityId entity;
		float t;
		if (!DragFraction<UISliderComponent>(scene, scene.UI.DraggedSlider, entity, t))
			return;
		auto& slider = scene.Registry.Get<UISliderComponent>(entity);
		// A pointer held still reports nothing, so scripts hear of a drag only when the value
		// changes.
		if (t == slider.Value)
			return;
		slider.Value = t;
		// Scripts get the value scaled to the slider's range, while the component keeps the
		// fraction. The number is computed before the call, after which the slider may be gone.
		ReportChange(scene, entity, slider.OnValueChangedMethod, slider.MinValue + (slider.MaxValue - slider.MinValue) * t);
	}

	void DragScrollbar(Scene& scene)
	{
		EntityId entity;
		float t;
		if (!DragFraction<UIScrollbarComponent>(scene, scene.UI.DraggedScrollbar, entity, t))
			return;
		auto& scrollbar = scene.Registry.Get<UIScrollbarComponent>(entity);
		// Uses the same smallest handle as PlaceScrollbarHandles, so the dragged handle and the
		// drawn one agree.
		const float s = std::clamp(scrollbar.Size, 0.02f, 1.0f);
		// Centres the handle on the pointer, whose centre can travel only from s / 2 to 1 - s / 2.
		// With s 0.2 and t 0.3 the value is 0.2 / 0.8 = 0.25. The lower bound on the divisor
		// covers a handle that fills the whole track.
		const float v = std::clamp((t - s * 0.5f) / std::max(1.0f - s, 0.0001f), 0.0f, 1.0f);
		if (v == scrollbar.Value)
			return;
		scrollbar.Value = v;
		ReportChange(scene, entity, scrollbar.OnValueChangedMethod, v);
	}

	// Remembers what a later release must match to count as a click, and moves the keyboard focus.
	// Input fields are searched for separately because IsUIInteractive does not count them.
	void Press(Scene& scene, const PointerFrame& frame)
	{
		if (!frame.Pressed)
			return;
		if (!IsNullEntity(frame.Target))
			scene.UI.PressedEntity = frame.TargetUUID;
		const EntityRegistry& registry = scene.Registry;
		EntityId field = NullEntity;
		if (registry.Valid(scene.UI.HoveredEntity))
			field = WalkUp(registry, scene.UI.HoveredEntity, [&](EntityId e) { return IsEnabled<UIInputFieldComponent>(registry, e); });
		// A press outside every enabled field passes 0, which takes the focus away.
		scene.SetFocusedInputField(IsNullEntity(field) ? UUID(0) : UUID(UUIDOf(registry, field)));
	}

	void ClickButton(Scene& scene, EntityId target)
	{
		const auto* button = scene.Registry.TryGet<UIButtonComponent>(target);
		if (!button)
			return;
		// A copy: a listener may change the list or remove the button.
		const std::vector<UIButtonListener> listeners = button->OnClick;
		for (const UIButtonListener& listener : listeners)
		{
			// A target of 0 means the button's own entity. The validity check below also covers a
			// recipient destroyed by an earlier listener in this loop.
			const EntityId recipient = listener.Target == 0 ? target : FindEntity(scene, listener.Target);
			if (IsNullEntity(recipient) || !scene.Registry.Valid(recipient))
				continue;
			ScriptMethodArgument argument;
			switch (listener.ArgType)
			{
			case 1: argument.Type = Kind::Int; argument.Int = listener.IntValue; break;
			case 2: argument.Type = Kind::Float; argument.Float = listener.FloatValue; break;
			// Points into the local copy of the listeners, which lives until the loop is done; a
			// script system that keeps the text longer would have to copy it.
			case 3: argument.Type = Kind::String; argument.String = &listener.StringValue; break;
			case 4: argument.Type = Kind::Bool; argument.Bool = listener.BoolValue; break;
			case 5:
				argument.Type = Kind::Entity;
				argument.Entity = FindEntity(scene, listener.EntityValue);
				if (IsNullEntity(argument.Entity))
				{
					SceneScriptSystem* scripts = SceneSystems::Get().Scripts;
					const uint32_t instances = scripts ? scripts->CountScriptInstances(scene, recipient) : 0;
					// Warns once for each script instance that would have received the call, so a
					// recipient without scripts logs nothing.
					for (uint32_t i = 0; i < instances; ++i)
						ZV_CONSOLE_WARN("[UI] Button listener '{0}' passes an entity that no longer exists; not called.", listener.Method);
					// Skips to the next listener, not just out of the switch, so the method is not
					// called with a null entity.
					continue;
				}
				break;
			default: break;
			}
			CallScripts(scene, recipient, listener.Method, argument);
		}
	}

	void ClickToggle(Scene& scene, EntityId target)
	{
		// The button's listeners ran just before and may have destroyed the target.
		if (!scene.Registry.Valid(target))
			return;
		auto* toggle = scene.Registry.TryGet<UIToggleComponent>(target);
		if (!toggle)
			return;
		toggle->IsOn = !toggle->IsOn;
		ReportChange(scene, target, toggle->OnValueChangedMethod, toggle->IsOn);
	}

	// A click on a dropdown opens or closes it; a click inside one of a dropdown's items picks it.
	void ClickDropdown(Scene& scene, EntityId target)
	{
		EntityRegistry& registry = scene.Registry;
		if (!registry.Valid(target))
			return;
		if (auto* dropdown = registry.TryGet<UIDropdownComponent>(target))
		{
			dropdown->Expanded = !dropdown->Expanded;
			return;
		}
		EntityId chosen = NullEntity;
		int32_t index = -1;
		for (EntityId entity : registry.ViewOf<UIDropdownComponent>())
		{
			const auto& items = registry.Get<UIDropdownComponent>(entity).ItemEntities;
			if (items.empty())
				continue;
			// Climbs from the target, so a click on something nested inside an item still finds
			// that item. The first dropdown that lists it wins.
			WalkUp(registry, target, [&](EntityId e) {
				const auto found = std::find(items.begin(), items.end(), UUID(UUIDOf(registry, e)));
				if (found == items.end())
					return false;
				index = int32_t(found - items.begin());
				return true;
			});
			if (index >= 0)
			{
				chosen = entity;
				break;
			}
		}
		if (IsNullEntity(chosen))
			return;
		auto& dropdown = registry.Get<UIDropdownComponent>(chosen);
		dropdown.Value = index;
		// All state is written before the scripts are told, as they may remove the dropdown and
		// leave the reference dangling.
		dropdown.Expanded = false;
		ReportChange(scene, chosen, dropdown.OnValueChangedMethod, index);
	}

	void Release(Scene& scene, const PointerFrame& frame)
	{
		if (!frame.Released)
			return;
		// A click needs press and release on the same target. The test for 0 keeps entities
		// without an id from matching an empty PressedEntity.
		if (!IsNullEntity(frame.Target) && scene.UI.PressedEntity != 0 && scene.UI.PressedEntity == frame.TargetUUID)
		{
			ClickButton(scene, frame.Target);
			ClickToggle(scene, frame.Target);
			ClickDropdown(scene, frame.Target);
		}
		// Cleared after any release, so a press dragged off its target cannot become a click
		// later.
		scene.UI.PressedEntity = 0;
	}

	void MirrorInputFieldTexts(EntityRegistry& registry)
	{
		for (EntityId entity : registry.ViewOf<UIInputFieldComponent>())
		{
			auto* text = registry.TryGet<UITextComponent>(entity);
			if (!text)
				continue;
			const auto& field = registry.Get<UIInputFieldComponent>(entity);
			// The mask has as many bytes as the real text, so an offset into one is also in range
			// for the other.
			if (field.IsPassword)
				text->Text.assign(field.Text.size(), '*');
			else
				text->Text = field.Text;
		}
	}

	// Runs every frame and not just after clicks, so an IsOn changed by a script shows up as well.
	void FollowCheckmarks(Scene& scene)
	{
		for (EntityId entity : scene.Registry.ViewOf<UIToggleComponent>())
		{
			const auto& toggle = scene.Registry.Get<UIToggleComponent>(entity);
			const EntityId mark = FindEntity(scene, toggle.Checkmark);
			if (auto* image = IsNullEntity(mark) ? nullptr : scene.Registry.TryGet<UIImageComponent>(mark))
				image->Enabled = toggle.IsOn;
		}
	}

	void SetAnchors(Scene& scene, uint64_t element, const glm::vec2& min, const glm::vec2& max)
	{
		const EntityId entity = FindEntity(scene, element);
		if (auto* rect = IsNullEntity(entity) ? nullptr : scene.Registry.TryGet<RectTransformComponent>(entity))
		{
			rect->AnchorMin = min;
			rect->AnchorMax = max;
		}
	}

	void PlaceSliderParts(Scene& scene)
	{
		for (EntityId entity : scene.Registry.ViewOf<UISliderComponent>())
		{
			const auto& slider = scene.Registry.Get<UISliderComponent>(entity);
			// Clamps a copy; a Value set out of range by a script stays as it is in the component.
			const float t = std::clamp(slider.Value, 0.0f, 1.0f);
			if (slider.Vertical)
			{
				// Anchor y grows downward here, so a vertical slider fills from the bottom: at t
				// 0.25 the fill spans y 0.75 to 1 and the handle sits at 0.75.
				SetAnchors(scene, slider.FillRect, { 0.0f, 1.0f - t }, { 1.0f, 1.0f });
				SetAnchors(scene, slider.HandleRect, { 0.0f, 1.0f - t }, { 1.0f, 1.0f - t });
			}
			else
			{
				SetAnchors(scene, slider.FillRect, { 0.0f, 0.0f }, { t, 1.0f });
				SetAnchors(scene, slider.HandleRect, { t, 0.0f }, { t, 1.0f });
			}
		}
	}

	// One axis of a scroll view: the scrollbar moves the content when dragged or changed by a
	// script, and otherwise follows it.
	void SyncScrollAxis(Scene& scene, uint64_t scrollbarID, int axis, RectTransformComponent& content, const RectTransformComponent& view)
	{
		const EntityId entity = FindEntity(scene, scrollbarID);
		auto* scrollbar = IsNullEntity(entity) ? nullptr : scene.Registry.TryGet<UIScrollbarComponent>(entity);
		const float contentSize = content.RectSize[axis];
		const float viewSize = view.RectSize[axis];
		if (!scrollbar || !(contentSize > 0.0f) || !(viewSize > 0.0f))
			return;
		const bool vertical = axis == 1;
		const float overflow = std::max(contentSize - viewSize, 0.0f);
		scrollbar->Size = std::clamp(viewSize / contentSize, 0.0f, 1.0f);
		const float viewStart = view.RectPosition[axis];
		const float contentStart = content.RectPosition[axis];
		// LastValue is what this function left in Value last time, so a difference means that
		// somebody else changed it. A negative LastValue has nothing to compare with, and the
		// scrollbar then follows the content.
		const bool drives = scrollbarID == scene.UI.DraggedScrollbar
			|| (scrollbar->LastValue >= 0.0f && std::abs(scrollbar->LastValue - scrollbar->Value) > 0.0001f);
		if (drives)
		{
			const float v = std::clamp(scrollbar->Value, 0.0f, 1.0f);
			// A vertical value of 1 is the top, hence the flip. With a view of 100 and content of
			// 250 the overflow is 150, and a vertical value of 0.8 puts the content 30 before the
			// view's start.
			const float target = viewStart - (vertical ? 1.0f - v : v) * overflow;
			content.AnchoredPosition[axis] += target - contentStart;
		}
		else if (overflow == 0.0f)
			scrollbar->Value = vertical ? 1.0f : 0.0f;
		else
		{
			// The inverse of the formula above: content 30 before the start gives 30 / 150 = 0.2,
			// which is 0.8 for a vertical scrollbar.
			const float scrolled = std::clamp((viewStart - contentStart) / overflow, 0.0f, 1.0f);
			scrollbar->Value = vertical ? 1.0f - scrolled : scrolled;
		}
		// Must come last, or the value just written here would look like a script's change in the
		// next frame.
		scrollbar->LastValue = scrollbar->Value;
	}

	void SyncScrollViews(Scene& scene)
	{
		EntityRegistry& registry = scene.Registry;
		for (EntityId entity : registry.ViewOf<UIScrollRectComponent>())
		{
			const auto& scroll = registry.Get<UIScrollRectComponent>(entity);
			if (!scroll.Enabled || (scroll.HorizontalScrollbar == 0 && scroll.VerticalScrollbar == 0))
				continue;
			const EntityId contentEntity = FindEntity(scene, scroll.Content);
			auto* content = IsNullEntity(contentEntity) ? nullptr : registry.TryGet<RectTransformComponent>(contentEntity);
			const auto* view = registry.TryGet<RectTransformComponent>(entity);
			if (!content || !view)
				continue;
			SyncScrollAxis(scene, scroll.VerticalScrollbar, 1, *content, *view);
			SyncScrollAxis(scene, scroll.HorizontalScrollbar, 0, *content, *view);
		}
	}

	void PlaceScrollbarHandles(Scene& scene)
	{
		for (EntityId entity : scene.Registry.ViewOf<UIScrollbarComponent>())
		{
			const auto& scrollbar = scene.Registry.Get<UIScrollbarComponent>(entity);
			const float s = std::clamp(scrollbar.Size, 0.02f, 1.0f);
			const float v = std::clamp(scrollbar.Value, 0.0f, 1.0f);
			// The handle's start covers just the part of the track that the handle leaves free.
			// With s 0.25 and v 1 it spans 0.75 to 1, which the vertical case flips to 0 to 0.25,
			// the top.
			const float start = (1.0f - s) * v;
			const float end = start + s;
			if (scrollbar.Vertical)
				SetAnchors(scene, scrollbar.HandleRect, { 0.0f, 1.0f - end }, { 1.0f, 1.0f - start });
			else
				SetAnchors(scene, scrollbar.HandleRect, { start, 0.0f }, { end, 1.0f });
		}
	}

	void UpdateInteractableStates(Scene& scene, const PointerFrame& frame)
	{
		EntityRegistry& registry = scene.Registry;
		for (EntityId entity : registry.ViewOf<UIInteractableComponent>())
		{
			auto& interactable = registry.Get<UIInteractableComponent>(entity);
			if (!interactable.Enabled)
				continue;
			interactable.IsHovered = entity == frame.Target;
			// Stays true while the button is held, even when the pointer has left the entity. The
			// test for 0 keeps entities without an id from counting as pressed.
			interactable.IsPressed = frame.Down && scene.UI.PressedEntity != 0 && scene.UI.PressedEntity == UUIDOf(registry, entity);
			// The first match wins: not interactable is 3, pressed 2, hovered 1 and normal 0. The
			// order of the tints below must follow these numbers.
			interactable.State = !interactable.Interactable ? 3 : interactable.IsPressed ? 2 : interactable.IsHovered ? 1 : 0;
			if (auto* image = registry.TryGet<UIImageComponent>(entity))
			{
				const glm::vec4* tints[] = { &interactable.NormalColor, &interactable.HighlightedColor, &interactable.PressedColor,
					&interactable.DisabledColor };
				image->StateTint = *tints[interactable.State];
			}
		}
	}

}

// The id 0 and ids whose entity is gone both give NullEntity, so an entity returned here is valid
// at that moment.
EntityId FindEntity(const Scene& scene, uint64_t id)
{
	if (id == 0)
		return NullEntity;
	const auto entry = scene.EntityMap.find(id);
	return entry != scene.EntityMap.end() && scene.Registry.Valid(entry->second) ? entry->second : NullEntity;
}

bool IsUIInteractive(const Scene& scene, EntityId entity)
{
	const EntityRegistry& registry = scene.Registry;
	if (IsNullEntity(entity) || !registry.Valid(entity))
		return false;
	return IsEnabled<UIInteractableComponent>(registry, entity) || IsEnabled<UIButtonComponent>(registry, entity)
		|| IsEnabled<UIToggleComponent>(registry, entity) || IsEnabled<UISliderComponent>(registry, entity)
		|| IsEnabled<UIScrollbarComponent>(registry, entity) || IsEnabled<UIDropdownComponent>(registry, entity);
}

// Keeps a single field focused by visiting all of them. The caret and selection move to the end
// only when a field gains focus, so pressing the field that already has it leaves the caret where
// it was.
void Scene::SetFocusedInputField(UUID field)
{
	UI.FocusedInputField = uint64_t(field);
	for (EntityId entity : Registry.ViewOf<UIInputFieldComponent>())
	{
		auto& input = Registry.Get<UIInputFieldComponent>(entity);
		const bool focused = uint64_t(field) != 0 && UUIDOf(Registry, entity) == uint64_t(field);
		if (focused && !input.IsFocused)
			input.CaretPosition = input.SelectionAnchor = int32_t(std::min<size_t>(input.Text.size(), INT32_MAX));
		input.IsFocused = focused;
	}
}

// The order of the steps matters. Drags run before the scroll views so that a moved scrollbar can
// drive its content, and Press runs before Release so that both within one frame still make a
// click. Typing follows Press, to reach the newly focused field, and precedes the mirroring of its
// text. Handles are placed after the scroll views have set size and value, and the interactable
// states come last, when a release has already cleared PressedEntity.
void Scene::UpdateUI()
{
	ZV_PROFILE_FUNC();
	UI.HoveredEntity = HitTest(*this);

	PointerFrame frame;
	frame.Target = WalkUp(Registry, UI.HoveredEntity, [this](EntityId e) { return IsUIInteractive(*this, e); });
	frame.TargetUUID = IsNullEntity(frame.Target) ? 0 : UUIDOf(Registry, frame.Target);
	frame.Down = UI.Pointer.Down;
	frame.Pressed = UI.Pointer.Pressed;
	frame.Released = UI.Pointer.Released;

	if (UI.Pointer.Wheel != 0.0f)
		Scroll(*this);
	StartOrEndDrag<UISliderComponent>(*this, frame, UI.DraggedSlider);
	DragSlider(*this);
	StartOrEndDrag<UIScrollbarComponent>(*this, frame, UI.DraggedScrollbar);
	DragScrollbar(*this);
	Press(*this, frame);
	Release(*this, frame);
	TypeIntoFocusedInputField(*this);
	MirrorInputFieldTexts(Registry);
	FollowCheckmarks(*this);
	PlaceSliderParts(*this);
	SyncScrollViews(*this);
	PlaceScrollbarHandles(*this);
	UpdateDropdowns();
	UpdateInteractableStates(*this, frame);
}

}
