/*
 * Answers each input query from public containers that the test edits between updates. An ID that
 * is absent reads as not pressed, not present, false or an empty span, so a fresh source has a
 * window but no input. Cursor requests are appended in call order, repeats included.
 */
#pragma once

#include "Window/InputSource.h"

#include <map>
#include <set>
#include <vector>

// Input that a test scripts by hand; records what the input manager asks of the cursor.
struct FakeInputSource : Zelvane::InputSource
{
	bool Window = true;
	std::set<int> Keys;
	std::set<int> Buttons;
	double X = 0.0, Y = 0.0;
	// Independent of the three maps below: a joystick with axes still reads as absent until its ID
	// is added here.
	std::set<int> Present;
	std::map<int, Zelvane::GamepadState> Gamepads;
	std::map<int, std::vector<float>> Axes;
	std::map<int, std::vector<uint8_t>> JoystickButtons;

	std::vector<Zelvane::CursorInputMode> CursorModes;
	std::vector<bool> RawMotion;

	bool HasWindow() const override { return Window; }
	bool IsKeyPressed(int key) const override { return Keys.count(key) != 0; }
	bool IsMouseButtonPressed(int button) const override { return Buttons.count(button) != 0; }
	std::pair<double, double> GetCursorPosition() const override { return { X, Y }; }
	void SetCursorInputMode(Zelvane::CursorInputMode mode) override { CursorModes.push_back(mode); }
	void SetRawMouseMotion(bool enabled) override { RawMotion.push_back(enabled); }
	bool IsJoystickPresent(int id) const override { return Present.count(id) != 0; }

	bool GetGamepadState(int id, Zelvane::GamepadState& state) const override
	{
		auto it = Gamepads.find(id);
		if (it == Gamepads.end())
			return false;
		// Written only on success; for an unknown ID the caller's state stays as it was.
		state = it->second;
		return true;
	}

	std::span<const float> GetJoystickAxes(int id) const override
	{
		auto it = Axes.find(id);
		// The span views the stored vector, so resizing that vector or erasing its entry
		// invalidates it; adding other IDs does not.
		return it == Axes.end() ? std::span<const float>() : std::span<const float>(it->second);
	}

	std::span<const uint8_t> GetJoystickButtons(int id) const override
	{
		auto it = JoystickButtons.find(id);
		return it == JoystickButtons.end() ? std::span<const uint8_t>() : std::span<const uint8_t>(it->second);
	}
};
