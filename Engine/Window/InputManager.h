#pragma once

#include "Window/KeyCodes.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

class InputSource;

// One step of the frame's typing, in the order the window received them: a typed character, or
// (Character 0) a key pressed or repeated by the keyboard.
struct TextInputEntry
{
	char32_t Character = 0;
	KeyCode Key = 0;
};

enum class CursorLockMode : int32_t
{
	Unlocked = 0,
	Locked = 1,
	Captured = 2,
};

// Keyboard, mouse and gamepad state, sampled once per frame. Main thread only.
class InputManager
{
public:
	static void Update();

	// Window-library key number to engine key code; 0 for keys without one.
	static KeyCode ConvertGlfwKey(uint16_t glfwKey);

	static bool IsKeyDown(KeyCode key);
	static bool IsKeyUp(KeyCode key);
	static bool IsKeyPressed(KeyCode key);
	static bool IsKeyReleased(KeyCode key);

	static bool IsMouseButtonDown(int button);
	static bool IsMouseButtonPressed(int button);
	static bool IsMouseButtonReleased(int button);

	static bool AnyKey();
	static bool AnyKeyDown();

	static const glm::vec2& GetMousePosition();
	static const glm::vec2& GetMouseDelta();
	static const glm::vec2& GetMouseScroll();
	static void AccumulateScroll(float x, float y);
	// What the window received since the last update, in order; the list is this frame's after it.
	static void AccumulateTextInput(const TextInputEntry& entry);
	static const std::vector<TextInputEntry>& GetTextInput();

	static bool IsGamepadConnected(uint32_t id);
	static float GetGamepadAxis(uint32_t id, int axis);
	static bool GetGamepadButton(uint32_t id, int button);

	static void SetCursorState(CursorLockMode mode, bool visible);
	static CursorLockMode GetCursorLockMode();
	static bool IsCursorVisible();

	// Where input is polled from; null restores the window library without a window.
	static void SetInputSource(InputSource* source);
	static InputSource& GetInputSource();
};

}
