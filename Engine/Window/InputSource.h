#pragma once

#include <cstdint>
#include <span>
#include <utility>

namespace Zelvane {

// How the cursor behaves over the window.
enum class CursorInputMode : int32_t
{
	Normal,   // visible, free
	Hidden,   // invisible over the window, free
	Disabled, // invisible and confined, unlimited movement
	Captured, // visible and confined
};

struct GamepadState
{
	float Axes[6] = {};
	bool Buttons[15] = {};
};

// What InputManager polls from the window library. The window installs its own source;
// tests install a scripted one.
class InputSource
{
public:
	virtual ~InputSource() = default;

	virtual bool HasWindow() const = 0;
	// Window-library key and button numbers. A press released since the last question may be
	// latched: answered true once, then false (GLFW's sticky keys and buttons).
	virtual bool IsKeyPressed(int key) const = 0;
	virtual bool IsMouseButtonPressed(int button) const = 0;
	virtual std::pair<double, double> GetCursorPosition() const = 0;

	virtual void SetCursorInputMode(CursorInputMode mode) = 0;
	virtual void SetRawMouseMotion(bool enabled) = 0;      // ignored where unsupported

	virtual bool IsJoystickPresent(int id) const = 0;
	// False when the joystick has no gamepad mapping or its state cannot be read.
	virtual bool GetGamepadState(int id, GamepadState& state) const = 0;
	virtual std::span<const float> GetJoystickAxes(int id) const = 0;
	virtual std::span<const uint8_t> GetJoystickButtons(int id) const = 0; // 1 = pressed
};

}
