/*
 * Provides an empty per-frame input update: calling it changes no state.
 */
#include "Application/InputManager.h"

namespace Zelvane {

void InputManager::Update() {}

}
