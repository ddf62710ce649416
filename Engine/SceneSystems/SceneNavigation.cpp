// Navigation agents of a running scene: registered with the process-wide crowd, stepped each frame
// and written back into the entity's own transform. Nothing runs while the crowd has no mesh.
#include "SceneSystems/SceneNavigation.h"

#include "Core/Profiling.h"
#include "Scene/Components.h"
#include "Scene/Components/NavigationComponents.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Physics/NavMeshSystem.h"

#include <cmath>

namespace Zelvane {

namespace {

	constexpr float TwoPi = 6.2831855f;
	constexpr float Pi = TwoPi * 0.5f;
	// At or below this horizontal speed an agent keeps its heading; the direction of a velocity
	// near zero is mostly noise.
	constexpr float MinTurningSpeed = 0.05f;

	// The values are matched by position, so their order has to follow NavAgentParams.
	NavAgentParams MakeParams(const NavMeshAgentComponent& agent)
	{
		return { agent.Radius, agent.Height, agent.Speed, agent.Acceleration, agent.SeparationWeight };
	}

	// Turns the heading toward the horizontal velocity by at most the agent's turn rate.
	void TurnToward(const NavMeshAgentComponent& agent, const glm::vec3& velocity, float deltaTime, glm::vec3& rotation)
	{
		if (std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z) <= MinTurningSpeed)
			return;
		// A remainder, not repeated turns of 2 pi: a script may have set any heading.
		float delta = std::remainder(std::atan2(velocity.x, velocity.z) - rotation.y, TwoPi);
		// An infinite or NaN heading gives a NaN remainder, which must not be added to the
		// rotation.
		if (!std::isfinite(delta))
			return;
		// A half turn can come out as -pi or as pi. Folding both onto pi makes the agent turn the
		// same way in either case.
		if (delta <= -Pi)
			delta += TwoPi;
		// At 120 degrees per second and 0.02 s the limit is 2.4 degrees; a remaining 1 degree is
		// taken whole, so the heading does not overshoot.
		const float step = glm::radians(agent.AngularSpeed) * deltaTime;
		rotation.y += glm::clamp(delta, -step, step);
	}

	// The straight line to the destination, not the length of the path around obstacles. 0 also
	// stands for no destination, so NavAgentHasPath tests HasDestination first.
	float RemainingDistance(const Scene& scene, EntityId id, const NavMeshAgentComponent& agent)
	{
		if (!agent.HasDestination)
			return 0.0f;
		const auto* transform = scene.Registry.TryGet<TransformComponent>(id);
		return transform ? glm::distance(transform->Translation, agent.Destination) : 0.0f;
	}

}

void ReleaseNavAgent(NavMeshAgentComponent& agent)
{
	if (agent.AgentIndex >= 0 && agent.MeshEpoch == NavMeshSystem::GetEpoch())
		NavMeshSystem::RemoveAgent(agent.AgentIndex);
	// Cleared even when no slot was handed back, so that the next update registers the agent anew.
	agent.AgentIndex = -1;
}

void SceneNavigation::DestroyNavigationCrowd()
{
	NavMeshSystem::DestroyCrowd();
}

void SceneNavigation::UpdateNavAgents(Scene& scene, Timestep ts)
{
	ZV_PROFILE_SCOPE("void Scene::UpdateNavAgents(Timestep)");
	if (!NavMeshSystem::HasNavMesh())
		return;

	const int32_t epoch = NavMeshSystem::GetEpoch();
	const auto agents = scene.Registry.ViewOf<NavMeshAgentComponent, TransformComponent>();
	bool anyRegistered = false;
	agents.Each([&](EntityId id, NavMeshAgentComponent& agent, TransformComponent& transform) {
		if (!agent.Enabled || !scene.IsActiveInHierarchy(id))
			return;
		const NavAgentParams params = MakeParams(agent);
		// An agent without a slot, or with one from another mesh, is added; one that has a slot
		// gets its parameters pushed each frame, so a speed set by a script takes effect in this
		// step.
		if (agent.AgentIndex < 0 || agent.MeshEpoch != epoch)
		{
			agent.AgentIndex = NavMeshSystem::AddAgent(transform.Translation, params);
			agent.MeshEpoch = epoch;
			// A new slot knows no target, so a destination given earlier has to be sent again.
			if (agent.AgentIndex >= 0 && agent.HasDestination && !agent.IsStopped)
				agent.TargetDirty = true;
		}
		else
			NavMeshSystem::UpdateAgentParams(agent.AgentIndex, params);

		// The crowd did not take the agent. The negative index makes the next frame try again, and
		// TargetDirty stays set until then.
		if (agent.AgentIndex < 0)
			return;
		// Targets are sent only after a change, so an unchanged destination is not requested again
		// every frame.
		if (agent.TargetDirty)
		{
			if (agent.IsStopped)
				NavMeshSystem::ResetAgentTarget(agent.AgentIndex);
			else
				NavMeshSystem::SetAgentTarget(agent.AgentIndex, agent.Destination);
			agent.TargetDirty = false;
		}
		anyRegistered = true;
	});
	if (!anyRegistered)
		return;

	const float deltaTime = ts.DeltaTime;
	// One step serves all agents, so every parameter and target has to be in before it; the second
	// pass then reads the results.
	NavMeshSystem::UpdateCrowd(deltaTime);
	agents.Each([&](EntityId id, NavMeshAgentComponent& agent, TransformComponent& transform) {
		if (!agent.Enabled || agent.AgentIndex < 0 || !scene.IsActiveInHierarchy(id))
			return;
		glm::vec3 position, velocity;
		// An agent without a state keeps its transform and its last velocity.
		if (!NavMeshSystem::GetAgentState(agent.AgentIndex, position, velocity))
			return;
		transform.Translation = position;
		agent.Velocity = velocity;
		if (agent.UpdateRotation)
			TurnToward(agent, velocity, deltaTime, transform.Rotation);
	});
}

float SceneNavigation::NavAgentGetRemainingDistance(const Scene& scene, const Entity& entity)
{
	const auto* agent = scene.Registry.TryGet<NavMeshAgentComponent>(entity.GetHandle());
	return agent ? RemainingDistance(scene, entity.GetHandle(), *agent) : 0.0f;
}

glm::vec3 SceneNavigation::NavAgentGetVelocity(const Scene& scene, const Entity& entity)
{
	const auto* agent = scene.Registry.TryGet<NavMeshAgentComponent>(entity.GetHandle());
	return agent ? agent->Velocity : glm::vec3(0.0f);
}

bool SceneNavigation::NavAgentHasPath(const Scene& scene, const Entity& entity)
{
	const auto* agent = scene.Registry.TryGet<NavMeshAgentComponent>(entity.GetHandle());
	// Arrival counts as having no path: with a StoppingDistance of 0.5 and 0.4 left, the answer is
	// false.
	return agent && agent->HasDestination && !agent->IsStopped
		&& agent->StoppingDistance < RemainingDistance(scene, entity.GetHandle(), *agent);
}

bool SceneNavigation::NavAgentIsStopped(const Scene& scene, const Entity& entity)
{
	const auto* agent = scene.Registry.TryGet<NavMeshAgentComponent>(entity.GetHandle());
	return !agent || agent->IsStopped;
}

void SceneNavigation::NavAgentSetDestination(Scene& scene, const Entity& entity, const glm::vec3& destination)
{
	auto* agent = scene.Registry.TryGet<NavMeshAgentComponent>(entity.GetHandle());
	if (!agent)
		return;
	agent->Destination = destination;
	agent->HasDestination = true;
	// Only marked here and sent by the next UpdateNavAgents, so a destination may be set before
	// any mesh exists. Setting one also resumes a stopped agent.
	agent->TargetDirty = true;
	agent->IsStopped = false;
}

void SceneNavigation::NavAgentSetSpeed(Scene& scene, const Entity& entity, float speed)
{
	if (auto* agent = scene.Registry.TryGet<NavMeshAgentComponent>(entity.GetHandle()))
		agent->Speed = speed;
}

void SceneNavigation::NavAgentSetStopped(Scene& scene, const Entity& entity, bool stopped)
{
	auto* agent = scene.Registry.TryGet<NavMeshAgentComponent>(entity.GetHandle());
	// Returns on an unchanged state, so a script that repeats the call each frame does not resend
	// the target.
	if (!agent || agent->IsStopped == stopped)
		return;
	// Destination is kept while stopped, so resuming heads for the same place.
	agent->IsStopped = stopped;
	agent->TargetDirty = true;
}

void SceneNavigation::NavAgentWarp(Scene& scene, const Entity& entity, const glm::vec3& position)
{
	const EntityId id = entity.GetHandle();
	auto* agent = scene.Registry.TryGet<NavMeshAgentComponent>(id);
	if (!agent)
		return;
	if (auto* transform = scene.Registry.TryGet<TransformComponent>(id))
		transform->Translation = position;
	// The slot still holds the old position, and the next step would write it back over the new
	// Translation.
	ReleaseNavAgent(*agent);
	if (agent->HasDestination && !agent->IsStopped)
		agent->TargetDirty = true;
}

}
