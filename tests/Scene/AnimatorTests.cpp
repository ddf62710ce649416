// The animator state machine: transitions, cross-fades, blend trees and layers.
#include "Scene/AnimationTestSupport.h"

#include "Scene/Animation/AnimatorEvaluation.h"

#include <gtest/gtest.h>

namespace Zelvane::Testing {

namespace {

	// Bone order fixes the matrix index the tests read: Root is Local[0], Hip is Local[1] and Knee
	// is Local[2].
	const std::vector<std::string> Limb = { "Root", "Hip", "Knee" };

	// A layer in `state` at `time`, fading to `next` when it is not -1.
	AnimatorLayerState LayerIn(int32_t state, float time = 0.0f, int32_t next = -1)
	{
		// The other fields keep their defaults, so a layer written this way drops whatever fade
		// the previous frames had left running.
		AnimatorLayerState layer;
		layer.CurrentState = state;
		layer.StateTime = time;
		layer.NextState = next;
		return layer;
	}

	// A clip that holds the hip at x (and the knee at 2x) for `seconds`.
	Ref<Animation> HoldClip(float x, float seconds = 2.0f)
	{
		// A single key makes the sampled value the same at every time, so a test can read which
		// clips are blended from the hip alone, whatever the state time. The empty lists leave the
		// other two tracks without keys.
		AnimationChannel hip{ "Hip", { { 0.0f, { x, 0, 0 } } }, {}, {} };
		AnimationChannel knee{ "Knee", { { 0.0f, { 2 * x, 0, 0 } } }, {}, {} };
		// Length is given in ticks at 10 ticks per second: the default 2 seconds becomes 20 ticks.
		// The exit-time cases depend on this 2 second loop.
		return Ref<Animation>::Create("Hold", seconds * 10.0f, 10.0f, std::vector<AnimationChannel>{ hip, knee });
	}

	// The index points into the list passed to SetAnimations. ClipSource stays at its default, so
	// the state plays a clip of the entity's own mesh.
	AnimatorState ClipState(int32_t clip, const std::string& name = "State")
	{
		AnimatorState state;
		state.Name = name;
		state.ClipIndex = clip;
		return state;
	}

	// No condition and no exit time are set, so such a transition starts on the first frame that
	// considers it, even one with a delta of zero.
	AnimatorTransition To(int32_t state, float duration = 0.25f)
	{
		AnimatorTransition transition;
		transition.ToState = state;
		transition.Duration = duration;
		return transition;
	}

	// Keeps one animator component across the frames of a test, since layer state, fades and
	// parameters carry over from one Frame call to the next. Each test gets a fresh fixture.
	class AnimatorTest : public AnimationSceneTest
	{
	protected:
		void SetUp() override
		{
			AnimationSceneTest::SetUp();
			// Clips hold the hip at 0, 10, 20 and 30.
			Source = Ref<MeshSource>::Create(std::vector<MeshVertex>(3), std::vector<uint32_t>{ 0, 1, 2 }, std::vector<Submesh>{});
			Source->SetSkeleton(ChainSkeleton(Limb), {});
			// Clip i puts the hip at 10 * i, so the hip's x reveals the blend weights: 15 means
			// clips 1 and 2 at one half each.
			Source->SetAnimations({ HoldClip(0), HoldClip(10), HoldClip(20), HoldClip(30) });
			Animator.Graph = AssetManager::CreateMemoryAsset<AnimatorGraph>();
			// Points at the same asset the component's handle names, so edits made through Graph
			// reach the next evaluation without a change of handle, and therefore without a
			// restart.
			Graph = AssetManager::GetAsset<AnimatorGraph>(Animator.Graph);
			Graph->States = { ClipState(0, "Idle"), ClipState(1, "Wave"), ClipState(2, "Jump") };
		}

		// The hip's x after one frame.
		float Frame(float dt = 0.1f)
		{
			// EXPECT_TRUE records a failure but carries on, hence the size check before Local[1]
			// is read. Column 3 of the matrix holds the translation, and -1 is a value that none
			// of the fixture's clips gives.
			EXPECT_TRUE(EvaluateAnimator(Animator, Source.Raw(), Source->Skeleton, dt, Local, Pool));
			return Local.size() > 1 ? Local[1][3].x : -1.0f;
		}

		Ref<MeshSource> Source;
		Ref<AnimatorGraph> Graph;
		AnimatorComponent Animator;
		Pose Local;
		PosePool Pool;
	};

}

TEST_F(AnimatorTest, AMissingOrEmptyGraphGivesNoPose)
{
	// A recognizable one-bone pose: the last check shows that a failed evaluation leaves the
	// output as it was instead of clearing it.
	Local = { glm::mat4(3.0f) };
	AnimatorComponent none;
	none.Graph = 12345;
	EXPECT_FALSE(EvaluateAnimator(none, Source.Raw(), Source->Skeleton, 0.1f, Local, Pool));
	// This handle does resolve, but the graph has no states to play.
	none.Graph = AssetManager::CreateMemoryAsset<AnimatorGraph>();
	EXPECT_FALSE(EvaluateAnimator(none, Source.Raw(), Source->Skeleton, 0.1f, Local, Pool));
	EXPECT_EQ(Local, Pose{ glm::mat4(3.0f) });
}

TEST_F(AnimatorTest, ExitTimeOpensOnlyTheEndOfEachLoopAndNeverOutOfABlendTree)
{
	AnimatorTransition exit = To(1);
	exit.HasExitTime = true;
	exit.ExitTime = 0.9f;
	Graph->States[0].Transitions = { exit };
	// Lets the component take up the graph first. Taking up a graph restarts its layers, so
	// without this frame the first state time set below would be lost.
	Frame(0.0f);
	struct Case { float StateTime; bool Starts; };
	// Exit time is compared with the fraction of the current loop. Over the 2 second clip, 1.7 is
	// 0.85 (closed), 1.85 is 0.925 (open), 2.1 is 0.05 into the second loop (closed again) and
	// 3.85 is 0.925 of it (open).
	for (const Case& c : { Case{ 1.7f, false }, Case{ 1.85f, true }, Case{ 2.1f, false }, Case{ 3.85f, true } })
	{
		// Starting 0.01 early makes the frame end exactly on the listed time.
		Animator.BaseLayer = LayerIn(0, c.StateTime - 0.01f);
		Frame(0.01f);
		EXPECT_EQ(Animator.BaseLayer.NextState >= 0, c.Starts) << c.StateTime;
	}
	Graph->States[0].IsBlendTree = true;
	// The frame ends at 1.9 seconds, which would be 0.95 of the clip's loop, yet the exit time of
	// 0.9 stays shut for a blend tree. Only lowering it to 0 lets the transition start.
	Animator.BaseLayer = LayerIn(0, 1.89f);
	Frame(0.01f);
	EXPECT_EQ(Animator.BaseLayer.NextState, -1);
	Graph->States[0].Transitions[0].ExitTime = 0.0f;
	Frame(0.01f);
	EXPECT_EQ(Animator.BaseLayer.NextState, 1);
}

TEST_F(AnimatorTest, CrossFadesFollowTheirCurveAndDuration)
{
	Graph->States[0].Transitions = { To(1, 1.0f) };
	EXPECT_FLOAT_EQ(Frame(0.0f), 0.0f); // the fade starts and has not progressed
	// The default curve eases as 3t² - 2t³: at a quarter of the fade this is 0.1875 - 0.03125 =
	// 0.15625, so the hip has moved that share of the way from 0 to 10.
	EXPECT_NEAR(Frame(0.25f), 10.0f * 0.15625f, 1e-4f);
	EXPECT_EQ(Animator.BaseLayer.NextState, 1);
	// Progress reaches 1 here, and the switch of states happens within this same frame, not on the
	// next one.
	EXPECT_NEAR(Frame(0.75f), 10.0f, 1e-4f);
	EXPECT_EQ(Animator.BaseLayer.CurrentState, 1);
	EXPECT_EQ(Animator.BaseLayer.NextState, -1);

	// Duration 0 (and a NaN one) takes one frame; an empty curve holds the current state until the switch.
	for (float duration : { 0.0f, std::nanf("") })
	{
		Graph->States[1].Transitions = { To(2, duration) };
		// The first pass ends in state 2, so each pass must be put back in state 1 with no fade
		// running.
		Animator.BaseLayer = LayerIn(1);
		Frame(0.02f);
		EXPECT_EQ(Animator.BaseLayer.CurrentState, 2) << duration;
		EXPECT_EQ(Animator.BaseLayer.NextState, -1) << duration;
	}
	Graph->States[2].Transitions = { To(0, 0.5f) };
	// An empty curve evaluates to 0, so the hip stays at 20 through both frames. The first frame
	// starts the fade and also counts towards it: 0.25 + 0.25 fills the 0.5 duration, and only the
	// current state changes.
	Graph->States[2].Transitions[0].BlendCurve.clear();
	EXPECT_NEAR(Frame(0.25f), 20.0f, 1e-4f);
	EXPECT_NEAR(Frame(0.25f), 20.0f, 1e-4f);
	EXPECT_EQ(Animator.BaseLayer.CurrentState, 0);
}

TEST_F(AnimatorTest, AnyStateTransitionsComeFirstAndNeverReenterTheCurrentState)
{
	Graph->States[0].Transitions = { To(1) };
	// The entry for state 0 is passed over because state 0 is current, so the next any-state entry
	// wins, ahead of the state's own transition to 1.
	Graph->AnyStateTransitions = { To(0), To(2) };
	Frame();
	EXPECT_EQ(Animator.BaseLayer.NextState, 2);
	Graph->AnyStateTransitions = { To(0) };
	// Ends the fade to state 2 left by the frame above. With only a self-targeting any-state
	// entry, the search goes on to the state's own list.
	Animator.BaseLayer = LayerIn(0);
	Frame();
	EXPECT_EQ(Animator.BaseLayer.NextState, 1);
}

TEST_F(AnimatorTest, ATriggerIsConsumedByTheFirstLayerThatStartsOnIt)
{
	Graph->Parameters = { { "Go", int32_t(AnimatorParameterType::Trigger), 0.0f }, { "Speed", 0, 0.5f } };
	AnimatorTransition onGo = To(1);
	onGo.Conditions = { { "Go", int32_t(AnimatorConditionMode::If), 0.0f } };
	Graph->States[0].Transitions = { onGo };
	AnimatorLayer layer;
	layer.States = { ClipState(0), ClipState(3) };
	layer.States[0].Transitions = { onGo };
	Graph->Layers = { layer };
	// Nothing starts while the trigger is 0. This frame also fills the parameters from the graph's
	// defaults, which would overwrite a value set before it.
	Frame();
	EXPECT_EQ(Animator.BaseLayer.NextState, -1);
	Animator.Parameters["Go"] = 1.0f;
	Frame();
	EXPECT_EQ(Animator.BaseLayer.NextState, 1);
	// The upper layer waits on the same trigger, but the base layer is handled first and resets it
	// to 0, so the condition no longer holds here.
	EXPECT_EQ(Animator.LayerStates[0].NextState, -1);
	EXPECT_EQ(Animator.Parameters["Go"], 0.0f);
}

TEST_F(AnimatorTest, BlendTreesWeighTheirChildrenByTheParameters)
{
	Graph->Parameters = { { "X", 0, 0.0f }, { "Y", 0, 0.0f } };
	AnimatorState& tree = Graph->States[0];
	tree.IsBlendTree = true;
	tree.BlendTree.ParameterX = "X";
	tree.BlendTree.ParameterY = "Y";
	// Listed out of order: the one-dimensional rule sorts by position.
	tree.BlendTree.Children = { { 0, 2, 2.0f, 0.0f, 1.0f }, { 0, 0, 0.0f, 0.0f, 1.0f }, { 0, 1, 1.0f, 1.0f, 1.0f } };
	// Takes up the graph before any parameter is written, since doing so resets the parameters to
	// their defaults.
	Frame();
	struct Case { int32_t Type; float X, Y, Hip; };
	// Type 0 uses X alone: 1.5 lies halfway between the children at 1 and 2, giving 15, while -3
	// and 9 clamp to the end children. Type 1 at a child's exact position gives that child alone,
	// where an inverse distance would divide by zero.
	for (const Case& c : { Case{ 0, 1.5f, 0, 15.0f }, Case{ 0, -3.0f, 0, 0.0f }, Case{ 0, 9.0f, 0, 20.0f }, Case{ 1, 1.0f, 1.0f, 10.0f },
			 Case{ 1, 2.0f, 0.0f, 20.0f } })
	{
		tree.BlendTree.Type = c.Type;
		Animator.Parameters["X"] = c.X;
		Animator.Parameters["Y"] = c.Y;
		EXPECT_NEAR(Frame(), c.Hip, 1e-4f) << c.Type << " at " << c.X << ", " << c.Y;
	}
	// Two-dimensional weights are inverse squared distances: (1, 0) lies 1 from every child.
	tree.BlendTree.Type = 1;
	Animator.Parameters["X"] = 1.0f;
	Animator.Parameters["Y"] = 0.0f;
	EXPECT_NEAR(Frame(), (20.0f * 1.0f + 0.0f * 1.0f + 10.0f * 1.0f) / 3.0f, 1e-3f);
}

TEST_F(AnimatorTest, LayersOverrideMaskedBonesAddToTheBaseAndTinyWeightsAreSkipped)
{
	Frame();
	const Pose base = Local;
	AnimatorLayer layer;
	layer.States = { ClipState(3) };
	// Even this weight would move the hip by 30 * 0.00005 = 0.0015, far above the tolerance below,
	// so a match means the layer was skipped and not just faint.
	layer.Weight = 0.00005f;
	Graph->Layers = { layer };
	Frame();
	EXPECT_LT(MaxDifference(Local, base), 1e-5f);

	Graph->Layers[0].Weight = 0.5f;
	// Only the knee is listed, so the hip must keep its base value although the layer's clip moves
	// it too.
	Graph->Layers[0].Mask = { "Knee" };
	Frame();
	EXPECT_LT(MaxDifference(Local[1], base[1]), 1e-5f);
	EXPECT_NEAR(Local[2][3].x, 30.0f, 1e-4f); // halfway from 0 to 60

	// An additive layer that plays the bind pose adds nothing to a base that is not the bind pose.
	Graph->States[0].ClipIndex = 1;
	// Without layers, the saved pose is the base state alone, with the hip at 10.
	Graph->Layers.clear();
	Frame();
	const Pose waving = Local;
	// A clip with no channels leaves each bone at its bind transform. The base state now plays
	// clip 1, so replacing clip 0 affects only the layer.
	Source->Animations[0] = Ref<Animation>::Create("Bind", 10.0f, 10.0f, std::vector<AnimationChannel>{});
	layer.States[0].ClipIndex = 0;
	// Additive motion is measured from the bind pose, so this clip's offset is zero even at full
	// weight. An override layer would replace the waving pose here. The mask was set on the
	// graph's copy, so this layer has none.
	layer.BlendMode = int32_t(AnimatorLayerBlendMode::Additive);
	layer.Weight = 1.0f;
	Graph->Layers = { layer };
	Frame();
	EXPECT_LT(MaxDifference(Local, waving), 1e-4f);
}

TEST_F(AnimatorTest, AGraphChangeRestartsFromItsDefaultsAndStatesOutsideTheListFallBack)
{
	Graph->Parameters = { { "Speed", 0, 0.25f } };
	Graph->DefaultState = 2;
	Frame();
	// Both edits must vanish with the graph change: Speed takes the new default of 0.75 and Other,
	// which the new graph does not declare, is dropped.
	Animator.Parameters["Speed"] = 9.0f;
	Animator.Parameters["Other"] = 1.0f;
	EXPECT_EQ(Animator.BaseLayer.CurrentState, 2);

	const AssetHandle second = AssetManager::CreateMemoryAsset<AnimatorGraph>();
	Ref<AnimatorGraph> next = AssetManager::GetAsset<AnimatorGraph>(second);
	next->States = { ClipState(3), ClipState(1) };
	next->DefaultState = 7; // out of range: state 0
	next->Parameters = { { "Speed", 0, 0.75f } };
	Animator.Graph = second;
	EXPECT_NEAR(Frame(), 30.0f, 1e-4f);
	EXPECT_EQ(Animator.Parameters, (AnimatorParameters{ { "Speed", 0.75f } }));
	EXPECT_EQ(Animator.BaseLayer.CurrentState, 0);

	// The graph lost states under a running fade: the fade ends, the state falls back to the default.
	Animator.BaseLayer = LayerIn(5, 0.0f, 4);
	next->DefaultState = 1;
	EXPECT_NEAR(Frame(), 10.0f, 1e-4f);
	EXPECT_EQ(Animator.BaseLayer.NextState, -1);
}

TEST_F(AnimatorTest, HandlesOfAnotherAssetKindCountAsNone)
{
	// A Graph naming a mesh gives no pose.
	AnimatorComponent meshAsGraph;
	// The handle resolves to a real asset, so the lookup has to check the kind as well as the
	// existence.
	meshAsGraph.Graph = SkinnedMesh(ChainSkeleton(Limb), { HoldClip(40) });
	Local = { glm::mat4(3.0f) };
	EXPECT_FALSE(EvaluateAnimator(meshAsGraph, Source.Raw(), Source->Skeleton, 0.1f, Local, Pool));
	EXPECT_EQ(Local, Pose{ glm::mat4(3.0f) });

	// A ClipSource naming a graph plays the entity's own clip, for a state and a blend-tree child.
	Graph->States[0].ClipSource = Animator.Graph;
	Graph->States[0].ClipIndex = 1;
	EXPECT_NEAR(Frame(), 10.0f, 1e-4f);
	Graph->States[0].IsBlendTree = true;
	// A lone child gets the full weight wherever it sits, so the hip shows clip 2 directly.
	Graph->States[0].BlendTree.Children = { { Animator.Graph, 2, 0.0f, 0.0f, 1.0f } };
	EXPECT_NEAR(Frame(), 20.0f, 1e-4f);
}

TEST_F(AnimatorTest, WhilePausedTimesStandButFadesFinish)
{
	// The first frame starts the fade and adds 0.1, the second brings it to 0.25, past the 0.2
	// duration. Fade progress uses the frame's delta even while state times stand still.
	Graph->States[0].Transitions = { To(1, 0.2f) };
	Animator.Playing = false;
	Frame(0.1f);
	EXPECT_EQ(Animator.BaseLayer.StateTime, 0.0f);
	Frame(0.15f);
	EXPECT_EQ(Animator.BaseLayer.CurrentState, 1);
	EXPECT_EQ(Animator.BaseLayer.StateTime, 0.0f);
}

TEST(PoseBlending, OppositeQuaternionsAverageToTheFirstAndCurvesFollowTheirKeys)
{
	const glm::quat q = glm::angleAxis(0.8f, glm::normalize(glm::vec3(1, 1, 0)));
	const Pose a = { ComposeTransform({ 1, 0, 0 }, q, glm::vec3(1.0f)) };
	// q and -q are the same rotation, but a plain weighted sum of the two is zero. The blend has
	// to bring them to the same sign first.
	const Pose b = { ComposeTransform({ 3, 0, 0 }, -q, glm::vec3(1.0f)) };
	Pose out;
	BlendWeightedPoses({ { &a, 0.5f }, { &b, 0.5f } }, out);
	ASSERT_EQ(out.size(), 1u);
	// The absolute value accepts either sign of the result, since both describe the same rotation.
	EXPECT_NEAR(std::abs(glm::dot(DecomposeTransform(out[0]).Rotation, q)), 1.0f, 1e-5f);
	EXPECT_NEAR(out[0][3].x, 2.0f, 1e-5f);
	// Empty input clears the output, so no pose from the previous blend is left behind.
	BlendWeightedPoses({}, out);
	EXPECT_TRUE(out.empty());

	EXPECT_FLOAT_EQ(EvaluateBlendCurve(MakeDefaultBlendCurve(), 0.25f), 0.15625f);
	EXPECT_EQ(EvaluateBlendCurve({}, 0.5f), 0.0f);
	// With a single key, its value also holds for times beyond it.
	EXPECT_EQ(EvaluateBlendCurve({ { 0.5f, 0.7f, 0, 0 } }, 0.9f), 0.7f);
	// A steep tangent overshoots; the caller clamps.
	EXPECT_GT(EvaluateBlendCurve({ { 0, 0, 0, 8 }, { 1, 1, 0, 0 } }, 0.3f), 1.0f);
}

}
