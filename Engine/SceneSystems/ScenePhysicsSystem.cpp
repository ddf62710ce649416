/*
 * Runs the 2D and 3D physics of a scene from its lifecycle calls, with both worlds and the pending
 * work held in one state per scene. The runtime start builds from the components, while later
 * spawns and new rigid bodies are only noted and get built at the head of the next fixed step,
 * before either world advances. Destroying an entity releases its bodies at once, and the runtime
 * stop tears both worlds down. Navigation agents move in the per-frame update, outside the fixed
 * step.
 */
#include "SceneSystems/ScenePhysicsSystem.h"

#include "Content/TerrainComponents.h"
#include "Scene/Components/NavigationComponents.h"
#include "Scene/Components/RenderComponents.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneSystems/SceneNavigation.h"
#include "SceneSystems/ScenePhysics.h"
#include "SceneSystems/ScenePhysics2D.h"
#include "SceneSystems/ScenePhysics3D.h"
#include "Physics/Physics2D.h"
#include "Physics/PhysicsComponents2D.h"
#include "Physics/PhysicsComponents3D.h"
#include "Physics/PhysicsWorld.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Zelvane {

ScenePhysicsState& ScenePhysics::State(Scene& scene)
{
	return scene.SystemState<ScenePhysicsState>(SceneSystemSlot::Physics);
}

// Can give null, so callers test the result before use.
ScenePhysicsState* ScenePhysics::FindState(const Scene& scene)
{
	return scene.FindSystemState<ScenePhysicsState>(SceneSystemSlot::Physics);
}

void ScenePhysics::DispatchCollisionEvent(Scene& scene, const Entity& a, const Entity& b, const std::string& method)
{
	if (SceneScriptSystem* scripts = SceneSystems::Get().Scripts)
		scripts->DispatchCollisionEvent(scene, a, b, method);
}

void ScenePhysicsSystem::OnRuntimeStart(Scene& scene, bool sceneSwitch)
{
	// The start builds everything, spawned entities included.
	ScenePhysics::State(scene).SpawnedEntities.clear();
	ScenePhysics2D::OnPhysics2DStart(scene);
	ScenePhysics3D::OnPhysicsStart(scene);
	SceneNavigation::DestroyNavigationCrowd();
}

namespace {
	// As the runtime start does, in its order, for the entities alone.
	void BuildSpawnedEntities(Scene& scene, ScenePhysicsState& state)
	{
		// The exchange empties the queue before any building, so no entity is built again on the
		// next step and a spawn noted meanwhile waits in a fresh list.
		std::vector<EntityId> spawned = std::exchange(state.SpawnedEntities, {});
		std::ranges::sort(spawned);
		ScenePhysics2D::AddSpawnedImplicitBodies(scene, spawned);
		// Has to sit between its neighbours: the joints, characters and height fields built below
		// need the rigid bodies to exist.
		ScenePhysics::AddNewRigidBodies(scene);
		ScenePhysics2D::BuildSpawned(scene, spawned);
		ScenePhysics3D::BuildSpawned(scene, spawned);
	}
}

void ScenePhysicsSystem::OnFixedUpdate(Scene& scene, float fixedStep)
{
	if (ScenePhysicsState* state = ScenePhysics::FindState(scene))
	{
		// Building spawned entities also adds the new rigid bodies, so one pass serves when both
		// are pending.
		if (!state->SpawnedEntities.empty())
			BuildSpawnedEntities(scene, *state);
		else if (state->NewRigidBodiesPending)
			ScenePhysics::AddNewRigidBodies(scene);
	}
	ScenePhysics2D::DoPhysics(scene, fixedStep);
	ScenePhysics3D::Do3DPhysics(scene, fixedStep);
}

void ScenePhysicsSystem::OnUpdate(Scene& scene, Timestep ts)
{
	SceneNavigation::UpdateNavAgents(scene, ts);
}

void ScenePhysicsSystem::OnRuntimeStop(Scene& scene)
{
	ScenePhysicsState* state = ScenePhysics::FindState(scene);
	if (!state)
		return;
	// Zero stands for no world, so a repeated stop skips this block.
	if (state->World2D != 0)
	{
		Physics2D::DestroyWorld(state->World2D);
		state->World2D = 0;
		state->Ground2D = 0;
	}
	if (state->World3D)
	{
		// Moving the pointer out leaves World3D null while Shutdown runs; the local then frees the
		// world at the end of the block.
		std::unique_ptr<PhysicsWorld> world = std::move(state->World3D);
		world->Shutdown();
	}
}

void ScenePhysicsSystem::OnEntityDestroyed(Scene& scene, Entity& entity)
{
	EntityRegistry& registry = scene.Registry;
	const EntityId handle = entity.GetHandle();
	if (scene.IsRunning)
	{
		// Tile colliders have a body of their own that would otherwise stay in the world.
		auto destroy2D = [](uint64_t& body) {
			// Takes the component's id by reference and leaves it zero, even when the id is stale
			// and there is no body to destroy.
			if (body == 0)
				return;
			if (Physics2D::IsBodyValid(body))
				Physics2D::DestroyBody(body);
			body = 0;
		};
		if (auto* body = registry.TryGet<Rigidbody2DComponent>(handle))
			destroy2D(body->RuntimeBody);
		if (auto* tilemap = registry.TryGet<TilemapComponent>(handle))
			destroy2D(tilemap->RuntimeBody);
		// A dead entity's agent would go on pushing the living aside.
		if (auto* agent = registry.TryGet<NavMeshAgentComponent>(handle))
			ReleaseNavAgent(*agent);
	}

	PhysicsWorld* world3D = ScenePhysics3D::GetWorld(scene);
	// The 3D cleanup depends on a world being there, not on IsRunning.
	if (!world3D)
		return;
	PhysicsWorld& world = *world3D;
	if (auto* body = registry.TryGet<Rigidbody3DComponent>(handle))
	{
		world.DestroyBody(body->BodyID);
		// With -1 here, AddForce passes over the body from now on.
		body->BodyID = -1;
	}
	if (auto* character = registry.TryGet<CharacterController3DComponent>(handle))
	{
		// Index 0 is a real character, hence the test against zero; the character is disabled in
		// the world, not removed.
		if (character->CharacterIndex >= 0)
			world.SetCharacterEnabled(character->CharacterIndex, false);
		character->CharacterIndex = -1;
	}
	// The terrain's height field, likewise.
	if (auto* terrain = registry.TryGet<TerrainComponent>(handle))
	{
		world.DestroyBody(terrain->BodyID);
		terrain->BodyID = -1;
	}
}

void ScenePhysicsSystem::OnRigidBodyAdded(Scene& scene)
{
	// Only raises a flag, so several additions between two steps cost one pass.
	ScenePhysics::State(scene).NewRigidBodiesPending = true;
}

void ScenePhysicsSystem::OnEntitiesSpawned(Scene& scene, std::span<const EntityId> entities)
{
	std::vector<EntityId>& spawned = ScenePhysics::State(scene).SpawnedEntities;
	// Appends, since several spawns can come before a step: three entities and then two are built
	// together as five.
	spawned.insert(spawned.end(), entities.begin(), entities.end());
}

// The 3D and 2D parts are independent, so an entity with both kinds of body receives the force
// twice, once in each world. The 2D part drops z: (3, 4, 5) acts as (3, 4).
void ScenePhysicsSystem::AddForce(Scene& scene, EntityId entity, const glm::vec3& force, bool impulse)
{
	const EntityRegistry& registry = scene.Registry;
	PhysicsWorld* world = ScenePhysics3D::GetWorld(scene);
	if (const auto* body = registry.TryGet<Rigidbody3DComponent>(entity); body && world && body->BodyID != -1)
	{
		if (impulse)
			world->AddImpulse(body->BodyID, force);
		else
			world->AddForce(body->BodyID, force);
	}
	const auto* body2D = registry.TryGet<Rigidbody2DComponent>(entity);
	if (!body2D || !Physics2D::IsBodyValid(body2D->RuntimeBody))
		return;
	Physics2DBackend& physics = Physics2D::Get();
	if (impulse)
		physics.ApplyLinearImpulseToCenter(body2D->RuntimeBody, glm::vec2(force), true);
	else
		physics.ApplyForceToCenter(body2D->RuntimeBody, glm::vec2(force), true);
}

}
