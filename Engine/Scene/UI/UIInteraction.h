#pragma once

#include "Scene/Registry/EntityId.h"

namespace Zelvane {

class Scene;

// The living entity with the UUID; NullEntity for 0 or none.
EntityId FindEntity(const Scene& scene, uint64_t id);
// A living entity with an enabled interactable, button, toggle, slider, scrollbar or dropdown.
bool IsUIInteractive(const Scene& scene, EntityId entity);

}
