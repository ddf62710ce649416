#pragma once

#include "Scene/SceneSystem.h"

namespace Zelvane {

// The 2D and 3D worlds of a running scene: started, stepped and freed together, so that the
// bodies added during a step join both worlds before either steps again. Each frame it also
// steps the navigation agents.
class ScenePhysicsSystem : public SceneSystem
{
public:
	void OnRuntimeStart(Scene& scene, bool sceneSwitch) override;
	void OnFixedUpdate(Scene& scene, float fixedStep) override;
	void OnUpdate(Scene& scene, Timestep ts) override;
	void OnRuntimeStop(Scene& scene) override;
	void OnEntityDestroyed(Scene& scene, Entity& entity) override;
	void OnRigidBodyAdded(Scene& scene) override;
	void OnEntitiesSpawned(Scene& scene, std::span<const EntityId> entities) override;
	void AddForce(Scene& scene, EntityId entity, const glm::vec3& force, bool impulse) override;
};

}
