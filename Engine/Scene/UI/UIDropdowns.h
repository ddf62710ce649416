#pragma once

#include "Scene/Registry/Registry.h"

#include <string>

namespace Zelvane {

struct UIToggleComponent;

// The entity itself when it has a UITextComponent, else the first such descendant, depth first
// in child-list order; NullEntity when none has one.
EntityId FindDescendantWith(const EntityRegistry& registry, EntityId entity);
// Points the toggle's Checkmark at the first element named so, the entity itself first, then
// its children depth first; nothing once Checkmark is set.
void FindChildByName(const EntityRegistry& registry, EntityId entity, const std::string& name, UIToggleComponent& toggle);

}
