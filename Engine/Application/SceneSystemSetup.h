#pragma once

namespace Zelvane {

// Gives every scene the engine's physics, audio and script systems; a second call changes nothing.
void RegisterSceneSystems();

}
