#pragma once

#include "Scene/Registry/EntityId.h"

namespace Zelvane {

class Scene;

// A living entity with an enabled interactable, button, toggle, slider, scrollbar or dropdown.
bool IsUIInteractive(const Scene& scene, EntityId entity);

}
