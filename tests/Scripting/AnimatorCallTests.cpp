// The animator script calls, called from C++ the way the managed side calls them.
#include "Content/AnimatorGraph.h"
#include "Scene/Animation/AnimatorEvaluation.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scripting/ScriptCalls.gen.h"
#include "Scripting/ScriptEngine.h"
#include "support/HeadlessProject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

using namespace Zelvane;
using namespace Zelvane::ScriptCalls;

namespace {

	// Holds a scene with one animated entity and makes it the engine's current scene. The calls
	// find the entity by UUID, so tests pass id and inspect the result through Animator().
	class AnimatorCalls : public testing::Test
	{
	protected:
		void SetUp() override
		{
			ScriptEngine::Init({});
			ScriptEngine::SetSceneContext(scene);
			Entity entity = scene->CreateEntity("Animated");
			entity.AddComponent<AnimatorComponent>();
			id = entity.GetUUID();
		}
		// The scene context is engine-wide and would outlive the fixture, so it is cleared for the
		// next test.
		void TearDown() override { ScriptEngine::SetSceneContext(nullptr); }

		// Looks the component up again on every use, so no reference is held across calls that
		// change the scene.
		AnimatorComponent& Animator() { return scene->GetEntityByUUID(id).GetComponent<AnimatorComponent>(); }

		Ref<Scene> scene = Ref<Scene>::Create();
		uint64_t id = 0;
	};

	// A graph at handle 77 of the project, with one state per name.
	Ref<AnimatorGraph> AddGraphWithStates(Testing::HeadlessProject& project, std::initializer_list<const char*> names)
	{
		// States are appended in the order of names, so a state's index is its position there:
		// with "Idle", "Wave", "Wave" the first Wave is 1.
		Ref<AnimatorGraph> graph = project.Add(AssetHandle(77), CreateAnimatorGraph());
		for (const char* name : names)
			graph->States.emplace_back().Name = name;
		return graph;
	}

}

TEST_F(AnimatorCalls, ParametersAreFloatsWhateverTheCallAndUnknownNamesReadAsZero)
{
	// Reading must not insert. A lookup that created the missing key would still return 0 but fail
	// the empty check below.
	EXPECT_FALSE(AnimatorComponent_GetBool(id, Coral::ScopedString("Never")));
	EXPECT_EQ(AnimatorComponent_GetFloat(id, Coral::ScopedString("Never")), 0.0f);
	EXPECT_TRUE(Animator().Parameters.empty());

	AnimatorComponent_SetBool(id, Coral::ScopedString("Grounded"), true);
	EXPECT_EQ(AnimatorComponent_GetFloat(id, Coral::ScopedString("Grounded")), 1.0f);
	AnimatorComponent_SetBool(id, Coral::ScopedString("Grounded"), false);
	EXPECT_EQ(Animator().Parameters.at("Grounded"), 0.0f);
	AnimatorComponent_SetFloat(id, Coral::ScopedString("Speed"), 0.5f);
	// Any value other than zero reads as true, not just 1.
	EXPECT_TRUE(AnimatorComponent_GetBool(id, Coral::ScopedString("Speed")));
	// NaN differs from zero but isn't greater than it, so this pins the test down to "not equal to
	// 0".
	AnimatorComponent_SetFloat(id, Coral::ScopedString("Odd"), std::nanf(""));
	EXPECT_TRUE(AnimatorComponent_GetBool(id, Coral::ScopedString("Odd")));
	AnimatorComponent_SetTrigger(id, Coral::ScopedString("Jump"));
	EXPECT_EQ(Animator().Parameters.at("Jump"), 1.0f);
	// A name outside ASCII has to survive the trip through the managed string and arrive as the
	// same bytes used for the key.
	AnimatorComponent_SetFloat(id, Coral::ScopedString("Grüße"), 2.0f);
	EXPECT_EQ(Animator().Parameters.at("Grüße"), 2.0f);

	// Without the entity, the component or a scene: the fallbacks, and nothing written.
	const uint64_t plain = scene->CreateEntity("Plain").GetUUID();
	// The first id belongs to no entity; the second entity exists but has no animator.
	for (uint64_t missing : { uint64_t(0x5EED), plain })
	{
		AnimatorComponent_SetFloat(missing, Coral::ScopedString("Speed"), 3.0f);
		AnimatorComponent_SetTrigger(missing, Coral::ScopedString("Jump"));
		EXPECT_EQ(AnimatorComponent_GetFloat(missing, Coral::ScopedString("Speed")), 0.0f);
		EXPECT_FALSE(AnimatorComponent_GetBool(missing, Coral::ScopedString("Jump")));
	}
	ScriptEngine::SetSceneContext(nullptr);
	EXPECT_EQ(AnimatorComponent_GetFloat(id, Coral::ScopedString("Speed")), 0.0f);
	// Play returns nothing, so without a scene the call only has to come back without touching
	// anything.
	AnimatorComponent_Play(id, Coral::ScopedString("Idle"));
	ScriptEngine::SetSceneContext(scene);
	// Still 0.5: the writes of 3 to the missing targets did not land on this animator.
	EXPECT_EQ(AnimatorComponent_GetFloat(id, Coral::ScopedString("Speed")), 0.5f);
}

TEST_F(AnimatorCalls, PlayJumpsTheBaseLayerToTheFirstStateOfThatName)
{
	Testing::HeadlessProject project;
	AddGraphWithStates(project, { "Idle", "Wave", "Wave" });
	// A layer halfway through a transition from state 0 to 1, so a jump would be visible in the
	// state, its time and the pending next state.
	AnimatorLayerState running;
	running.CurrentState = 0;
	running.StateTime = 1.5f;
	running.NextState = 1;

	// A clip-driven animator, or a graph handle of another kind, has no states.
	for (AssetHandle handle : { AssetHandle(0), AssetHandle(78) })
	{
		// A scene asset gives handle 78 a valid target that isn't an animator graph.
		project.Add(AssetHandle(78), Ref<Scene>::Create());
		Animator().Graph = handle;
		Animator().BaseLayer = running;
		AnimatorComponent_Play(id, Coral::ScopedString("Wave"));
		EXPECT_EQ(Animator().BaseLayer.StateTime, 1.5f) << uint64_t(handle);
	}

	// BaseLayer still holds the running transition from the loop, so Play has to clear both the
	// 1.5 seconds and the next state.
	Animator().Graph = 77;
	AnimatorComponent_Play(id, Coral::ScopedString("Wave"));
	// Index 1 rather than 2: the first of the two Waves wins.
	EXPECT_EQ(Animator().BaseLayer.CurrentState, 1);
	EXPECT_EQ(Animator().BaseLayer.StateTime, 0.0f);
	EXPECT_EQ(Animator().BaseLayer.NextState, -1);
	Animator().BaseLayer.StateTime = 2.0f;
	AnimatorComponent_Play(id, Coral::ScopedString("Wave")); // the state playing restarts
	EXPECT_EQ(Animator().BaseLayer.StateTime, 0.0f);
	AnimatorComponent_Play(id, Coral::ScopedString("wave")); // bytes compared: no state
	// A prefix isn't enough. If "Idl" matched "Idle", the current state would become 0.
	AnimatorComponent_Play(id, Coral::ScopedString("Idl"));
	EXPECT_EQ(Animator().BaseLayer.CurrentState, 1);
}

TEST_F(AnimatorCalls, ValuesSetBeforeTheFirstEvaluationGiveWayToTheGraphsDefaults)
{
	Testing::HeadlessProject project;
	Ref<AnimatorGraph> graph = AddGraphWithStates(project, { "Idle", "Wave" });
	// The defaults, state 1 and 0.25, differ from what the script sets below, so the checks tell
	// which side won.
	graph->DefaultState = 1;
	graph->Parameters = { { "Speed", 0, 0.25f } };
	Skeleton skeleton;
	skeleton.Bones.resize(1);
	Pose pose;
	PosePool pool;

	Animator().Graph = 77;
	AnimatorComponent_SetFloat(id, Coral::ScopedString("Speed"), 9.0f);
	// The graph declares no "Other", so the first evaluation has to drop it, not just reset it.
	AnimatorComponent_SetFloat(id, Coral::ScopedString("Other"), 1.0f);
	AnimatorComponent_Play(id, Coral::ScopedString("Idle"));
	// The first evaluation sets up the layer and the parameters from the graph, replacing the 9.0
	// and the jump to Idle made before it.
	ASSERT_TRUE(EvaluateAnimator(Animator(), nullptr, skeleton, 0.1f, pose, pool));
	EXPECT_EQ(Animator().BaseLayer.CurrentState, 1);
	EXPECT_EQ(Animator().Parameters, (std::unordered_map<std::string, float>{ { "Speed", 0.25f } }));

	// Once evaluated, the calls hold.
	AnimatorComponent_SetFloat(id, Coral::ScopedString("Speed"), 9.0f);
	AnimatorComponent_Play(id, Coral::ScopedString("Idle"));
	ASSERT_TRUE(EvaluateAnimator(Animator(), nullptr, skeleton, 0.1f, pose, pool));
	// The second evaluation does not repeat that setup, so state 0 and the 9.0 survive. Values
	// meant to last have to be set after the first evaluation.
	EXPECT_EQ(Animator().BaseLayer.CurrentState, 0);
	EXPECT_EQ(AnimatorComponent_GetFloat(id, Coral::ScopedString("Speed")), 9.0f);
}
