#pragma once

#include "Scene/Registry/EntityId.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <vector>

namespace Zelvane {

class Entity;
class EntityRegistry;
class PhysicsWorld;
class Scene;
struct TransformComponent;

// Makes the entity's 3D body from its rigid body and first enabled collider, when it has none.
void CreateBody3D(Scene& scene, Entity entity);
// True when the entity has no 3D collider or at least one enabled.
bool AnyCollider3DEnabled(const EntityRegistry& registry, EntityId entity);
// Writes a world pose into the transform through its parent; a null rotation keeps Rotation.
void SetWorldTransform3D(const EntityRegistry& registry, TransformComponent& transform, const glm::vec3& position, const glm::quat* rotation);

// The 3D physics of a running scene. The body and character operations do nothing without a world
// or a body (character); the getters give zeros.
namespace ScenePhysics3D {

	// The scene's 3D world; null without one.
	PhysicsWorld* GetWorld(const Scene& scene);
	// The world of the run, filled from the components; it takes an earlier world's place.
	void OnPhysicsStart(Scene& scene);
	// The joints, characters and height fields of entities a prefab put into the running scene
	// (sorted), once their rigid bodies are made.
	void BuildSpawned(Scene& scene, const std::vector<EntityId>& spawned);
	void Do3DPhysics(Scene& scene, float fixedStep);
	void ApplyForce(Scene& scene, const Entity& entity, const glm::vec3& force);
	void ApplyImpulse(Scene& scene, const Entity& entity, const glm::vec3& impulse);
	void SetVelocity(Scene& scene, const Entity& entity, const glm::vec3& velocity);
	void SetAngularVelocity(Scene& scene, const Entity& entity, const glm::vec3& velocity);
	void SetGravityScale(Scene& scene, const Entity& entity, float scale);
	// Places the body at once and sets the local Translation; the next step syncs the rest.
	void MovePosition(Scene& scene, const Entity& entity, const glm::vec3& position);
	glm::vec3 GetCharacterVelocity(const Scene& scene, const Entity& entity);
	void SetCharacterVelocity(Scene& scene, const Entity& entity, const glm::vec3& velocity);
	bool IsCharacterGrounded(const Scene& scene, const Entity& entity);

}

}
