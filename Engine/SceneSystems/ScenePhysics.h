#pragma once

#include "Physics/PhysicsWorld.h"
#include "Scene/Scene.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Zelvane {

// What the physics system keeps for one scene, in the scene's physics slot: the 2D and 3D worlds
// of a run, which the runtime stop frees, and what the fixed steps carry from one to the next.
struct ScenePhysicsState : SceneSystemState
{
	uint32_t World2D = 0; // 0 = none
	uint64_t Ground2D = 0; // the 2D world's static body for joints connected to nothing; 0 = none yet
	std::unique_ptr<PhysicsWorld> World3D;
	// Set once a rigid body is added to the running scene, and never cleared.
	bool NewRigidBodiesPending = false;
	// Entities that prefabs put into the running scene since the last fixed step, which builds
	// their physics as the runtime start would.
	std::vector<EntityId> SpawnedEntities;
	std::vector<ContactEvent> ContactEvents; // swapped with the 3D world's queue each step
};

namespace ScenePhysics {

	// Made on first use and kept with the scene.
	ScenePhysicsState& State(Scene& scene);
	// Null while the scene's physics was never used.
	ScenePhysicsState* FindState(const Scene& scene);

	// Makes the bodies that the rigid bodies still lack, in the worlds the scene has.
	void AddNewRigidBodies(Scene& scene);
	// Whether a build over `only` (sorted ids; null for every entity) takes the entity.
	inline bool Selected(const std::vector<EntityId>* only, EntityId entity)
	{
		return !only || std::ranges::binary_search(*only, entity);
	}
	// Calls the method on both entities' scripts, each with the other's managed entity.
	void DispatchCollisionEvent(Scene& scene, const Entity& a, const Entity& b, const std::string& method);

}

}
