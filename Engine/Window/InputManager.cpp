/*
 * Turns polled devices and window callbacks into one input snapshot per Update, which the
 * keyboard, mouse and text queries then read. Update saves the current keys and buttons as the
 * previous ones before it samples again, so a press or release is a difference between two
 * updates. Scroll and text come from callbacks and wait in pending fields until the next Update
 * takes them over. Gamepad queries bypass the snapshot and ask the source directly. The state is
 * static and unlocked, shared by all callers.
 */
#include "Window/InputManager.h"
#include "Window/InputSource.h"
#include "Window/Glfw/GlfwInputSource.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <utility>

namespace Zelvane {

namespace {

	// A press released again before this poll is latched by the source (GLFW's sticky keys): it
	// answers true once and false when asked again at once. Such a press counts as down for this
	// update when the last one saw the key up (a tap shorter than a frame); when the last one saw
	// it down, what is new is the release.
	template<typename Ask>
	bool SampleLatched(bool wasDown, const Ask& ask)
	{
		// A tap answers true, then false: with wasDown false the result is true, and the next
		// update sees the release. With wasDown true the same answers give false at once. A key
		// still held answers true twice.
		const bool latched = ask();
		const bool held = latched && ask();
		return held || (latched && !wasDown);
	}

	// Window-library keys and their engine codes; also the list of keys polled each frame.
	constexpr std::pair<int, KeyCode> s_KeyTable[] = {
		{ GLFW_KEY_SPACE, Key::Space },
		{ GLFW_KEY_APOSTROPHE, Key::Apostrophe },
		{ GLFW_KEY_COMMA, Key::Comma },
		{ GLFW_KEY_MINUS, Key::Minus },
		{ GLFW_KEY_PERIOD, Key::Period },
		{ GLFW_KEY_SLASH, Key::Slash },
		{ GLFW_KEY_0, Key::D0 }, { GLFW_KEY_1, Key::D1 }, { GLFW_KEY_2, Key::D2 }, { GLFW_KEY_3, Key::D3 },
		{ GLFW_KEY_4, Key::D4 }, { GLFW_KEY_5, Key::D5 }, { GLFW_KEY_6, Key::D6 }, { GLFW_KEY_7, Key::D7 },
		{ GLFW_KEY_8, Key::D8 }, { GLFW_KEY_9, Key::D9 },
		{ GLFW_KEY_SEMICOLON, Key::Semicolon },
		{ GLFW_KEY_EQUAL, Key::Equal },
		{ GLFW_KEY_A, Key::A }, { GLFW_KEY_B, Key::B }, { GLFW_KEY_C, Key::C }, { GLFW_KEY_D, Key::D },
		{ GLFW_KEY_E, Key::E }, { GLFW_KEY_F, Key::F }, { GLFW_KEY_G, Key::G }, { GLFW_KEY_H, Key::H },
		{ GLFW_KEY_I, Key::I }, { GLFW_KEY_J, Key::J }, { GLFW_KEY_K, Key::K }, { GLFW_KEY_L, Key::L },
		{ GLFW_KEY_M, Key::M }, { GLFW_KEY_N, Key::N }, { GLFW_KEY_O, Key::O }, { GLFW_KEY_P, Key::P },
		{ GLFW_KEY_Q, Key::Q }, { GLFW_KEY_R, Key::R }, { GLFW_KEY_S, Key::S }, { GLFW_KEY_T, Key::T },
		{ GLFW_KEY_U, Key::U }, { GLFW_KEY_V, Key::V }, { GLFW_KEY_W, Key::W }, { GLFW_KEY_X, Key::X },
		{ GLFW_KEY_Y, Key::Y }, { GLFW_KEY_Z, Key::Z },
		{ GLFW_KEY_LEFT_BRACKET, Key::LeftBracket },
		{ GLFW_KEY_BACKSLASH, Key::Backslash },
		{ GLFW_KEY_RIGHT_BRACKET, Key::RightBracket },
		{ GLFW_KEY_GRAVE_ACCENT, Key::GraveAccent },
		{ GLFW_KEY_WORLD_1, Key::World1 },
		{ GLFW_KEY_WORLD_2, Key::World2 },
		{ GLFW_KEY_ESCAPE, Key::Escape },
		{ GLFW_KEY_ENTER, Key::Enter },
		{ GLFW_KEY_TAB, Key::Tab },
		{ GLFW_KEY_BACKSPACE, Key::Backspace },
		{ GLFW_KEY_INSERT, Key::Insert },
		{ GLFW_KEY_DELETE, Key::Delete },
		{ GLFW_KEY_RIGHT, Key::Right },
		{ GLFW_KEY_LEFT, Key::Left },
		{ GLFW_KEY_DOWN, Key::Down },
		{ GLFW_KEY_UP, Key::Up },
		{ GLFW_KEY_PAGE_UP, Key::PageUp },
		{ GLFW_KEY_PAGE_DOWN, Key::PageDown },
		{ GLFW_KEY_HOME, Key::Home },
		{ GLFW_KEY_END, Key::End },
		{ GLFW_KEY_CAPS_LOCK, Key::CapsLock },
		{ GLFW_KEY_SCROLL_LOCK, Key::ScrollLock },
		{ GLFW_KEY_NUM_LOCK, Key::NumLock },
		{ GLFW_KEY_PRINT_SCREEN, Key::PrintScreen },
		{ GLFW_KEY_PAUSE, Key::Pause },
		{ GLFW_KEY_F1, Key::F1 }, { GLFW_KEY_F2, Key::F2 }, { GLFW_KEY_F3, Key::F3 }, { GLFW_KEY_F4, Key::F4 },
		{ GLFW_KEY_F5, Key::F5 }, { GLFW_KEY_F6, Key::F6 }, { GLFW_KEY_F7, Key::F7 }, { GLFW_KEY_F8, Key::F8 },
		{ GLFW_KEY_F9, Key::F9 }, { GLFW_KEY_F10, Key::F10 }, { GLFW_KEY_F11, Key::F11 }, { GLFW_KEY_F12, Key::F12 },
		{ GLFW_KEY_F13, Key::F13 }, { GLFW_KEY_F14, Key::F14 }, { GLFW_KEY_F15, Key::F15 }, { GLFW_KEY_F16, Key::F16 },
		{ GLFW_KEY_F17, Key::F17 }, { GLFW_KEY_F18, Key::F18 }, { GLFW_KEY_F19, Key::F19 }, { GLFW_KEY_F20, Key::F20 },
		{ GLFW_KEY_F21, Key::F21 }, { GLFW_KEY_F22, Key::F22 }, { GLFW_KEY_F23, Key::F23 }, { GLFW_KEY_F24, Key::F24 },
		{ GLFW_KEY_F25, Key::F25 },
		{ GLFW_KEY_KP_0, Key::KP0 }, { GLFW_KEY_KP_1, Key::KP1 }, { GLFW_KEY_KP_2, Key::KP2 }, { GLFW_KEY_KP_3, Key::KP3 },
		{ GLFW_KEY_KP_4, Key::KP4 }, { GLFW_KEY_KP_5, Key::KP5 }, { GLFW_KEY_KP_6, Key::KP6 }, { GLFW_KEY_KP_7, Key::KP7 },
		{ GLFW_KEY_KP_8, Key::KP8 }, { GLFW_KEY_KP_9, Key::KP9 },
		{ GLFW_KEY_KP_DECIMAL, Key::KPDecimal },
		{ GLFW_KEY_KP_DIVIDE, Key::KPDivide },
		{ GLFW_KEY_KP_MULTIPLY, Key::KPMultiply },
		{ GLFW_KEY_KP_SUBTRACT, Key::KPSubtract },
		{ GLFW_KEY_KP_ADD, Key::KPAdd },
		{ GLFW_KEY_KP_ENTER, Key::KPEnter },
		{ GLFW_KEY_KP_EQUAL, Key::KPEqual },
		{ GLFW_KEY_LEFT_SHIFT, Key::LeftShift },
		{ GLFW_KEY_LEFT_CONTROL, Key::LeftControl },
		{ GLFW_KEY_LEFT_ALT, Key::LeftAlt },
		{ GLFW_KEY_LEFT_SUPER, Key::LeftSuper },
		{ GLFW_KEY_RIGHT_SHIFT, Key::RightShift },
		{ GLFW_KEY_RIGHT_CONTROL, Key::RightControl },
		{ GLFW_KEY_RIGHT_ALT, Key::RightAlt },
		{ GLFW_KEY_RIGHT_SUPER, Key::RightSuper },
		{ GLFW_KEY_MENU, Key::Menu },
	};
	// Adding or losing a row stops the build until this count is changed too.
	static_assert(std::size(s_KeyTable) == 120);

	// The table turned into an array indexed by GLFW key at compile time. Keys without a row keep
	// 0, which the window's key callback takes as no key.
	constexpr auto s_KeyLookup = [] {
		std::array<KeyCode, GLFW_KEY_LAST + 1> lookup {};
		for (const auto& [glfwKey, keyCode] : s_KeyTable)
			lookup[glfwKey] = keyCode;
		return lookup;
	}();

	// Engine key codes index the state arrays directly, and Update writes them unchecked, so each
	// code in the table must stay below this.
	constexpr int KeySlots = 256;
	constexpr int MouseButtonSlots = 20;
	// Update fills slots 0 to 6 only; the rest stay false, so asking for button 12 is valid and
	// answers false.
	constexpr int SampledMouseButtons = 7;
	// GLFW numbers its joysticks 0 to 15.
	constexpr uint32_t MaxGamepads = 16;

	struct InputState
	{
		std::array<bool, KeySlots> Keys {};
		std::array<bool, KeySlots> PreviousKeys {};
		std::array<bool, MouseButtonSlots> MouseButtons {};
		std::array<bool, MouseButtonSlots> PreviousMouseButtons {};
		glm::vec2 MousePosition { 0.0f };
		glm::vec2 PreviousMousePosition { 0.0f };
		// False at the start and after a cursor change; the next Update then reports no movement.
		bool HasPreviousMousePosition = false;
		glm::vec2 MouseDelta { 0.0f };
		glm::vec2 PendingScroll { 0.0f };
		glm::vec2 MouseScroll { 0.0f };
		// Swapped each update, so that both keep their capacity.
		std::vector<TextInputEntry> PendingTextInput;
		std::vector<TextInputEntry> TextInput;
		// The last requested cursor state, kept even if there was no window to apply it to.
		CursorLockMode CursorMode = CursorLockMode::Unlocked;
		bool CursorVisible = true;
	};

	InputState s_State;
	GlfwInputSource s_WindowlessSource;
	// Never null: SetInputSource falls back to the windowless source, so callers use it unchecked.
	InputSource* s_Source = &s_WindowlessSource;

	bool IsKeySlot(KeyCode key) { return key < KeySlots; }
	bool IsButtonSlot(int button) { return button >= 0 && button < MouseButtonSlots; }

	// Locked disables the cursor whatever visible says; in the other modes an invisible cursor
	// becomes Hidden.
	CursorInputMode CursorInputModeFor(CursorLockMode mode, bool visible)
	{
		switch (mode)
		{
			case CursorLockMode::Locked: return CursorInputMode::Disabled;
			case CursorLockMode::Captured: return visible ? CursorInputMode::Captured : CursorInputMode::Hidden;
			case CursorLockMode::Unlocked: break;
		}
		return visible ? CursorInputMode::Normal : CursorInputMode::Hidden;
	}

}

// The source is not owned and must stay alive while it is set. A window passes null at shutdown if
// its own source is still the current one.
void InputManager::SetInputSource(InputSource* source)
{
	s_Source = source ? source : &s_WindowlessSource;
}

InputSource& InputManager::GetInputSource()
{
	return *s_Source;
}

KeyCode InputManager::ConvertGlfwKey(uint16_t glfwKey)
{
	// GLFW's unknown key, -1, arrives as 65535 after the cast to 16 bits, fails the bound and
	// gives 0.
	return glfwKey < s_KeyLookup.size() ? s_KeyLookup[glfwKey] : 0;
}

// Meant to run once per frame. A second call with no event poll between would copy the fresh
// presses into the previous state, ending their edges, and drop the scroll and text before anyone
// read them.
void InputManager::Update()
{
	InputState& s = s_State;

	// Has to come before sampling, which both overwrites the current state and needs the old one
	// to judge a latched press.
	s.PreviousMouseButtons = s.MouseButtons;
	for (int button = 0; button < SampledMouseButtons; button++)
		s.MouseButtons[button] = SampleLatched(s.PreviousMouseButtons[button], [button] { return s_Source->IsMouseButtonPressed(button); });

	s.PreviousKeys = s.Keys;
	for (const auto& [glfwKey, keyCode] : s_KeyTable)
		s.Keys[keyCode] = SampleLatched(s.PreviousKeys[keyCode], [key = glfwKey] { return s_Source->IsKeyPressed(key); });

	const auto [x, y] = s_Source->GetCursorPosition();
	s.MousePosition = { static_cast<float>(x), static_cast<float>(y) };
	// Without an earlier position the current one stands in for it, which makes the delta zero and
	// not a jump from 0, 0.
	if (!s.HasPreviousMousePosition)
	{
		s.HasPreviousMousePosition = true;
		s.PreviousMousePosition = s.MousePosition;
	}
	s.MouseDelta = s.MousePosition - s.PreviousMousePosition;
	s.PreviousMousePosition = s.MousePosition;

	// Scroll lasts one update: callbacks of 1 and 2 give 3 now and 0 at the next update if nothing
	// follows.
	s.MouseScroll = s.PendingScroll;
	s.PendingScroll = { 0.0f, 0.0f };
	// After the swap the pending list holds the text of the last update, which the clear discards.
	// Clearing first would lose the new text.
	s.TextInput.swap(s.PendingTextInput);
	s.PendingTextInput.clear();

	// These combined slots have no GLFW key of their own, so they follow once both sides are
	// sampled. Pressing the right Shift while the left is held makes no second press, and the
	// release comes when both are up.
	s.Keys[Key::Shift] = s.Keys[Key::LeftShift] || s.Keys[Key::RightShift];
	s.Keys[Key::Control] = s.Keys[Key::LeftControl] || s.Keys[Key::RightControl];
	s.Keys[Key::Alt] = s.Keys[Key::LeftAlt] || s.Keys[Key::RightAlt];
}

bool InputManager::IsKeyDown(KeyCode key)
{
	return IsKeySlot(key) && s_State.Keys[key];
}

// Also true for a code outside the slots, since IsKeyDown is false there.
bool InputManager::IsKeyUp(KeyCode key)
{
	return !IsKeyDown(key);
}

// True for the one update in which the key went down; keyboard repeats do not renew it.
bool InputManager::IsKeyPressed(KeyCode key)
{
	return IsKeySlot(key) && s_State.Keys[key] && !s_State.PreviousKeys[key];
}

bool InputManager::IsKeyReleased(KeyCode key)
{
	return IsKeySlot(key) && !s_State.Keys[key] && s_State.PreviousKeys[key];
}

bool InputManager::IsMouseButtonDown(int button)
{
	return IsButtonSlot(button) && s_State.MouseButtons[button];
}

bool InputManager::IsMouseButtonPressed(int button)
{
	return IsButtonSlot(button) && s_State.MouseButtons[button] && !s_State.PreviousMouseButtons[button];
}

bool InputManager::IsMouseButtonReleased(int button)
{
	return IsButtonSlot(button) && !s_State.MouseButtons[button] && s_State.PreviousMouseButtons[button];
}

// True as long as any key or mouse button is held, unlike AnyKeyDown, which needs a new press.
bool InputManager::AnyKey()
{
	const auto isDown = [](bool down) { return down; };
	return std::any_of(s_State.Keys.begin(), s_State.Keys.end(), isDown)
		|| std::any_of(s_State.MouseButtons.begin(), s_State.MouseButtons.end(), isDown);
}

// Despite the name it matches IsKeyPressed, not IsKeyDown: a key held since the last update does
// not count.
bool InputManager::AnyKeyDown()
{
	for (int key = 0; key < KeySlots; key++)
		if (s_State.Keys[key] && !s_State.PreviousKeys[key])
			return true;
	for (int button = 0; button < MouseButtonSlots; button++)
		if (s_State.MouseButtons[button] && !s_State.PreviousMouseButtons[button])
			return true;
	return false;
}

// These references see the live state, so their values change at the next Update; copy them to
// compare frames.
const glm::vec2& InputManager::GetMousePosition() { return s_State.MousePosition; }
const glm::vec2& InputManager::GetMouseDelta() { return s_State.MouseDelta; }
const glm::vec2& InputManager::GetMouseScroll() { return s_State.MouseScroll; }

// Adds, because several scroll callbacks can arrive between two updates.
void InputManager::AccumulateScroll(float x, float y)
{
	s_State.PendingScroll += glm::vec2(x, y);
}

void InputManager::AccumulateTextInput(const TextInputEntry& entry)
{
	s_State.PendingTextInput.push_back(entry);
}

// Characters and key presses in the order they arrived; the window fills one of the two fields and
// sets the other to 0. The next Update replaces the contents.
const std::vector<TextInputEntry>& InputManager::GetTextInput() { return s_State.TextInput; }

bool InputManager::IsGamepadConnected(uint32_t id)
{
	return id < MaxGamepads && s_Source->IsJoystickPresent(static_cast<int>(id));
}

float InputManager::GetGamepadAxis(uint32_t id, int axis)
{
	// A negative axis is refused here because the mapped branch below checks only the upper bound.
	if (id >= MaxGamepads || axis < 0)
		return 0.0f;
	GamepadState state;
	// A mapped gamepad answers alone: an index past its axes gives 0 and does not fall through to
	// the raw joystick, whose numbering may differ.
	if (s_Source->GetGamepadState(static_cast<int>(id), state))
		return axis < static_cast<int>(std::size(state.Axes)) ? state.Axes[axis] : 0.0f;
	const auto axes = s_Source->GetJoystickAxes(static_cast<int>(id));
	return static_cast<size_t>(axis) < axes.size() ? axes[axis] : 0.0f;
}

bool InputManager::GetGamepadButton(uint32_t id, int button)
{
	if (id >= MaxGamepads || button < 0)
		return false;
	GamepadState state;
	if (s_Source->GetGamepadState(static_cast<int>(id), state))
		return button < static_cast<int>(std::size(state.Buttons)) && state.Buttons[button];
	// Raw buttons are GLFW's bytes, hence the comparison; a missing joystick gives an empty span
	// and so false.
	const auto buttons = s_Source->GetJoystickButtons(static_cast<int>(id));
	return static_cast<size_t>(button) < buttons.size() && buttons[button] == GLFW_PRESS;
}

void InputManager::SetCursorState(CursorLockMode mode, bool visible)
{
	InputState& s = s_State;
	// An unchanged request stops here, so calling this every frame neither touches the window nor
	// resets the mouse delta.
	if (s.CursorMode == mode && s.CursorVisible == visible)
		return;
	s.CursorMode = mode;
	s.CursorVisible = visible;
	if (!s_Source->HasWindow())
		return;

	const CursorInputMode inputMode = CursorInputModeFor(mode, visible);
	s_Source->SetCursorInputMode(inputMode);
	// Raw motion suits a locked cursor, where only the movement matters; a visible one keeps the
	// system's acceleration.
	s_Source->SetRawMouseMotion(mode == CursorLockMode::Locked);

	// The GUI must not put back a cursor that the game hid or locked.
	if (ImGui::GetCurrentContext())
	{
		ImGuiIO& io = ImGui::GetIO();
		// Only Normal lets the GUI change the cursor; Captured maps to a different mode and blocks
		// it, though the cursor is visible.
		if (inputMode == CursorInputMode::Normal)
			io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
		else
			io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
	}

	// A mode change can make the reported position jump, and this keeps the jump out of the next
	// delta.
	s.HasPreviousMousePosition = false;
}

CursorLockMode InputManager::GetCursorLockMode() { return s_State.CursorMode; }
bool InputManager::IsCursorVisible() { return s_State.CursorVisible; }

}
