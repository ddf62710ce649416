#pragma once

#include "Core/Timestep.h"

#include <glm/glm.hpp>

namespace Zelvane {

class Entity;
class Scene;
struct NavMeshAgentComponent;

// Takes the agent out of the crowd when its slot belongs to the current mesh: a slot of an older
// epoch (or a new component's 0) names another entity's agent, or none.
void ReleaseNavAgent(NavMeshAgentComponent& agent);

// The navigation agents of a running scene, in the process-wide crowd.
namespace SceneNavigation {

	// Frees the navigation crowd of an earlier run.
	void DestroyNavigationCrowd();
	void UpdateNavAgents(Scene& scene, Timestep ts);
	// What scripts ask of an entity's navigation agent. Without a NavMeshAgentComponent: 0, zero
	// velocity, no path, stopped, and the setters do nothing.
	float NavAgentGetRemainingDistance(const Scene& scene, const Entity& entity);
	glm::vec3 NavAgentGetVelocity(const Scene& scene, const Entity& entity);
	bool NavAgentHasPath(const Scene& scene, const Entity& entity);
	bool NavAgentIsStopped(const Scene& scene, const Entity& entity);
	void NavAgentSetDestination(Scene& scene, const Entity& entity, const glm::vec3& destination);
	void NavAgentSetSpeed(Scene& scene, const Entity& entity, float speed);
	void NavAgentSetStopped(Scene& scene, const Entity& entity, bool stopped);
	// Moves the entity at once; the next update adds its agent again there.
	void NavAgentWarp(Scene& scene, const Entity& entity, const glm::vec3& position);

}

}
