#pragma once

#include "Scene/Registry/EntityId.h"

namespace Zelvane {

class Scene;

// The living entity with the UUID; NullEntity for 0 or none.
EntityId FindEntity(const Scene& scene, uint64_t id);
// A living entity with an enabled interactable, button, toggle, slider, scrollbar or dropdown.
bool IsUIInteractive(const Scene& scene, EntityId entity);
// The frame's typing applied to the focused, enabled input field, each change and Enter reported
// to its scripts with the field's text; the typing is emptied.
void TypeIntoFocusedInputField(Scene& scene);

}
