/*
 * Runs scenes in a headless application with small fixture scripts and checks what starting,
 * updating and stopping do to scripts, physics worlds, clocks and audio state. The scripts record
 * each hook as text, and TakeCalls hands over that text and starts a new record, so a test calls
 * it once to drop the noise of its setup and again to compare. Scripts are visited from the last
 * entry of their component pool, which is why entities added later come first in the expected
 * strings. Script engine state is shared by the whole program, so the fixture starts it for each
 * test and stops a scene that is still running.
 */
#include "Scripting/ScriptTestSupport.h"
#include "Scene/SceneTestSupport.h"

#include "Scene/Components.h"
#include "Scene/DebugDraw.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/SceneEvents.h"
#include "SceneSystems/SceneAudio.h"
#include "SceneSystems/ScenePhysics.h"
#include "SceneSystems/ScenePhysics2D.h"
#include "SceneSystems/ScenePhysics3D.h"
#include "Utils/Random.h"
#include "support/HeadlessProject.h"

#include <optional>
#include <random>
#include <sstream>

using namespace Zelvane;
using namespace ScriptTest;
using Zelvane::Testing::PhysicsWorldCalls;
using Zelvane::Testing::RecordingPhysics2D;
using Zelvane::Testing::RecordingPhysicsWorld;

namespace {

	// Sees the scene start event and what the scripts had recorded by then.
	class StartEventLayer : public Layer
	{
	public:
		// Takes the script calls recorded so far into its own entry. Empty brackets therefore
		// prove that no script hook ran before the event.
		void OnEvent(Event& event) override
		{
			if (event.GetEventType() == EventType::SceneStart)
				Seen.push_back("SceneStart[" + TakeCalls() + "]");
		}
		std::vector<std::string> Seen;
	};

	// A headless application (the scene start event goes through it), the fixture game and a scene.
	class SceneRuntime : public testing::Test
	{
	protected:
		// The application comes first because the start event reaches the layer through it. The
		// closing TakeCalls drops whatever was recorded while the engine started.
		void SetUp() override
		{
			m_Application.emplace(false);
			m_Layer = new StartEventLayer();
			m_Application->Get().PushLayer(m_Layer);
			StartEngine();
			m_Scene = Ref<Scene>::Create();
			TakeCalls();
		}

		// A test may end with its scene still running, so the scene is stopped here first. It is
		// then released while the application still exists.
		void TearDown() override
		{
			if (m_Scene->IsRunning)
				m_Scene->OnRuntimeStop();
			m_Scene = nullptr;
			m_Application.reset();
		}

		// The order of the Add calls is the pool order and so decides the call order: what is
		// added last runs first. The id shows up in the recorded calls, as in
		// Lifecycle:1:OnCreate.
		Entity Add(uint64_t id, const std::string& script)
		{
			Entity entity = m_Scene->CreateEntityWithId(UUID(id));
			entity.AddComponent<ScriptComponent>().AttachedEntityScripts = { { script, true } };
			return entity;
		}

		bool Exists(uint64_t id) { return bool(m_Scene->GetEntityByUUID(UUID(id))); }

		void Update(float delta, uint32_t flags = SceneUpdateFlags::All) { m_Scene->UpdateScene(Timestep{ delta, 0.0f }, flags); }

		// Optional, so that SetUp and TearDown decide when the application is built and destroyed,
		// before and after the scene.
		std::optional<Testing::HeadlessApplication<>> m_Application;
		StartEventLayer* m_Layer = nullptr;
		Ref<Scene> m_Scene;
	};

}

TEST_F(SceneRuntime, StartRaisesTheEventThenStartsScriptsFromTheLastPoolEntry)
{
	Add(1, "Fixture.Lifecycle");
	Add(2, "Fixture.Lifecycle");
	// Left in the state of a system stopped halfway, with time, pending particles, pause and a
	// live particle, so each reset by the start can be seen.
	ParticleSystemComponent& particles = m_Scene->CreateEntity().AddComponent<ParticleSystemComponent>();
	particles.Time = 3.0f;
	particles.PendingEmit = 4;
	particles.Paused = true;
	particles.Particles.resize(2);
	particles.Particles[1].Alive = true;
	m_Scene->SceneTime = 7.0f;
	m_Scene->FixedTimeAccumulator = 0.01f;

	m_Scene->OnRuntimeStart(false);

	EXPECT_TRUE(m_Scene->IsRunning);
	EXPECT_EQ(m_Scene->FixedTimeAccumulator, 0.0f);
	EXPECT_EQ(m_Scene->SceneTime, 7.0f) << "the scene clock is kept";
	EXPECT_EQ(m_Layer->Seen, std::vector<std::string>{ "SceneStart[]" }) << "the event comes before any script";
	// The engine-wide start hook comes once and ahead of the entities; entity 2 was added last and
	// is created first.
	EXPECT_EQ(TakeCalls(), "PlayStart;Lifecycle:2:OnCreate;Lifecycle:1:OnCreate");
	EXPECT_EQ(ScriptEngine::GetSceneContext(), m_Scene);

	const auto& reset = m_Scene->Registry.ViewOf<ParticleSystemComponent>();
	reset.Each([](ParticleSystemComponent& system) {
		EXPECT_EQ(system.Time, 0.0f);
		EXPECT_EQ(system.PendingEmit, 0);
		EXPECT_FALSE(system.Paused);
		EXPECT_FALSE(system.Particles[1].Alive);
		EXPECT_TRUE(system.Playing) << "from PlayOnAwake";
	});
}

TEST_F(SceneRuntime, SwitchStartKeepsCarriedEntitiesThatStillHaveInstances)
{
	Add(5, "Fixture.Lifecycle");
	m_Scene->OnRuntimeStart(false);
	TakeCalls();

	// The next scene holds a copy of entity 5 and a new one.
	Ref<Scene> next = Ref<Scene>::Create();
	for (uint64_t id : { 5, 6 })
		next->CreateEntityWithId(UUID(id)).AddComponent<ScriptComponent>().AttachedEntityScripts = { { "Fixture.Lifecycle", true } };
	// A carried entity has to be named on both sides: in the old scene so that its stop leaves the
	// instance alone, and in the new one so that its start takes that instance over. Both lists
	// must be filled before the stop, which empties the outgoing one.
	next->CarriedInEntities = { 5 };
	m_Scene->CarriedOutEntities = { 5 };
	m_Scene->OnRuntimeStop();
	EXPECT_EQ(TakeCalls(), "") << "the carried instance is not stopped";
	EXPECT_TRUE(m_Scene->CarriedOutEntities.empty());

	next->OnRuntimeStart(true);
	EXPECT_EQ(TakeCalls(), "Lifecycle:6:OnCreate") << "no start hooks on a switch; entity 5 keeps its instance";
	next->OnRuntimeStop();
	// After the switch both scripts belong to the new scene, so its stop must end the carried
	// instance too. The order of the two is left open.
	const std::string calls = TakeCalls();
	EXPECT_NE(calls.find("Lifecycle:5:OnDestroy"), std::string::npos) << calls;
	EXPECT_NE(calls.find("Lifecycle:6:OnDestroy"), std::string::npos) << calls;
}

TEST_F(SceneRuntime, StopTearsDownWorldsBeforeScriptsAndASecondStopDoesNothing)
{
	RecordingPhysics2D physics2D;
	PhysicsWorldCalls calls3D;
	std::vector<std::string> order;
	// Notes at its shutdown which script calls had been recorded by then; an empty note means that
	// no script had been stopped yet.
	struct OrderedWorld : RecordingPhysicsWorld
	{
		OrderedWorld(PhysicsWorldCalls& calls, std::vector<std::string>& order) : RecordingPhysicsWorld(calls), Order(order) {}
		void Shutdown() override
		{
			RecordingPhysicsWorld::Shutdown();
			Order.push_back("3D[" + TakeCalls() + "]");
		}
		std::vector<std::string>& Order;
	};

	Add(9, "Fixture.Lifecycle");
	m_Scene->OnRuntimeStart(false);
	// The worlds are put in by hand after the start, so the stop has one of each kind to tear
	// down. World id 3 has to turn up again in the list of destroyed worlds.
	ScenePhysics::State(*m_Scene).World2D = 3;
	ScenePhysics::State(*m_Scene).World3D = std::make_unique<OrderedWorld>(calls3D, order);
	// The listener and the source both claim to have an earlier position. Left set, these flags
	// would tie the next run to positions from this one.
	SceneAudio::State(*m_Scene).ListenerHasPrevious = true;
	m_Scene->CreateEntity().AddComponent<AudioSourceComponent>().HasLastPosition = true;
	DebugDraw::DrawLine(glm::vec3(0.0f), glm::vec3(1.0f), glm::vec4(1.0f), 5.0f);
	TakeCalls();

	m_Scene->OnRuntimeStop();
	EXPECT_TRUE(DebugDraw::GetLines().empty());
	EXPECT_EQ(physics2D.DestroyedWorlds, std::vector<uint32_t>{ 3 });
	EXPECT_EQ(order, std::vector<std::string>{ "3D[]" }) << "scripts stop after the worlds";
	EXPECT_EQ(TakeCalls(), "Lifecycle:9:OnDestroy") << "never enabled, so no OnDisable";
	EXPECT_EQ(ScenePhysics2D::GetWorld(*m_Scene), 0u);
	EXPECT_EQ(ScenePhysics3D::GetWorld(*m_Scene), nullptr);
	EXPECT_FALSE(SceneAudio::State(*m_Scene).ListenerHasPrevious);
	m_Scene->Registry.ViewOf<AudioSourceComponent>().Each([](AudioSourceComponent& source) { EXPECT_FALSE(source.HasLastPosition); });
	EXPECT_FALSE(m_Scene->IsRunning);

	// The first stop left world id 0 and a null 3D world, so the counts must stay at one and no
	// script hook may run again.
	m_Scene->OnRuntimeStop();
	EXPECT_EQ(physics2D.DestroyedWorlds.size(), 1u);
	EXPECT_EQ(calls3D.Shutdowns, 1);
	EXPECT_EQ(TakeCalls(), "");
}

TEST_F(SceneRuntime, FixedStepRunsInSixtiethsAtMostFiveTimesAFrame)
{
	struct Frame { float Delta; float AccumulatorAfter; };
	// Two frames of 0.01 s make 0.02 s: one step of 1/60 s is taken and about 0.0033 s stays for
	// the next frame. A frame of 0.2 s would need 12 steps; five are run, and the remaining 0.117
	// s is thrown away so that a slow frame does not burden the next ones.
	const struct { const char* Name; std::vector<Frame> Frames; } cases[] = {
		{ "0.01 then 0.01: no step, then one", { { 0.01f, 0.01f }, { 0.01f, 0.02f - 1.0f / 60.0f } } },
		{ "0.2: five steps and the rest dropped", { { 0.2f, 0.0f } } },
		{ "1/60: one step a frame", { { 1.0f / 60.0f, 0.0f }, { 1.0f / 60.0f, 0.0f }, { 1.0f / 60.0f, 0.0f } } },
	};
	for (const auto& c : cases)
	{
		// Each case has its own scene, so no time is left over from the case before.
		Ref<Scene> scene = Ref<Scene>::Create();
		scene->OnRuntimeStart(false);
		for (const Frame& frame : c.Frames)
		{
			scene->UpdateScene(Timestep{ frame.Delta, 0.0f }, SceneUpdateFlags::Physics);
			EXPECT_NEAR(scene->FixedTimeAccumulator, frame.AccumulatorAfter, 1e-6f) << c.Name;
		}
		scene->OnRuntimeStop();
	}

	// Counted by a script: after its first frame (fixed steps reach a script only once it has started).
	Add(30, "Fixture.Lifecycle");
	m_Scene->OnRuntimeStart(false);
	// Starts the script but is too short for a fixed step, so all the steps counted below belong
	// to the 0.2 s frame.
	Update(0.001f);
	TakeCalls();
	Update(0.2f);
	const std::string calls = TakeCalls();
	size_t fixed = 0;
	// Searching again from at + 1 finds the next occurrence instead of the same one.
	for (size_t at = calls.find("OnFixedUpdate"); at != std::string::npos; at = calls.find("OnFixedUpdate", at + 1))
		++fixed;
	EXPECT_EQ(fixed, 5u) << calls;
	EXPECT_EQ(m_Scene->FixedTimeAccumulator, 0.0f);
}

TEST_F(SceneRuntime, FlagsSelectThePassGroups)
{
	Add(40, "Fixture.Lifecycle");
	m_Scene->OnRuntimeStart(false);
	Update(0.02f);
	TakeCalls();
	const float accumulator = m_Scene->FixedTimeAccumulator;

	// Clocks only: the scene time moves, nothing else runs.
	const float time = m_Scene->SceneTime;
	Update(0.05f, SceneUpdateFlags::VisualClocks);
	EXPECT_FLOAT_EQ(m_Scene->SceneTime, time + 0.05f);
	EXPECT_EQ(m_Scene->FixedTimeAccumulator, accumulator);
	EXPECT_EQ(TakeCalls(), "");

	// Physics without scripts: the fixed loop runs, but no script and no destroy cleanup.
	ScriptEngine::AddEntityToDestroyQueue(UUID(40));
	Update(0.05f, SceneUpdateFlags::Physics);
	EXPECT_NE(m_Scene->FixedTimeAccumulator, accumulator);
	EXPECT_EQ(m_Scene->SceneTime, time + 0.05f) << "no clock without VisualClocks";
	EXPECT_EQ(TakeCalls(), "");
	EXPECT_TRUE(Exists(40));

	Update(0.001f, SceneUpdateFlags::Scripts);
	EXPECT_FALSE(Exists(40)) << "the queued destroy runs with the Scripts group";
}

TEST_F(SceneRuntime, EntityDestroyedByAScriptLivesUntilTheEndOfTheUpdate)
{
	// The pool is walked from its last entry: 52 destroys itself before 51 updates.
	Add(51, "Fixture.Lifecycle");
	Add(52, "Fixture.SelfDestroyer");
	m_Scene->OnRuntimeStart(false);
	Update(0.02f);
	const std::string calls = TakeCalls();
	// The call that destroys returns (AfterDestroy), entity 51 still gets its whole frame, and
	// only then does 52 receive OnDisable and OnDestroy. A substring is searched because the
	// record also holds the calls of the scene start.
	EXPECT_NE(calls.find("SelfDestroyer:52:AfterDestroy;Lifecycle:51:OnEnable;Lifecycle:51:OnStart;Lifecycle:51:OnUpdate:0.02;"
		"Lifecycle:51:Tick:0.02;SelfDestroyer:52:OnDisable;SelfDestroyer:52:OnDestroy"), std::string::npos) << calls;
	EXPECT_FALSE(Exists(52));
	EXPECT_TRUE(Exists(51));
}

namespace {
	// What Fixture.Meddler does in the middle of its update.
	std::function<void()> s_MidFrame;
	// A plain function, since the script side is given a bare function pointer and a capturing
	// lambda cannot become one. The lambdas of the test reach it through s_MidFrame; with that
	// empty, the frame passes without a change.
	void RunMidFrame()
	{
		if (s_MidFrame)
			s_MidFrame();
	}

	// The recorded calls of the frame updates, without the fixed steps that come before them.
	std::string UpdateCalls()
	{
		// Splits the record at the semicolons and joins it again without the fixed steps. A frame
		// of 0.02 s usually holds one step of 1/60 s but now and then two, which would make exact
		// strings depend on the frame number.
		std::string kept;
		std::stringstream calls(TakeCalls());
		for (std::string call; std::getline(calls, call, ';');)
			if (call.find(":OnFixedUpdate:") == std::string::npos)
				kept += (kept.empty() ? "" : ";") + call;
		return kept;
	}
}

TEST_F(SceneRuntime, FrameWalkFollowsChangesMadeDuringAndBetweenFrames)
{
	// Ties the native hook of the fixture to RunMidFrame. The meddler is visited first, so a
	// change made there hits the walk while 63, 62 and 61 are still to come.
	Data().AppAssembly->AddInternalCall("Fixture.TestHooks", "Spawn_Native", reinterpret_cast<void*>(&RunMidFrame));
	Data().AppAssembly->UploadInternalCalls();
	// Visited from the last pool entry: the meddler first, then 63, 62, 61.
	Entity first = Add(61, "Fixture.Lifecycle");
	Entity second = Add(62, "Fixture.Lifecycle");
	Entity third = Add(63, "Fixture.Lifecycle");
	Add(64, "Fixture.Meddler");
	m_Scene->OnRuntimeStart(false);
	// Uses up OnEnable and OnStart, so the frames compared below show plain updates.
	Update(0.02f);
	TakeCalls();
	const std::string meddler = "Meddler:64:OnUpdate;";
	// What an undisturbed Lifecycle script records in one frame: its update, then the tick of its
	// coroutine.
	auto updated = [](int id) { return "Lifecycle:" + std::to_string(id) + ":OnUpdate:0.02;Lifecycle:" + std::to_string(id) + ":Tick:0.02"; };

	// Destroys at once, unlike the destroy queue: the end hooks of 63 run inside the meddler's
	// update, and the walk must not touch the entry afterwards.
	s_MidFrame = [&] { m_Scene->DestroyEntity(third); };
	Update(0.02f);
	EXPECT_EQ(UpdateCalls(), meddler + "Lifecycle:63:OnDisable;Lifecycle:63:OnDestroy;" + updated(62) + ";" + updated(61))
		<< "an entity destroyed before its turn is skipped";

	// Disabling calls OnDisable but not OnDestroy: the instance lives on and can be enabled again
	// two frames later without a second OnCreate or OnStart.
	s_MidFrame = [&] { second.GetComponent<ScriptComponent>().Enabled = false; };
	Update(0.02f);
	EXPECT_EQ(UpdateCalls(), meddler + "Lifecycle:62:OnDisable;" + updated(61)) << "a component disabled before its turn";

	UUID spawned;
	s_MidFrame = [&] {
		ScriptEngine::AddAndCreateEntityOfType("Fixture.Lifecycle");
		// The new script component was appended to the pool, so its last entry is the spawned
		// entity. Its id is needed to build the expected strings.
		spawned = m_Scene->Registry.Get<IDComponent>(m_Scene->Registry.GetPool<ScriptComponent>()->Packed().back()).ID;
		second.GetComponent<ScriptComponent>().Enabled = true;
	};
	Update(0.02f);
	const std::string label = "Lifecycle:" + std::to_string(uint64_t(spawned));
	EXPECT_EQ(UpdateCalls(), meddler + label + ":OnCreate;Lifecycle:62:OnEnable;" + updated(62) + ";" + updated(61))
		<< "a new entity waits for the next frame; the rest of this one still runs";
	s_MidFrame = nullptr;
	const std::string spawnedUpdate = label + ":OnUpdate:0.02;" + label + ":Tick:0.02;";
	Update(0.02f);
	// The spawned entity is now the last pool entry, so it is visited even before the meddler.
	EXPECT_EQ(UpdateCalls(), label + ":OnEnable;" + label + ":OnStart;" + spawnedUpdate + meddler + updated(62) + ";" + updated(61));

	// Between frames: a flag written in place is seen once announced, an inserted script at once.
	second.GetComponent<ScriptComponent>().AttachedEntityScripts[0].Enabled = false;
	ScriptEngine::MarkScriptsChanged();
	Update(0.02f);
	EXPECT_EQ(UpdateCalls(), spawnedUpdate + meddler + "Lifecycle:62:OnDisable;" + updated(61));
	auto& scripts = first.GetComponent<ScriptComponent>().AttachedEntityScripts;
	// Pushes the Lifecycle script from position 0 to 1. It must go on without being enabled or
	// started again, so instances have to be matched by more than their position.
	scripts.insert(scripts.begin(), { "Fixture.Other", true });
	// Writing the component creates no instance, so one is registered by hand under the same
	// entity and class name.
	ScriptEngine::SetEntityScriptInstance(first.GetUUID(), "Fixture.Other",
		Ref<ScriptInstance>::Create(Data().EntityClasses.at("Fixture.Other"), UUID(61)));
	Update(0.02f);
	EXPECT_EQ(UpdateCalls(), spawnedUpdate + meddler + "Other:61:OnEnable;Other:61:OnStart;Other:61:OnUpdate:0.02;" + updated(61))
		<< "no OnCreate ran for it, so it holds no coroutine to tick";

	// Entity 62 has its only script disabled and 61 loses its component, so nothing follows the
	// meddler in this frame.
	s_MidFrame = [&] { m_Scene->Registry.Remove<ScriptComponent>(first.GetHandle()); };
	Update(0.02f);
	EXPECT_EQ(UpdateCalls(), spawnedUpdate + "Meddler:64:OnUpdate") << "a component removed before its turn";
	// The lambdas refer to locals of this test and must not be called once it has returned.
	s_MidFrame = nullptr;
}

TEST_F(SceneRuntime, CoroutinesAreTickedOnlyForScriptsHoldingThem)
{
	Add(71, "Fixture.OneTick");
	Add(72, "Fixture.Empty");
	m_Scene->OnRuntimeStart(false);
	TakeCalls();
	const Ref<ScriptInstance> ticking = ScriptEngine::GetEntityScriptInstance(UUID(71), "Fixture.OneTick");
	const Ref<ScriptInstance> empty = ScriptEngine::GetEntityScriptInstance(UUID(72), "Fixture.Empty");
	// Both instances are dereferenced below, so a missing one has to end the test here.
	ASSERT_TRUE(ticking && empty);
	EXPECT_TRUE(ticking->HoldsCoroutines()) << "started in OnCreate";
	EXPECT_FALSE(empty->HoldsCoroutines());

	Update(0.02f);
	EXPECT_EQ(TakeCalls(), "OneTick:71:Tick");
	// The flag drops in the same frame in which the last coroutine ends, so the next frame has
	// nothing to tick.
	EXPECT_FALSE(ticking->HoldsCoroutines()) << "its only coroutine ended";
	Update(0.02f);
	EXPECT_EQ(TakeCalls(), "");
}

TEST(RandomFloat, StaysInItsRangeAndRepeatsUnderASeed)
{
	SeedRandom(1234);
	std::vector<float> first;
	for (int i = 0; i < 1000; ++i)
	{
		const float value = RandomFloat(2.0f, 4.0f);
		ASSERT_GE(value, 2.0f);
		// The upper bound is excluded, as the scaled value stays below 1.
		ASSERT_LT(value, 4.0f);
		first.push_back(value);
	}
	// The same seed must replay the whole sequence bit for bit, so the values are compared exactly
	// and without a tolerance.
	SeedRandom(1234);
	for (float value : first)
		ASSERT_EQ(RandomFloat(2.0f, 4.0f), value);
	// 24 bits of the generator's first output for seed 1234, scaled to [0, 1).
	std::mt19937 reference(1234);
	SeedRandom(1234);
	// Dropping 8 of 32 bits leaves 24, as many as a float holds exactly. The largest result is
	// 16777215 / 16777216, so rounding cannot lift it to 1.
	EXPECT_EQ(RandomFloat(0.0f, 1.0f), float(reference() >> 8) / 16777216.0f);
}
