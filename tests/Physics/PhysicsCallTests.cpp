// The 3D physics script calls against a running scene's world, without the .NET host.
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneSystems/ScenePhysics.h"
#include "SceneSystems/ScenePhysics3D.h"
#include "Physics/PhysicsComponents3D.h"
#include "Scripting/Calls/ScriptRaycastHit.h"
#include "Scripting/ScriptCalls.gen.h"
#include "Scripting/ScriptEngine.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Zelvane;
using namespace Zelvane::ScriptCalls;

namespace {

	// Makes the scene the script context but leaves the physics start to each test, so calls can
	// be tried with and without a world. Bodies of entities added after the start need
	// AddNewRigidBodies.
	class PhysicsCalls : public testing::Test
	{
	protected:
		void SetUp() override
		{
			ScriptEngine::Init({});
			ScriptEngine::SetSceneContext(scene);
		}
		void TearDown() override
		{
			// The context is dropped first, so script calls no longer reach the scene while its
			// world is taken down.
			ScriptEngine::SetSceneContext(nullptr);
			std::unique_ptr<PhysicsWorld>& world = ScenePhysics::State(*scene).World3D;
			// The world is null when a test never started physics.
			if (world)
				world->Shutdown();
			world.reset();
		}

		// The collider keeps its default size, a cube of side 1, so a box at height 2 spans 1.5 to
		// 2.5. The layer is a bit number for query masks: layer 3 is matched by 1 << 3.
		Entity Box(const char* name, glm::vec3 at, uint32_t layer = 0, int32_t type = 0)
		{
			Entity entity = scene->CreateEntity(name);
			entity.GetComponent<TransformComponent>().Translation = at;
			entity.GetComponent<IDComponent>().Layer = layer;
			entity.AddComponent<Rigidbody3DComponent>().Type = type;
			entity.AddComponent<BoxCollider3DComponent>();
			return entity;
		}

		Ref<Scene> scene = Ref<Scene>::Create();
		const glm::vec3 above = glm::vec3(0.0f, 10.0f, 0.0f);
		const glm::vec3 down = glm::vec3(0.0f, -1.0f, 0.0f);
		const float far = std::numeric_limits<float>::infinity();
	};

	// A recognisable value put into the hit before a call; finding 77 afterwards proves the call
	// wrote no entity.
	const ScriptRaycastHit Untouched{ 77, glm::vec3(7.0f), glm::vec3(7.0f), 7.0f };

}

TEST_F(PhysicsCalls, QueriesNameEntitiesByUUIDThroughTheLayerMask)
{
	Entity top = Box("Top", glm::vec3(0.0f, 2.0f, 0.0f), 3);
	Entity bottom = Box("Bottom", glm::vec3(0.0f), 0);
	ScriptRaycastHit hit = Untouched;
	EXPECT_FALSE(Physics_Raycast(&above, &down, far, -1, &hit)) << "no world before the start";
	EXPECT_EQ(hit.EntityID, 77u);
	EXPECT_EQ(Physics_RaycastAll(&above, &down, far, -1), 0);
	EXPECT_FALSE(Physics_CheckSphere(&above, 100.0f, -1));

	ScenePhysics3D::OnPhysicsStart(*scene);
	ASSERT_TRUE(Physics_Raycast(&above, &down, far, -1, &hit));
	EXPECT_EQ(hit.EntityID, uint64_t(top.GetUUID()));
	// From height 10 down to the top face at 2.5.
	EXPECT_NEAR(hit.Distance, 7.5f, 1e-4f);
	EXPECT_NEAR(hit.Point.y, 2.5f, 1e-4f);
	EXPECT_NEAR(hit.Normal.y, 1.0f, 1e-4f);
	ASSERT_TRUE(Physics_Raycast(&above, &down, far, ~(1 << 3), &hit)) << "layer 3 masked out";
	EXPECT_EQ(hit.EntityID, uint64_t(bottom.GetUUID()));
	hit = Untouched;
	EXPECT_FALSE(Physics_Raycast(&above, &down, far, 0, &hit)) << "mask 0 admits nothing";
	EXPECT_EQ(hit.EntityID, 77u);

	ASSERT_EQ(Physics_RaycastAll(&above, &down, far, -1), 2);
	// The upper box is at index 0 and the lower one at index 1.
	Physics_GetRayHit(1, &hit);
	EXPECT_EQ(hit.EntityID, uint64_t(bottom.GetUUID())) << "nearest first";
	hit = Untouched;
	// Indices past the end or below 0 leave the caller's hit as it was.
	Physics_GetRayHit(2, &hit);
	Physics_GetRayHit(-1, &hit);
	EXPECT_EQ(hit.EntityID, 77u);

	const glm::vec3 centre(0.0f, 1.0f, 0.0f);
	// The sphere spans 0.25 to 1.75 in height, reaching past the lower box's top at 0.5 and the
	// upper box's underside at 1.5.
	ASSERT_EQ(Physics_OverlapSphere(&centre, 0.75f, -1), 2);
	// Compares sums because the order of overlaps is not fixed.
	EXPECT_EQ(Physics_GetOverlap(0) + Physics_GetOverlap(1), uint64_t(top.GetUUID()) + uint64_t(bottom.GetUUID()));
	EXPECT_EQ(Physics_GetOverlap(2), 0u);
	EXPECT_EQ(Physics_OverlapSphere(&centre, 0.75f, 1 << 3), 1);
	EXPECT_TRUE(Physics_CheckSphere(&centre, 0.75f, -1));
	EXPECT_FALSE(Physics_CheckSphere(&centre, 0.0f, -1)) << "no radius, no overlap";
	const glm::vec3 side(5.0f, 2.0f, 0.0f), left(-1.0f, 0.0f, 0.0f);
	ASSERT_TRUE(Physics_SphereCast(&side, 0.25f, &left, 10.0f, -1, &hit));
	EXPECT_EQ(hit.EntityID, uint64_t(top.GetUUID()));
	// The centre travels from x = 5 until the sphere touches the face at 0.5: 5 - 0.5 - 0.25 =
	// 4.25.
	EXPECT_NEAR(hit.Distance, 4.25f, 1e-2f);
	EXPECT_FALSE(Physics_SphereCast(&side, 0.0f, &left, 10.0f, -1, &hit));
}

TEST_F(PhysicsCalls, HitsOfGoneEntitiesAndOfOtherScenesNameNothing)
{
	Entity top = Box("Top", glm::vec3(0.0f, 2.0f, 0.0f));
	ScenePhysics3D::OnPhysicsStart(*scene);
	ASSERT_EQ(Physics_RaycastAll(&above, &down, far, -1), 1);
	const glm::vec3 centre(0.0f, 2.0f, 0.0f);
	ASSERT_EQ(Physics_OverlapSphere(&centre, 0.5f, -1), 1);
	EXPECT_EQ(Physics_GetOverlap(0), uint64_t(top.GetUUID()));

	// The world keeps the body a moment longer than the entity, as inside a script's handler.
	const uint64_t body = uint64_t(top.GetComponent<Rigidbody3DComponent>().BodyID);
	// With its id cleared, the component no longer leads to the body, so destroying the entity
	// leaves the body in the world. The saved id is used further down to remove it.
	top.GetComponent<Rigidbody3DComponent>().BodyID = -1;
	scene->DestroyEntity(top);
	ScriptRaycastHit hit = Untouched;
	// The entity is looked up when a stored result is read, not when the query ran. The id
	// therefore turns to 0 while the distance stays.
	Physics_GetRayHit(0, &hit);
	EXPECT_EQ(hit.EntityID, 0u) << "the entity is gone";
	EXPECT_NEAR(hit.Distance, 7.5f, 1e-4f);
	EXPECT_EQ(Physics_GetOverlap(0), 0u);
	EXPECT_TRUE(Physics_Raycast(&above, &down, far, -1, &hit)) << "-1 passes bodies of gone entities";
	EXPECT_EQ(hit.EntityID, 0u);
	// Mask 1 is layer 0, the layer the entity had, but a body without an entity has no layer to
	// match.
	EXPECT_FALSE(Physics_Raycast(&above, &down, far, 1, &hit)) << "any other mask does not";
	// The next box takes the same place, so this leftover would be counted as a second hit below.
	ScenePhysics3D::GetWorld(*scene)->DestroyBody(int32_t(body));

	Entity next = Box("Next", glm::vec3(0.0f, 2.0f, 0.0f));
	ScenePhysics::AddNewRigidBodies(*scene);
	ASSERT_EQ(Physics_RaycastAll(&above, &down, far, -1), 1);
	ASSERT_EQ(Physics_OverlapSphere(&centre, 0.5f, -1), 1);
	Ref<Scene> other = Ref<Scene>::Create();
	ScriptEngine::SetSceneContext(other);
	hit = Untouched;
	// Index 0 is valid for the first scene, so only the change of context can be the reason for
	// the refusal.
	Physics_GetRayHit(0, &hit);
	EXPECT_EQ(hit.EntityID, 77u) << "results belong to the scene that made them";
	EXPECT_EQ(Physics_GetOverlap(0), 0u);
	ScriptEngine::SetSceneContext(scene);
	(void)next;
}

TEST_F(PhysicsCalls, BodyAndCharacterCalls)
{
	Entity box = Box("Box", glm::vec3(0.0f, 5.0f, 0.0f), 0, 1);
	const uint64_t id = uint64_t(box.GetUUID());
	const glm::vec3 velocity(1.0f, 2.0f, 3.0f);
	// No world exists yet, so these setters can only change the component, and the getters must
	// read it back from there.
	Rigidbody3DComponent_SetVelocity(id, &velocity);
	Rigidbody3DComponent_SetGravityScale(id, 0.0f);
	Rigidbody3DComponent_SetBodyType(id, 2);
	EXPECT_EQ(Rigidbody3DComponent_GetBodyType(id), 2);
	// Back to dynamic, since the impulse below would not move a kinematic body.
	Rigidbody3DComponent_SetBodyType(id, 1);
	Rigidbody3DComponent_SetFixedRotation(id, true);
	EXPECT_TRUE(Rigidbody3DComponent_GetFixedRotation(id));
	glm::vec3 out(9.0f);
	Rigidbody3DComponent_GetVelocity(id, &out);
	EXPECT_EQ(out, velocity) << "kept in the component without a world";
	EXPECT_EQ(Rigidbody3DComponent_GetGravityScale(id), 0.0f);

	// Created before the start so that its controller is built along with the world.
	Entity walker = scene->CreateEntity("Walker");
	walker.AddComponent<CharacterController3DComponent>();
	ScenePhysics3D::OnPhysicsStart(*scene);
	const glm::vec3 push(0.0f, 0.0f, 10.0f);
	Rigidbody3DComponent_AddImpulse(id, &push);
	ScenePhysics3D::Do3DPhysics(*scene, 1.0f / 60.0f);
	Rigidbody3DComponent_GetVelocity(id, &out);
	// The body starts from rest: z reads 10 / 1000 = 0.01, without the 3 written to the component
	// before the start.
	EXPECT_NEAR(out.z, 0.01f, 1e-4f) << "10 N s on 1000 kg";
	EXPECT_NEAR(out.y, 0.0f, 1e-6f) << "made with gravity scale 0";
	const glm::vec3 spot(3.0f, 4.0f, 5.0f);
	Rigidbody3DComponent_MovePosition(id, &spot);
	// The transform takes the new position at once, with no step in between.
	EXPECT_EQ(box.GetComponent<TransformComponent>().Translation, spot);

	const uint64_t walkerID = uint64_t(walker.GetUUID());
	const glm::vec3 run(2.0f, 0.0f, 0.0f);
	CharacterController3DComponent_SetVelocity(walkerID, &run);
	CharacterController3DComponent_GetVelocity(walkerID, &out);
	EXPECT_EQ(out, run);
	EXPECT_FALSE(CharacterController3DComponent_IsGrounded(walkerID)) << "nothing under it";
	// The box has no controller, and the call overwrites the earlier velocity with zero instead of
	// leaving it, unlike a missed ray.
	CharacterController3DComponent_GetVelocity(id, &out);
	EXPECT_EQ(out, glm::vec3(0.0f)) << "no controller";
	EXPECT_FALSE(CharacterController3DComponent_IsGrounded(12345));
}
