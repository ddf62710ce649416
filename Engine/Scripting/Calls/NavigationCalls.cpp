// The navigation calls: agents through the scene's navigation, paths and samples straight from
// the navigation system.
#include "Core/Profiling.h"
#include "Physics/NavMeshSystem.h"
#include "SceneSystems/SceneNavigation.h"
#include "Scripting/Calls/ScriptCallSupport.h"

#include <vector>

namespace Zelvane::ScriptCalls {

namespace {

	// Process-wide, not per thread: path queries come from the script thread alone.
	std::vector<glm::vec3> LastNavPath;

	// The scene's operation on the entity of the UUID, when the script scene has it; the
	// operation itself answers for an entity without the agent.
	template<typename Operation>
	void WithAgentEntity(uint64_t entityID, Operation&& operation)
	{
		const ScriptSceneContext& context = GetScriptSceneContext();
		if (!context.Owner)
			return;
		const EntityId id = FindScriptEntityId(context, entityID);
		if (!IsNullEntity(id))
			operation(*context.Owner, Entity(id, Ref<Scene>(context.Owner)));
	}

}

// NavMeshAgentComponent

void NavMeshAgentComponent_SetDestination(uint64_t entityID, const glm::vec3* destination)
{
	ZV_PROFILE_FUNC();
	WithAgentEntity(entityID, [&](Scene& scene, const Entity& entity) { SceneNavigation::NavAgentSetDestination(scene, entity, *destination); });
}

void NavMeshAgentComponent_Warp(uint64_t entityID, const glm::vec3* position)
{
	ZV_PROFILE_FUNC();
	WithAgentEntity(entityID, [&](Scene& scene, const Entity& entity) { SceneNavigation::NavAgentWarp(scene, entity, *position); });
}

void NavMeshAgentComponent_GetVelocity(uint64_t entityID, glm::vec3* out)
{
	ZV_PROFILE_FUNC();
	*out = glm::vec3(0.0f);
	WithAgentEntity(entityID, [&](Scene& scene, const Entity& entity) { *out = SceneNavigation::NavAgentGetVelocity(scene, entity); });
}

float NavMeshAgentComponent_GetRemainingDistance(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	float distance = 0.0f;
	WithAgentEntity(entityID, [&](Scene& scene, const Entity& entity) { distance = SceneNavigation::NavAgentGetRemainingDistance(scene, entity); });
	return distance;
}

bool NavMeshAgentComponent_HasPath(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	bool hasPath = false;
	WithAgentEntity(entityID, [&](Scene& scene, const Entity& entity) { hasPath = SceneNavigation::NavAgentHasPath(scene, entity); });
	return hasPath;
}

void NavMeshAgentComponent_SetStopped(uint64_t entityID, bool stopped)
{
	ZV_PROFILE_FUNC();
	WithAgentEntity(entityID, [&](Scene& scene, const Entity& entity) { SceneNavigation::NavAgentSetStopped(scene, entity, stopped); });
}

// An entity without the agent counts as stopped; a missing scene or entity gives false, the
// zero result.
bool NavMeshAgentComponent_IsStopped(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	bool stopped = false;
	WithAgentEntity(entityID, [&](Scene& scene, const Entity& entity) { stopped = SceneNavigation::NavAgentIsStopped(scene, entity); });
	return stopped;
}

void NavMeshAgentComponent_SetSpeed(uint64_t entityID, float speed)
{
	ZV_PROFILE_FUNC();
	WithAgentEntity(entityID, [&](Scene& scene, const Entity& entity) { SceneNavigation::NavAgentSetSpeed(scene, entity, speed); });
}

// NavMesh

int32_t NavMesh_CalculatePath(const glm::vec3* start, const glm::vec3* end)
{
	ZV_PROFILE_FUNC();
	LastNavPath = NavMeshSystem::CalculatePath(*start, *end);
	return int32_t(LastNavPath.size());
}

void NavMesh_GetPathCorner(int32_t index, glm::vec3* out)
{
	ZV_PROFILE_FUNC();
	if (index >= 0 && size_t(index) < LastNavPath.size())
		*out = LastNavPath[size_t(index)];
}

bool NavMesh_SamplePosition(const glm::vec3* position, float maxDistance, glm::vec3* out)
{
	ZV_PROFILE_FUNC();
	return NavMeshSystem::SamplePosition(*position, glm::vec3(maxDistance, 2.0f * maxDistance, maxDistance), *out);
}

ZELVANE_CHECK_SCRIPT_CALLS_NavMesh();
ZELVANE_CHECK_SCRIPT_CALLS_NavMeshAgentComponent();

}
