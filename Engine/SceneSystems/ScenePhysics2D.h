#pragma once

#include "Scene/Registry/EntityId.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

class Entity;
class Scene;
struct RaycastHit2D;

// The 2D physics of a running scene. Each operation does nothing without a 2D world, except
// SetPosition2D, which still moves the entity.
namespace ScenePhysics2D {

	// The scene's 2D world; 0 without one.
	uint32_t GetWorld(const Scene& scene);
	// The world of the run and everything in it; an earlier world goes first.
	void OnPhysics2DStart(Scene& scene);
	// For entities a prefab put into the running scene (sorted): before their rigid bodies are
	// made, the static bodies of collider-only entities; after, tile colliders and joints.
	void AddSpawnedImplicitBodies(Scene& scene, const std::vector<EntityId>& spawned);
	void BuildSpawned(Scene& scene, const std::vector<EntityId>& spawned);
	void DoPhysics(Scene& scene, float fixedStep);
	void RecreateBody2D(Scene& scene, const Entity& entity);
	void SetPosition2D(Scene& scene, const Entity& entity, const glm::vec2& position);
	bool CastRay2D(Scene& scene, const glm::vec2& origin, const glm::vec2& direction, float maxDistance, int32_t layerMask, RaycastHit2D& hit,
		bool includeSensors);
	int32_t OverlapCircle2D(Scene& scene, const glm::vec2& center, float radius, int32_t layerMask, std::vector<uint64_t>& entities,
		bool includeSensors);

}

}
