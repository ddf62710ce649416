// The UI control calls: buttons, dropdowns, input fields, interaction colours, scroll views,
// scrollbars, sliders and toggles. None of them calls a script method.
#include "Scene/Components/UIComponents.h"
#include "Scene/Scene.h"
#include "Scripting/Calls/ScriptCallSupport.h"

#include <algorithm>
#include <string_view>

namespace Zelvane::ScriptCalls {

// UIButtonComponent

int32_t UIButtonComponent_GetListenerCount(uint64_t entityID)
{
	const UIButtonComponent* button = GetScriptComponent<UIButtonComponent>(entityID);
	// The list's size is a size_t, so it is capped before the cast: a count past INT32_MAX would
	// otherwise turn negative.
	return button ? int32_t(std::min<size_t>(button->OnClick.size(), INT32_MAX)) : 0;
}

// Appends without looking for duplicates, so adding the same target and method twice gives two
// entries. Neither the target nor the method name is looked up here; both are just stored. The
// argument fields keep the listener's defaults.
void UIButtonComponent_AddListener(uint64_t entityID, uint64_t target, const Coral::String& method)
{
	if (UIButtonComponent* button = GetScriptComponent<UIButtonComponent>(entityID))
	{
		UIButtonListener listener;
		listener.Target = target;
		listener.Method = ToNativeString(method);
		button->OnClick.push_back(std::move(listener));
	}
}

void UIButtonComponent_ClearListeners(uint64_t entityID)
{
	// Empties the whole list, listeners with and without an argument alike; a single one cannot be
	// removed through these calls.
	if (UIButtonComponent* button = GetScriptComponent<UIButtonComponent>(entityID))
		button->OnClick.clear();
}

// Any kind is stored; the UI calls a kind outside 1..5 without an argument.
void UIButtonComponent_AddListenerWithArg(uint64_t entityID, uint64_t target, const Coral::String& method, int32_t argType,
	int32_t intValue, float floatValue, const Coral::String& stringValue, uint64_t entityValue)
{
	if (UIButtonComponent* button = GetScriptComponent<UIButtonComponent>(entityID))
	{
		UIButtonListener listener;
		listener.Target = target;
		listener.Method = ToNativeString(method);
		// Every argument value is stored whatever the kind is, so the kind alone decides later
		// which one counts.
		listener.ArgType = argType;
		listener.IntValue = intValue;
		listener.FloatValue = floatValue;
		listener.StringValue = ToNativeString(stringValue);
		// There is no separate bool parameter: the integer doubles as one, so 0 is false and 1 or
		// -3 is true.
		listener.BoolValue = intValue != 0;
		listener.EntityValue = entityValue;
		button->OnClick.push_back(std::move(listener));
	}
}

// UIDropdownComponent

bool UIDropdownComponent_GetExpanded(uint64_t entityID) { return ReadScriptField(entityID, &UIDropdownComponent::Expanded); }
void UIDropdownComponent_SetExpanded(uint64_t entityID, bool value) { WriteScriptField(entityID, &UIDropdownComponent::Expanded, value); }

int32_t UIDropdownComponent_GetValue(uint64_t entityID) { return ReadScriptField(entityID, &UIDropdownComponent::Value); }

namespace {
	// A value inside the options: 0 without any.
	int32_t ClampOption(int32_t value, size_t count)
	{
		// Negative values are raised to 0 before the cast, which would otherwise turn them into
		// huge sizes. An empty list is handled first because count - 1 would wrap around. With 3
		// options, -4 gives 0, 1 stays 1 and 7 gives 2.
		return count == 0 ? 0 : int32_t(std::min<size_t>(size_t(std::max(value, 0)), count - 1));
	}
}

// Clamped against the options present at this moment, so the options have to be set first:
// choosing 4 while the list is empty stores 0, and filling the list afterwards does not bring the
// 4 back.
void UIDropdownComponent_SetValue(uint64_t entityID, int32_t value)
{
	if (UIDropdownComponent* dropdown = GetScriptComponent<UIDropdownComponent>(entityID))
		dropdown->Value = ClampOption(value, dropdown->Options.size());
}

// The options joined by line breaks, without one at the end.
Coral::String UIDropdownComponent_GetOptions(uint64_t entityID)
{
	const UIDropdownComponent* dropdown = GetScriptComponent<UIDropdownComponent>(entityID);
	std::string joined;
	// Without the component the text is empty, as it is for a dropdown with no options or with one
	// empty option.
	if (dropdown)
		for (size_t i = 0; i < dropdown->Options.size(); ++i)
			joined.append(i == 0 ? "" : "\n").append(dropdown->Options[i]);
	return ToHostString(joined);
}

// Every piece between line breaks is an option, empty ones included; an empty text gives none.
void UIDropdownComponent_SetOptions(uint64_t entityID, const Coral::String& text)
{
	UIDropdownComponent* dropdown = GetScriptComponent<UIDropdownComponent>(entityID);
	if (!dropdown)
		return;
	const std::string options = ToNativeString(text);
	dropdown->Options.clear();
	// "A\n\nB" gives A, an empty option and B; "A\n" gives A and an empty option.
	if (!options.empty())
		for (size_t start = 0;;)
		{
			const size_t end = options.find('\n', start);
			dropdown->Options.emplace_back(std::string_view(options).substr(start, end == std::string::npos ? std::string::npos : end - start));
			// Must come before the step below: npos + 1 wraps to 0 and the loop would start over.
			// After a trailing line break start equals the text's length, where substr still gives
			// an empty piece.
			if (end == std::string::npos)
				break;
			start = end + 1;
		}
	// A choice past the new end moves to the last option: 5 with 3 options becomes 2, and with
	// none it becomes 0. A choice still inside the list keeps its number, even if that number now
	// names a different option.
	if (dropdown->Value >= int32_t(std::min<size_t>(dropdown->Options.size(), INT32_MAX)))
		dropdown->Value = ClampOption(dropdown->Value, dropdown->Options.size());
}

// UIInputFieldComponent

namespace {
	// The pointer to member selects which string is read, so text and placeholder share one path.
	// Without the component the result is empty.
	Coral::String ReadInputText(uint64_t entityID, std::string UIInputFieldComponent::*field)
	{
		const UIInputFieldComponent* input = GetScriptComponent<UIInputFieldComponent>(entityID);
		return ToHostString(input ? std::string_view(input->*field) : std::string_view());
	}
}

Coral::String UIInputFieldComponent_GetText(uint64_t entityID) { return ReadInputText(entityID, &UIInputFieldComponent::Text); }
Coral::String UIInputFieldComponent_GetPlaceholder(uint64_t entityID) { return ReadInputText(entityID, &UIInputFieldComponent::Placeholder); }

// Not cut to the character limit; the caret stays inside the new text and the selection collapses.
void UIInputFieldComponent_SetText(uint64_t entityID, const Coral::String& value)
{
	if (UIInputFieldComponent* input = GetScriptComponent<UIInputFieldComponent>(entityID))
	{
		input->Text = ToNativeString(value);
		// Runs after the text is replaced because the new length is the limit. The caret counts
		// bytes of the native string: at 8 it moves to 3 for "abc", while at 1 it stays.
		input->CaretPosition = int32_t(std::min<size_t>(size_t(std::max(input->CaretPosition, 0)), std::min<size_t>(input->Text.size(), INT32_MAX)));
		// An anchor left at its old place could lie past the end of the new text.
		input->SelectionAnchor = input->CaretPosition;
	}
}

void UIInputFieldComponent_SetPlaceholder(uint64_t entityID, const Coral::String& value)
{
	// Caret and selection belong to the text and are left alone here.
	if (UIInputFieldComponent* input = GetScriptComponent<UIInputFieldComponent>(entityID))
		input->Placeholder = ToNativeString(value);
}

int32_t UIInputFieldComponent_GetCharacterLimit(uint64_t entityID) { return ReadScriptField(entityID, &UIInputFieldComponent::CharacterLimit); }
// A negative limit is stored as 0. Text already in the field is not shortened.
void UIInputFieldComponent_SetCharacterLimit(uint64_t entityID, int32_t value) { WriteScriptField(entityID, &UIInputFieldComponent::CharacterLimit, std::max(value, 0)); }
bool UIInputFieldComponent_GetIsPassword(uint64_t entityID) { return ReadScriptField(entityID, &UIInputFieldComponent::IsPassword); }
void UIInputFieldComponent_SetIsPassword(uint64_t entityID, bool value) { WriteScriptField(entityID, &UIInputFieldComponent::IsPassword, value); }
bool UIInputFieldComponent_GetIsFocused(uint64_t entityID) { return ReadScriptField(entityID, &UIInputFieldComponent::IsFocused); }

// Unfocusing a field that does not hold the focus changes nothing.
void UIInputFieldComponent_SetIsFocused(uint64_t entityID, bool focused)
{
	// Focus belongs to the scene, which records one focused field by entity ID, with 0 for none.
	// The change therefore goes through the scene and does not write IsFocused on the component
	// directly.
	Scene* scene = GetScriptScene();
	if (!scene || !GetScriptComponent<UIInputFieldComponent>(entityID))
		return;
	// An entity gives up the focus only if it holds it. Without that test, unfocusing field A
	// would also take the focus away from field B.
	if (focused)
		scene->SetFocusedInputField(entityID);
	else if (scene->UI.FocusedInputField == entityID)
		scene->SetFocusedInputField(0);
}

// UIInteractableComponent

bool UIInteractableComponent_GetInteractable(uint64_t entityID) { return ReadScriptField(entityID, &UIInteractableComponent::Interactable); }
void UIInteractableComponent_SetInteractable(uint64_t entityID, bool value) { WriteScriptField(entityID, &UIInteractableComponent::Interactable, value); }

namespace {
	// The colour of a state: 1 highlighted, 2 pressed, 3 disabled, any other normal.
	glm::vec4 UIInteractableComponent::* StateColor(int32_t state)
	{
		// Returning the field and not a colour lets the getter and the setter share one mapping. A
		// number outside 1..3, such as 0 or 7, selects the normal colour in both.
		switch (state)
		{
		case 1: return &UIInteractableComponent::HighlightedColor;
		case 2: return &UIInteractableComponent::PressedColor;
		case 3: return &UIInteractableComponent::DisabledColor;
		default: return &UIInteractableComponent::NormalColor;
		}
	}
}

void UIInteractableComponent_GetStateColor(uint64_t entityID, int32_t state, glm::vec4* out)
{
	*out = ReadScriptField(entityID, StateColor(state), glm::vec4(1.0f));
}

void UIInteractableComponent_SetStateColor(uint64_t entityID, int32_t state, const glm::vec4* color)
{
	// An unknown state therefore overwrites the normal colour instead of being ignored.
	WriteScriptField(entityID, StateColor(state), ReadScriptVector(color));
}

// UIScrollRectComponent: entity references are stored as passed.

uint64_t UIScrollRectComponent_GetContent(uint64_t entityID) { return uint64_t(ReadScriptField(entityID, &UIScrollRectComponent::Content, UUID(0))); }
// References cross as plain 64-bit numbers and are wrapped in a UUID here. The entity is not
// looked up, so it may be set before it exists. Without the component the getter returns 0.
void UIScrollRectComponent_SetContent(uint64_t entityID, uint64_t value) { WriteScriptField(entityID, &UIScrollRectComponent::Content, UUID(value)); }
bool UIScrollRectComponent_GetHorizontal(uint64_t entityID) { return ReadScriptField(entityID, &UIScrollRectComponent::Horizontal); }
void UIScrollRectComponent_SetHorizontal(uint64_t entityID, bool value) { WriteScriptField(entityID, &UIScrollRectComponent::Horizontal, value); }
bool UIScrollRectComponent_GetVertical(uint64_t entityID) { return ReadScriptField(entityID, &UIScrollRectComponent::Vertical); }
void UIScrollRectComponent_SetVertical(uint64_t entityID, bool value) { WriteScriptField(entityID, &UIScrollRectComponent::Vertical, value); }
float UIScrollRectComponent_GetScrollSensitivity(uint64_t entityID) { return ReadScriptField(entityID, &UIScrollRectComponent::ScrollSensitivity); }
void UIScrollRectComponent_SetScrollSensitivity(uint64_t entityID, float value) { WriteScriptField(entityID, &UIScrollRectComponent::ScrollSensitivity, value); }
uint64_t UIScrollRectComponent_GetHorizontalScrollbar(uint64_t entityID) { return uint64_t(ReadScriptField(entityID, &UIScrollRectComponent::HorizontalScrollbar, UUID(0))); }
void UIScrollRectComponent_SetHorizontalScrollbar(uint64_t entityID, uint64_t value) { WriteScriptField(entityID, &UIScrollRectComponent::HorizontalScrollbar, UUID(value)); }
uint64_t UIScrollRectComponent_GetVerticalScrollbar(uint64_t entityID) { return uint64_t(ReadScriptField(entityID, &UIScrollRectComponent::VerticalScrollbar, UUID(0))); }
void UIScrollRectComponent_SetVerticalScrollbar(uint64_t entityID, uint64_t value) { WriteScriptField(entityID, &UIScrollRectComponent::VerticalScrollbar, UUID(value)); }

// UIScrollbarComponent: values are kept inside 0..1.

float UIScrollbarComponent_GetValue(uint64_t entityID) { return ReadScriptField(entityID, &UIScrollbarComponent::Value); }
// Clamped before it is stored, so a script that passes 1.4 reads back 1.
void UIScrollbarComponent_SetValue(uint64_t entityID, float value) { WriteScriptField(entityID, &UIScrollbarComponent::Value, std::clamp(value, 0.0f, 1.0f)); }
float UIScrollbarComponent_GetSize(uint64_t entityID) { return ReadScriptField(entityID, &UIScrollbarComponent::Size); }
// The size is clamped by itself; the value is not adjusted to it.
void UIScrollbarComponent_SetSize(uint64_t entityID, float value) { WriteScriptField(entityID, &UIScrollbarComponent::Size, std::clamp(value, 0.0f, 1.0f)); }

// UISliderComponent: stored as passed, neither clamped to the range nor the range ordered.

float UISliderComponent_GetValue(uint64_t entityID) { return ReadScriptField(entityID, &UISliderComponent::Value); }
// With a range of 0 to 10, a value of 15 is written as 15. A script that wants it inside the range
// has to clamp it first.
void UISliderComponent_SetValue(uint64_t entityID, float value) { WriteScriptField(entityID, &UISliderComponent::Value, value); }
float UISliderComponent_GetMinValue(uint64_t entityID) { return ReadScriptField(entityID, &UISliderComponent::MinValue); }
// Moving an end of the range leaves the value where it was, even if it now lies outside.
void UISliderComponent_SetMinValue(uint64_t entityID, float value) { WriteScriptField(entityID, &UISliderComponent::MinValue, value); }
float UISliderComponent_GetMaxValue(uint64_t entityID) { return ReadScriptField(entityID, &UISliderComponent::MaxValue); }
void UISliderComponent_SetMaxValue(uint64_t entityID, float value) { WriteScriptField(entityID, &UISliderComponent::MaxValue, value); }

// UIToggleComponent

bool UIToggleComponent_GetIsOn(uint64_t entityID) { return ReadScriptField(entityID, &UIToggleComponent::IsOn); }
void UIToggleComponent_SetIsOn(uint64_t entityID, bool value) { WriteScriptField(entityID, &UIToggleComponent::IsOn, value); }

// One line per component with calls above, in the order of the sections.
ZELVANE_CHECK_SCRIPT_CALLS_UIButtonComponent();
ZELVANE_CHECK_SCRIPT_CALLS_UIDropdownComponent();
ZELVANE_CHECK_SCRIPT_CALLS_UIInputFieldComponent();
ZELVANE_CHECK_SCRIPT_CALLS_UIInteractableComponent();
ZELVANE_CHECK_SCRIPT_CALLS_UIScrollRectComponent();
ZELVANE_CHECK_SCRIPT_CALLS_UIScrollbarComponent();
ZELVANE_CHECK_SCRIPT_CALLS_UISliderComponent();
ZELVANE_CHECK_SCRIPT_CALLS_UIToggleComponent();

}
