#pragma once

#include "Window/InputSource.h"

struct GLFWwindow;

namespace Zelvane {

// Input polled from GLFW for one window; without a window only the joysticks answer.
class GlfwInputSource : public InputSource
{
public:
	explicit GlfwInputSource(GLFWwindow* window = nullptr) : m_Window(window) {}

	bool HasWindow() const override { return m_Window != nullptr; }
	bool IsKeyPressed(int key) const override;
	bool IsMouseButtonPressed(int button) const override;
	std::pair<double, double> GetCursorPosition() const override;

	void SetCursorInputMode(CursorInputMode mode) override;
	void SetRawMouseMotion(bool enabled) override;

	bool IsJoystickPresent(int id) const override;
	bool GetGamepadState(int id, GamepadState& state) const override;
	std::span<const float> GetJoystickAxes(int id) const override;
	std::span<const uint8_t> GetJoystickButtons(int id) const override;

	// The GLFW cursor mode for a cursor input mode. GLFW 3.3 cannot confine a visible cursor,
	// so Captured gets the normal cursor.
	static int ToGlfwCursorMode(CursorInputMode mode);

private:
	GLFWwindow* m_Window;
};

}
