// A game's scripts against the 3D world through the scene's own runtime start, update and stop.
#include "support/HeadlessProject.h"
#include "support/ScriptFixtureGame.h"

#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Components/NavigationComponents.h"
#include "Scene/Scene.h"
#include "SceneSystems/SceneNavigation.h"
#include "SceneSystems/ScenePhysics.h"
#include "SceneSystems/ScenePhysics3D.h"
#include "Physics/PhysicsComponents3D.h"
#include "Physics/NavMeshSystem.h"
#include "Physics/PhysicsWorld.h"
#include "Scripting/Host/Assembly.h"
#include "Scripting/Host/MethodName.h"
#include "Scripting/ScriptEngine.h"
#include "Scripting/ScriptEngineData.h"
#include "support/LogCapture.h"
#include "support/NavMeshBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

using namespace Zelvane;
namespace fs = std::filesystem;

namespace {

	constexpr float FixedStep = 0.016666668f;
	const fs::path OutputDir = ZELVANE_OUTPUT_DIR;
	const fs::path FixtureAssembly = fs::path(PHYSICS3D_FIXTURE_DIR) / "Physics3DFixture.dll";

	// DestroyNow is handed over as a plain function pointer and cannot capture anything, so the
	// scene reaches it through this static. It owns nothing: SetUp points it at the current test's
	// scene, which the fixture's Ref keeps alive.
	Scene* s_DestroyScene = nullptr;
	// Called from scripts by way of the DestroyNow_Native hook. The entity goes at once, in the
	// middle of whatever event is being handled, and an id the scene does not know is ignored.
	void DestroyNow(uint64_t id)
	{
		if (Entity entity = s_DestroyScene->GetEntityByUUID(UUID(id)))
			s_DestroyScene->DestroyEntity(entity);
	}

	// A world whose step queues the given events, so that one batch holds exactly them.
	struct QueuedEvents : PhysicsWorld
	{
		// The swap hands the whole queue over and the clear drops whatever the caller's vector
		// held before, so a second take yields nothing.
		void TakeContactEvents(std::vector<ContactEvent>& events) override { events.swap(Queue); Queue.clear(); }
		std::vector<ContactEvent> Queue;
	};

	class Physics3DScriptApplication final : public ScriptApplication
	{
	public:
		bool IsRuntime() const override { return true; }
		// Drops the function, so work scheduled for the main thread never runs in these tests.
		void ScheduleOnMainThread(std::function<void()>) override {}
		ScriptEngineConfig GetScriptEngineConfig() const override { return { "ZelvaneScriptBridge.dll" }; }
	};

	class ScriptedPhysics3D : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// Set before the game starts and cleared again in TearDown, because the global pointer
			// would otherwise outlive m_Application, a member of this fixture.
			ScriptApplication::Set(&m_Application);
			s_DestroyScene = scene.Raw();
			ASSERT_TRUE(Testing::StartFixtureGame(OutputDir, FixtureAssembly, "Physics3DFixture.TestHooks", "DestroyNow_Native", reinterpret_cast<void*>(&DestroyNow)))
				<< "the script host or the fixture assembly did not load";
		}

		void TearDown() override { ScriptApplication::Set(nullptr); }

		// Adds no collider; a test that needs real contact adds its own. Type 1 is the body that
		// falls, while the tests use 0 for ground and sensors.
		Entity Scripted(const std::string& name, glm::vec3 position, int32_t type, const std::string& script)
		{
			Entity entity = scene->CreateEntity(name);
			entity.GetComponent<TransformComponent>().Translation = position;
			entity.AddComponent<Rigidbody3DComponent>().Type = type;
			entity.AddComponent<ScriptComponent>().AttachedEntityScripts = { { "Physics3DFixture." + script, true } };
			return entity;
		}

		// A navigation agent that the fixture's Navigator script steers.
		Entity Navigator(glm::vec3 position)
		{
			Entity entity = scene->CreateEntity("Navigator");
			entity.GetComponent<TransformComponent>().Translation = position;
			entity.AddComponent<NavMeshAgentComponent>();
			entity.AddComponent<ScriptComponent>().AttachedEntityScripts = { { "Physics3DFixture.Navigator", true } };
			return entity;
		}

		// Splits the scripts' recorded text at each semicolon: "a;b" gives two entries, and empty
		// text gives none. Taking also empties the record, which is why the frame loops can append
		// every result without counting a call twice.
		std::vector<std::string> TakeList()
		{
			const Coral::Type recorder = ScriptEngine::GetData()->AppAssembly->GetType("Zelvane.Testing.Recorder");
			std::vector<std::string> calls;
			std::stringstream text(recorder.InvokeStaticMethodRet<std::string>(Coral::MethodName("Take")));
			for (std::string call; std::getline(text, call, ';');)
				calls.push_back(call);
			return calls;
		}

		// The decimal UUID, as scripts write it into their records. Contact events carry entity
		// handles instead, so the two must not be mixed.
		static std::string Id(const Entity& e) { return std::to_string(uint64_t(e.GetUUID())); }

		Ref<Scene> scene = Ref<Scene>::Create();
		Physics3DScriptApplication m_Application;
	};

}

TEST_F(ScriptedPhysics3D, ALandingBoxIsHeardOnceAndARaycastNamesTheGround)
{
	auto application = std::make_unique<Testing::HeadlessApplication<>>(false);
	Entity ground = Scripted("Ground", { 0.0f, -0.5f, 0.0f }, 0, "Contacts");
	// Half a unit of thickness on each side of y -0.5 puts the top face at y 0.
	ground.AddComponent<BoxCollider3DComponent>().HalfExtents = { 10.0f, 0.5f, 10.0f };
	ground.GetComponent<IDComponent>().Layer = 2;
	Entity box = Scripted("Box", { 3.0f, 3.0f, 0.0f }, 1, "Probe");
	box.AddComponent<BoxCollider3DComponent>();
	box.GetComponent<Rigidbody3DComponent>().GravityScale = 0.5f;

	scene->OnRuntimeStart(false);
	ASSERT_TRUE(ScenePhysics3D::GetWorld(*scene));
	std::vector<std::string> calls;
	for (int i = 0; i < 180; ++i) // three seconds of frames of one fixed step each
	{
		scene->UpdateScene(Timestep{ FixedStep, 0.0f }, SceneUpdateFlags::All);
		for (std::string& call : TakeList())
			calls.push_back(std::move(call));
	}
	// With the ground's top at -0.5 + 0.5 = 0, a resting box has its centre at 0.5; the tolerance
	// leaves room for the solver to settle.
	EXPECT_NEAR(box.GetComponent<TransformComponent>().Translation.y, 0.5f, 0.02f);
	scene->OnRuntimeStop();
	EXPECT_FALSE(ScenePhysics3D::GetWorld(*scene));
	application.reset();

	// Guards the begin() + 4 below, which would run past the end of a shorter list.
	ASSERT_GE(calls.size(), 4u);
	EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4), (std::vector<std::string>{
		"Ray " + Id(ground) + " 10.000", "All 1", "Near 1 False", "Body Dynamic 0.5" }));
	// The order in which the two bodies hear of the landing is not part of the test, so both lists
	// are sorted. The expected one needs it too, since the ids decide which line sorts first.
	std::vector<std::string> events(calls.begin() + 4, calls.end());
	std::sort(events.begin(), events.end());
	std::vector<std::string> expected = { Id(box) + " CollisionEnter " + Id(ground), Id(ground) + " CollisionEnter " + Id(box) };
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(events, expected) << "once each, when the box lands";
}

// Feeds one handmade batch through the physics step. The first event reaches the destroyer, which
// removes the victim before the victim's own handler runs. The victim's later events are then
// dropped for both sides, so the sensor hears nothing of it, while the sensor and bystander pair
// is still delivered to both.
TEST_F(ScriptedPhysics3D, AHandlerThatDestroysTheOtherEntityDropsItsLaterEvents)
{
	Entity destroyer = Scripted("Destroyer", glm::vec3(0.0f), 0, "Destroyer");
	Entity victim = Scripted("Victim", glm::vec3(0.0f), 1, "Contacts");
	Entity sensor = Scripted("Sensor", glm::vec3(0.0f), 0, "Contacts");
	Entity bystander = Scripted("Bystander", glm::vec3(0.0f), 1, "Contacts");
	// The scripts are started by hand rather than through the scene's runtime start, so the queued
	// world can take the place of a simulated one.
	scene->IsRunning = true;
	ScriptEngine::OnRuntimeStart(scene, false);
	for (Entity entity : { destroyer, victim, sensor, bystander })
		ScriptEngine::OnCreateEntity(entity);
	auto world = std::make_unique<QueuedEvents>();
	auto id = [](const Entity& e) { return uint64_t(e.GetHandle()); };
	// A true third value arrives as a trigger event, a true fourth as an enter. The last entry
	// pairs the victim with a handle that none of the four entities has.
	world->Queue = { { id(destroyer), id(victim), false, true }, { id(victim), id(sensor), true, true },
		{ id(sensor), id(bystander), true, true }, { id(victim), 0xFFFFFull, false, false } };
	ScenePhysics::State(*scene).World3D = std::move(world);
	// Taken before the step, because the victim is destroyed during it and its UUID can no longer
	// be read afterwards.
	const std::string victimId = Id(victim);
	ScenePhysics3D::Do3DPhysics(*scene, FixedStep);
	EXPECT_EQ(TakeList(), (std::vector<std::string>{ Id(destroyer) + " Destroys " + victimId,
		Id(sensor) + " TriggerEnter " + Id(bystander), Id(bystander) + " TriggerEnter " + Id(sensor) }));
	ScenePhysics::State(*scene).World3D.reset();
	ScriptEngine::OnRuntimeStop(nullptr);
	scene->IsRunning = false;
}

// The player's case: agents and a surface but no navigation mesh. Nothing joins a crowd, nothing
// is logged, and the agents stay where they are until a script warps one.
TEST_F(ScriptedPhysics3D, AgentsWithoutAMeshStayPutUntilWarped)
{
	auto application = std::make_unique<Testing::HeadlessApplication<>>(false);
	Entity navigator = Navigator(glm::vec3(0.0f));
	Entity walker = scene->CreateEntity("Walker");
	walker.GetComponent<TransformComponent>().Translation = glm::vec3(-3.0f, 0.0f, 2.0f);
	walker.AddComponent<NavMeshAgentComponent>();
	scene->CreateEntity("Surface").AddComponent<NavMeshSurfaceComponent>();
	// Given before the start, so the walker has a goal throughout and would leave its place if
	// anything moved it.
	SceneNavigation::NavAgentSetDestination(*scene, walker, glm::vec3(5.0f, 0.0f, 5.0f));

	scene->OnRuntimeStart(false);
	Testing::LogCapture log; // the frames' lines; the start may log a missing audio device
	std::vector<std::string> calls;
	for (int i = 0; i < 300; ++i)
	{
		scene->UpdateScene(Timestep{ FixedStep, 0.0f }, SceneUpdateFlags::All);
		for (std::string& call : TakeList())
			calls.push_back(std::move(call));
		// The index counts from zero, so 99 frames have run here and the warp must still be to
		// come.
		if (i == 98)
		{
			EXPECT_EQ(navigator.GetComponent<TransformComponent>().Translation, glm::vec3(0.0f));
		}
	}
	EXPECT_EQ(navigator.GetComponent<TransformComponent>().Translation, glm::vec3(6.0f, 0.0f, 5.0f));
	EXPECT_EQ(walker.GetComponent<TransformComponent>().Translation, glm::vec3(-3.0f, 0.0f, 2.0f));
	EXPECT_EQ(NavMeshSystem::GetCrowdForTesting(), nullptr);
	EXPECT_EQ(navigator.GetComponent<NavMeshAgentComponent>().Speed, 5.0f);
	// Checked before the runtime stops, so that lines logged by the stop do not count.
	EXPECT_EQ(log.Lines(), std::vector<std::string>{});
	scene->OnRuntimeStop();
	application.reset();

	EXPECT_EQ(calls, (std::vector<std::string>{ "Trip 10.00 True False (0.00,0.00,0.00)", "Stopped False True", "Mesh 0 False -",
		"Warped 3.00" }));
}

TEST_F(ScriptedPhysics3D, ScriptsAskTheInjectedMeshForPathsAndPoints)
{
	const Testing::FloorWithBox floor;
	const Testing::TestNavMesh mesh(floor.Vertices, floor.Triangles);
	ASSERT_TRUE(mesh.Mesh());
	// The setting is static and outlasts this test unless cleared, and the local mesh must stay
	// alive while it is in place.
	NavMeshSystem::SetNavMeshForTesting(mesh.Mesh(), mesh.Query());
	Entity navigator = Navigator(glm::vec3(0.0f, 0.0f, 8.0f));
	scene->IsRunning = true;
	ScriptEngine::OnRuntimeStart(scene, false);
	ScriptEngine::OnCreateEntity(navigator);
	// One frame with scripts alone: the answers come from mesh queries, not from an agent that has
	// moved.
	scene->UpdateScene(Timestep{ FixedStep, 0.0f }, SceneUpdateFlags::Scripts);
	ScriptEngine::OnRuntimeStop(nullptr);
	scene->IsRunning = false;
	// Cleared before any ASSERT below can return early, so that the next test, such as the one
	// without a mesh, does not inherit it.
	NavMeshSystem::SetNavMeshForTesting(nullptr, nullptr);

	const std::vector<std::string> calls = TakeList();
	ASSERT_EQ(calls.size(), 3u);
	int corners = 0;
	float x = 0.0f, y = -1.0f, z = 0.0f;
	// Four conversions succeed only if the word True matches. "Mesh 0 False -", the record without
	// a mesh, would stop after the first and return 1.
	ASSERT_EQ(std::sscanf(calls[2].c_str(), "Mesh %d True (%f,%f,%f)", &corners, &x, &y, &z), 4) << calls[2];
	// A straight walk has two corners, its start and its end; a third means that the path bends.
	EXPECT_GE(corners, 3);
	EXPECT_FLOAT_EQ(x, 6.0f);
	EXPECT_FLOAT_EQ(z, 6.0f);
	// The mesh may lie slightly above the floor, so the height is checked as a range and not as an
	// exact value.
	EXPECT_GE(y, 0.0f);
	EXPECT_LE(y, 0.2f);
}
