/*
 * Checks the path from a clip's keys to skinning matrices. Time in seconds becomes a tick,
 * channels are interpolated at that tick, each bone finds its channel by name or through a source
 * skeleton, and the local pose is then combined down the bone chain. Clips and skeletons are
 * synthetic, with motion simple enough that the expected transforms can be worked out by hand or
 * rebuilt from the same parts.
 */
#include "support/SyntheticSkeleton.h"

#include <gtest/gtest.h>

namespace Zelvane::Testing {

namespace {

	// By default a clip is 100 ticks at 25 per second, so it lasts four seconds.
	Ref<Animation> Clip(std::vector<AnimationChannel> channels, float duration = 100.0f, float ticksPerSecond = 25.0f)
	{
		return Ref<Animation>::Create("Clip", duration, ticksPerSecond, std::move(channels));
	}

	// glm matrices are stored by column, and the fourth column holds the translation.
	glm::vec3 TranslationOf(const glm::mat4& m) { return glm::vec3(m[3]); }

}

TEST(AnimationSampling, LoopingWrapsTheTickAndOtherwiseOnlyTheTopIsClamped)
{
	const Skeleton skeleton = ChainSkeleton({ "Hips" });
	const Ref<Animation> clip = Clip({ MovingChannel("Hips", 100.0f) });
	struct Case { float Seconds; bool Loop; float Tick; };
	// The channel moves x by one unit per tick, so x shows the tick that was sampled. Five seconds
	// are 125 ticks: 25 when looping, 100 when clamped. Minus one second reads 0 in both modes, so
	// looping does not wrap a negative time to 75, and NaN reads 0 as well.
	for (const Case& c : { Case{ 5.0f, true, 25.0f }, Case{ 5.0f, false, 100.0f }, Case{ -1.0f, true, 0.0f }, Case{ -1.0f, false, 0.0f },
			 Case{ 2.0f, true, 50.0f }, Case{ std::nanf(""), true, 0.0f } })
	{
		std::vector<glm::mat4> local;
		clip->SampleLocalTransforms(skeleton, nullptr, c.Seconds, c.Loop, local);
		ASSERT_EQ(local.size(), 1u);
		EXPECT_NEAR(TranslationOf(local[0]).x, c.Tick, 1e-4f) << c.Seconds << " loop " << c.Loop;
	}
}

TEST(AnimationSampling, ChannelInterpolationBlendsKeysAndTakesTheShorterArc)
{
	const glm::quat q = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
	AnimationChannel channel;
	// q and -q are the same rotation with a dot product of -1. A blend that does not flip one sign
	// would leave that rotation on the way between them.
	channel.RotationKeys = { RotationKey(0.0f, q), RotationKey(10.0f, -q) };
	channel.PositionKeys = { { 0.0f, { 0, 0, 0 } }, { 10.0f, { 10, 20, 30 } } };
	channel.ScaleKeys = { { 0.0f, { 2, 2, 2 } } }; // one key: used as stored
	const TransformParts mid = DecomposeMatrix(channel.Interpolate(5.0f));
	// The absolute value accepts either sign, as both stand for the same rotation.
	EXPECT_NEAR(std::abs(glm::dot(mid.Rotation, q)), 1.0f, 1e-5f); // no spin through the long way
	EXPECT_NEAR(glm::length(mid.Translation - glm::vec3(5, 10, 15)), 0.0f, 1e-5f);
	EXPECT_NEAR(mid.Scale.x, 2.0f, 1e-5f);
	// Before the first key and after the last the end keys hold; no keys give the identity.
	EXPECT_NEAR(TranslationOf(channel.Interpolate(-3.0f)).x, 0.0f, 1e-6f);
	EXPECT_NEAR(TranslationOf(channel.Interpolate(99.0f)).z, 30.0f, 1e-5f);
	EXPECT_EQ(AnimationChannel{}.Interpolate(3.0f), glm::mat4(1.0f));
}

TEST(AnimationSampling, BonesFindChannelsByExactNameThenHumanoidKeyAndOthersKeepTheirBind)
{
	const Skeleton skeleton = ChainSkeleton({ "Hips", "Spine", "Neck" });
	// "rig:Spine" reaches Spine through its key; nothing drives Neck.
	const Ref<Animation> clip = Clip({ MovingChannel("Hips", 100.0f), MovingChannel("rig:Spine", 100.0f, 1.0f) });
	std::vector<glm::mat4> local;
	// One second at 25 ticks per second samples tick 25, which the direct Interpolate calls below
	// use.
	clip->SampleLocalTransforms(skeleton, nullptr, 1.0f, true, local);
	ASSERT_EQ(local.size(), 3u);
	EXPECT_LT(MaxDifference(local[0], clip->Channels[0].Interpolate(25.0f)), 1e-5f);
	EXPECT_LT(MaxDifference(local[1], clip->Channels[1].Interpolate(25.0f)), 1e-5f);
	// Exact equality: an undriven bone's bind transform is taken over as stored, not taken apart
	// and rebuilt.
	EXPECT_EQ(local[2], skeleton.Bones[2].LocalBindTransform);

	// Starts with an entry, so the test shows that an empty skeleton clears old output.
	std::vector<glm::mat4> none = { glm::mat4(2.0f) };
	clip->SampleLocalTransforms(Skeleton{}, nullptr, 1.0f, true, none);
	EXPECT_TRUE(none.empty());
}

TEST(AnimationSampling, RetargetingCarriesTheSourceBonesChannelThroughBothBindPoses)
{
	Skeleton target = ChainSkeleton({ "Hips", "LeftUpLeg", "Tail" });
	Skeleton source = ChainSkeleton({ "mixamorig:Hips", "mixamorig:LeftUpLeg" });
	// A bind pose with offset and rotation, so that leaving out its inverse, or multiplying in
	// another order, changes the result.
	source.Bones[0].LocalBindTransform = Trs({ 0, 2, 0 }, 0.9f, { 1, 0, 0 });
	source.BuildBoneIndex();
	// Hips: exact source name; LeftUpLeg: the source bone has no channel; Tail: no source bone, and
	// the channel of its exact name is not used on this path.
	const Ref<Animation> clip = Clip({ MovingChannel("mixamorig:Hips", 100.0f), MovingChannel("Tail", 100.0f) });
	std::vector<glm::mat4> local;
	clip->SampleLocalTransforms(target, &source, 2.0f, false, local);
	ASSERT_EQ(local.size(), 3u);
	// The inverse source bind turns the sampled pose into a change from the source's rest pose,
	// which is then applied to the target's bind. If the channel held exactly the source bind, the
	// target would stay in its own. Two seconds are tick 50.
	const glm::mat4 expected = target.Bones[0].LocalBindTransform * glm::inverse(source.Bones[0].LocalBindTransform) * clip->Channels[0].Interpolate(50.0f);
	EXPECT_LT(MaxDifference(local[0], expected), 1e-5f);
	EXPECT_EQ(local[1], target.Bones[1].LocalBindTransform);
	EXPECT_EQ(local[2], target.Bones[2].LocalBindTransform);
}

TEST(AnimationSampling, ModelTransformsAreTheSkinningMatricesOfTheLocalPose)
{
	const Skeleton skeleton = ChainSkeleton({ "Hips", "Spine", "Chest", "Neck" });
	const Ref<Animation> clip = Clip({ MovingChannel("Spine", 100.0f), MovingChannel("Neck", 100.0f, -0.8f) });
	std::vector<glm::mat4> local, model, expected, sampled;
	clip->SampleLocalTransforms(skeleton, nullptr, 1.3f, true, local);
	ComputeModelTransforms(skeleton, local, model);
	skeleton.ComputeSkinningMatrices(model, expected);
	// The single call must equal the three steps above; its output already includes the inverse
	// bind matrices, so it must not be passed through ComputeSkinningMatrices again.
	clip->SampleModelTransforms(skeleton, nullptr, 1.3f, true, sampled);
	EXPECT_LT(MaxDifference(sampled, expected), 1e-5f);
	// The bind pose skins to the global inverse alone.
	ComputeModelTransforms(skeleton, BindPoseOf(skeleton), model);
	// In the bind pose each bone's model transform cancels its inverse bind matrix.
	skeleton.ComputeSkinningMatrices(model, sampled);
	// The last bone of the chain is checked because its transform gathers those of all its
	// parents.
	EXPECT_LT(MaxDifference(sampled[3], skeleton.GlobalInverseTransform), 1e-5f);
}

}
