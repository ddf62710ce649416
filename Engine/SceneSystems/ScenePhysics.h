#pragma once

#include "Physics/PhysicsWorld.h"
#include "Scene/Scene.h"

#include <memory>
#include <string>
#include <vector>

namespace Zelvane {

// What the physics system keeps for one scene, in the scene's physics slot: the 2D and 3D worlds
// of a run, which the runtime stop frees, and what the fixed steps carry from one to the next.
struct ScenePhysicsState : SceneSystemState
{
	uint32_t World2D = 0; // 0 = none
	std::unique_ptr<PhysicsWorld> World3D;
	// Set once a rigid body is added to the running scene, and never cleared.
	bool NewRigidBodiesPending = false;
	std::vector<ContactEvent> ContactEvents; // swapped with the 3D world's queue each step
};

namespace ScenePhysics {

	// Made on first use and kept with the scene.
	ScenePhysicsState& State(Scene& scene);
	// Null while the scene's physics was never used.
	ScenePhysicsState* FindState(const Scene& scene);

	// Makes the bodies that the rigid bodies still lack, in the worlds the scene has.
	void AddNewRigidBodies(Scene& scene);
	// Calls the method on both entities' scripts, each with the other's managed entity.
	void DispatchCollisionEvent(Scene& scene, const Entity& a, const Entity& b, const std::string& method);

}

}
