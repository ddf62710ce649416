#include "SceneSystems/ScenePhysicsSystem.h"

#include "Content/TerrainComponents.h"
#include "Scene/Components/NavigationComponents.h"
#include "Scene/Components/RenderComponents.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneSystems/SceneNavigation.h"
#include "Physics/Physics2D.h"
#include "Physics/PhysicsComponents2D.h"
#include "Physics/PhysicsComponents3D.h"
#include "Physics/PhysicsWorld.h"

namespace Zelvane {

void ScenePhysicsSystem::OnRuntimeStart(Scene& scene, bool sceneSwitch)
{
	scene.OnPhysics2DStart();
	scene.OnPhysicsStart();
	scene.DestroyNavigationCrowd();
}

void ScenePhysicsSystem::OnFixedUpdate(Scene& scene, float fixedStep)
{
	if (scene.NewRigidBodiesPending)
		scene.AddNewRigidBodies();
	scene.DoPhysics(fixedStep);
	scene.Do3DPhysics(fixedStep);
}

void ScenePhysicsSystem::OnUpdate(Scene& scene, Timestep ts)
{
	scene.UpdateNavAgents(ts);
}

void ScenePhysicsSystem::OnRuntimeStop(Scene& scene)
{
	if (scene.PhysicsWorld2D != 0)
	{
		Physics2D::DestroyWorld(scene.PhysicsWorld2D);
		scene.PhysicsWorld2D = 0;
	}
	if (scene.PhysicsWorld3D)
	{
		std::unique_ptr<PhysicsWorld> world = std::move(scene.PhysicsWorld3D);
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

	if (!scene.PhysicsWorld3D)
		return;
	PhysicsWorld& world = *scene.PhysicsWorld3D;
	if (auto* body = registry.TryGet<Rigidbody3DComponent>(handle))
	{
		world.DestroyBody(body->BodyID);
		body->BodyID = -1;
	}
	if (auto* character = registry.TryGet<CharacterController3DComponent>(handle))
	{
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

}
