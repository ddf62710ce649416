#pragma once

namespace Zelvane {

// Gives every scene the engine's physics, audio and script systems, and the asset managers the
// scene and prefab loaders; a second call changes nothing.
void RegisterSceneSystems();

}
