#include "ScriptTestSupport.h"

#include "App/Application.h"
#include "Content/Sequence.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Project/Project.h"
#include "Scripting/ScriptSceneSystem.h"
#include "support/HeadlessProject.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

using namespace Zelvane;
using namespace ScriptTest;

namespace {

	void SpawnLifecycle() { ScriptEngine::AddAndCreateEntityOfType("Fixture.Lifecycle"); }

	// The running scene, with a hook through which a script makes a new scripted entity.
	class ScriptScene : public RunningScene
	{
	protected:
		void SetUp() override
		{
			RunningScene::SetUp();
			Data().AppAssembly->AddInternalCall("Fixture.TestHooks", "Spawn_Native", reinterpret_cast<void*>(&SpawnLifecycle));
			Data().AppAssembly->UploadInternalCalls();
		}
	};

	// A headless Application, which a project needs to become active; the project stands in for a loaded one.
	class ActiveProject
	{
	public:
		explicit ActiveProject(std::vector<std::string> packages = {})
		{
			Ref<Project> project = Ref<Project>::Create();
			project->GetConfig().ProjectDirectory = GameDir;
			project->GetConfig().AssetDirectory = "Assets";
			project->GetConfig().ScriptModulePath = "Fixture.dll";
			project->GetConfig().Packages = std::move(packages);
			Project::SetActive(project);
		}

	private:
		Testing::HeadlessApplication<> m_Application; // its end shuts the script engine down and lets the project go
	};

}

TEST_F(ScriptScene, FirstFramesFollowTheLifecycleOrder)
{
	Entity entity = Add(100, { { "Fixture.Lifecycle", true }, { "Fixture.Other", false } });
	Start();
	EXPECT_EQ(TakeCalls(), "PlayStart;Lifecycle:100:OnCreate;Other:100:OnCreate");

	Frame(2); // fixed steps before the first frame update reach nobody
	EXPECT_EQ(TakeCalls(), "Lifecycle:100:OnEnable;Lifecycle:100:OnStart;Lifecycle:100:OnUpdate:0.02;Lifecycle:100:Tick:0.02");

	Frame(1);
	EXPECT_EQ(TakeCalls(), "Lifecycle:100:OnFixedUpdate:0.016666668;Lifecycle:100:OnUpdate:0.02;Lifecycle:100:Tick:0.02");

	entity.GetComponent<ScriptComponent>().AttachedEntityScripts[1].Enabled = true;
	Frame();
	EXPECT_EQ(TakeCalls(), "Lifecycle:100:OnUpdate:0.02;Lifecycle:100:Tick:0.02;"
		"Other:100:OnEnable;Other:100:OnStart;Other:100:OnUpdate:0.02;Other:100:Tick:0.02");
}

// The scene's own passes skip a fixed step's walk while no instance has a fixed update; an
// instance made later with one gets its calls from the first step after its start.
TEST_F(ScriptScene, AFixedUpdateMadeLaterIsCalledAfterStepsWithoutAny)
{
	const auto sceneFrame = [this](int fixedSteps) {
		for (int step = 0; step < fixedSteps; ++step)
			ScriptEngine::OnFixedUpdateScene(*m_Scene, 0.016666668f);
		ScriptEngine::OnUpdateScene(*m_Scene, Timestep{ 0.02f, 0.0f });
	};
	Add(1, { { "Fixture.Empty", true } });
	Start();
	sceneFrame(3);
	TakeCalls();

	SpawnLifecycle();
	sceneFrame(1);
	EXPECT_EQ(TakeCalls().find("OnFixedUpdate"), std::string::npos) << "not before its first update";
	sceneFrame(2);
	const std::string calls = TakeCalls();
	const size_t first = calls.find(":OnFixedUpdate:0.016666668");
	ASSERT_NE(first, std::string::npos) << calls;
	EXPECT_NE(calls.find(":OnFixedUpdate:0.016666668", first + 1), std::string::npos) << "once per step: " << calls;
}

TEST_F(ScriptScene, DisabledComponentOrInactiveParentStopsScripts)
{
	Entity parent = m_Scene->CreateEntityWithId(UUID(1), "Parent");
	Entity child = Add(2, { { "Fixture.Lifecycle", true } });
	child.SetParent(parent);
	Start();
	Frame();
	TakeCalls();

	child.GetComponent<ScriptComponent>().Enabled = false;
	Frame(1);
	Frame(1);
	EXPECT_EQ(TakeCalls(), "Lifecycle:2:OnDisable") << "no update, fixed update or coroutine tick";

	child.GetComponent<ScriptComponent>().Enabled = true;
	Frame();
	EXPECT_EQ(TakeCalls(), "Lifecycle:2:OnEnable;Lifecycle:2:OnUpdate:0.02;Lifecycle:2:Tick:0.02") << "OnStart runs once";

	m_Scene->SetEntityActive(parent.GetHandle(), false);
	Frame(1);
	EXPECT_EQ(TakeCalls(), "Lifecycle:2:OnDisable");
}

TEST_F(ScriptScene, ScriptThatDestroysItsEntityFinishesItsCall)
{
	Add(7, { { "Fixture.SelfDestroyer", true } });
	Start();
	TakeCalls();
	ScriptEngine::OnUpdateEntity(m_Entities[0], Timestep{ 0.02f, 0.0f });
	EXPECT_EQ(TakeCalls(), "SelfDestroyer:7:AfterDestroy");
	EXPECT_TRUE(Exists(7)) << "destroyed at the end of the frame";

	ScriptEngine::CleanupDestroyedEntities();
	EXPECT_FALSE(Exists(7));
	EXPECT_EQ(TakeCalls(), "SelfDestroyer:7:OnDisable;SelfDestroyer:7:OnDestroy");
	EXPECT_FALSE(ScriptEngine::HasEntityScriptInstances(UUID(7)));
}

TEST_F(ScriptScene, DestroyQueueWalkSurvivesDestroysQueuedDuringIt)
{
	// A chain: each link destroys the next from its OnDestroy, so the queue grows while it is walked.
	for (uint64_t id = 11; id <= 14; ++id)
	{
		Add(id, { { "Fixture.Chain", true } });
		if (id < 14)
			ScriptEngine::GetEntityOverrides(UUID(id))["Fixture.Chain"]["Next"].Set(uint64_t(id + 1));
	}
	Start();
	TakeCalls();
	ScriptEngine::AddEntityToDestroyQueue(UUID(11));
	ScriptEngine::AddEntityToDestroyQueue(UUID(999)); // not in the scene: skipped
	ScriptEngine::CleanupDestroyedEntities();
	EXPECT_EQ(TakeCalls(), "Chain:11:OnDestroy;Chain:12:OnDestroy;Chain:13:OnDestroy;Chain:14:OnDestroy");
	for (uint64_t id = 11; id <= 14; ++id)
		EXPECT_FALSE(Exists(id)) << id;
}

TEST_F(ScriptScene, RuntimeStopKeepsTheKeptSetAndStopsEntitiesMadeDuringIt)
{
	Add(21, { { "Fixture.Lifecycle", true } });
	Add(22, { { "Fixture.SpawnOnDestroy", true } });
	Add(23, { { "Fixture.Lifecycle", true } });
	Start();
	Frame();
	ScriptEngine::AddEntityToDestroyQueue(UUID(21));
	TakeCalls();

	const UUIDSet kept = { 23 };
	ScriptEngine::OnRuntimeStop(&kept);
	const std::string calls = TakeCalls();
	EXPECT_NE(calls.find("Lifecycle:21:OnDisable;Lifecycle:21:OnDestroy"), std::string::npos) << calls;
	EXPECT_NE(calls.find("SpawnOnDestroy:22:OnDestroy"), std::string::npos) << calls;
	EXPECT_EQ(calls.find(":23:"), std::string::npos) << "kept instances are untouched";
	// The entity made by OnDestroy was created and then stopped as well: five calls in all.
	EXPECT_EQ(std::count(calls.begin(), calls.end(), ';'), 4) << calls;
	EXPECT_TRUE(ScriptEngine::HasEntityScriptInstances(UUID(23)));
	EXPECT_EQ(Data().EntityInstances.size(), 1u);
	EXPECT_EQ(ScriptEngine::GetSceneContext(), nullptr) << "the context before the start comes back";

	ScriptEngine::CleanupDestroyedEntities();
	EXPECT_TRUE(Exists(21)) << "the stop emptied the destroy queue";
}

TEST_F(ScriptScene, MissingClassIsReportedOncePerName)
{
	LogCapture log;
	Add(31, { { "Fixture.Missing", true }, { "Fixture.Lifecycle", true } }, "First");
	Add(32, { { "Fixture.Missing", true } }, "Second");
	Start();
	EXPECT_EQ(log.Count("[Script] 'Fixture.Missing' is not a script class in any loaded assembly, so it will not run "
		"(first seen on entity 'First'). Check the class name and that the assembly built."), 1u);
	EXPECT_EQ(log.Count("Fixture.Missing"), 1u);
	Frame();
	EXPECT_NE(TakeCalls().find("Lifecycle:31:OnUpdate"), std::string::npos) << "the entity's other scripts run";
}

TEST_F(ScriptScene, StoredValuesApplyBeforeOnCreate)
{
	Add(41, { { "Fixture.Fields", true } });
	ScriptEngine::GetEntityOverrides(UUID(41))["Fixture.Fields"]["CurrentMood"].Data = { 0xFF, 0xFF, 0xFF, 0xFF };
	Start();
	Ref<ScriptInstance> instance = ScriptEngine::GetEntityScriptInstance(UUID(41), "Fixture.Fields");
	ASSERT_TRUE(instance);
	int32_t mood = 0;
	instance->GetManagedObject().GetFieldValueRaw("CurrentMood", &mood);
	EXPECT_EQ(mood, -1);
}

TEST_F(ScriptScene, ThrowingScriptDoesNotStopTheFrame)
{
	Add(51, { { "Fixture.Thrower", true } });
	Add(52, { { "Fixture.Lifecycle", true } });
	Start();
	TakeCalls();
	LogCapture log;
	Frame();
	EXPECT_EQ(log.Count("[Coral] Unhandled managed exception: System.InvalidOperationException: thrown by a script"), 1u);
	EXPECT_NE(TakeCalls().find("Lifecycle:52:OnUpdate"), std::string::npos);
}

TEST_F(ScriptScene, StartHooksRunOnAFullStartOnly)
{
	LogCapture log;
	ScriptEngine::OnRuntimeStart(m_Scene, true);
	EXPECT_EQ(TakeCalls(), "");
	ScriptEngine::OnRuntimeStart(m_Scene, false);
	EXPECT_EQ(TakeCalls(), "PlayStart");
	EXPECT_TRUE(log.ContainsText("[OnPlayStart] ran 1 hook(s)."));
	EXPECT_EQ(ScriptEngine::GetSceneContext(), m_Scene);
}

// The loading thread works ahead for the start until the start waits for it. Whether that work
// ended or the start came first, it ran no game code, and the start and a later one make the calls
// and log lines they would have made without it.
TEST(ScriptStartAhead, StartsCallWhatTheyWouldHaveWhetherTheWorkAheadEndedOrNot)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const auto startsAsBefore = [](bool startAtOnce) {
		PrepareHostFolder();
		PrepareGameFolder();
		ActiveProject project;
		LogCapture log;
		ScriptEngine::PrefetchHost("ZelvaneScriptBridge.dll");
		ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
		if (!startAtOnce)
			std::this_thread::sleep_for(std::chrono::seconds(3)); // the loading and its work ahead end meanwhile
		const std::string loading = TakeCalls();
		const Ref<Scene> scene = Ref<Scene>::Create();
		scene->IsRunning = true;
		Entity entity = scene->CreateEntityWithId(UUID(7), "Entity");
		entity.AddComponent<ScriptComponent>().AttachedEntityScripts = { { "Fixture.Prepared", true } };
		ScriptEngine::OnRuntimeStart(scene, false);
		ScriptEngine::OnCreateEntity(entity);
		ScriptEngine::OnUpdateEntity(entity, Timestep{ 0.02f, 0.0f });
		const std::string first = TakeCalls();
		ScriptEngine::OnRuntimeStop(nullptr);
		ScriptEngine::OnRuntimeStart(scene, false);
		const std::string second = TakeCalls();
		return loading.empty() && first == "PlayStart;Prepared:static;Prepared:new;Prepared:OnCreate;Prepared:OnUpdate" &&
			second == "PlayStart" && log.Count("[OnPlayStart] ran 1 hook(s).") == 2;
	};
	for (const bool startAtOnce : { false, true })
		EXPECT_EXIT(std::exit(startsAsBefore(startAtOnce) ? 0 : 1), testing::ExitedWithCode(0), "")
			<< (startAtOnce ? "the start at once" : "the start after the loading");
}

TEST_F(ScriptScene, EntitiesMadeByScriptsAndPlainEntityObjects)
{
	Start();
	EXPECT_EQ(ScriptEngine::AddAndCreateEntityOfType("Fixture.Nope"), nullptr);
	void* handle = ScriptEngine::AddAndCreateEntityOfType("Fixture.Lifecycle");
	ASSERT_NE(handle, nullptr);
	Entity made = m_Scene->GetEntityByName("NewRuntimeEntity");
	ASSERT_TRUE(made);
	EXPECT_EQ(ScriptEngine::GetEntityScriptInstance(made.GetUUID(), "Fixture.Lifecycle")->GetManagedObject().GetHandle(), handle);
	EXPECT_NE(TakeCalls().find(":OnCreate"), std::string::npos);

	Coral::ManagedObject object = ScriptEngine::CreateEntityObject(made);
	uint64_t id = 0;
	object.GetFieldValueRaw("<ID>k__BackingField", &id);
	EXPECT_EQ(id, uint64_t(made.GetUUID()));
	object.Destroy();
}

TEST(ScriptProject, InitLoadsTheGameNamedByTheActiveProject)
{
	PrepareHostFolder();
	PrepareGameFolder();
	ActiveProject project({ "Inventory", "Missing" });

	LogCapture log;
	ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
	EXPECT_NE(Data().AppAssembly, nullptr);
	EXPECT_EQ(Data().AppAssemblyFilepath, GameDir / "Fixture.dll");
	EXPECT_EQ(Data().PackageAssemblies.size(), 1u);
	EXPECT_TRUE(log.ContainsText("Package assembly not found (is the package deployed?): " + (GameDir / "Missing.dll").string()));
	EXPECT_TRUE(Data().EntityClasses.contains("Fixture.Lifecycle"));
	EXPECT_TRUE(Data().EntityClasses.contains("Inventory.Bag"));
}

TEST(ScriptHotReload, ModifiedAppAssemblyReloadsOnTheMainThread)
{
	PrepareHostFolder();
	PrepareGameFolder();
	ActiveProject project;
	ScriptTestApplication& application = ScriptTestApplication::Instance();
	application.Runtime = false;
	application.Tasks.clear();

	ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
	ASSERT_NE(Data().AppAssemblyWatcher, nullptr);
	const auto waitForTask = [&] {
		for (int i = 0; i < 200 && application.PendingTasks() == 0; ++i)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		return application.PendingTasks();
	};

	// While a scene runs, changes are ignored; other kinds of events are ignored always.
	Ref<Scene> scene = Ref<Scene>::Create();
	scene->IsRunning = true;
	ScriptEngine::SetSceneContext(scene);
	OnAppAssemblyFileChanged(AppAssembly.string(), FileWatchEvent::Modified);
	ScriptEngine::SetSceneContext(nullptr);
	OnAppAssemblyFileChanged(AppAssembly.string(), FileWatchEvent::RenamedNew);
	EXPECT_FALSE(Data().AssemblyReloadPending);

	std::ofstream(AppAssembly, std::ios::app | std::ios::binary).put('\0'); // the build writes the file
	EXPECT_EQ(waitForTask(), 1u);
	EXPECT_TRUE(Data().AssemblyReloadPending);
	OnAppAssemblyFileChanged(AppAssembly.string(), FileWatchEvent::Modified); // pending: no second task
	EXPECT_EQ(application.PendingTasks(), 1u);

	LogCapture log;
	application.RunTasks();
	EXPECT_TRUE(log.ContainsText("Reloading the app assembly."));
	EXPECT_FALSE(Data().AssemblyReloadPending);
	ASSERT_NE(Data().AppAssemblyWatcher, nullptr) << "the reloaded assembly is watched again";
	EXPECT_TRUE(Data().EntityClasses.contains("Fixture.Lifecycle"));

	// A reload whose app assembly fails leaves no watcher behind.
	std::ofstream(AppAssembly, std::ios::trunc | std::ios::binary) << "broken";
	EXPECT_EQ(waitForTask(), 1u);
	application.RunTasks();
	EXPECT_EQ(Data().AppAssemblyWatcher, nullptr);
	EXPECT_TRUE(Data().EntityClasses.empty());

	application.Runtime = true;
}

TEST_F(ScriptScene, UpdateFollowsAnEntityThatTakesOverAFreedRegistrySlot)
{
	Entity first = Add(41, { { "Fixture.Lifecycle", true } });
	Start();
	Frame();
	TakeCalls();
	ScriptEngine::AddEntityToDestroyQueue(UUID(41));
	ScriptEngine::CleanupDestroyedEntities();
	TakeCalls();

	Entity second = Add(42, { { "Fixture.Other", true } });
	ASSERT_EQ(EntityIndex(second.GetHandle()), EntityIndex(first.GetHandle())) << "the freed id is reused";
	ScriptEngine::OnCreateEntity(second);
	Frame();
	EXPECT_EQ(TakeCalls(), "Other:42:OnCreate;Other:42:OnEnable;Other:42:OnStart;Other:42:OnUpdate:0.02;Other:42:Tick:0.02");

	// A script added to the component's list at run time joins at the next frame.
	second.GetComponent<ScriptComponent>().AttachedEntityScripts.insert(
		second.GetComponent<ScriptComponent>().AttachedEntityScripts.begin(), { "Fixture.Lifecycle", true });
	Ref<ScriptInstance> added = Ref<ScriptInstance>::Create(Data().EntityClasses.at("Fixture.Lifecycle"), UUID(42));
	ScriptEngine::SetEntityScriptInstance(second.GetUUID(), "Fixture.Lifecycle", added);
	Frame();
	// No OnCreate was called for it, so it has no coroutine to tick.
	EXPECT_EQ(TakeCalls(), "Lifecycle:42:OnEnable;Lifecycle:42:OnStart;Lifecycle:42:OnUpdate:0.02;Other:42:OnUpdate:0.02;Other:42:Tick:0.02");
}

// Collisions, UI listeners and animation events read the instances on every call; only adding
// or removing instances makes the frame gather its scripts again.
TEST_F(ScriptScene, ReadingAnEntitysInstancesKeepsTheFrameList)
{
	Entity first = Add(51, { { "Fixture.Lifecycle", true } });
	Entity plain = Add(52, {});
	Start();
	Frame();
	TakeCalls();
	const uint64_t generation = Data().InstancesGeneration;
	const size_t entries = Data().EntityInstances.size();

	ScriptSceneSystem scripts;
	scripts.DispatchCollisionEvent(*m_Scene, first, plain, "OnCollisionEnter");
	scripts.InvokeScriptMethod(*m_Scene, first.GetHandle(), "OnUpdate", {});
	EXPECT_EQ(scripts.CountScriptInstances(*m_Scene, first.GetHandle()), 1u);
	EXPECT_EQ(ScriptEngine::GetEntityScriptInstances(first).size(), 1u);
	EXPECT_TRUE(ScriptEngine::GetEntityScriptInstances(plain).empty());
	EXPECT_EQ(Data().InstancesGeneration, generation);
	EXPECT_EQ(Data().EntityInstances.size(), entries) << "reading makes no entry for an entity without scripts";
	TakeCalls();
	Frame();
	EXPECT_EQ(TakeCalls(), "Lifecycle:51:OnUpdate:0.02;Lifecycle:51:Tick:0.02");

	ScriptEngine::SetEntityScriptInstance(plain.GetUUID(), "Fixture.Other", Ref<ScriptInstance>::Create(Data().EntityClasses.at("Fixture.Other"), UUID(52)));
	EXPECT_NE(Data().InstancesGeneration, generation) << "an added instance";
}

namespace {
	// The running scene inside a headless project, whose memory assets hold the sequence.
	class SequenceScene : public RunningScene
	{
	protected:
		void SetUp() override
		{
			m_Project.emplace();
			RunningScene::SetUp();
		}
		void TearDown() override
		{
			RunningScene::TearDown();
			m_Project.reset();
		}
		std::optional<Testing::HeadlessProject> m_Project;
	};
}

// An event track calls its method on every script of the target whose class has it, and on no
// other: no call and no error for a class without it.
TEST_F(SequenceScene, EventsReachOnlyTheScriptsWhoseClassHasTheMethod)
{
	Entity target = Add(5, { { "Fixture.Empty", true }, { "Fixture.Cued", true } }, "Sign");
	Ref<Sequence> sequence = m_Project->Add(AssetHandle(88), CreateSequence());
	SequenceTrack& track = sequence->Tracks.emplace_back();
	track.Type = int32_t(SequenceTrackType::ScriptEvent);
	track.Target = target.GetUUID();
	track.Events = { { 0.01f, "OnCue" } };
	m_Scene->CreateEntity("Director").AddComponent<SequenceDirectorComponent>().Sequence = 88;
	Start();
	TakeCalls();
	LogCapture log;
	m_Scene->UpdateSequenceDirectors(0.02f);
	EXPECT_EQ(TakeCalls(), "Cued:5:OnCue");
	for (const auto& message : log.Messages())
		EXPECT_LT(message.Level, spdlog::level::warn) << message.Text;
}
