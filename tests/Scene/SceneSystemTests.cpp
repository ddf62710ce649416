/*
 * Puts recorders in the place of the physics, audio and script systems and checks when a scene
 * calls each of them. The three recorders and the event callback write into one shared log, so a
 * single list shows the order across systems. The installed systems are global to the program,
 * which is why each test saves them, swaps in its own and restores them. Tests clear the log
 * between phases, so that each comparison covers one phase.
 */
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/SceneEvents.h"
#include "Scene/SceneSystem.h"
#include "SceneSystems/ScenePhysics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zelvane;

namespace {

using CallLog = std::vector<std::string>;

// One class serves all three roles; the name it is given becomes the prefix that tells them apart
// in the shared log.
class RecordingSystem : public SceneScriptSystem
{
public:
	RecordingSystem(std::string name, CallLog& log) : m_Name(std::move(name)), m_Log(log) {}

	void OnRuntimeStart(Scene&, bool sceneSwitch) override { Add(sceneSwitch ? "start switch" : "start"); }
	void OnFixedUpdate(Scene&, float) override { Add("fixed"); }
	void OnUpdate(Scene&, Timestep) override { Add("update"); }
	void OnRuntimeStop(Scene&) override { Add("stop"); }
	void OnEntityDestroyed(Scene&, Entity& entity) override { Add("destroyed " + entity.GetName()); }

	const ScriptFieldMap& GetEntityFields(const std::string&) override { return m_Fields; }
	void DispatchCollisionEvent(Scene&, const Entity& a, const Entity& b, const std::string& method) override
	{
		Add(method + " " + a.GetName() + " " + b.GetName());
	}
	void CleanupDestroyedEntities() override { Add("cleanup"); }

private:
	void Add(const std::string& call) { m_Log.push_back(m_Name + " " + call); }

	std::string m_Name;
	CallLog& m_Log;
	// Stays empty; it exists because GetEntityFields returns a reference, which needs an object
	// that lives on after the call.
	ScriptFieldMap m_Fields;
};

// Installs recording systems for one test and puts the program's own back afterwards.
class SceneSystemOrder : public testing::Test
{
protected:
	void SetUp() override
	{
		// Copies the whole set, callback included, so TearDown can put everything back in one
		// assignment.
		m_Saved = SceneSystems::Get();
		SceneSystems& systems = SceneSystems::Get();
		systems.Physics = &m_Physics;
		systems.Audio = &m_Audio;
		systems.Scripts = &m_Scripts;
		systems.EventCallback = [this](Event& event) { Log.push_back(event.ToString()); };
	}
	void TearDown() override
	{
		m_Scene = nullptr; // released while the recorders are still installed
		SceneSystems::Get() = m_Saved;
	}

	Scene& MakeScene()
	{
		m_Scene = Ref<Scene>::Create();
		return *m_Scene;
	}

	// Declared before the recorders, which hold references to it: members are destroyed in reverse
	// order, so the log outlives them.
	CallLog Log;

private:
	RecordingSystem m_Physics{ "physics", Log };
	RecordingSystem m_Audio{ "audio", Log };
	RecordingSystem m_Scripts{ "scripts", Log };
	SceneSystems m_Saved;
	Ref<Scene> m_Scene;
};

// One fixed step: 1/60 s fits once into 0.02 s.
constexpr Timestep OneFixedStep{ 0.02f, 0.0f };

}

TEST_F(SceneSystemOrder, StartUpdateAndStopCallTheSystemsInTheirPlaces)
{
	Scene& scene = MakeScene();
	scene.OnRuntimeStart(false);
	EXPECT_EQ(Log, (CallLog{ "SceneStartEvent: ", "physics start", "audio start", "scripts start" }));
	EXPECT_TRUE(scene.IsRunning);

	Log.clear();
	scene.UpdateScene(OneFixedStep, SceneUpdateFlags::All);
	// Scripts move bodies before the step; sounds follow the frame's final poses; queued destroys come last.
	EXPECT_EQ(Log, (CallLog{ "scripts fixed", "physics fixed", "scripts update", "physics update", "audio update", "scripts cleanup" }));

	Log.clear();
	scene.CarriedOutEntities.insert(42);
	scene.OnRuntimeStop();
	EXPECT_EQ(Log, (CallLog{ "physics stop", "audio stop", "scripts stop" }));
	EXPECT_FALSE(scene.IsRunning);
	EXPECT_TRUE(scene.CarriedOutEntities.empty()) << "cleared after the systems saw it";

	Log.clear();
	scene.OnRuntimeStart(true);
	// Only the last entry matters here: the switch flag has to reach the script system.
	EXPECT_EQ(Log.back(), "scripts start switch");
}

TEST_F(SceneSystemOrder, UpdateFlagsSelectTheSystems)
{
	struct Case
	{
		uint32_t Flags;
		CallLog Calls;
	};
	// Physics or Scripts alone is enough to run the fixed step, each with its own part of it. The
	// clock, UI and animation groups reach none of the three systems.
	const Case cases[] = {
		{ SceneUpdateFlags::Physics, { "physics fixed", "physics update" } },
		{ SceneUpdateFlags::Audio, { "audio update" } },
		{ SceneUpdateFlags::Scripts, { "scripts fixed", "scripts update", "scripts cleanup" } },
		{ SceneUpdateFlags::VisualClocks | SceneUpdateFlags::UI | SceneUpdateFlags::Animations, {} },
	};
	Scene& scene = MakeScene();
	scene.OnRuntimeStart(false);
	for (const Case& c : cases)
	{
		Log.clear();
		// One step leaves about 0.0033 s behind. Resetting it gives each case the same single
		// step.
		scene.FixedTimeAccumulator = 0.0f;
		scene.UpdateScene(OneFixedStep, c.Flags);
		EXPECT_EQ(Log, c.Calls) << "flags " << c.Flags;
	}
}

TEST_F(SceneSystemOrder, DestroyedEntitiesReachPhysicsAlwaysAndScriptsAndAudioOnlyWhileRunning)
{
	Scene& scene = MakeScene();
	Entity parent = scene.CreateEntity("Parent");
	// Destroying the parent takes the child along, and the parent is reported first.
	scene.CreateEntity("Child").SetParent(parent);
	scene.DestroyEntity(parent);
	EXPECT_EQ(Log, (CallLog{ "physics destroyed Parent", "physics destroyed Child" }));

	Log.clear();
	scene.OnRuntimeStart(false);
	// Drops the start calls, so only the destruction is compared.
	Log.clear();
	scene.DestroyEntity(scene.CreateEntity("Runner"));
	EXPECT_EQ(Log, (CallLog{ "physics destroyed Runner", "scripts destroyed Runner", "audio destroyed Runner" }));
}

TEST_F(SceneSystemOrder, ContactsGoToScriptsAndAReleasedSceneStopsItsPhysics)
{
	Scene& scene = MakeScene();
	ScenePhysics::DispatchCollisionEvent(scene, scene.CreateEntity("A"), scene.CreateEntity("B"), "OnCollision2DEnter");
	EXPECT_EQ(Log, (CallLog{ "scripts OnCollision2DEnter A B" }));

	Log.clear();
	Ref<Scene> released = Ref<Scene>::Create();
	// Lets go of the last reference. The scene never ran, so its release stops physics but not
	// audio or scripts.
	released = nullptr;
	EXPECT_EQ(Log, (CallLog{ "physics stop" }));
}

TEST(SceneSystems, AProgramWithoutSystemsRunsScenes)
{
	const SceneSystems saved = SceneSystems::Get();
	// A default set stands for a program that installed nothing; each place that calls a system
	// has to cope with that.
	SceneSystems::Get() = SceneSystems{};
	{
		// The inner scope releases the scene before the saved systems return, so its destruction
		// also runs without any.
		Ref<Scene> scene = Ref<Scene>::Create();
		Entity entity = scene->CreateEntity("Alone");
		scene->OnRuntimeStart(false);
		scene->UpdateScene(OneFixedStep, SceneUpdateFlags::All);
		ScenePhysics::DispatchCollisionEvent(*scene, entity, entity, "OnTrigger2DEnter");
		scene->DestroyEntity(entity);
		scene->OnRuntimeStop();
		EXPECT_FALSE(scene->IsRunning);
		EXPECT_EQ(scene->Registry.AliveCount(), 0u);
	}
	SceneSystems::Get() = saved;
}
