#include "Physics2DTestSupport.h"
#include "support/HeadlessProject.h"
#include "support/ScriptFixtureGame.h"

#include "Scripting/Calls/ScriptRaycastHit2D.h"
#include "Scripting/Host/Assembly.h"
#include "Scripting/Host/MethodName.h"
#include "Scripting/ScriptCalls.gen.h"
#include "Scripting/ScriptEngine.h"
#include "Scripting/ScriptEngineData.h"
#include "Scripting/ScriptInstance.h"
#include "SceneSystems/ScenePhysics.h"
#include "SceneSystems/ScenePhysics2D.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>

using namespace Zelvane;
using namespace Zelvane::Testing;
namespace fs = std::filesystem;

namespace {

	const fs::path OutputDir = ZELVANE_OUTPUT_DIR;
	const fs::path FixtureAssembly = fs::path(PHYSICS2D_FIXTURE_DIR) / "Physics2DFixture.dll";

	class Physics2DScriptApplication final : public ScriptApplication
	{
	public:
		bool IsRuntime() const override { return true; }
		void ScheduleOnMainThread(std::function<void()>) override {}
		ScriptEngineConfig GetScriptEngineConfig() const override { return { "ZelvaneScriptBridge.dll" }; }
	};

	Scene* s_DestroyScene = nullptr;
	void DestroyNow(uint64_t id)
	{
		if (Entity entity = s_DestroyScene->GetEntityByUUID(UUID(id)))
			s_DestroyScene->DestroyEntity(entity);
	}

	// A running scene with the 2D world and the fixture game's scripts, driven step by step.
	class ScriptedPhysics2D : public Physics2DScene
	{
	protected:
		void SetUp() override
		{
			ScriptApplication::Set(&m_Application);
			s_DestroyScene = scene.Raw();
			ASSERT_TRUE(StartFixtureGame(OutputDir, FixtureAssembly, "Physics2DFixture.TestHooks", "DestroyNow_Native", reinterpret_cast<void*>(&DestroyNow)))
				<< "the script host or the fixture assembly did not load";
			Take();
		}

		void TearDown() override
		{
			// The world goes before the scripts' last calls, as at a runtime stop.
			Physics2DScene::TearDown();
			ScriptEngine::OnRuntimeStop(nullptr);
			ScriptApplication::Set(nullptr);
		}

		Entity Scripted(const std::string& name, glm::vec2 position, RigidbodyType type, const std::string& script)
		{
			Entity entity = Make(name, position, type);
			entity.AddComponent<ScriptComponent>().AttachedEntityScripts = { { "Physics2DFixture." + script, true } };
			return entity;
		}

		void Run()
		{
			Start();
			ScriptEngine::OnRuntimeStart(scene, false);
			for (EntityId id : scene->Registry.ViewOf<ScriptComponent>())
				ScriptEngine::OnCreateEntity(Entity(id, scene));
		}

		std::string Take()
		{
			const Coral::Type recorder = ScriptEngine::GetData()->AppAssembly->GetType("Zelvane.Testing.Recorder");
			return recorder.InvokeStaticMethodRet<std::string>(Coral::MethodName("Take"));
		}

		std::vector<std::string> TakeList()
		{
			std::vector<std::string> calls;
			std::stringstream text(Take());
			for (std::string call; std::getline(text, call, ';');)
				calls.push_back(call);
			return calls;
		}

		static std::string Id(const Entity& e) { return std::to_string(uint64_t(e.GetUUID())); }

		void Call(const Entity& entity, const std::string& method)
		{
			Ref<ScriptInstance> probe = ScriptEngine::GetEntityScriptInstance(entity.GetUUID(), "Physics2DFixture.Probe");
			ASSERT_TRUE(probe);
			probe->InvokeMethod(method, int32_t(0));
		}

		Physics2DScriptApplication m_Application;
	};

}

// Through the scene's own runtime start, update and stop, with the scene start event going
// through a headless application.
TEST_F(ScriptedPhysics2D, FallingBoxComesToRestAndBothSidesHearOneEnter)
{
	auto application = std::make_unique<HeadlessApplication<>>(false);
	Entity ground = Scripted("Ground", { 0.0f, 0.0f }, 0, "Contacts");
	ground.AddComponent<BoxCollider2DComponent>().Size = { 5.0f, 0.5f };
	Entity box = Scripted("Box", { 0.0f, 3.0f }, 1, "Contacts");
	box.AddComponent<BoxCollider2DComponent>();
	scene->OnRuntimeStart(false);
	ASSERT_NE(ScenePhysics2D::GetWorld(*scene), 0u);
	std::vector<std::string> calls;
	for (int i = 0; i < 120; ++i) // two seconds of frames of one fixed step each
	{
		scene->UpdateScene(Timestep{ FixedStep, 0.0f }, SceneUpdateFlags::All);
		for (std::string& call : TakeList())
			calls.push_back(std::move(call));
	}
	const TransformComponent& t = box.GetComponent<TransformComponent>();
	EXPECT_NEAR(t.Translation.y, 1.0f, 0.02f);
	EXPECT_NEAR(t.Translation.x, 0.0f, 1e-3f);
	EXPECT_NEAR(glm::length(box.GetComponent<Rigidbody2DComponent>().Velocity), 0.0f, 1e-2f);
	scene->OnRuntimeStop();
	EXPECT_EQ(ScenePhysics2D::GetWorld(*scene), 0u);
	application.reset();

	const auto& [a, b] = calls.size() == 2 && calls[0].starts_with(Id(box)) ? std::pair(box, ground) : std::pair(ground, box);
	EXPECT_EQ(calls, (std::vector<std::string>{ Id(a) + " CollisionEnter " + Id(b), Id(b) + " CollisionEnter " + Id(a) }));
}

TEST_F(ScriptedPhysics2D, TriggerCrossedByAMovingBodyGivesEnterThenExit)
{
	Entity gate = Scripted("Gate", { 0.0f, 0.0f }, -1, "Contacts");
	gate.AddComponent<BoxCollider2DComponent>().IsTrigger = true;
	Entity runner = Scripted("Runner", { -3.0f, 0.0f }, 1, "Contacts");
	runner.AddComponent<CircleCollider2DComponent>().Radius = 0.25f;
	auto& body = runner.GetComponent<Rigidbody2DComponent>();
	body.GravityScale = 0.0f;
	body.Velocity = { 6.0f, 0.0f };
	Run();
	std::vector<std::string> calls;
	for (int i = 0; i < 90; ++i)
	{
		ScenePhysics2D::DoPhysics(*scene, FixedStep);
		for (std::string& call : TakeList())
			calls.push_back(std::move(call));
	}
	EXPECT_EQ(calls, (std::vector<std::string>{
		Id(gate) + " TriggerEnter " + Id(runner), Id(runner) + " TriggerEnter " + Id(gate),
		Id(gate) + " TriggerExit " + Id(runner), Id(runner) + " TriggerExit " + Id(gate) }));
	EXPECT_GT(runner.GetComponent<TransformComponent>().Translation.x, 1.0f);
}

TEST_F(ScriptedPhysics2D, OneStepDeliversSensorBeginsThenEndsThenContactBeginsThenEnds)
{
	auto floating = [&](const std::string& name, glm::vec2 at, float half) {
		Entity e = Scripted(name, at, 1, "Contacts");
		e.GetComponent<Rigidbody2DComponent>().GravityScale = 0.0f;
		e.AddComponent<BoxCollider2DComponent>().Size = glm::vec2(half);
		return e;
	};
	auto still = [&](const std::string& name, glm::vec2 at, bool trigger) {
		Entity e = Scripted(name, at, 0, "Contacts");
		e.AddComponent<BoxCollider2DComponent>().IsTrigger = trigger;
		return e;
	};
	// Pairs that already touch and will part, far from the pairs that will meet.
	still("LeavingSensor", { 0.0f, 0.0f }, true);
	Entity leaver = floating("Leaver", { 0.0f, 0.0f }, 0.25f);
	still("LeavingGround", { 10.0f, 0.0f }, false);
	Entity lifted = floating("Lifted", { 10.0f, 0.74f }, 0.25f);
	Run();
	ScenePhysics2D::DoPhysics(*scene, FixedStep);
	ASSERT_EQ(TakeList().size(), 4u);

	// In the next step: two pairs meet and the two others part.
	for (Entity e : { still("Sensor", { 20.0f, 0.0f }, true), floating("Visitor", { 20.0f, 0.0f }, 0.25f),
			 still("Ground", { 30.0f, 0.0f }, false), floating("Lander", { 30.0f, 0.74f }, 0.25f) })
		ScriptEngine::OnCreateEntity(e);
	ScenePhysics::AddNewRigidBodies(*scene);
	leaver.GetComponent<TransformComponent>().Translation.y = 5.0f;
	lifted.GetComponent<TransformComponent>().Translation.y = 5.0f;
	ScenePhysics2D::DoPhysics(*scene, FixedStep);

	const std::vector<std::string> calls = TakeList();
	ASSERT_EQ(calls.size(), 8u);
	const char* order[] = { "TriggerEnter", "TriggerEnter", "TriggerExit", "TriggerExit", "CollisionEnter", "CollisionEnter", "CollisionExit", "CollisionExit" };
	for (size_t i = 0; i < calls.size(); ++i)
		EXPECT_NE(calls[i].find(order[i]), std::string::npos) << calls[i];
}

TEST_F(ScriptedPhysics2D, EventsOfAnEntityDestroyedByAnEarlierHandlerAreDropped)
{
	Entity ground = Scripted("Ground", { 0.0f, 0.0f }, -1, "Contacts");
	ground.AddComponent<BoxCollider2DComponent>().Size = { 5.0f, 0.5f };
	Entity first = Scripted("First", { -2.0f, 0.74f }, 1, "Destroyer");
	first.AddComponent<BoxCollider2DComponent>().Size = { 0.25f, 0.25f };
	Entity second = Scripted("Second", { 2.0f, 0.74f }, 1, "Destroyer");
	second.AddComponent<BoxCollider2DComponent>().Size = { 0.25f, 0.25f };
	const std::string groundId = Id(ground);
	Run();
	ScenePhysics2D::DoPhysics(*scene, FixedStep);
	// The box told first destroys the ground (after the ground heard of it, when the ground is
	// the event's first side). Nothing more reaches the ground, and the other box's event with
	// the dead ground is dropped.
	std::vector<std::string> calls = TakeList();
	ASSERT_FALSE(calls.empty());
	const std::string destroyer = calls.back().substr(0, calls.back().find(' '));
	EXPECT_EQ(calls.back(), destroyer + " Destroys " + groundId);
	EXPECT_TRUE(destroyer == Id(first) || destroyer == Id(second));
	calls.pop_back();
	EXPECT_TRUE(calls.empty() || calls == std::vector<std::string>{ groundId + " CollisionEnter " + destroyer });
	EXPECT_FALSE(scene->GetEntityByUUID(UUID(std::stoull(groundId))));

	// Within one delivery: the first side destroys the second, whose scripts then hear nothing.
	Entity target = Scripted("Target", { 50.0f, 0.0f }, 0, "Contacts");
	ScriptEngine::OnCreateEntity(target);
	const std::string targetId = Id(target);
	const Entity survivor = first ? first : second;
	ScenePhysics::DispatchCollisionEvent(*scene, survivor, target, "OnCollision2DEnter");
	EXPECT_EQ(TakeList(), (std::vector<std::string>{ Id(survivor) + " Destroys " + targetId }));
}

TEST_F(ScriptedPhysics2D, ScriptsQueryTheWorldAndDriveBodiesThroughTheRealRuntime)
{
	Entity floor = Make("Floor", { 0.0f, 0.0f });
	floor.AddComponent<BoxCollider2DComponent>();
	Entity probe = Scripted("Probe", { 0.0f, 10.0f }, 1, "Probe");
	probe.AddComponent<BoxCollider2DComponent>();
	Run();

	Call(probe, "Query");
	EXPECT_EQ(Take(), "Gravity (0, -9.8);Gravity (0, -20);Hit " + Id(floor) + " (0, 0.5) (0, 1) 4.5;Miss False;Overlap 1 " + Id(floor));
	EXPECT_EQ(physics.GetGravity(ScenePhysics2D::GetWorld(*scene)), glm::vec2(0.0f, -20.0f));

	const uint64_t oldBody = BodyOf(probe);
	Call(probe, "Drive");
	EXPECT_EQ(Take(), "Velocity (2, 0) Dynamic;Box (1, 1) True Kinematic");
	// The trigger change remade the body with the new size, keeping the velocity set before.
	EXPECT_FALSE(physics.IsBodyValid(oldBody));
	const uint64_t shape = probe.GetComponent<BoxCollider2DComponent>().RuntimeShape;
	EXPECT_TRUE(physics.IsShapeSensor(shape));
	EXPECT_NEAR(physics.GetShapeGeometry(shape).Points[2].x, 1.0f, 1e-6f);
	EXPECT_EQ(physics.GetBodyType(BodyOf(probe)), Body2DType::Kinematic);
	EXPECT_EQ(physics.GetLinearVelocity(BodyOf(probe)), glm::vec2(2.0f, 0.0f));

	ScenePhysics2D::DoPhysics(*scene, FixedStep);
	Call(probe, "Teleport");
	EXPECT_EQ(Take(), "Teleport (-3, 4) (0, 0)");
	EXPECT_EQ(physics.GetPosition(BodyOf(probe)), glm::vec2(-3.0f, 4.0f));
}

// The natives called from C++ against a live scene, as scripts call them.
TEST_F(ScriptedPhysics2D, NativeCallsFollowTheirEdgeCases)
{
	using namespace ScriptCalls;
	Entity box = Make("Box", { 0.0f, 5.0f }, 1);
	box.AddComponent<BoxCollider2DComponent>();
	box.AddComponent<CircleCollider2DComponent>();
	Entity wall = Make("Wall", { 5.0f, 0.0f });
	wall.AddComponent<BoxCollider2DComponent>();
	Run();
	const uint64_t id = box.GetUUID();
	const uint64_t body = BodyOf(box);
	const uint64_t shape = box.GetComponent<BoxCollider2DComponent>().RuntimeShape;

	// A size alone does not reach the shape; a trigger change remakes it; the same value does nothing.
	const glm::vec2 size(2.0f, 2.0f);
	BoxCollider2DComponent_SetSize(id, &size);
	EXPECT_TRUE(physics.IsShapeValid(shape));
	BoxCollider2DComponent_SetIsTrigger(id, false);
	EXPECT_EQ(BodyOf(box), body);
	BoxCollider2DComponent_SetIsTrigger(id, true);
	EXPECT_NE(BodyOf(box), body);
	EXPECT_NEAR(physics.GetShapeGeometry(box.GetComponent<BoxCollider2DComponent>().RuntimeShape).Points[2].x, 2.0f, 1e-6f);
	EXPECT_TRUE(BoxCollider2DComponent_GetIsTrigger(id));
	CircleCollider2DComponent_SetRadius(id, 3.0f);
	EXPECT_EQ(CircleCollider2DComponent_GetRadius(id), 3.0f);

	// A collider on an entity without a rigid body: the flag is kept, nothing is built.
	Entity loose = Make("Loose", {});
	loose.AddComponent<BoxCollider2DComponent>();
	BoxCollider2DComponent_SetIsTrigger(loose.GetUUID(), true);
	EXPECT_TRUE(loose.GetComponent<BoxCollider2DComponent>().IsTrigger);
	EXPECT_FALSE(loose.HasComponent<Rigidbody2DComponent>());

	// Velocity: the value set until the next step, then the body's.
	const glm::vec2 velocity(1.0f, 0.0f);
	Rigidbody2DComponent_SetVelocity(id, &velocity);
	glm::vec2 read;
	Rigidbody2DComponent_GetVelocity(id, &read);
	EXPECT_EQ(read, velocity);
	ScenePhysics2D::DoPhysics(*scene, FixedStep);
	Rigidbody2DComponent_GetVelocity(id, &read);
	EXPECT_NEAR(read.y, -9.8f * FixedStep, 1e-4f);

	Rigidbody2DComponent_SetBodyType(id, 2);
	EXPECT_EQ(physics.GetBodyType(BodyOf(box)), Body2DType::Kinematic);
	EXPECT_EQ(Rigidbody2DComponent_GetBodyType(id), 2);
	Rigidbody2DComponent_SetBodyType(id, 1);

	// Teleport stops the body; the position reads the transform at once.
	const glm::vec2 target(-4.0f, 2.0f);
	Rigidbody2DComponent_SetPosition(id, &target);
	Rigidbody2DComponent_GetVelocity(id, &read);
	EXPECT_EQ(read, glm::vec2(0.0f));
	EXPECT_EQ(physics.GetLinearVelocity(BodyOf(box)), glm::vec2(0.0f));
	Rigidbody2DComponent_SetPosition(loose.GetUUID(), &target);
	Rigidbody2DComponent_GetPosition(loose.GetUUID(), &read);
	EXPECT_EQ(read, target);

	// Impulses change the body at once; a sleeping body ignores forces unless woken.
	const glm::vec2 impulse(0.0f, 10.0f), centre = target;
	Rigidbody2DComponent_ApplyLinearImpulse(id, &impulse, &centre, true);
	EXPECT_GT(physics.GetLinearVelocity(BodyOf(box)).y, 0.0f);
	physics.SetAwake(BodyOf(box), false);
	const glm::vec2 force(100.0f, 0.0f);
	Rigidbody2DComponent_ApplyForceAtCenter(id, &force, false);
	EXPECT_FALSE(physics.IsAwake(BodyOf(box)));
	Rigidbody2DComponent_ApplyTorque(id, 5.0, true);
	EXPECT_TRUE(physics.IsAwake(BodyOf(box)));

	// Rays: a zero direction is +X, an infinite distance is the true distance.
	ScriptRaycastHit2D hit{};
	const glm::vec2 origin(0.0f, 0.0f), zero(0.0f, 0.0f);
	ASSERT_TRUE(Physics2D_Raycast(&origin, &zero, std::numeric_limits<float>::infinity(), -1, false, &hit));
	EXPECT_EQ(hit.EntityID, uint64_t(wall.GetUUID()));
	EXPECT_NEAR(hit.Distance, 4.5f, 1e-3f);
	EXPECT_NEAR(hit.Point.x, 4.5f, 1e-3f);

	// Two shapes of one body count once; indices outside the list read 0.
	Rigidbody2DComponent_GetPosition(id, &read);
	EXPECT_EQ(Physics2D_OverlapCircle(&read, 0.5f, -1, false), 1);
	EXPECT_EQ(Physics2D_GetOverlap(0), id);
	EXPECT_EQ(Physics2D_GetOverlap(1), 0u);
	EXPECT_EQ(Physics2D_GetOverlap(-1), 0u);

	// Missing entities and components read zero and change nothing.
	EXPECT_EQ(BoxCollider2DComponent_GetDensity(12345), 0.0f);
	EXPECT_EQ(Rigidbody2DComponent_GetGravityScale(wall.GetUUID() + 1), 0.0f);
	Rigidbody2DComponent_GetPosition(12345, &read);
	EXPECT_EQ(read, glm::vec2(0.0f));
	Rigidbody2DComponent_ApplyTorque(12345, 1.0, true);

	// A stale body id in a component is refused by its generation.
	const uint64_t live = BodyOf(box);
	physics.DestroyBody(live);
	Rigidbody2DComponent_SetBodyType(id, 0);
	Rigidbody2DComponent_ApplyLinearImpulse(id, &impulse, &centre, true);
	EXPECT_EQ(Rigidbody2DComponent_GetBodyType(id), 0);

	// Without a world: the default gravity, queries empty, gravity changes lost.
	uint32_t& world = ScenePhysics::State(*scene).World2D;
	Physics2D::DestroyWorld(world);
	world = 0;
	glm::vec2 gravity;
	Physics2D_GetGravity(&gravity);
	EXPECT_EQ(gravity, glm::vec2(0.0f, -9.8f));
	const glm::vec2 up(0.0f, 5.0f);
	Physics2D_SetGravity(&up);
	EXPECT_FALSE(Physics2D_Raycast(&origin, &zero, 10.0f, -1, true, &hit));
	EXPECT_EQ(Physics2D_OverlapCircle(&origin, 100.0f, -1, true), 0);
	EXPECT_EQ(Physics2D_GetOverlap(0), 0u);
}
