#pragma once

namespace Zelvane {

// Keyboard, mouse and gamepad state, refreshed once per frame.
class InputManager
{
public:
	static void Update();
};

}
