/*
 * Answers input queries by asking GLFW at the moment of the call and caches nothing. Window
 * queries give up, zero or no effect without a window, while joystick queries need only an
 * initialised GLFW.
 */
#include "Window/Glfw/GlfwInputSource.h"

#include <GLFW/glfw3.h>

namespace Zelvane {

bool GlfwInputSource::IsKeyPressed(int key) const
{
	// With sticky keys on, as the window sets them, reading a latched press also clears it, so two
	// calls in a row can differ.
	return m_Window && glfwGetKey(m_Window, key) == GLFW_PRESS;
}

bool GlfwInputSource::IsMouseButtonPressed(int button) const
{
	return m_Window && glfwGetMouseButton(m_Window, button) == GLFW_PRESS;
}

std::pair<double, double> GlfwInputSource::GetCursorPosition() const
{
	double x = 0.0, y = 0.0;
	if (m_Window)
		glfwGetCursorPos(m_Window, &x, &y);
	return { x, y };
}

int GlfwInputSource::ToGlfwCursorMode(CursorInputMode mode)
{
	switch (mode)
	{
		case CursorInputMode::Hidden: return GLFW_CURSOR_HIDDEN;
		case CursorInputMode::Disabled: return GLFW_CURSOR_DISABLED;
		case CursorInputMode::Normal:
		case CursorInputMode::Captured: return GLFW_CURSOR_NORMAL;
	}
	// Reached only by a value outside the enumerators.
	return GLFW_CURSOR_NORMAL;
}

void GlfwInputSource::SetCursorInputMode(CursorInputMode mode)
{
	if (m_Window)
		glfwSetInputMode(m_Window, GLFW_CURSOR, ToGlfwCursorMode(mode));
}

void GlfwInputSource::SetRawMouseMotion(bool enabled)
{
	// GLFW applies raw motion only while the cursor is disabled, and not every platform supports
	// it.
	if (m_Window && glfwRawMouseMotionSupported())
		glfwSetInputMode(m_Window, GLFW_RAW_MOUSE_MOTION, enabled ? GLFW_TRUE : GLFW_FALSE);
}

bool GlfwInputSource::IsJoystickPresent(int id) const
{
	return glfwJoystickPresent(id) == GLFW_TRUE;
}

bool GlfwInputSource::GetGamepadState(int id, GamepadState& state) const
{
	GLFWgamepadstate glfwState;
	// Fails for a joystick without a gamepad mapping and leaves state untouched.
	if (!glfwJoystickIsGamepad(id) || !glfwGetGamepadState(id, &glfwState))
		return false;
	// GLFWgamepadstate holds 6 axes and 15 buttons.
	for (int i = 0; i < 6; i++)
		state.Axes[i] = glfwState.axes[i];
	for (int i = 0; i < 15; i++)
		state.Buttons[i] = glfwState.buttons[i] == GLFW_PRESS;
	return true;
}

std::span<const float> GlfwInputSource::GetJoystickAxes(int id) const
{
	// The span views GLFW's own array, which a disconnect ends; use it at once.
	int count = 0;
	const float* axes = glfwGetJoystickAxes(id, &count);
	return axes ? std::span<const float>(axes, static_cast<size_t>(count)) : std::span<const float>();
}

std::span<const uint8_t> GlfwInputSource::GetJoystickButtons(int id) const
{
	int count = 0;
	const unsigned char* buttons = glfwGetJoystickButtons(id, &count);
	return buttons ? std::span<const uint8_t>(buttons, static_cast<size_t>(count)) : std::span<const uint8_t>();
}

}
