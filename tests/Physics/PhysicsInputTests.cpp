// Values that are not finite or out of range, from scene files, components, script setters and
// queries: each is refused or clamped with one warning, and the rest of the scene simulates.
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Physics/Physics2D.h"
#include "Physics/PhysicsComponents2D.h"
#include "Physics/PhysicsComponents3D.h"
#include "Physics/PhysicsWorld.h"
#include "Scene/Files/SceneFileSupport.h"
#include "SceneSystems/ScenePhysics.h"
#include "SceneSystems/ScenePhysics2D.h"
#include "SceneSystems/ScenePhysics3D.h"
#include "Scripting/Calls/ScriptRaycastHit.h"
#include "Scripting/Calls/ScriptRaycastHit2D.h"
#include "Scripting/ScriptCalls.gen.h"
#include "Scripting/ScriptEngine.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace Zelvane;
using namespace Zelvane::ScriptCalls;
using Zelvane::Testing::LogCapture;

namespace {

	// Sixty of these steps make one simulated second, the time the rows below run for.
	constexpr float Step = 1.0f / 60.0f;
	constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
	constexpr float Inf = std::numeric_limits<float>::infinity();

	// A ground, a witness that must keep falling in both worlds, and the victim that takes the value.
	struct RunningScene
	{
		// The script calls in the rows name their target by entity id alone, so the script engine
		// gets the scene here, before any row can make one. Without an argument the scene starts
		// empty; the scene file test hands in a loaded one instead.
		explicit RunningScene(Ref<Scene> from = Ref<Scene>::Create()) : scene(std::move(from))
		{
			ScriptEngine::Init({});
			ScriptEngine::SetSceneContext(scene);
		}
		// The scene is reference counted and can outlive this object, so the teardown leaves no
		// handle to a destroyed world in its physics state: World2D goes back to 0 and World3D is
		// reset. The null check covers a scene that was never started and so has no 3D world.
		~RunningScene()
		{
			ScriptEngine::SetSceneContext(nullptr);
			ScenePhysicsState& physics = ScenePhysics::State(*scene);
			Physics2D::DestroyWorld(physics.World2D);
			physics.World2D = 0;
			if (physics.World3D)
				physics.World3D->Shutdown();
			physics.World3D.reset();
			scene->IsRunning = false;
		}

		// One entity carries a body for each world, so a single bad transform is put before both.
		// Type 1 makes them dynamic, which is why the witness falls. The colliders keep their
		// default sizes, and rows rely on these: a radius of 0.5 and half extents of 0.5.
		Entity Body(const std::string& name, glm::vec3 at)
		{
			Entity entity = scene->CreateEntity(name);
			entity.GetComponent<TransformComponent>().Translation = at;
			entity.AddComponent<Rigidbody2DComponent>().Type = 1;
			entity.AddComponent<CircleCollider2DComponent>();
			entity.AddComponent<Rigidbody3DComponent>().Type = 1;
			entity.AddComponent<BoxCollider3DComponent>();
			return entity;
		}
		// The witness starts at y = 3 above the ground, whose 3D top is at y = 0.5, so its box of
		// half extent 0.5 comes to rest near y = 1. It passes y = 2 after about 0.45 s, well
		// inside the 60 steps. The victim has no ground under it and keeps falling.
		void Populate()
		{
			Entity ground = scene->CreateEntity("Ground");
			ground.AddComponent<BoxCollider2DComponent>().Size = { 20.0f, 0.5f };
			ground.AddComponent<Rigidbody3DComponent>();
			ground.AddComponent<BoxCollider3DComponent>().HalfExtents = { 20.0f, 0.5f, 20.0f };
			witness = Body("Witness", { 5.0f, 3.0f, 0.0f });
			// Far from the others, so that a clamped giant leaves them alone.
			victim = Body("Victim", { -50000.0f, 2.0f, 0.0f });
		}
		// The worlds make their bodies from the components as they stand now. A value written
		// before this call is therefore met while a body is being made, and one written after it
		// has to reach a body that already exists.
		void Start()
		{
			scene->IsRunning = true;
			ScenePhysics2D::OnPhysics2DStart(*scene);
			ScenePhysics3D::OnPhysicsStart(*scene);
		}
		void Steps(int count)
		{
			for (int i = 0; i < count; ++i)
			{
				ScenePhysics2D::DoPhysics(*scene, Step);
				ScenePhysics3D::Do3DPhysics(*scene, Step);
			}
		}
		uint64_t Id(const Entity& entity) const { return entity.GetUUID(); }

		Ref<Scene> scene;
		Entity witness, victim;
	};

	// The loop calls both functions whatever the row needs, so neither may be empty. Warning
	// leaves out the "[Physics] " prefix, which the loop puts in front before it compares.
	struct Row
	{
		const char* Name;
		std::function<void(RunningScene&)> Before; // before the runtime start
		std::function<void(RunningScene&)> After;  // between the start and the steps
		const char* Warning;                         // the one "[Physics]" line, or null for none
	};

	// Fills the half of a row that has nothing to do. An empty std::function would throw when the
	// loop calls it.
	void Set(RunningScene&) {}

}

// Each row puts one bad value into a fresh scene and checks three things: the witness fell in both
// worlds, the expected warning was logged, and no second physics line came with it.
TEST(PhysicsInput, RefusedAndClampedValuesWarnOnceAndTheSceneGoesOn)
{
	// far2D is huge but finite, so unlike the NaN and infinite vectors it is a legal origin that
	// finds nothing.
	const glm::vec2 origin2D(0.0f, 10.0f), down2D(0.0f, -1.0f), nan2D(NaN, 0.0f), far2D(1e30f, 0.0f);
	const glm::vec3 origin3D(0.0f, 10.0f, 0.0f), down3D(0.0f, -1.0f, 0.0f), nan3D(NaN, 0.0f, 0.0f), inf3D(0.0f, Inf, 0.0f);
	// The helpers look the component up in the scene they are given, because each row runs in a
	// scene of its own.
	auto circle = [](RunningScene& s) -> CircleCollider2DComponent& { return s.victim.GetComponent<CircleCollider2DComponent>(); };
	// Switches the circle off first, so that the capsule is the victim's only enabled 2D collider.
	auto capsule = [](RunningScene& s) -> CapsuleCollider2DComponent& {
		s.victim.GetComponent<CircleCollider2DComponent>().Enabled = false;
		return s.victim.AddComponent<CapsuleCollider2DComponent>();
	};
	auto transform = [](RunningScene& s) -> TransformComponent& { return s.victim.GetComponent<TransformComponent>(); };
	auto box3D = [](RunningScene& s) -> BoxCollider3DComponent& { return s.victim.GetComponent<BoxCollider3DComponent>(); };
	// Some texts hold derived numbers. Scale 1e10 times the default radius 0.5 gives 5000000000;
	// that row disables the 3D box, which the same scale would also push out of range, adding a
	// second warning. Scale 1e30 overflows when squared for the column length, as a float ends
	// near 3.4e38, so it reads as inf. Capsule sizes are reported halved: 1e19 becomes 5e+18. The
	// torque 1e300 is a finite double that turns infinite as a float.
	const Row rows[] = {
		// At the runtime start, in both worlds.
		{ "Translation NaN", [&](auto& s) { transform(s).Translation.x = NaN; }, Set, "'Victim' body: Translation is not finite (nan, 2, 0); it is skipped" },
		{ "Rotation infinite", [&](auto& s) { transform(s).Rotation.z = Inf; }, Set, "'Victim' body: Rotation is not finite (0, 0, inf); it is skipped" },
		{ "Scale NaN", [&](auto& s) { transform(s).Scale.y = NaN; }, Set, "'Victim' body: Scale is not finite (1, nan, 1); it is skipped" },
		// The world matrix's columns are too long for a float to measure.
		{ "Scale 1e30", [&](auto& s) { transform(s).Scale = glm::vec3(1e30f); }, Set, "'Victim' body: world scale is not finite (inf, inf); it is skipped" },
		{ "Scale 1e10", [&](auto& s) { transform(s).Scale = glm::vec3(1e10f); s.victim.template GetComponent<BoxCollider3DComponent>().Enabled = false; }, Set,
			"'Victim' circle collider: Radius 5000000000 is outside 0.005 to 10000; 10000 is used" },
		{ "Radius 1e30", [&](auto& s) { circle(s).Radius = 1e30f; }, Set, "'Victim' circle collider: Radius 1e+30 is outside 0.005 to 10000; 10000 is used" },
		{ "Radius infinite", [&](auto& s) { circle(s).Radius = Inf; }, Set, "'Victim' circle collider: Radius is not finite (inf); it is skipped" },
		{ "Radius NaN", [&](auto& s) { circle(s).Radius = NaN; }, Set, "'Victim' circle collider: Radius is not finite (nan); it is skipped" },
		{ "Radius 1e-30", [&](auto& s) { circle(s).Radius = 1e-30f; }, Set, "'Victim' circle collider: Radius 1e-30 is outside 0.005 to 10000; 0.005 is used" },
		{ "Radius negative", [&](auto& s) { circle(s).Radius = -1.0f; }, Set, "'Victim' circle collider: Radius -1 is outside 0.005 to 10000; 0.005 is used" },
		{ "Offset 1e30", [&](auto& s) { circle(s).Offset = { 1e30f, 0.0f }; }, Set, "'Victim' circle collider: Offset 1e+30 is outside -10000 to 10000; 10000 is used" },
		{ "Density negative", [&](auto& s) { circle(s).Density = -1.0f; }, Set, "'Victim' circle collider: Density -1 is outside 0 to 1000000; 0 is used" },
		{ "Density 1e30", [&](auto& s) { circle(s).Density = 1e30f; }, Set, "'Victim' circle collider: Density 1e+30 is outside 0 to 1000000; 1000000 is used" },
		{ "Friction negative", [&](auto& s) { circle(s).Friction = -1.0f; }, Set, "'Victim' circle collider: Friction -1 is outside 0 to inf; 0 is used" },
		{ "Capsule size 1e19", [&](auto& s) { capsule(s).Size = { 1e19f, 1e19f }; }, Set, "'Victim' capsule collider: Size 5e+18 is outside 0.005 to 10000; 10000 is used" },
		{ "Capsule size 1e-30", [&](auto& s) { capsule(s).Size = { 1e-30f, 1e-30f }; }, Set, "'Victim' capsule collider: Size 5e-31 is outside 0.005 to 10000; 0.005 is used" },
		{ "Box half extents NaN", [&](auto& s) { box3D(s).HalfExtents.z = NaN; }, Set, "'Victim' box collider: HalfExtents is not finite (0.5, 0.5, nan); it is skipped" },
		{ "Box half extents 1e-30", [&](auto& s) { box3D(s).HalfExtents = glm::vec3(1e-30f); }, Set, "'Victim' box collider: HalfExtents 1e-30 is outside 0.01 to 10000; 0.01 is used" },
		// Written by scripts while the scene runs: reach the body at the next step.
		{ "Translation set to NaN", Set, [&](auto& s) { TransformComponent_SetTranslation(s.Id(s.victim), &nan3D); }, "'Victim' body: Translation is not finite (nan, 0, 0); it is skipped" },
		{ "Velocity set to NaN", Set, [&](auto& s) { Rigidbody2DComponent_SetVelocity(s.Id(s.victim), &nan2D); }, "'Victim' body: Velocity is not finite (nan, 0); it is skipped" },
		{ "Angular velocity set to infinity", Set, [&](auto& s) { Rigidbody2DComponent_SetAngularVelocity(s.Id(s.victim), Inf); }, "'Victim' body: AngularVelocity is not finite (inf); it is skipped" },
		{ "Gravity scale set to NaN", Set, [&](auto& s) { Rigidbody2DComponent_SetGravityScale(s.Id(s.victim), NaN); }, "'Victim' body: GravityScale is not finite (nan); it is skipped" },
		{ "Radius set to 1e30 and rebuilt", Set, [&](auto& s) {
			// The radius is stored first and the trigger flag changed after it, so the shape is
			// rebuilt while the component holds 1e30. Both calls together may leave only one
			// warning.
			CircleCollider2DComponent_SetRadius(s.Id(s.victim), 1e30f);
			CircleCollider2DComponent_SetIsTrigger(s.Id(s.victim), true);
		}, "'Victim' circle collider: Radius 1e+30 is outside 0.005 to 10000; 10000 is used" },
		{ "Position set to NaN", Set, [&](auto& s) { Rigidbody2DComponent_SetPosition(s.Id(s.victim), &nan2D); }, "'Victim' Rigidbody2DComponent_SetPosition: position is not finite (nan, 0); it is skipped" },
		{ "Force NaN", Set, [&](auto& s) { Rigidbody2DComponent_ApplyForceAtCenter(s.Id(s.victim), &nan2D, true); }, "'Victim' Rigidbody2DComponent_ApplyForceAtCenter: force is not finite (nan, 0); it is skipped" },
		{ "Torque infinite", Set, [&](auto& s) { Rigidbody2DComponent_ApplyTorque(s.Id(s.victim), 1e300, true); }, "'Victim' Rigidbody2DComponent_ApplyTorque: torque is not finite (inf); it is skipped" },
		{ "3D velocity set to NaN", Set, [&](auto& s) { Rigidbody3DComponent_SetVelocity(s.Id(s.victim), &nan3D); }, "'Victim' Rigidbody3DComponent_SetVelocity: velocity is not finite (nan, 0, 0); it is skipped" },
		{ "3D force infinite", Set, [&](auto& s) { Rigidbody3DComponent_AddForce(s.Id(s.victim), &inf3D); }, "'Victim' Rigidbody3DComponent_AddForce: force is not finite (0, inf, 0); it is skipped" },
		{ "3D move to NaN", Set, [&](auto& s) { Rigidbody3DComponent_MovePosition(s.Id(s.victim), &nan3D); }, "'Victim' Rigidbody3DComponent_MovePosition: position is not finite (nan, 0, 0); it is skipped" },
		// Queries: nothing is hit.
		{ "Ray from NaN", Set, [&](auto&) {
			// Query rows check their result right here, after the start and before the steps, when
			// both worlds exist.
			ScriptRaycastHit2D hit{};
			EXPECT_FALSE(Physics2D_Raycast(&nan2D, &down2D, 100.0f, -1, false, &hit));
		}, "Physics2D_Raycast query: origin is not finite (nan, 0); it is skipped" },
		{ "Ray along NaN", Set, [&](auto&) {
			// The origin is valid this time, so the warning has to name the direction.
			ScriptRaycastHit2D hit{};
			EXPECT_FALSE(Physics2D_Raycast(&origin2D, &nan2D, 100.0f, -1, false, &hit));
		}, "Physics2D_Raycast query: direction is not finite (nan, 0); it is skipped" },
		{ "Ray from 1e30", Set, [&](auto&) {
			// A finite origin is not refused however far out it lies: the ray simply misses, and
			// the null Warning demands silence.
			ScriptRaycastHit2D hit{};
			EXPECT_FALSE(Physics2D_Raycast(&far2D, &down2D, 10.0f, -1, false, &hit));
		}, nullptr },
		{ "Overlap of NaN radius", Set, [&](auto&) { EXPECT_EQ(Physics2D_OverlapCircle(&origin2D, NaN, -1, true), 0); },
			"Physics2D_OverlapCircle query: radius is not finite (nan); it is skipped" },
		{ "3D ray of NaN length", Set, [&](auto&) {
			// With a valid length this ray would meet the ground at y = 0.5, so the miss comes
			// from the NaN length alone.
			ScriptRaycastHit hit{};
			EXPECT_FALSE(Physics_Raycast(&origin3D, &down3D, NaN, -1, &hit));
		}, "Physics_Raycast query: maxDistance is not finite (nan); it is skipped" },
		{ "3D overlap at NaN", Set, [&](auto&) { EXPECT_EQ(Physics_OverlapSphere(&nan3D, 1.0f, -1), 0); },
			"Physics_OverlapSphere query: center is not finite (nan, 0, 0); it is skipped" },
	};

	// The scene is rebuilt for every row, so neither a refused value nor a warning already given
	// can carry over to the next one.
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.Name);
		RunningScene s;
		s.Populate();
		row.Before(s);
		// Capturing begins before the start, because the first group of rows warns while the
		// bodies are being made.
		LogCapture capture(Log::GetCoreLogger());
		s.Start();
		row.After(s);
		s.Steps(60);

		// Starting at y = 3, the witness can only be below 2 if its simulation kept running.
		const glm::vec3 witness = s.witness.GetComponent<TransformComponent>().Translation;
		EXPECT_LT(witness.y, 2.0f) << "the rest of the scene stopped";
		const auto& witnessBody = s.witness.GetComponent<Rigidbody3DComponent>();
		glm::vec3 position(0.0f);
		glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
		// The transform component is shared by the 2D and the 3D body, so it cannot show that both
		// worlds moved. The 3D pose is therefore read from the world itself.
		ScenePhysics3D::GetWorld(*s.scene)->GetBodyTransform(witnessBody.BodyID, position, rotation);
		EXPECT_LT(position.y, 2.0f) << "the 3D world stopped";

		const auto messages = capture.Messages();
		// Counts physics lines of every level and wording, so an extra message fails the row even
		// when the expected one is there.
		const size_t physics = std::count_if(messages.begin(), messages.end(), [](const auto& m) { return m.Text.starts_with("[Physics]"); });
		if (!row.Warning)
		{
			EXPECT_EQ(physics, 0u);
			continue;
		}
		// Exactly one, although a bad transform concerns both worlds and a bad component value may
		// still be there on each of the 60 steps.
		EXPECT_EQ(physics, 1u);
		// On failure the first captured message is printed, if there is one, to show what was
		// logged instead.
		EXPECT_TRUE(capture.Contains(spdlog::level::warn, std::string("[Physics] ") + row.Warning)) << (messages.empty() ? "" : messages[0].Text);
	}
}

// Tells the two outcomes apart by their runtime handles: a value that is not finite leaves the
// entity without a body, while one that is only out of range still gives a body, with the limit in
// its place.
TEST(PhysicsInput, RefusedValuesSkipTheirBodyAndClampedOnesStillMakeIt)
{
	RunningScene s;
	s.Populate();
	s.victim.GetComponent<TransformComponent>().Translation.y = NaN;
	// Clamped to a radius of 10000, this circle spans x from 40000 to 60000 and stays clear of the
	// witness and the victim.
	Entity big = s.Body("Big", { 50000.0f, 2.0f, 0.0f });
	big.GetComponent<CircleCollider2DComponent>().Radius = 1e30f;
	s.Start();
	// The 2D handle reads 0 and the 3D id -1 when there is no body.
	EXPECT_EQ(s.victim.GetComponent<Rigidbody2DComponent>().RuntimeBody, 0u);
	EXPECT_EQ(s.victim.GetComponent<Rigidbody3DComponent>().BodyID, -1);
	const uint64_t shape = big.GetComponent<CircleCollider2DComponent>().RuntimeShape;
	// The size is read from the live shape, since the component alone would not show the clamp.
	EXPECT_FLOAT_EQ(Physics2D::Get().GetShapeGeometry(shape).Radius, 1e4f);

	// Mended by a script, the body is made at the next fixed step that looks for new bodies.
	s.victim.GetComponent<TransformComponent>().Translation.y = 2.0f;
	// Called directly, without a step, so that the checks below see the new bodies before anything
	// has moved them.
	ScenePhysics::AddNewRigidBodies(*s.scene);
	EXPECT_TRUE(Physics2D::IsBodyValid(s.victim.GetComponent<Rigidbody2DComponent>().RuntimeBody));
	EXPECT_NE(s.victim.GetComponent<Rigidbody3DComponent>().BodyID, -1);

	// A velocity that cannot reach the body is replaced by the body's at the write-back.
	auto& rigidbody = s.victim.GetComponent<Rigidbody2DComponent>();
	// Written straight into the component rather than through the script setter, so the value is
	// first met inside the step.
	rigidbody.Velocity = { NaN, 0.0f };
	s.Steps(1);
	EXPECT_TRUE(std::isfinite(rigidbody.Velocity.x));
}

// Takes the bad value through the loader. The load itself must succeed; the refusal comes when the
// physics starts, and the ten steps after it must not repeat the warning.
TEST(PhysicsInput, SceneFileWithANaNTranslationStarts)
{
	// .nan is how YAML spells a value that is not a number.
	const std::string text = Zelvane::Testing::OneEntity(
		"    NameComponent:\n      Name: Crate\n"
		"    TransformComponent:\n      Translation: [.nan, 2, 0]\n"
		"    Rigidbody2DComponent:\n      Type: 1\n"
		"    CircleCollider2DComponent:\n      Radius: 0.5\n");
	Zelvane::Testing::LoadedScene loaded = Zelvane::Testing::LoadScene(text);
	ASSERT_TRUE(loaded.Loaded);
	// Runs the loaded scene in place of an empty one; Populate is not called, so the crate is its
	// only entity.
	RunningScene s(loaded.Scene);
	LogCapture capture(Log::GetCoreLogger());
	s.Start();
	s.Steps(10);
	EXPECT_EQ(capture.Count("[Physics] 'Crate' body: Translation is not finite (nan, 2, 0); it is skipped"), 1u);
}
