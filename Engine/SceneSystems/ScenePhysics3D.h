#pragma once

#include "Scene/Registry/EntityId.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Zelvane {

class Entity;
class EntityRegistry;
class Scene;
struct TransformComponent;

// Makes the entity's 3D body from its rigid body and first enabled collider, when it has none.
void CreateBody3D(Scene& scene, Entity entity);
// True when the entity has no 3D collider or at least one enabled.
bool AnyCollider3DEnabled(const EntityRegistry& registry, EntityId entity);
// Writes a world pose into the transform through its parent; a null rotation keeps Rotation.
void SetWorldTransform3D(const EntityRegistry& registry, TransformComponent& transform, const glm::vec3& position, const glm::quat* rotation);

}
