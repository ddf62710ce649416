/*
 * Runs the 3D physics of a scene and checks the outcome on components, in logged warnings and with
 * rays cast into the physics world. The usual path is to create entities, call OnPhysicsStart to
 * give them bodies or characters, advance with Do3DPhysics, and read back poses, velocities and
 * body ids. The components are the shared state: a step pushes changed transforms into the world
 * and writes the simulated pose back, and a BodyID of -1 means that nothing was built. The world
 * belongs to the scene's physics state, so it must be shut down before the scene goes. Colliders,
 * flags and assets are set before the start unless a test is about changing them later.
 */
#include "AssetManager/TerrainAssetSerializer.h"
#include "Content/Mesh.h"
#include "Content/TerrainComponents.h"
#include "Scene/Components.h"
#include "Scene/Components/RenderComponents.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneSystems/ScenePhysics.h"
#include "SceneSystems/ScenePhysics3D.h"
#include "Physics/PhysicsComponents3D.h"
#include "Physics/PhysicsWorld.h"
#include "support/CollisionEventRecorder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <vector>

using namespace Zelvane;
using Zelvane::Testing::LogCapture;
// The fixture below takes the system's name.
namespace Physics3D = Zelvane::ScenePhysics3D;

namespace {

	// Step counts in the tests read as time through this: 30 steps are half a second, 60 a second,
	// 120 two.
	constexpr float Step = 1.0f / 60.0f;

	// The test framework makes a new fixture object for each test, so the scene and its body ids
	// start afresh every time.
	class ScenePhysics3D : public testing::Test
	{
	protected:
		void TearDown() override
		{
			// The pointer is null when no world was made or put in place, hence the check.
			// Shutdown runs while the world is still owned by the scene's state, and only then is
			// it released.
			std::unique_ptr<PhysicsWorld>& world = ScenePhysics::State(*scene).World3D;
			if (world)
				world->Shutdown();
			world.reset();
		}

		// Type 0 is a static body and 1 a dynamic one. Only the component is added here: BodyID
		// stays -1 until a start finds an enabled collider, so the caller adds one before
		// OnPhysicsStart.
		Entity Body(const char* name, int32_t type, glm::vec3 at)
		{
			Entity entity = scene->CreateEntity(name);
			entity.GetComponent<TransformComponent>().Translation = at;
			entity.AddComponent<Rigidbody3DComponent>().Type = type;
			return entity;
		}
		// Dereferences without a check, so it may be used only once the scene has a world, in
		// these tests after OnPhysicsStart.
		PhysicsWorld& World() { return *Physics3D::GetWorld(*scene); }
		// The entity a ray straight down onto (x, z) meets first, with the height of the hit.
		std::pair<uint64_t, float> Down(float x, float z)
		{
			RaycastHit hit;
			// The ray runs from y = 100 to y = -100, so a surface outside that span counts as a
			// miss. A miss gives a height of exactly -1e9, which tests compare with equality to
			// say that nothing is there.
			if (!World().Raycast(glm::vec3(x, 100.0f, z), glm::vec3(0, -1, 0), 200.0f, hit, {}))
				return { ~0ull, -1e9f };
			return { hit.EntityID, hit.Point.y };
		}

		Ref<Scene> scene = Ref<Scene>::Create();
	};

	// Counts the pose pushes of the scene's step; everything else is an empty world.
	struct PoseRecorder : PhysicsWorld
	{
		void SetBodyTransform(int32_t, const glm::vec3&, const glm::quat&) override { ++Pushes; }
		int Pushes = 0;
	};

}

TEST_F(ScenePhysics3D, TheFirstEnabledColliderShapesTheBody)
{
	// Two enabled colliders on one body: the box top is at 1 and the sphere top would be at 3, so
	// the height of the hit tells which one was taken.
	Entity both = Body("Both", 0, glm::vec3(0.0f));
	both.AddComponent<BoxCollider3DComponent>().HalfExtents = glm::vec3(1.0f);
	both.AddComponent<SphereCollider3DComponent>().Radius = 3.0f;
	Entity sphereOnly = Body("Sphere", 0, glm::vec3(10.0f, 0.0f, 0.0f));
	// The disabled box is passed over and the sphere takes its place. Its default radius 0.5 grows
	// by the largest scale, 3, so the top is at 1.5.
	sphereOnly.AddComponent<BoxCollider3DComponent>().Enabled = false;
	sphereOnly.AddComponent<SphereCollider3DComponent>();
	sphereOnly.GetComponent<TransformComponent>().Scale = glm::vec3(1.0f, 2.0f, 3.0f);
	Entity capsule = Body("Capsule", 0, glm::vec3(20.0f, 0.0f, 0.0f));
	capsule.AddComponent<CapsuleCollider3DComponent>();
	// Y scale 2 turns the half height 0.5 into 1, and the largest scale 3 turns the radius 0.5
	// into 1.5, which puts the top at 2.5.
	capsule.GetComponent<TransformComponent>().Scale = glm::vec3(1.0f, 2.0f, 3.0f);
	Entity hullWithoutMesh = Body("Hull", 0, glm::vec3(30.0f, 0.0f, 0.0f));
	hullWithoutMesh.AddComponent<ConvexHullCollider3DComponent>();
	// The hull is enabled but has no mesh to build from, so the choice must go on to the next
	// collider instead of leaving the entity without a body.
	hullWithoutMesh.AddComponent<PlaneCollider3DComponent>();
	Entity none = Body("None", 0, glm::vec3(40.0f, 0.0f, 0.0f));

	Physics3D::OnPhysicsStart(*scene);
	EXPECT_EQ(Down(0.0f, 0.0f).first, uint64_t(both.GetHandle())) << "the registry id";
	EXPECT_NEAR(Down(0.0f, 0.0f).second, 1.0f, 1e-4f) << "the box";
	EXPECT_NEAR(Down(10.0f, 0.0f).second, 1.5f, 1e-3f) << "radius x the largest scale";
	EXPECT_NEAR(Down(20.0f, 0.0f).second, 1.0f + 1.5f, 1e-3f) << "half height x y scale, radius x the largest";
	EXPECT_NEAR(Down(30.0f, 0.0f).second, 0.0f, 1e-3f) << "a hull without a mesh falls through to the plane";
	EXPECT_EQ(none.GetComponent<Rigidbody3DComponent>().BodyID, -1);
	// The start records the pose it used. A step compares the transform with this record to find
	// moves made from outside.
	EXPECT_EQ(both.GetComponent<Rigidbody3DComponent>().LastPosition, glm::vec3(0.0f));
}

TEST_F(ScenePhysics3D, DensityReachesTheWorldInThousands)
{
	Entity box = Body("Box", 1, glm::vec3(0.0f));
	// The default box is 1 x 1 x 1, so density 2 gives 2 x 1000 x 1 = 2000 kg, and an impulse of
	// 2000 changes the speed by 2000 / 2000 = 1.
	box.AddComponent<BoxCollider3DComponent>().Density = 2.0f;
	// Set before the start, so the body is created with it. Were it lost, one step of gravity
	// would already move y by more than the tolerance below.
	box.GetComponent<Rigidbody3DComponent>().GravityScale = 0.0f;
	Physics3D::OnPhysicsStart(*scene);
	Physics3D::ApplyImpulse(*scene, box, glm::vec3(2000.0f, 0.0f, 0.0f));
	EXPECT_NEAR(World().GetLinearVelocity(box.GetComponent<Rigidbody3DComponent>().BodyID).x, 1.0f, 1e-4f) << "1 m^3 at 2000 kg/m^3";
	Physics3D::Do3DPhysics(*scene, Step);
	EXPECT_NEAR(box.GetComponent<TransformComponent>().Translation.y, 0.0f, 1e-6f) << "gravity scale 0 from the component";
	// The step copies the body's velocity into the component, which is where this reads it.
	EXPECT_NEAR(box.GetComponent<Rigidbody3DComponent>().Velocity.x, 1.0f, 0.01f);
}

TEST_F(ScenePhysics3D, MeshCollidersWithoutGeometryAreReportedOncePerEntity)
{
	Entity mesh = Body("Rock", 0, glm::vec3(0.0f));
	mesh.AddComponent<MeshCollider3DComponent>();
	// The mesh reference is set but the mesh is empty, so this is the case of missing geometry and
	// not of a missing component.
	mesh.AddComponent<MeshComponent>().MeshRef = Ref<Mesh>::Create();
	// The capture has to exist before the start that logs. It listens to the console logger, where
	// this warning goes.
	LogCapture capture(Log::GetConsoleLogger());
	Physics3D::OnPhysicsStart(*scene);
	EXPECT_EQ(mesh.GetComponent<Rigidbody3DComponent>().BodyID, -1);
	EXPECT_TRUE(capture.Contains(spdlog::level::warn, "[Physics] No mesh collider for 'Rock': 0 vertices, 0 indices"));
	// A second start meets the same empty mesh. The count of 1 covers both starts, so the memory
	// of what was reported must outlast a single start.
	Physics3D::OnPhysicsStart(*scene);
	EXPECT_EQ(capture.Messages().size(), 1u) << "the same entity again in this process";
}

TEST_F(ScenePhysics3D, JointsCharactersAndHeightFields)
{
	Entity hanging = Body("Hanging", 1, glm::vec3(0.0f, 5.0f, 0.0f));
	hanging.AddComponent<SphereCollider3DComponent>();
	Entity plain = scene->CreateEntity("Plain");
	Joint3DComponent& joint = hanging.AddComponent<Joint3DComponent>();
	joint.ConnectedEntity = plain.GetUUID(); // no rigid body: the joint holds to the world
	joint.Enabled = false;                   // not consulted

	Entity walker = scene->CreateEntity("Walker");
	// The walker stands 20 units away from the hanging sphere with nothing under it, so it can
	// fall freely.
	walker.GetComponent<TransformComponent>().Translation = glm::vec3(20.0f, 5.0f, 0.0f);
	walker.AddComponent<CharacterController3DComponent>().Enabled = false;

	// The number of heights is given apart from the resolution, so that a terrain whose data does
	// not fit its grid can be made too.
	auto terrainWith = [&](uint32_t resolution, size_t heights, glm::vec3 at) {
		Entity entity = scene->CreateEntity("Terrain");
		entity.GetComponent<TransformComponent>().Translation = at;
		TerrainComponent& terrain = entity.AddComponent<TerrainComponent>();
		terrain.TerrainRef = Ref<TerrainAsset>::Create();
		terrain.TerrainRef->Resolution = resolution;
		terrain.TerrainRef->Size = 6.0f;
		terrain.TerrainRef->HeightScale = 2.0f;
		terrain.TerrainRef->Heights.assign(heights, 1.0f);
		return entity;
	};
	// One sample spans no cell, so there is no surface to collide with. The next terrain claims 4
	// x 4 = 16 samples but holds 15, and is refused as well.
	Entity single = terrainWith(1, 1, glm::vec3(100.0f, 0.0f, 0.0f));
	Entity mismatched = terrainWith(4, 15, glm::vec3(200.0f, 0.0f, 0.0f));
	Entity good = terrainWith(4, 16, glm::vec3(300.0f, 0.0f, 0.0f));
	// Size 6 times scale 2 is 12, centred on x = 300, so the ground reaches from 294 to 306. A ray
	// at 305.9 hits and one at 306.1 misses. The height is 1 x 2 x the y scale 1 = 2.
	good.GetComponent<TransformComponent>().Scale = glm::vec3(2.0f, 1.0f, 2.0f);

	Physics3D::OnPhysicsStart(*scene);
	EXPECT_EQ(single.GetComponent<TerrainComponent>().BodyID, -1);
	EXPECT_EQ(mismatched.GetComponent<TerrainComponent>().BodyID, -1);
	EXPECT_NE(good.GetComponent<TerrainComponent>().BodyID, -1);
	EXPECT_EQ(Down(300.0f + 5.9f, -5.9f).first, uint64_t(good.GetHandle()));
	EXPECT_NEAR(Down(300.0f + 5.9f, -5.9f).second, 2.0f, 1e-4f) << "centred, scaled, heights x height scale";
	EXPECT_EQ(Down(300.0f + 6.1f, 0.0f).second, -1e9f);

	const CharacterController3DComponent& controller = walker.GetComponent<CharacterController3DComponent>();
	ASSERT_NE(controller.CharacterIndex, -1) << "made though disabled";
	EXPECT_EQ(controller.LastPosition, glm::vec3(20.0f, 5.0f, 0.0f));
	// Half a second, in which a free body under ordinary gravity drops about 1.2 units. The sphere
	// must therefore be held by its joint to stay at 5, while the walker gets below 4.
	for (int i = 0; i < 30; ++i)
		Physics3D::Do3DPhysics(*scene, Step);
	EXPECT_NEAR(hanging.GetComponent<TransformComponent>().Translation.y, 5.0f, 0.01f) << "held at its own anchor";
	EXPECT_LT(walker.GetComponent<TransformComponent>().Translation.y, 4.0f) << "a disabled controller still moves";
	EXPECT_FALSE(Physics3D::IsCharacterGrounded(*scene, walker));

	walker.GetComponent<IDComponent>().Active = false;
	// Read after the entity is switched off and before the next step. The comparison is exact
	// because a stopped character must not be written to at all.
	const float stopped = walker.GetComponent<TransformComponent>().Translation.y;
	Physics3D::Do3DPhysics(*scene, Step);
	EXPECT_EQ(walker.GetComponent<TransformComponent>().Translation.y, stopped) << "an inactive entity's character stops";
}

TEST_F(ScenePhysics3D, ATerrainReadFromItsFileCarriesASphereAtItsHeight)
{
	// A gentle slope along x, through the file as a game ships it.
	Ref<TerrainAsset> written = Ref<TerrainAsset>::Create();
	written->Resolution = 16;
	written->Size = 15.0f;
	written->HeightScale = 0.5f;
	// Samples are stored row by row with x running fastest. Sixteen samples over a size of 15 lie
	// 1 apart, and each rises by 0.2 x 0.5 = 0.1 from the one before it along x.
	for (uint32_t z = 0; z < 16; z++)
		for (uint32_t x = 0; x < 16; x++)
			written->Heights.push_back(0.2f * float(x));
	const std::vector<uint8_t> bytes = WriteTerrainFile(*written);
	// The asset that comes back from the bytes is the one given to the entity, so both the file
	// and the collider have to keep the grid's order and scale.
	Ref<TerrainAsset> terrain = ReadTerrainFile(bytes.data(), bytes.size());
	ASSERT_TRUE(terrain);

	Entity ground = scene->CreateEntity("Ground");
	ground.AddComponent<TerrainComponent>().TerrainRef = terrain;
	// With the terrain centred, x = 1.5 is sample 9, where the ground is at 0.9. The ball starts
	// at 3 and has to fall onto it.
	Entity ball = Body("Ball", 1, glm::vec3(1.5f, 3.0f, -2.25f));
	ball.AddComponent<SphereCollider3DComponent>();
	Physics3D::OnPhysicsStart(*scene);
	ASSERT_NE(ground.GetComponent<TerrainComponent>().BodyID, -1);
	// The collider's surface is compared with the asset's own sampling before anything moves. At x
	// = -4 that is halfway between samples 3 and 4, a height of 0.35.
	EXPECT_NEAR(Down(-4.0f, 3.0f).second, terrain->SampleHeight(-4.0f, 3.0f), 1e-3f);
	for (int i = 0; i < 120; ++i)
		Physics3D::Do3DPhysics(*scene, Step);
	// The ball may roll down the slope while it settles, so the ground is sampled where it is now
	// and not where it was dropped. Its centre should be one radius, 0.5, above that.
	const glm::vec3 at = ball.GetComponent<TransformComponent>().Translation;
	EXPECT_NEAR(at.y, terrain->SampleHeight(at.x, at.z) + 0.5f, 0.05f);
}

TEST_F(ScenePhysics3D, OutsideMovesReachTheBodies)
{
	Entity wall = Body("Wall", 0, glm::vec3(0.0f));
	wall.AddComponent<BoxCollider3DComponent>();
	Physics3D::OnPhysicsStart(*scene);
	// Written straight to the component without any physics call. The step has to notice that it
	// differs from the last known pose.
	wall.GetComponent<TransformComponent>().Translation = glm::vec3(5.0f, 0.0f, 0.0f);
	Physics3D::Do3DPhysics(*scene, Step);
	EXPECT_NEAR(Down(5.0f, 0.0f).second, 0.5f, 1e-4f) << "a static body moved by a script is teleported";
	// The old place must be empty, which shows that the body was moved and not added a second
	// time.
	EXPECT_EQ(Down(0.0f, 0.0f).second, -1e9f);

	wall.GetComponent<BoxCollider3DComponent>().Enabled = false;
	Physics3D::Do3DPhysics(*scene, Step);
	EXPECT_EQ(Down(5.0f, 0.0f).second, -1e9f) << "its only collider off takes it out";
	wall.GetComponent<BoxCollider3DComponent>().Enabled = true;
	// The parent is given no transform of its own, so the wall's place in the world stays at x = 5
	// and the rays below can keep using it.
	Entity parent = scene->CreateEntity("Parent");
	wall.SetParent(parent);
	parent.GetComponent<IDComponent>().Active = false;
	Physics3D::Do3DPhysics(*scene, Step);
	EXPECT_EQ(Down(5.0f, 0.0f).second, -1e9f) << "so does an inactive ancestor";
	// Switching the ancestor on again brings the body back at the same place, with no new start
	// needed.
	parent.GetComponent<IDComponent>().Active = true;
	Physics3D::Do3DPhysics(*scene, Step);
	EXPECT_NEAR(Down(5.0f, 0.0f).second, 0.5f, 1e-4f);
}

TEST_F(ScenePhysics3D, RotationsDifferingOnlyBySignAreNotPushed)
{
	Entity box = Body("Box", 1, glm::vec3(1.0f, 2.0f, 3.0f));
	box.GetComponent<TransformComponent>().Rotation = glm::vec3(0.3f, 0.2f, 0.1f);
	Rigidbody3DComponent& rigidbody = box.GetComponent<Rigidbody3DComponent>();
	// The id and the last pose are filled in by hand in place of a start, so that the step takes
	// the entity for one already in line with its body.
	rigidbody.BodyID = 0;
	rigidbody.LastPosition = glm::vec3(1.0f, 2.0f, 3.0f);
	// A quaternion and its negation describe the same rotation. Comparing them component by
	// component would see a change here and push the pose for nothing.
	rigidbody.LastRotation = -glm::quat(glm::vec3(0.3f, 0.2f, 0.1f));
	auto recorder = std::make_unique<PoseRecorder>();
	// Ownership passes to the scene's state below, so the reference is taken first. It stays valid
	// until TearDown releases the world.
	PoseRecorder& calls = *recorder;
	ScenePhysics::State(*scene).World3D = std::move(recorder);
	Physics3D::Do3DPhysics(*scene, Step);
	EXPECT_EQ(calls.Pushes, 0);
	// A small but real move must still be pushed, so the zero above does not come from a step that
	// never pushes.
	box.GetComponent<TransformComponent>().Translation.x += 2e-4f;
	Physics3D::Do3DPhysics(*scene, Step);
	EXPECT_EQ(calls.Pushes, 1);
}

TEST_F(ScenePhysics3D, AChildWritesBackTheLocalPoseOfItsBodysWorldPose)
{
	Entity parent = scene->CreateEntity("Parent");
	TransformComponent& parentTransform = parent.GetComponent<TransformComponent>();
	parentTransform.Translation = glm::vec3(1.0f, 2.0f, 3.0f);
	parentTransform.Rotation = glm::vec3(0.0f, glm::half_pi<float>(), 0.0f);
	parentTransform.Scale = glm::vec3(2.0f); // a scaled parent scales its inverse's rotation part too
	Entity child = Body("Child", 1, glm::vec3(1.0f, 0.0f, 0.0f));
	child.AddComponent<BoxCollider3DComponent>();
	child.GetComponent<TransformComponent>().Scale = glm::vec3(0.5f);
	// From here the child's transform is local, while its body lives in world space. The pose has
	// to be turned from one to the other on the way in and on the way out.
	child.SetParent(parent);
	// Read after SetParent, so the check at the end holds whatever that call does to the local
	// scale.
	const glm::vec3 localScale = child.GetComponent<TransformComponent>().Scale;
	Physics3D::OnPhysicsStart(*scene);
	// A push and a spin together make both position and rotation change, so an error in converting
	// either one shows.
	Physics3D::ApplyImpulse(*scene, child, glm::vec3(0.0f, 0.0f, 100.0f));
	Physics3D::SetAngularVelocity(*scene, child, glm::vec3(0.0f, 0.0f, 1.0f));
	for (int i = 0; i < 5; ++i)
		Physics3D::Do3DPhysics(*scene, Step);

	glm::vec3 bodyPosition(0.0f);
	glm::quat bodyRotation(1.0f, 0.0f, 0.0f, 0.0f);
	World().GetBodyTransform(child.GetComponent<Rigidbody3DComponent>().BodyID, bodyPosition, bodyRotation);
	glm::vec3 position, scale;
	glm::quat rotation;
	// This goes from the written local pose back up through the parent. Agreement with the body's
	// own pose proves that the write-back inverted the parent's transform correctly.
	child.GetComponent<TransformComponent>().GetWorldPose(position, rotation, scale);
	EXPECT_LT(glm::distance(position, bodyPosition), 1e-4f);
	// The absolute value accepts a quaternion of opposite sign, which is the same rotation.
	EXPECT_GT(std::abs(glm::dot(rotation, bodyRotation)), 0.99999f);
	// Physics writes back position and rotation only, so the scale must be untouched to the last
	// bit.
	EXPECT_EQ(child.GetComponent<TransformComponent>().Scale, localScale);
}

TEST_F(ScenePhysics3D, ScriptOperationsNeedALiveBody)
{
	Entity bare = Body("Bare", 1, glm::vec3(0.0f)); // no collider: no body
	Physics3D::OnPhysicsStart(*scene);
	// Without a body, a force and a move have nothing to act on and are dropped, leaving the
	// transform alone. Velocity and gravity scale are component fields, so setting them takes
	// effect even so.
	Physics3D::ApplyForce(*scene, bare, glm::vec3(10.0f));
	Physics3D::MovePosition(*scene, bare, glm::vec3(3.0f));
	EXPECT_EQ(bare.GetComponent<TransformComponent>().Translation, glm::vec3(0.0f));
	Physics3D::SetVelocity(*scene, bare, glm::vec3(1.0f, 2.0f, 3.0f));
	Physics3D::SetGravityScale(*scene, bare, 0.5f);
	EXPECT_EQ(bare.GetComponent<Rigidbody3DComponent>().Velocity, glm::vec3(1.0f, 2.0f, 3.0f)) << "kept in the component";
	EXPECT_EQ(bare.GetComponent<Rigidbody3DComponent>().GravityScale, 0.5f);
	EXPECT_FALSE(Physics3D::IsCharacterGrounded(*scene, bare));
	EXPECT_EQ(Physics3D::GetCharacterVelocity(*scene, bare), glm::vec3(0.0f));

	bare.AddComponent<BoxCollider3DComponent>();
	// Builds bodies for entities that have none yet, without starting the world again.
	ScenePhysics::AddNewRigidBodies(*scene);
	ASSERT_NE(bare.GetComponent<Rigidbody3DComponent>().BodyID, -1) << "made once a collider is there";
	// The move is written to both the transform and the body right away. The ray finds the top at
	// 10 + 0.5 with no step in between.
	Physics3D::MovePosition(*scene, bare, glm::vec3(0.0f, 10.0f, 0.0f));
	EXPECT_EQ(bare.GetComponent<TransformComponent>().Translation, glm::vec3(0.0f, 10.0f, 0.0f));
	EXPECT_NEAR(Down(0.0f, 0.0f).second, 10.5f, 1e-4f) << "placed at once";
}

TEST_F(ScenePhysics3D, MeshAndHullCollidersReadTheEntitysMesh)
{
	// Two submeshes: a square at height 0 and a tetrahedron placed 2 up by its submesh.
	std::vector<MeshVertex> vertices(8);
	// The first four positions are the square, the last four the tetrahedron with its corner at
	// the origin and unit edges along the axes.
	const glm::vec3 positions[] = { { -1, 0, -1 }, { -1, 0, 1 }, { 1, 0, 1 }, { 1, 0, -1 }, { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 } };
	for (size_t i = 0; i < 8; ++i)
		vertices[i].Position = positions[i];
	// Six indices make the square's two triangles and the next twelve the tetrahedron's four
	// faces. They count from the start of the whole vertex list, so the second submesh needs only
	// a BaseIndex of 6.
	std::vector<uint32_t> indices = { 0, 1, 2, 2, 3, 0, 4, 5, 6, 4, 6, 7, 4, 7, 5, 5, 7, 6 };
	Submesh square, tetrahedron;
	square.IndexCount = 6;
	tetrahedron.BaseIndex = 6;
	tetrahedron.IndexCount = 12;
	tetrahedron.Transform = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 2.0f, 0.0f));
	const Ref<Mesh> mesh = CreateMesh(CreateMeshSource(vertices, indices, { square, tetrahedron }));

	// Made dynamic on purpose: the steps at the end show that a body with a mesh collider does not
	// fall all the same.
	Entity ground = Body("Ground", 1, glm::vec3(0.0f));
	ground.AddComponent<MeshCollider3DComponent>();
	ground.AddComponent<MeshComponent>().MeshRef = mesh;
	Entity rock = Body("Rock", 0, glm::vec3(10.0f, 0.0f, 0.0f));
	rock.AddComponent<ConvexHullCollider3DComponent>();
	rock.AddComponent<MeshComponent>().MeshRef = mesh;
	// Selects the tetrahedron alone. Its sloping face is x + y + z = 1, so at (0.1, 0.1) the
	// height is 0.8. The offset of 2 from the submesh counts for the ground's full mesh but not
	// here.
	rock.GetComponent<MeshComponent>().SubmeshIndex = 1;
	Physics3D::OnPhysicsStart(*scene);
	ASSERT_NE(ground.GetComponent<Rigidbody3DComponent>().BodyID, -1);
	EXPECT_NEAR(Down(-0.5f, -0.5f).second, 0.0f, 1e-4f) << "the square";
	EXPECT_NEAR(Down(0.1f, 0.1f).second, 2.0f + 0.8f, 1e-3f) << "the tetrahedron, placed by its submesh";
	EXPECT_NEAR(Down(10.1f, 0.1f).second, 0.8f, 0.01f) << "one submesh alone, untransformed";
	for (int i = 0; i < 10; ++i)
		Physics3D::Do3DPhysics(*scene, Step);
	EXPECT_EQ(ground.GetComponent<TransformComponent>().Translation, glm::vec3(0.0f)) << "a dynamic mesh body is static";
}

TEST_F(ScenePhysics3D, ABodyDeactivatedInATriggerLeavesItAndEntersAgain)
{
	Zelvane::Testing::CollisionEventRecorder recorder;
	Entity floor = Body("Floor", 0, glm::vec3(0.0f, -0.5f, 0.0f));
	floor.AddComponent<BoxCollider3DComponent>().HalfExtents = glm::vec3(10.0f, 0.5f, 10.0f);
	// The trigger spans y from -0.25 to 0.75 and the floor's top is at 0, so the crate comes to
	// rest on the floor while inside the trigger.
	Entity plate = Body("Plate", 0, glm::vec3(0.0f, 0.25f, 0.0f));
	plate.GetComponent<Rigidbody3DComponent>().IsTrigger = true;
	plate.AddComponent<BoxCollider3DComponent>().HalfExtents = glm::vec3(2.0f, 0.5f, 2.0f);
	Entity crate = Body("Crate", 1, glm::vec3(0.0f, 0.3f, 0.0f));
	crate.AddComponent<BoxCollider3DComponent>().HalfExtents = glm::vec3(0.25f);
	Physics3D::OnPhysicsStart(*scene);
	auto steps = [&](int count) {
		for (int i = 0; i < count; ++i)
			Physics3D::Do3DPhysics(*scene, Step);
	};
	// Keeps only the trigger calls received by the crate, in order. It also rests on the floor,
	// and collision calls from that contact would blur the sequence.
	auto triggerEvents = [&] {
		std::vector<std::string> methods;
		for (const std::string& method : recorder.MethodsOf(crate.GetUUID()))
			if (method.starts_with("OnTrigger"))
				methods.push_back(method);
		return methods;
	};
	// A full second inside the trigger must give a single enter, not one for every step.
	steps(60);
	EXPECT_EQ(triggerEvents(), (std::vector<std::string>{ "OnTriggerEnter" }));
	// The crate does not move, so the exit can only come from its body being taken out of the
	// simulation.
	crate.GetComponent<IDComponent>().Active = false;
	steps(30);
	EXPECT_EQ(triggerEvents(), (std::vector<std::string>{ "OnTriggerEnter", "OnTriggerExit" }));
	crate.GetComponent<IDComponent>().Active = true;
	steps(30);
	EXPECT_EQ(triggerEvents(), (std::vector<std::string>{ "OnTriggerEnter", "OnTriggerExit", "OnTriggerEnter" }));
}

namespace {
	// A square terrain of the resolution, `Size` 8 and `HeightScale` 2, every sample 0.5: its
	// surface is at y = 1 around the entity's place.
	Entity FlatTerrain(Scene& scene, const char* name, uint32_t resolution, glm::vec3 at)
	{
		Entity entity = scene.CreateEntity(name);
		entity.GetComponent<TransformComponent>().Translation = at;
		// Each call makes its own asset, so a test can damage one terrain's values without
		// touching another's.
		Ref<TerrainAsset> asset = Ref<TerrainAsset>::Create();
		asset->Resolution = resolution;
		asset->Size = 8.0f;
		asset->HeightScale = 2.0f;
		// Widened before multiplying, so the product is computed in size_t and not in 32 bits.
		asset->Heights.assign(size_t(resolution) * resolution, 0.5f);
		entity.AddComponent<TerrainComponent>().TerrainRef = asset;
		return entity;
	}
}

TEST_F(ScenePhysics3D, TerrainsOfEveryResolutionGetColliders)
{
	// Sizes of a power of two plus one, a plain power of two, and small grids down to 2, the least
	// that still has a cell.
	const uint32_t resolutions[] = { 257, 129, 65, 16, 5, 3, 2 };
	std::vector<Entity> terrains;
	// The terrains are 8 wide and placed 20 apart, so a ray can meet only the one it is meant for.
	for (uint32_t resolution : resolutions)
		terrains.push_back(FlatTerrain(*scene, "Land", resolution, glm::vec3(20.0f * float(terrains.size()), 0.0f, 0.0f)));
	Physics3D::OnPhysicsStart(*scene);
	for (size_t i = 0; i < terrains.size(); ++i)
	{
		EXPECT_NE(terrains[i].GetComponent<TerrainComponent>().BodyID, -1) << resolutions[i];
		// Close to a corner, 0.1 inside the edge at 4, so a collider that covers only part of the
		// grid would be missed.
		const auto [hit, height] = Down(20.0f * float(i) + 3.9f, -3.9f);
		EXPECT_EQ(hit, uint64_t(terrains[i].GetHandle())) << resolutions[i];
		EXPECT_NEAR(height, 1.0f, 1e-4f) << resolutions[i];
	}
}

TEST_F(ScenePhysics3D, DamagedTerrainValuesAreToldOnceNamingTheEntity)
{
	Entity holes = FlatTerrain(*scene, "Holes", 5, glm::vec3(0.0f));
	// In a 5 x 5 grid index 12 is the centre and 13 its neighbour along x. Index 0, a far corner,
	// is lowered to 0.25 so that the replacement differs from the 0.5 around it.
	holes.GetComponent<TerrainComponent>().TerrainRef->Heights[12] = INFINITY;
	holes.GetComponent<TerrainComponent>().TerrainRef->Heights[13] = std::nanf("");
	holes.GetComponent<TerrainComponent>().TerrainRef->Heights[0] = 0.25f;
	Entity flat = FlatTerrain(*scene, "NoSize", 5, glm::vec3(20.0f, 0.0f, 0.0f));
	flat.GetComponent<TerrainComponent>().TerrainRef->Size = 0.0f;
	Entity unscaled = FlatTerrain(*scene, "NaNScale", 5, glm::vec3(40.0f, 0.0f, 0.0f));
	unscaled.GetComponent<TerrainComponent>().TerrainRef->HeightScale = std::nanf("");
	Entity sunk = FlatTerrain(*scene, "Sunk", 5, glm::vec3(60.0f, 0.0f, 0.0f));
	sunk.GetComponent<TerrainComponent>().TerrainRef->HeightScale = -2.0f;
	Entity endless = FlatTerrain(*scene, "Endless", 5, glm::vec3(80.0f, 0.0f, 0.0f));
	endless.GetComponent<TerrainComponent>().TerrainRef->Size = INFINITY;

	// Terrain warnings go to the core logger, unlike the mesh warning above, so the capture is
	// attached there.
	LogCapture capture(Log::GetCoreLogger());
	Physics3D::OnPhysicsStart(*scene);
	ASSERT_NE(holes.GetComponent<TerrainComponent>().BodyID, -1);
	EXPECT_NEAR(Down(0.0f, 0.0f).second, 0.5f, 1e-3f) << "the centre sample, not finite, at the lowest finite height (0.25 x 2)";
	// Samples lie 2 apart, so this point is index 16, an untouched 0.5 x 2 = 1.
	EXPECT_NEAR(Down(-2.0f, 2.0f).second, 1.0f, 1e-3f) << "a finite sample where it was";
	EXPECT_TRUE(capture.Contains(spdlog::level::warn,
		"[Physics] 'Holes' terrain collider: 2 of its height samples are not finite; the lowest finite one is used in their place"));
	// A bad sample can be replaced, but a bad Size or HeightScale leaves no usable shape, so these
	// four get no body.
	for (const Entity& refused : { flat, unscaled, sunk, endless })
		EXPECT_EQ(refused.GetComponent<TerrainComponent>().BodyID, -1) << refused.GetName();
	EXPECT_TRUE(capture.Contains(spdlog::level::warn, "[Physics] 'NoSize' terrain collider: Size 0 is not a finite value above 0; it is skipped"));
	EXPECT_TRUE(capture.Contains(spdlog::level::warn, "[Physics] 'NaNScale' terrain collider: HeightScale nan is not a finite value above 0; it is skipped"));
	EXPECT_TRUE(capture.Contains(spdlog::level::warn, "[Physics] 'Sunk' terrain collider: HeightScale -2 is not a finite value above 0; it is skipped"));
	EXPECT_TRUE(capture.Contains(spdlog::level::warn, "[Physics] 'Endless' terrain collider: Size inf is not a finite value above 0; it is skipped"));
	// One warning for the replaced samples and one for each of the four refused terrains. A second
	// start adds none.
	EXPECT_EQ(capture.Messages().size(), 5u);
	Physics3D::OnPhysicsStart(*scene);
	EXPECT_EQ(capture.Messages().size(), 5u) << "once per entity";
}

// Body ids restart in every world: a carried or duplicated terrain that kept its id would name
// another entity's body, and take it away when destroyed.
TEST_F(ScenePhysics3D, ACarriedOrDuplicatedTerrainNeverOwnsAnotherEntitysBody)
{
	Entity ground = FlatTerrain(*scene, "Ground", 4, glm::vec3(0.0f));
	// Marks the entity to be taken along by CarryPersistentEntities below.
	ground.GetComponent<IDComponent>().DontDestroyOnLoad = true;
	scene->IsRunning = true;
	Physics3D::OnPhysicsStart(*scene);
	// The first body of a world gets id 0. The test depends on this, because the next world gives
	// the same number to another entity.
	ASSERT_EQ(ground.GetComponent<TerrainComponent>().BodyID, 0);
	ground.GetComponent<TerrainComponent>().Enabled = false; // switched off while it ran: it keeps its body

	Ref<Scene> next = Ref<Scene>::Create();
	Entity crate = next->CreateEntity("Crate");
	crate.GetComponent<TransformComponent>().Translation = glm::vec3(50.0f, 0.0f, 0.0f);
	crate.AddComponent<Rigidbody3DComponent>().Type = 0;
	crate.AddComponent<BoxCollider3DComponent>();
	Entity hills = FlatTerrain(*next, "Hills", 4, glm::vec3(100.0f, 0.0f, 0.0f));
	// Carried before the next world starts, so the ground arrives with a component that has been
	// through the old world.
	Scene::CarryPersistentEntities(*scene, *next);
	next->IsRunning = true;
	Physics3D::OnPhysicsStart(*next);
	PhysicsWorld& world = *Physics3D::GetWorld(*next);
	// The fixture's Down looks only into its own scene's world, so this one casts into the next
	// scene's.
	auto hitAt = [&](float x) {
		RaycastHit hit;
		return world.Raycast(glm::vec3(x, 100.0f, 0.0f), glm::vec3(0, -1, 0), 200.0f, hit, {}) ? hit.EntityID : ~0ull;
	};
	ASSERT_EQ(crate.GetComponent<Rigidbody3DComponent>().BodyID, 0) << "the id the old world gave the terrain";

	// Looked up by UUID, because the handle held in ground belongs to the old scene's registry.
	next->DestroyEntity(next->GetEntityByUUID(ground.GetUUID()));
	EXPECT_EQ(hitAt(50.0f), uint64_t(crate.GetHandle()));
	// The copy is destroyed at once. Had it kept the id of the hills' body, that body would go
	// with it and the ray would miss.
	next->DestroyEntity(next->DuplicateEntity(hills));
	EXPECT_EQ(hitAt(100.0f), uint64_t(hills.GetHandle()));

	// TearDown knows only the fixture's scene, so the second world is shut down and released here,
	// in the same order.
	next->IsRunning = false;
	scene->IsRunning = false;
	std::unique_ptr<PhysicsWorld>& nextWorld = ScenePhysics::State(*next).World3D;
	nextWorld->Shutdown();
	nextWorld.reset();
}
