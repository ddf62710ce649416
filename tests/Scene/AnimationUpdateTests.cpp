// The scene's animation update on the clip and IK paths, its timed events, and sprite sheets.
#include "Scene/AnimationTestSupport.h"

#include "Content/InverseKinematics.h"
#include "Core/Allocator.h"
#include "Scene/Animation/AnimatorEvaluation.h"
#include "Scene/Animation/SceneAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace Zelvane::Testing {

namespace {

	// The order matters: the expected poses below name bones by index, 3 for Foot and 2 for Knee.
	const std::vector<std::string> Limb = { "Root", "Hip", "Knee", "Foot" };

	// One second long (25 ticks at 25 per second), moving the knee.
	Ref<Animation> SecondClip() { return Ref<Animation>::Create("Bend", 25.0f, 25.0f, std::vector<AnimationChannel>{ MovingChannel("Knee", 25.0f) }); }

	// Builds the expected matrices for the tests that pose the skeleton themselves: local
	// transforms to model space, then to skinning matrices. The update's BoneMatrices are compared
	// with the result.
	std::vector<glm::mat4> Skinned(const Skeleton& skeleton, const Pose& local)
	{
		Pose model;
		std::vector<glm::mat4> out;
		ComputeModelTransforms(skeleton, local, model);
		skeleton.ComputeSkinningMatrices(model, out);
		return out;
	}

	// Adds a script recorder to the scene fixture. It sits in an optional because its constructor
	// takes over the global script system and its destructor puts the previous one back, so its
	// lifetime has to be placed by hand inside the base fixture's.
	class AnimationUpdate : public AnimationSceneTest
	{
	protected:
		// After the application's start, which sets the real script system.
		void SetUp() override
		{
			AnimationSceneTest::SetUp();
			m_Scripts.emplace();
		}
		void TearDown() override
		{
			// The recorder goes first, so the previous script system is back in place while the
			// base fixture tears down.
			m_Scripts.reset();
			AnimationSceneTest::TearDown();
		}

		// An animator on the limb mesh with its one-second clip and an event at `eventTime`.
		AnimatorComponent& WithEvent(float eventTime, int32_t clipIndex = -1)
		{
			// The returned reference points into the scene's component storage, so a test that
			// adds more animators must fetch the component again. Creating another mesh asset adds
			// none and leaves it valid.
			Entity entity = Animated(SkinnedMesh(ChainSkeleton(Limb), { SecondClip() }));
			auto& animator = entity.GetComponent<AnimatorComponent>();
			animator.Events.push_back({ eventTime, "OnStep", 7.0f, clipIndex });
			return animator;
		}

		// Plays exactly one step that moves the clip time from `from` to `to`, and returns how
		// many events fired in it. The step is divided by the speed because the update multiplies
		// it back: 0.7 to 0.2 at speed -1 is a step of 0.5. The speed must not be 0. Earlier calls
		// are cleared first, so the count belongs to this step alone.
		size_t CallsFrom(AnimatorComponent& animator, float from, float to)
		{
			Scripts().Calls.clear();
			animator.ClipTime = from;
			Step((to - from) / animator.PlaybackSpeed);
			return Scripts().Calls.size();
		}

		RecordingEventScripts& Scripts() { return *m_Scripts; }

		std::optional<RecordingEventScripts> m_Scripts;
	};

}

TEST_F(AnimationUpdate, LoopedEventsFireOncePerWindowInTheHalfOpenInterval)
{
	AnimatorComponent& animator = WithEvent(0.5f);
	struct Case { float From, To; size_t Calls; };
	// The event is at 0.5 in a one-second clip, and the window leaves out its start and includes
	// its end. So 0.2 to 0.5 fires and 0.5 to 0.7 does not. From 0.9 to 1.6 the looped event comes
	// round at 1.5, which 1.4 does not reach. From 0.9 to 2.6 it comes round at both 1.5 and 2.5,
	// yet one step fires it once.
	for (const Case& c : { Case{ 0.9f, 2.6f, 1 }, Case{ 0.9f, 1.6f, 1 }, Case{ 0.9f, 1.4f, 0 }, Case{ 0.2f, 0.5f, 1 }, Case{ 0.5f, 0.7f, 0 } })
		EXPECT_EQ(CallsFrom(animator, c.From, c.To), c.Calls) << c.From << " to " << c.To;
	ASSERT_EQ(CallsFrom(animator, 0.2f, 0.6f), 1u);
	EXPECT_EQ(Scripts().Calls[0], std::make_pair(std::string("OnStep"), 7.0f));
	// Without Loop the times are used as they are.
	animator.Loop = false;
	// The same window fired while looping, through 1.5. Unlooped, the event exists at 0.5 only,
	// which lies before 0.9.
	EXPECT_EQ(CallsFrom(animator, 0.9f, 1.6f), 0u);
	EXPECT_EQ(CallsFrom(animator, 0.4f, 0.6f), 1u);
}

TEST_F(AnimationUpdate, AnEventAtTheClipStartNeverFires)
{
	AnimatorComponent& animator = WithEvent(0.0f);
	// The window leaves out its start, so time 0 is not in 0 to 0.5. The next two calls wrap past
	// the clip's end, one of them over more than a whole clip, and show that coming round to 0
	// does not count as reaching it either.
	EXPECT_EQ(CallsFrom(animator, 0.0f, 0.5f), 0u);
	EXPECT_EQ(CallsFrom(animator, 0.9f, 1.2f), 0u);
	EXPECT_EQ(CallsFrom(animator, 0.9f, 3.5f), 0u);
}

TEST_F(AnimationUpdate, EventsNeedAForwardSpeedScriptsAndTheirClip)
{
	AnimatorComponent& animator = WithEvent(0.5f, 2);
	// The event asks for clip index 2 while the animator plays index 0 of its own mesh, so the
	// index filters it out.
	EXPECT_EQ(CallsFrom(animator, 0.2f, 0.7f), 0u); // playing its own clip 0
	const AssetHandle other = SkinnedMesh(ChainSkeleton(Limb), { SecondClip() });
	animator.Clip = other;
	// With a separate clip asset set, the same event fires although its index is still 2: the
	// index only picks among the mesh's own clips.
	EXPECT_EQ(CallsFrom(animator, 0.2f, 0.7f), 1u);

	animator.Clip = 0;
	// Back on the own clip with an index of -1, which accepts whichever clip plays. The zero
	// counts that follow therefore come from the missing script instances and the speed, not from
	// the index.
	animator.Events[0].ClipIndex = -1;
	Scripts().HasInstances = false;
	EXPECT_EQ(CallsFrom(animator, 0.2f, 0.7f), 0u);
	Scripts().HasInstances = true;
	animator.PlaybackSpeed = -1.0f;
	// The step itself is positive here, 0.5 seconds; it is the negative speed that moves the time
	// backwards over the event.
	EXPECT_EQ(CallsFrom(animator, 0.7f, 0.2f), 0u);
	// Speed 0 would make CallsFrom divide by zero, so this case sets the time and steps by hand.
	// The call list is still empty from the CallsFrom before it.
	animator.PlaybackSpeed = 0.0f;
	animator.ClipTime = 0.2f;
	Step(1.0f);
	EXPECT_TRUE(Scripts().Calls.empty());
	// A huge or NaN time is not undefined behaviour: the wraps saturate into the whole-clip window,
	// and a NaN time never grows.
	animator.PlaybackSpeed = 1.0f;
	// The step is about 3e38 seconds, still a finite float. The window covers the whole clip, so
	// the event fires once and not once for each loop.
	EXPECT_EQ(CallsFrom(animator, 0.2f, 3e38f), 1u);
	// The step is computed from the NaN start, so both the clip time and the step are NaN here.
	EXPECT_EQ(CallsFrom(animator, std::nanf(""), 1.0f), 0u);
}

TEST_F(AnimationUpdate, ScriptsThatMoveOrRemoveTheAnimatorInsideAnEventLeaveTheUpdateOnTheRightComponent)
{
	const Skeleton skeleton = ChainSkeleton(Limb);
	const Ref<Animation> clip = SecondClip();
	const AssetHandle mesh = SkinnedMesh(skeleton, { clip });
	Entity entity = Animated(mesh);
	// Both events lie in the one window from 0.2 to 0.6, so the second would fire in the same step
	// if the first one's script did not interfere.
	entity.GetComponent<AnimatorComponent>().Events = { { 0.5f, "OnStep", 1.0f, -1 }, { 0.55f, "OnLater", 2.0f, -1 } };
	// The first event grows the animator pool well past its capacity and drops the second event.
	std::vector<Entity> added;
	// The guard lets the callback change the scene only once, however many events call it.
	Scripts().OnCall = [&](Scene&, EntityId) {
		if (!added.empty())
			return;
		for (int i = 0; i < 64; i++)
			added.push_back(Animated(mesh, "Added"));
		// Fetched again because the additions above may have moved the component. Dropping OnLater
		// while the update is walking the events checks that the update looks at the current list,
		// not at one it read before the call.
		entity.GetComponent<AnimatorComponent>().Events.resize(1);
	};
	entity.GetComponent<AnimatorComponent>().ClipTime = 0.2f;
	Step(0.4f);
	ASSERT_EQ(Scripts().Calls.size(), 1u);
	std::vector<glm::mat4> expected;
	// The expected pose is at 0.2 + 0.4 = 0.6, so the step must finish on the moved component and
	// not write to its old place.
	clip->SampleModelTransforms(skeleton, nullptr, 0.6f, true, expected);
	const auto& animator = entity.GetComponent<AnimatorComponent>();
	EXPECT_FLOAT_EQ(animator.ClipTime, 0.6f);
	EXPECT_LT(MaxDifference(animator.BoneMatrices, expected), 1e-5f);
	for (const Entity& other : added)
	{
		// Animators added during the update wait for the next one: their time has not moved and
		// they have no matrices yet.
		EXPECT_EQ(other.GetComponent<AnimatorComponent>().ClipTime, 0.0f);
		EXPECT_TRUE(other.GetComponent<AnimatorComponent>().BoneMatrices.empty());
	}

	// A script that removes the animator, or the whole entity, ends that entity's update.
	for (bool destroy : { false, true })
	{
		Entity doomed = Animated(mesh, "Doomed");
		doomed.GetComponent<AnimatorComponent>().Events = { { 0.5f, "OnStep", 1.0f, -1 }, { 0.55f, "OnLater", 2.0f, -1 } };
		doomed.GetComponent<AnimatorComponent>().ClipTime = 0.2f;
		Scripts().Calls.clear();
		// Replaces the earlier callback. It runs for whichever entity fires an event, so the id
		// check limits the removal to the doomed one.
		Scripts().OnCall = [&](Scene& scene, EntityId id) {
			if (id != doomed.GetHandle())
				return;
			if (destroy)
				scene.DestroyEntity(doomed);
			else
				scene.Registry.Remove<AnimatorComponent>(id);
		};
		Step(0.4f);
		// Only OnLater is counted, since OnStep has to fire to run the removal. OnLater is in the
		// same window and must not follow once its animator is gone.
		EXPECT_EQ(std::count_if(Scripts().Calls.begin(), Scripts().Calls.end(), [](const auto& call) { return call.first == "OnLater"; }), 0) << destroy;
		// Validity is asked first, because a destroyed entity cannot be asked for its components.
		// In the other round the entity is still valid and only the animator is missing.
		EXPECT_FALSE(World->Registry.Valid(doomed.GetHandle()) && doomed.HasComponent<AnimatorComponent>()) << destroy;
	}
}

TEST_F(AnimationUpdate, TheClipPathSkinsTheSampledClipAndKeepsSamplingWhilePaused)
{
	const Skeleton skeleton = ChainSkeleton(Limb);
	const Ref<Animation> clip = SecondClip();
	Entity entity = Animated(SkinnedMesh(skeleton, { clip }));
	auto& animator = entity.GetComponent<AnimatorComponent>();
	Step(0.3f);
	std::vector<glm::mat4> expected;
	clip->SampleModelTransforms(skeleton, nullptr, 0.3f, true, expected);
	EXPECT_FLOAT_EQ(animator.ClipTime, 0.3f);
	EXPECT_LT(MaxDifference(animator.BoneMatrices, expected), 1e-5f);

	animator.Playing = false;
	// Emptied so that the second comparison proves the paused step wrote the matrices itself,
	// rather than finding those of the step before.
	animator.BoneMatrices.clear();
	Step(0.3f);
	EXPECT_FLOAT_EQ(animator.ClipTime, 0.3f);
	EXPECT_LT(MaxDifference(animator.BoneMatrices, expected), 1e-5f);
}

TEST_F(AnimationUpdate, WithoutClipIKOrGraphTheMatricesStayAndIKBendsTheBindPose)
{
	const Skeleton skeleton = ChainSkeleton(Limb);
	Entity entity = Animated(SkinnedMesh(skeleton, { SecondClip() }));
	auto& animator = entity.GetComponent<AnimatorComponent>();
	// The mesh has a single clip, so index 3 names none. With no graph and no IK either, the
	// update has no pose to make and writes nothing.
	animator.AnimationIndex = 3;
	Step(0.1f);
	EXPECT_TRUE(animator.BoneMatrices.empty());

	auto& ik = entity.AddComponent<IKComponent>();
	IKConstraint constraint;
	constraint.EndEffectorBone = "Foot";
	constraint.TargetPosition = { 0.9f, 1.2f, 0.4f };
	constraint.Weight = 0.5f;
	ik.Constraints.push_back(constraint);
	Step(0.1f);
	// The IK component alone is enough to get matrices. With no clip to sample, the solver starts
	// from the bind pose, here with no pole and at half weight.
	Pose local = BindPoseOf(skeleton), model;
	ComputeModelTransforms(skeleton, local, model);
	SolveTwoBoneIK(skeleton, local, model, 3, constraint.TargetPosition, {}, false, 0.5f);
	EXPECT_LT(MaxDifference(animator.BoneMatrices, Skinned(skeleton, local)), 1e-5f);

	// A disabled component, a bone the skeleton lacks and an unknown solve type change nothing.
	const std::vector<glm::mat4> bind = Skinned(skeleton, BindPoseOf(skeleton));
	// The copy gives two constraints that each fail in their own way: the first names a missing
	// bone, the second has a solve type other than the 0, 1 and 2 used in these tests. The update
	// still writes matrices, and they are the plain bind pose.
	ik.Constraints.push_back(ik.Constraints[0]);
	ik.Constraints[0].EndEffectorBone = "Tail";
	ik.Constraints[1].SolveType = 3;
	Step(0.1f);
	EXPECT_LT(MaxDifference(animator.BoneMatrices, bind), 1e-5f);
	// Made valid again, so the second constraint could bend the leg and only the disabled
	// component explains the empty matrices.
	ik.Constraints[1].SolveType = 0;
	ik.Enabled = false;
	animator.BoneMatrices.clear();
	Step(0.1f);
	EXPECT_TRUE(animator.BoneMatrices.empty());
}

TEST_F(AnimationUpdate, AClipMeshWithoutClipsFallsBackToTheOwnClipAndAnotherKindCountsAsNone)
{
	const Skeleton skeleton = ChainSkeleton(Limb);
	const Ref<Animation> clip = SecondClip();
	Entity entity = Animated(SkinnedMesh(skeleton, { clip }));
	auto& animator = entity.GetComponent<AnimatorComponent>();
	std::vector<glm::mat4> expected;
	clip->SampleModelTransforms(skeleton, nullptr, 0.25f, true, expected);
	// The first handle is a skinned mesh with no clips, the second an asset that is not a mesh at
	// all. Both must give the same pose as having no Clip set.
	for (AssetHandle handle : { SkinnedMesh(skeleton), AssetManager::CreateMemoryAsset<AnimatorGraph>() })
	{
		animator.Clip = handle;
		// Each round starts from 0 so that its step lands on 0.25, the time of the expected pose.
		animator.ClipTime = 0.0f;
		Step(0.25f);
		EXPECT_LT(MaxDifference(animator.BoneMatrices, expected), 1e-5f);
	}
	// A static mesh, a disabled animator and an inactive entity are not animated.
	animator.BoneMatrices.clear();
	animator.Enabled = false;
	Step(0.25f);
	EXPECT_TRUE(animator.BoneMatrices.empty());
}

TEST_F(AnimationUpdate, RetargetedClipsMatchTheSourceSkeletonsBones)
{
	Skeleton source = ChainSkeleton({ "mixamorig:Root", "mixamorig:Hip", "mixamorig:Knee" });
	const Ref<Animation> clip = Ref<Animation>::Create("Kick", 25.0f, 25.0f, std::vector<AnimationChannel>{ MovingChannel("mixamorig:Knee", 25.0f) });
	const AssetHandle clipMesh = SkinnedMesh(source, { clip });
	const Skeleton target = ChainSkeleton(Limb);
	// The target mesh has no clips of its own, so a correct pose can only come from the clip
	// asset. Its bones lack the prefix the source names carry, so matching on the full names would
	// leave the knee still.
	Entity entity = Animated(SkinnedMesh(target));
	auto& animator = entity.GetComponent<AnimatorComponent>();
	animator.Clip = clipMesh;
	Step(0.5f);
	// SkinnedMesh took its own copy of the skeleton, so this local one needs its bone index built
	// before it serves as the source of the mapping.
	source.BuildBoneIndex();
	std::vector<glm::mat4> expected;
	clip->SampleModelTransforms(target, &source, 0.5f, true, expected);
	EXPECT_LT(MaxDifference(animator.BoneMatrices, expected), 1e-5f);
}

TEST_F(AnimationUpdate, EntityTargetsAreTakenIntoTheAnimatedEntitysModelSpace)
{
	const Skeleton skeleton = ChainSkeleton(Limb);
	Entity entity = Animated(SkinnedMesh(skeleton));
	auto& transform = entity.GetComponent<TransformComponent>();
	transform.Translation = { 2.0f, -1.0f, 0.5f };
	transform.Rotation = { 0.3f, -0.7f, 0.2f };
	transform.Scale = { 1.5f, 0.8f, 1.2f };
	// Translation, rotation and uneven scale are all set, so leaving any of them out of the
	// conversion shows. The inverse is taken now because the entities created next add transforms
	// to the same storage, after which the reference above should not be used.
	const glm::mat4 inverseWorld = glm::inverse(transform.GetWorldTransform());
	Entity target = World->CreateEntity("Target");
	target.GetComponent<TransformComponent>().Translation = { 2.5f, 0.4f, 1.1f };
	Entity pole = World->CreateEntity("Pole");
	pole.GetComponent<TransformComponent>().Translation = { 4.0f, -3.0f, 0.0f };
	const glm::vec3 fallback(0.9f, 1.2f, 0.4f);
	const glm::vec3 inModel = glm::vec3(inverseWorld * glm::vec4(2.5f, 0.4f, 1.1f, 1.0f));
	EXPECT_LT(glm::length(ResolveIKTarget(*World, target.GetUUID(), fallback, inverseWorld) - inModel), 1e-5f);
	// An unknown id and the zero id both return the fallback as it is. It is already in model
	// space, so it must not go through the inverse, hence the exact comparison.
	EXPECT_EQ(ResolveIKTarget(*World, UUID(0x5EED), fallback, inverseWorld), fallback);
	EXPECT_EQ(ResolveIKTarget(*World, UUID(0), fallback, inverseWorld), fallback);

	// Through the update: the target and the pole entity, or a UUID that names no entity.
	struct Case { UUID Target, Pole; glm::vec3 ExpectedTarget; bool UsePole; };
	const glm::vec3 poleInModel = glm::vec3(inverseWorld * glm::vec4(4.0f, -3.0f, 0.0f, 1.0f));
	auto& ik = entity.AddComponent<IKComponent>();
	ik.Constraints.resize(1);
	IKConstraint& constraint = ik.Constraints[0];
	constraint.EndEffectorBone = "Foot";
	constraint.TargetPosition = fallback;
	// The first case resolves both entities. In the second the target id names no entity and the
	// pole id is 0, so the constraint's own position is used and the pole is off.
	for (const Case& c : { Case{ target.GetUUID(), pole.GetUUID(), inModel, true }, Case{ UUID(0x5EED), UUID(0), fallback, false } })
	{
		constraint.TargetEntity = c.Target;
		constraint.PoleEntity = c.Pole;
		Step(0.1f);
		// The expected pose starts from the bind pose in each round, so a bend carried over from
		// the previous step would show up as a difference.
		Pose local = BindPoseOf(skeleton), model;
		ComputeModelTransforms(skeleton, local, model);
		SolveTwoBoneIK(skeleton, local, model, 3, c.ExpectedTarget, poleInModel, c.UsePole, 1.0f);
		EXPECT_LT(MaxDifference(entity.GetComponent<AnimatorComponent>().BoneMatrices, Skinned(skeleton, local)), 1e-5f) << c.UsePole;
	}
}

TEST_F(AnimationUpdate, SolveTypesRunInListOrderOnTheSampledClip)
{
	const Skeleton skeleton = ChainSkeleton(Limb);
	const Ref<Animation> clip = SecondClip();
	Entity entity = Animated(SkinnedMesh(skeleton, { clip }));
	auto& ik = entity.AddComponent<IKComponent>();
	IKConstraint chain;
	chain.SolveType = 1;
	chain.EndEffectorBone = "Foot";
	chain.TargetPosition = { 0.6f, 1.9f, 0.8f };
	IKConstraint lookAt;
	lookAt.SolveType = 2;
	lookAt.EndEffectorBone = "Knee";
	lookAt.TargetPosition = { -1.0f, 3.0f, 2.0f };
	lookAt.AimAxis = { 0.0f, 1.0f, 0.3f };
	lookAt.Weight = 0.7f;
	struct Case { const char* What; std::vector<IKConstraint> Constraints; };
	// Both orders of the pair are run, because the second solver works on the pose the first one
	// left. An update that sorted the constraints by type would differ from the list order in one
	// of them.
	for (const Case& c : { Case{ "chain", { chain } }, Case{ "look-at", { lookAt } }, Case{ "chain then look-at", { chain, lookAt } },
			 Case{ "look-at then chain", { lookAt, chain } } })
	{
		ik.Constraints = c.Constraints;
		auto& animator = entity.GetComponent<AnimatorComponent>();
		animator.ClipTime = 0.0f;
		Step(0.3f);
		Pose local, model;
		clip->SampleLocalTransforms(skeleton, nullptr, 0.3f, true, local);
		ComputeModelTransforms(skeleton, local, model);
		// The solvers share one local and one model pose, which carries each result into the next.
		// The weights repeat the constraints: 0.7 for the look-at, and 1.0 for the chain, which
		// keeps its default.
		for (const IKConstraint& constraint : c.Constraints)
			if (constraint.SolveType == 1)
				SolveChainIK(skeleton, local, model, 3, 3, constraint.TargetPosition, 1.0f, 10);
			else
				SolveLookAtIK(skeleton, local, model, 2, constraint.TargetPosition, constraint.AimAxis, 0.7f);
		EXPECT_LT(MaxDifference(animator.BoneMatrices, Skinned(skeleton, local)), 1e-5f) << c.What;
	}
}

TEST_F(AnimationUpdate, TheGraphPathSkinsTheEvaluatedPoseAndFiresNoEvents)
{
	const Skeleton skeleton = ChainSkeleton(Limb);
	const AssetHandle mesh = SkinnedMesh(skeleton, { SecondClip() });
	const MeshSource* source = AssetManager::GetAsset<Mesh>(mesh)->Source.Raw();
	Entity entity = Animated(mesh);
	auto& animator = entity.GetComponent<AnimatorComponent>();
	animator.Graph = AssetManager::CreateMemoryAsset<AnimatorGraph>();
	AnimatorState state;
	state.ClipIndex = 0;
	AssetManager::GetAsset<AnimatorGraph>(animator.Graph)->States = { state };
	animator.Events.push_back({ 0.1f, "OnStep", 1.0f, -1 });

	// An animator outside the scene, evaluated directly as the reference. Playback state lives in
	// the component, so the twin must get the same steps in the same number as the scene's
	// animator to stay level with it.
	AnimatorComponent twin;
	twin.Graph = animator.Graph;
	Pose local;
	PosePool pool;
	for (int frame = 0; frame < 3; frame++)
	{
		Step(0.2f);
		ASSERT_TRUE(EvaluateAnimator(twin, source, skeleton, 0.2f, local, pool));
		EXPECT_LT(MaxDifference(animator.BoneMatrices, Skinned(skeleton, local)), 1e-5f) << frame;
	}
	// The event at 0.1 lies within the first step of 0.2 and would fire on the clip path. The clip
	// time also stays at 0, as the graph path does not use it.
	EXPECT_TRUE(Scripts().Calls.empty());
	EXPECT_EQ(animator.ClipTime, 0.0f);

	// A graph handle that names nothing keeps the matrices without IK, and bends the bind pose with it.
	animator.Graph = 12345;
	// One matrix with 3 on its diagonal, for a skeleton of four bones: no skinning would produce
	// it, so finding it unchanged proves that nothing was written.
	const std::vector<glm::mat4> kept = { glm::mat4(3.0f) };
	animator.BoneMatrices = kept;
	Step(0.2f);
	EXPECT_EQ(animator.BoneMatrices, kept);
	IKConstraint constraint;
	constraint.EndEffectorBone = "Foot";
	constraint.TargetPosition = { 0.9f, 1.2f, 0.4f };
	entity.AddComponent<IKComponent>().Constraints = { constraint };
	Step(0.2f);
	// The mesh does have a clip of its own, but a graph handle that fails to resolve does not fall
	// back to it. The IK starts from the bind pose.
	Pose bent = BindPoseOf(skeleton), model;
	ComputeModelTransforms(skeleton, bent, model);
	SolveTwoBoneIK(skeleton, bent, model, 3, constraint.TargetPosition, {}, false, 1.0f);
	EXPECT_LT(MaxDifference(entity.GetComponent<AnimatorComponent>().BoneMatrices, Skinned(skeleton, bent)), 1e-5f);
}

TEST_F(AnimationUpdate, WarmUpdatesAllocateNothingOnTheClipAndGraphPaths)
{
	const Skeleton skeleton = ChainSkeleton(Limb);
	const AssetHandle mesh = SkinnedMesh(skeleton, { SecondClip(), SecondClip(), SecondClip() });
	Animated(mesh, "Clip");
	// A 1D blend tree of two clips, fading into a plain state that never finishes the fade.
	const AssetHandle graphHandle = AssetManager::CreateMemoryAsset<AnimatorGraph>();
	const Ref<AnimatorGraph> graph = AssetManager::GetAsset<AnimatorGraph>(graphHandle);
	// At 0.5 the parameter lies between the two children, placed at 0 and 1, so both clips have to
	// be sampled and blended.
	graph->Parameters = { { "Speed", 0, 0.5f } };
	AnimatorState tree;
	tree.IsBlendTree = true;
	tree.BlendTree.ParameterX = "Speed";
	tree.BlendTree.Children = { { mesh, 0, 0.0f, 0.0f, 1.0f }, { 0, 1, 1.0f, 0.0f, 1.0f } };
	AnimatorTransition fade;
	fade.ToState = 1;
	// The run lasts 23 steps of 0.1 seconds, a tiny part of this duration, so both states are
	// evaluated in every measured step.
	fade.Duration = 1e9f;
	tree.Transitions = { fade };
	AnimatorState other;
	other.ClipIndex = 2;
	graph->States = { tree, other };
	Animated(mesh, "Graph").GetComponent<AnimatorComponent>().Graph = graphHandle;
	// The first steps may allocate while the buffers grow to size, so they are played before the
	// count is taken.
	for (int i = 0; i < 3; i++)
		Step(0.1f);

	// The count is a running total, so only the difference matters. The 20 measured steps make two
	// seconds, which takes the one-second clips through their loop as well.
	const uint64_t before = Allocator::GetStats().AllocationCount;
	for (int i = 0; i < 20; i++)
		Step(0.1f);
	EXPECT_EQ(Allocator::GetStats().AllocationCount - before, 0u);
}

// Sprite sheets

namespace {

	class SpriteAnimationUpdate : public AnimationSceneTest {};

	// The UV rectangle of frame f on a sheet of 4 columns and 2 rows, as left, bottom, right, top.
	// Frames run left to right from the top row, and V grows upwards: frame 0 is (0, 0.5, 0.25, 1)
	// and frame 7 is (0.75, 0, 1, 0.5).
	glm::vec4 Cell(int f) { return { float(f % 4) * 0.25f, 0.5f - float(f / 4) * 0.5f, float(f % 4 + 1) * 0.25f, 1.0f - float(f / 4) * 0.5f }; }

}

TEST_F(SpriteAnimationUpdate, PlayingSheetsAdvanceAndShowTheirFrame)
{
	struct Case { const char* What; bool Loop; float Time; int Frame; };
	// The sheet has 8 frames and the numbers fit 8 frames a second: 0.5 seconds is frame 4, and
	// 1.0 is frame 8, which wraps to 0. Without Loop, 3.0 seconds would be frame 24 and is held at
	// 7.
	for (const Case& c : { Case{ "half a second", true, 0.5f, 4 }, Case{ "wrapped", true, 1.0f, 0 }, Case{ "held", false, 0.875f, 7 },
			 Case{ "held later", false, 3.0f, 7 } })
	{
		Entity entity = World->CreateEntity(c.What);
		auto& animation = entity.AddComponent<SpriteAnimationComponent>();
		animation.Columns = 4;
		animation.Rows = 2;
		animation.Loop = c.Loop;
		// This also advances the entities of the earlier cases, which are not looked at again. The
		// new one starts at 0, so its time equals the step, and that time is stored without
		// wrapping or stopping at the end.
		World->UpdateSpriteAnimations(c.Time);
		EXPECT_FLOAT_EQ(animation.Time, c.Time) << c.What;
		EXPECT_EQ(entity.GetComponent<SpriteComponent>().UVRect, Cell(c.Frame)) << c.What;
	}
}

TEST_F(SpriteAnimationUpdate, SkippedSheetsKeepTheirTimeAndSprite)
{
	Entity noCells = World->CreateEntity("no cells");
	// With no columns there is no cell to show or to divide by, so the sheet is skipped.
	noCells.AddComponent<SpriteAnimationComponent>().Columns = 0;
	Entity disabled = World->CreateEntity("disabled");
	disabled.AddComponent<SpriteAnimationComponent>().Enabled = false;
	Entity parent = World->CreateEntity("parent");
	Entity child = World->CreateEntity("child");
	child.SetParent(parent);
	child.AddComponent<SpriteAnimationComponent>().Columns = 4;
	// Only the parent is switched off; the child's sheet must stop because of its parent.
	World->SetEntityActive(parent.GetHandle(), false);
	Entity stopped = World->CreateEntity("stopped");
	auto& stoppedAnimation = stopped.AddComponent<SpriteAnimationComponent>();
	stoppedAnimation.Columns = 4;
	stoppedAnimation.Rows = 2;
	stoppedAnimation.Playing = false;
	// Start frame 12 is past the last cell of the sheet, 7. The sprite must show cell 7, whereas
	// wrapping 12 by 8 would give cell 4.
	stoppedAnimation.StartFrame = 12;
	stoppedAnimation.Time = 0.25f;

	World->UpdateSpriteAnimations(0.5f);
	for (Entity entity : { noCells, disabled, child })
	{
		EXPECT_EQ(entity.GetComponent<SpriteAnimationComponent>().Time, 0.0f) << entity.GetName();
		// The full rectangle is what a sprite has before a sheet touches it.
		EXPECT_EQ(entity.GetComponent<SpriteComponent>().UVRect, glm::vec4(0, 0, 1, 1)) << entity.GetName();
	}
	EXPECT_EQ(stoppedAnimation.Time, 0.25f);
	// A stopped sheet is not skipped like the others: its time stands still, but its frame is
	// still written to the sprite.
	EXPECT_EQ(stopped.GetComponent<SpriteComponent>().UVRect, Cell(7));
}

}
