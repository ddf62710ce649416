/*
 * Spawns prefabs into a scene whose physics is already running and checks that the next fixed step
 * gives them the bodies, joints, characters and tile colliders that a start would have built. It
 * works through the registered physics system: the scene is marked running, the system is started,
 * the prefab is spawned, and the steps follow. Spawned entities wait in the scene's physics state
 * until a step deals with them and empties the list. One destroyed in the meantime must be
 * skipped, even if its slot has been taken by another.
 */
#include "support/HeadlessProject.h"

#include "Asset/AssetManager.h"
#include "Content/TileAsset.h"
#include "Content/TilemapAsset.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Prefab.h"
#include "Scene/SceneSystem.h"
#include "SceneSystems/ScenePhysics.h"
#include "SceneSystems/ScenePhysics2D.h"
#include "SceneSystems/ScenePhysics3D.h"
#include "Physics/Physics2D.h"
#include "Physics/PhysicsComponents2D.h"
#include "Physics/PhysicsComponents3D.h"
#include "Project/Project.h"

#include <gtest/gtest.h>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

	constexpr float Step = 1.0f / 60.0f;

	// A running scene whose physics the registered system starts and steps.
	class SpawnedPhysics : public testing::Test
	{
	protected:
		// The flag is set before the system starts, and TearDown undoes the two in reverse order.
		void Start()
		{
			Running->IsRunning = true;
			Physics.OnRuntimeStart(*Running, false);
		}
		void TearDown() override
		{
			Physics.OnRuntimeStop(*Running);
			Running->IsRunning = false;
		}

		// Ids are chosen by the caller so that joints can name their partner before anything is
		// spawned. It serves the prefab and the running scene alike.
		static Entity Place(Scene& scene, uint64_t id, const char* name, glm::vec3 at)
		{
			Entity entity = scene.CreateEntityWithId(UUID(id), name);
			entity.GetComponent<TransformComponent>().Translation = at;
			return entity;
		}
		// A small sphere body; the prefab's components are raw, as its reader leaves them.
		static void Ball(Entity& entity, int32_t type)
		{
			EntityRegistry& registry = entity.GetScene()->Registry;
			registry.Emplace<Rigidbody3DComponent>(entity.GetHandle()).Type = type;
			registry.Emplace<SphereCollider3DComponent>(entity.GetHandle()).Radius = 0.25f;
		}
		void Steps(int count)
		{
			for (int i = 0; i < count; ++i)
				Physics.OnFixedUpdate(*Running, Step);
		}
		// Looks the entity up by name on each call, since the spawned copies are not the prefab's
		// own entities. Names must therefore be unique in the running scene.
		float Height(const char* name) { return Running->GetEntityByName(name).GetComponent<TransformComponent>().Translation.y; }

		// The system is shared by the whole process, so each test has to stop it for its own
		// scene.
		SceneSystem& Physics = *SceneSystems::Get().Physics;
		Ref<Scene> Running = Ref<Scene>::Create();
		Ref<Prefab> Source = Ref<Prefab>::Create();
	};

}

TEST_F(SpawnedPhysics, APrefabSpawnedIntoARunningSceneGetsWhatThePhysicsStartBuilds)
{
	// Comes first, because the asset manager used below is reached through the project.
	HeadlessProject project;
	Ref<TileAsset> solid = Ref<TileAsset>::Create();
	solid->Collides = true;
	// Registered before the map is filled, as the cell refers to the tile by its handle.
	Project::GetAssetManager()->AddMemoryAsset(solid);
	Ref<TilemapAsset> map = Ref<TilemapAsset>::Create();
	map->Cells = { { TilemapCellKey(0, 0), solid->Handle } };

	Entity hook = Place(*Running, 900, "Hook", { 10.0f, 5.0f, 0.0f }); // outside the prefab
	hook.AddComponent<Rigidbody3DComponent>().Type = 0;
	hook.AddComponent<BoxCollider3DComponent>().HalfExtents = glm::vec3(0.1f);
	// The hook gets its body from the start. Everything below is spawned afterwards.
	Start();

	Entity anchor = Place(*Source, 1, "Anchor", { 0.0f, 5.0f, 0.0f });
	Ball(anchor, 0);
	Entity weight = Place(*Source, 2, "Weight", { 0.0f, 3.0f, 0.0f });
	Ball(weight, 1);
	Source->Registry.Emplace<Joint3DComponent>(weight.GetHandle()).ConnectedEntity = UUID(1);
	Entity swing = Place(*Source, 3, "Swing", { 10.0f, 3.0f, 0.0f });
	Ball(swing, 1);
	// Id 900 is not in the prefab, so this joint has to find its partner in the running scene.
	Source->Registry.Emplace<Joint3DComponent>(swing.GetHandle()).ConnectedEntity = UUID(900);
	// The same ball without a joint. Its fall shows that the other two stay up because of their
	// joints.
	Entity loose = Place(*Source, 4, "Loose", { 5.0f, 3.0f, 0.0f });
	Ball(loose, 1);
	Source->Registry.Emplace<CharacterController3DComponent>(Place(*Source, 5, "Walker", { 20.0f, 5.0f, 0.0f }).GetHandle());
	// A collider with no rigid body beside it, which the physics has to supply.
	Source->Registry.Emplace<BoxCollider2DComponent>(Place(*Source, 6, "Wall", { 30.0f, 0.0f, 0.0f }).GetHandle());
	Entity pendulum = Place(*Source, 7, "Pendulum", { 40.0f, 0.0f, 0.0f });
	Source->Registry.Emplace<Rigidbody2DComponent>(pendulum.GetHandle()).Type = 1;
	Source->Registry.Emplace<CircleCollider2DComponent>(pendulum.GetHandle());
	Source->Registry.Emplace<HingeJoint2DComponent>(pendulum.GetHandle());
	auto& tiles = Source->Registry.Emplace<TilemapComponent>(Place(*Source, 8, "Tiles", { 50.0f, 0.0f, 0.0f }).GetHandle());
	tiles.TilemapRef = map;
	tiles.GenerateCollider = true;
	Source->Root = 1;
	Source->SpawnPrefab(Running);

	// One second of free fall is about 4.9 units, which takes the loose ball from 3 to well below
	// 0.
	Steps(60);
	EXPECT_LT(Height("Loose"), 0.0f) << "an unjoined ball falls";
	EXPECT_NEAR(Height("Weight"), 3.0f, 0.05f) << "held by the joint to the prefab's static anchor";
	EXPECT_NEAR(Height("Swing"), 3.0f, 0.05f) << "held by the joint to the scene's hook";
	EXPECT_NE(Running->GetEntityByName("Walker").GetComponent<CharacterController3DComponent>().CharacterIndex, -1);
	Entity wall = Running->GetEntityByName("Wall");
	ASSERT_TRUE(wall.HasComponent<Rigidbody2DComponent>()) << "a collider alone gets its static body";
	EXPECT_TRUE(Physics2D::IsBodyValid(wall.GetComponent<Rigidbody2DComponent>().RuntimeBody));
	EXPECT_NE(Running->GetEntityByName("Pendulum").GetComponent<HingeJoint2DComponent>().RuntimeJoint, 0u);
	EXPECT_TRUE(Physics2D::IsBodyValid(Running->GetEntityByName("Tiles").GetComponent<TilemapComponent>().RuntimeBody));

	// The next steps build nothing twice, and the start's own entities were left alone.
	const int32_t character = Running->GetEntityByName("Walker").GetComponent<CharacterController3DComponent>().CharacterIndex;
	// An unchanged index shows that the character was not made again.
	Steps(1);
	EXPECT_EQ(Running->GetEntityByName("Walker").GetComponent<CharacterController3DComponent>().CharacterIndex, character);
	EXPECT_TRUE(ScenePhysics::State(*Running).SpawnedEntities.empty());
}

TEST_F(SpawnedPhysics, AnEntityDestroyedBeforeTheStepIsSkipped)
{
	Entity walker = Place(*Source, 1, "Walker", { 0.0f, 5.0f, 0.0f });
	Source->Registry.Emplace<CharacterController3DComponent>(walker.GetHandle());
	Source->Root = 1;
	Start();
	// Spawned and destroyed with no step between, so the physics still has the entity on its list
	// when it is already gone.
	Running->DestroyEntity(Running->GetEntityByUUID(Source->SpawnPrefab(Running)));
	Entity other = Running->CreateEntity("Reuses the slot");
	// Added directly and not through a prefab, so this entity was never listed. An index here
	// could only come from mistaking it for the old one.
	other.AddComponent<CharacterController3DComponent>();
	Steps(1);
	EXPECT_EQ(other.GetComponent<CharacterController3DComponent>().CharacterIndex, -1) << "a new entity in the freed slot is not the spawned one";
}
