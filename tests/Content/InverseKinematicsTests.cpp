/*
 * Checks the quaternion and matrix helpers and the two-bone, chain and look-at solvers on small
 * generated skeletons. A solver takes a rig with its local and model poses and updates both, so
 * the model pose has to be computed before the call, which Posed does in its constructor. The
 * tests then read joint positions from the model pose and own rotations from the local one, and
 * use Drift to show that the two still agree. Chain results are compared with Fabrik, a separate
 * solver that works on bare positions.
 */
#include "support/SyntheticSkeleton.h"

#include "Content/InverseKinematics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace Zelvane::Testing {

namespace {

	glm::vec3 At(const Pose& model, int bone) { return glm::vec3(model[size_t(bone)][3]); }

	// A skeleton posed in its bind pose, with both pose lists ready for a solver.
	struct Posed
	{
		// Members are initialised in the order they are declared, so Rig has to stay declared
		// above Local, which is built from it.
		explicit Posed(const std::vector<std::string>& names) : Rig(ChainSkeleton(names)), Local(BindPoseOf(Rig))
		{
			ComputeModelTransforms(Rig, Local, Model);
		}

		// Needs a bone with a parent: a root's ParentIndex of -1 would become a huge index in At.
		float SegmentLength(int child) const { return glm::length(At(Model, child) - At(Model, Rig.Bones[size_t(child)].ParentIndex)); }

		// The model pose is still the product of the local one.
		float Drift() const
		{
			Pose expected;
			ComputeModelTransforms(Rig, Local, expected);
			return MaxDifference(expected, Model);
		}

		Skeleton Rig;
		Pose Local;
		Pose Model;
	};

	// The bone numbers in the two-bone tests refer to this list: Hip is 1, Knee 2 and Foot 3, and
	// solving for 3 turns 1 and 2.
	const std::vector<std::string> Limb = { "Root", "Hip", "Knee", "Foot" };

	// Draws from a cube, not a ball, so a point can lie up to sqrt(3) * radius from the centre.
	glm::vec3 RandomPoint(std::mt19937& random, float radius)
	{
		std::uniform_real_distribution<float> d(-radius, radius);
		return { d(random), d(random), d(random) };
	}

	// The end bone's rotation relative to its parent.
	glm::quat OwnRotation(const Posed& posed, int bone) { return DecomposeMatrix(posed.Local[size_t(bone)]).Rotation; }

	// Ten forward-and-backward reaching passes over the joint positions.
	std::vector<glm::vec3> Fabrik(std::vector<glm::vec3> p, const glm::vec3& target)
	{
		const size_t n = p.size();
		// len[k] is the bone between joints k and k + 1, so there is one entry fewer than joints,
		// and p must not be empty.
		std::vector<float> len(n - 1);
		float total = 0.0f;
		for (size_t k = 0; k + 1 < n; k++)
			total += len[k] = glm::length(p[k + 1] - p[k]);
		const glm::vec3 root = p[0];
		// A target at or beyond the summed length gives a straight line: with bones of 1 and 1 and
		// a target 3 away, the joints end 1 and 2 along the way.
		if (glm::length(target - root) >= total)
		{
			for (size_t k = 1; k < n; k++)
				p[k] = p[k - 1] + glm::normalize(target - root) * len[k - 1];
			return p;
		}
		for (int pass = 0; pass < 10; pass++)
		{
			// Pins the end to the target and walks to the root; with 5 joints k runs 3, 2, 1, 0.
			// This can pull the root off its place.
			p[n - 1] = target;
			for (size_t k = n - 1; k-- > 0;)
				p[k] = p[k + 1] + glm::normalize(p[k] - p[k + 1]) * len[k];
			// Puts the root back and walks outward, so a pass ends with the root in place and the
			// lengths restored, and what remains is the end's distance from the target.
			p[0] = root;
			for (size_t k = 1; k < n; k++)
				p[k] = p[k - 1] + glm::normalize(p[k] - p[k - 1]) * len[k - 1];
			if (glm::length(p[n - 1] - target) < 1e-5f)
				break;
		}
		return p;
	}

}

TEST(SkeletonPose, QuaternionHelpersFollowTheirRules)
{
	const glm::quat identity(1, 0, 0, 0);
	EXPECT_EQ(NormalizeQuat(glm::quat(0, 0, 0, 0)), identity);
	// Opposite directions: a half turn about the first axis candidate that is not zero.
	const glm::quat aboutZ = QuatFromTo({ 0, 1, 0 }, { 0, -1, 0 });
	EXPECT_NEAR(aboutZ.w, 0.0f, 1e-6f);
	// Not exactly 0, as the cosine of a quarter circle in float is about -4.4e-8.
	EXPECT_NE(aboutZ.w, 0.0f);
	EXPECT_NEAR(glm::length(glm::vec3(aboutZ.x, aboutZ.y, aboutZ.z) - glm::vec3(0, 0, 1)), 0.0f, 1e-6f);
	// Fits trying the x axis first and then y: x cross (0, 1, 0) is +z above, while x cross itself
	// is zero and y cross (1, 0, 0) is -z.
	const glm::quat aboutMinusZ = QuatFromTo({ 1, 0, 0 }, { -1, 0, 0 });
	EXPECT_NEAR(glm::length(glm::vec3(aboutMinusZ.x, aboutMinusZ.y, aboutMinusZ.z) - glm::vec3(0, 0, -1)), 0.0f, 1e-6f);
	// A direction without length turns nothing.
	EXPECT_EQ(QuatFromTo({ 0, 0, 0 }, { 1, 0, 0 }), identity);
	EXPECT_EQ(QuatFromTo({ 1, 0, 0 }, { 0, 0, 0 }), identity);
	const glm::quat turn = QuatFromTo({ 1, 0, 0 }, { 0, 3, 0 });
	EXPECT_NEAR(glm::length(turn * glm::vec3(1, 0, 0) - glm::vec3(0, 1, 0)), 0.0f, 1e-6f);
}

TEST(SkeletonPose, DecomposeMatrixUndoesComposeTransform)
{
	std::mt19937 random(7);
	// Scales stay positive, because a matrix cannot tell two mirrored axes from a rotation by half
	// a turn.
	std::uniform_real_distribution<float> unit(0.2f, 2.0f);
	for (int i = 0; i < 50; i++)
	{
		const glm::vec3 t = RandomPoint(random, 5.0f), s(unit(random), unit(random), unit(random));
		const glm::quat q = glm::normalize(glm::quat(unit(random) - 1.1f, unit(random) - 1.1f, unit(random) - 1.1f, unit(random) - 1.1f));
		const TransformParts parts = DecomposeMatrix(ComposeTransform(t, q, s));
		EXPECT_LT(glm::length(parts.Translation - t), 1e-5f);
		EXPECT_LT(glm::length(parts.Scale - s), 1e-4f);
		// q and -q are the same rotation, so the sign of the dot product is ignored.
		EXPECT_NEAR(std::abs(glm::dot(parts.Rotation, q)), 1.0f, 1e-5f);
	}
}

TEST(SkeletonPose, TwoBoneReachesRandomTargetsWithTheMiddleJointOnThePolesSide)
{
	std::mt19937 random(11);
	for (int i = 0; i < 200; i++)
	{
		Posed posed(Limb);
		const float upper = posed.SegmentLength(2), lower = posed.SegmentLength(3);
		const glm::quat footOwn = OwnRotation(posed, 3);
		const glm::vec3 root = At(posed.Model, 1);
		// The cube's corners lie at 0.9 * sqrt(3) = 1.56 times the reach, so some targets can be
		// out of range; those skip the position checks further down.
		const glm::vec3 target = root + RandomPoint(random, (upper + lower) * 0.9f);
		const glm::vec3 pole = root + RandomPoint(random, 4.0f);
		const bool usePole = i % 2 == 0;
		SolveTwoBoneIK(posed.Rig, posed.Local, posed.Model, 3, target, pole, usePole, 1.0f);

		EXPECT_LT(posed.Drift(), 1e-5f) << i;
		EXPECT_NEAR(posed.SegmentLength(2), upper, 1e-4f) << i;
		EXPECT_NEAR(posed.SegmentLength(3), lower, 1e-4f) << i;
		EXPECT_NEAR(std::abs(glm::dot(OwnRotation(posed, 3), footOwn)), 1.0f, 1e-5f) << i;
		const float distance = glm::length(target - root);
		if (distance < std::abs(upper - lower) || distance > upper + lower)
			continue; // outside the limb's ring of reach
		EXPECT_LT(glm::length(At(posed.Model, 3) - target), 1e-3f) << i;
		if (usePole)
		{
			const glm::vec3 axis = glm::normalize(target - root);
			// Removing the part of the pole along the root-to-target line leaves the direction in
			// which the knee should bend; a negative dot product would put the knee on the far
			// side.
			const glm::vec3 poleSide = (pole - root) - axis * glm::dot(pole - root, axis);
			const glm::vec3 knee = At(posed.Model, 2) - root;
			EXPECT_GE(glm::dot(knee, poleSide), -1e-4f) << i;
		}
	}
}

TEST(SkeletonPose, TwoBoneOutOfReachStraightensTowardTheTargetAndWeightBlendsHalfway)
{
	Posed posed(Limb);
	const float reach = posed.SegmentLength(2) + posed.SegmentLength(3);
	const glm::vec3 root = At(posed.Model, 1);
	const glm::vec3 target = root + glm::vec3(0.3f, -1.0f, 0.6f) * 10.0f;
	SolveTwoBoneIK(posed.Rig, posed.Local, posed.Model, 3, target, {}, false, 1.0f);
	const glm::vec3 toEnd = At(posed.Model, 3) - root;
	EXPECT_NEAR(glm::length(toEnd), reach, 1e-3f);
	EXPECT_NEAR(glm::dot(glm::normalize(toEnd), glm::normalize(target - root)), 1.0f, 1e-5f);

	Posed full(Limb), half(Limb), incoming(Limb);
	const glm::vec3 near = root + glm::vec3(0.5f, 0.4f, -0.7f);
	SolveTwoBoneIK(full.Rig, full.Local, full.Model, 3, near, {}, false, 1.0f);
	SolveTwoBoneIK(half.Rig, half.Local, half.Model, 3, near, {}, false, 0.5f);
	EXPECT_LT(half.Drift(), 1e-5f);
	for (int bone : { 1, 2 })
	{
		// The weight blends each bone's own rotation between the incoming and the fully solved
		// one, not the foot's position, so half weight need not put the foot halfway.
		const glm::quat expected = glm::slerp(OwnRotation(incoming, bone), OwnRotation(full, bone), 0.5f);
		EXPECT_NEAR(std::abs(glm::dot(OwnRotation(half, bone), expected)), 1.0f, 1e-5f) << bone;
	}
	// No grandparent, or weight 0: nothing moves.
	Posed untouched(Limb);
	SolveTwoBoneIK(untouched.Rig, untouched.Local, untouched.Model, 1, near, {}, false, 1.0f);
	SolveTwoBoneIK(untouched.Rig, untouched.Local, untouched.Model, 3, near, {}, false, 0.0f);
	EXPECT_EQ(untouched.Local, incoming.Local);
}

TEST(SkeletonPose, TwoBoneFallbackAxesStayFiniteKeepLengthsAndReach)
{
	// A straight limb of two unit bones along y, from a root at the origin.
	Skeleton straight;
	straight.Bones = { MakeTestBone("Root", -1, glm::mat4(1.0f)), MakeTestBone("Hip", 0, Trs({ 0, 1, 0 }, 0.0f, { 0, 0, 1 })),
		MakeTestBone("Knee", 1, Trs({ 0, 1, 0 }, 0.0f, { 0, 0, 1 })), MakeTestBone("Foot", 2, Trs({ 0, 1, 0 }, 0.0f, { 0, 0, 1 })) };
	const Skeleton bent = ChainSkeleton(Limb);
	// PoleInLine also switches the pole on. The pole is then at twice the target's offset, on the
	// line from root to target, and so gives no side to bend to.
	struct Case { const char* What; const Skeleton* Rig; glm::vec3 Offset; bool PoleInLine; bool Reachable; };
	for (const Case& c : { Case{ "straight, off its line", &straight, { 0.8f, 0.9f, 0.3f }, false, true },
			 Case{ "straight, along its line", &straight, { 0.0f, 1.5f, 0.0f }, false, true },
			 Case{ "straight, on the root", &straight, { 0.0f, 0.0f, 0.0f }, false, true },
			 Case{ "straight, pole in line", &straight, { 0.5f, 0.6f, -0.4f }, true, true },
			 Case{ "bent, on the root", &bent, { 0.0f, 0.0f, 0.0f }, false, false },
			 Case{ "bent, pole in line", &bent, { 0.4f, 0.5f, 0.3f }, true, true } })
	{
		Pose local = BindPoseOf(*c.Rig), model;
		ComputeModelTransforms(*c.Rig, local, model);
		const glm::vec3 root = At(model, 1);
		const float upper = glm::length(At(model, 2) - root), lower = glm::length(At(model, 3) - At(model, 2));
		const glm::vec3 target = root + c.Offset;
		const glm::vec3 pole = root + 2.0f * c.Offset;
		SolveTwoBoneIK(*c.Rig, local, model, 3, target, pole, c.PoleInLine, 1.0f);
		// One sum per column is enough, since a NaN or an infinity in any entry makes the sum
		// non-finite.
		for (const glm::mat4& m : model)
			for (int col = 0; col < 4; col++)
				ASSERT_TRUE(std::isfinite(m[col][0] + m[col][1] + m[col][2] + m[col][3])) << c.What;
		EXPECT_NEAR(glm::length(At(model, 2) - root), upper, 1e-4f) << c.What;
		EXPECT_NEAR(glm::length(At(model, 3) - At(model, 2)), lower, 1e-4f) << c.What;
		// Two bones of equal length can fold back onto their root, 1 - 1 = 0; bones of unequal
		// length cannot, so the bent rig is marked unreachable there.
		if (c.Reachable)
		{
			EXPECT_LT(glm::length(At(model, 3) - target), 1e-3f) << c.What;
		}
	}
}

TEST(SkeletonPose, ChainAndLookAtAtHalfWeightTurnHalfway)
{
	// Look-at: the aimed axis ends halfway along the arc from where it pointed to the target.
	Posed look(Limb);
	const glm::vec3 axis = glm::normalize(glm::vec3(0.3f, 1.0f, -0.2f));
	const glm::vec3 target = At(look.Model, 2) + glm::vec3(1.5f, -0.5f, 2.0f);
	const glm::vec3 toTarget = glm::normalize(target - At(look.Model, 2));
	const glm::vec3 before = DecomposeMatrix(look.Model[2]).Rotation * axis;
	SolveLookAtIK(look.Rig, look.Local, look.Model, 2, target, axis, 0.5f);
	const glm::vec3 after = DecomposeMatrix(look.Model[2]).Rotation * axis;
	const float angle = std::acos(glm::dot(before, toTarget));
	// Both angles must be half: for a turn of 80 degrees, 40 to the target and 40 from the start,
	// which leaves only the middle of the arc.
	EXPECT_NEAR(std::acos(std::clamp(glm::dot(after, toTarget), -1.0f, 1.0f)), angle / 2.0f, 1e-4f);
	EXPECT_NEAR(std::acos(std::clamp(glm::dot(after, before), -1.0f, 1.0f)), angle / 2.0f, 1e-4f);
	EXPECT_LT(look.Drift(), 1e-5f);

	// Chain: the top bone, turned first, takes half the turn of the full solve; lengths stay.
	const std::vector<std::string> names = { "Root", "A", "B", "C", "D", "E" };
	Posed full(names), half(names), incoming(names);
	const glm::vec3 reach = At(full.Model, 1) + glm::vec3(1.2f, 0.8f, -1.5f);
	SolveChainIK(full.Rig, full.Local, full.Model, 5, 5, reach, 1.0f, 10);
	SolveChainIK(half.Rig, half.Local, half.Model, 5, 5, reach, 0.5f, 10);
	// Bone 1 hangs from Root, which the chain of five does not include, so its model rotation
	// carries no turn of another bone.
	const glm::quat expected = glm::normalize(
		glm::slerp(DecomposeMatrix(incoming.Model[1]).Rotation, DecomposeMatrix(full.Model[1]).Rotation, 0.5f));
	EXPECT_NEAR(std::abs(glm::dot(DecomposeMatrix(half.Model[1]).Rotation, expected)), 1.0f, 1e-5f);
	// The halfway check would also pass if neither solve had turned the bone, so this shows that
	// it moved.
	EXPECT_NE(half.Local[1], incoming.Local[1]);
	EXPECT_LT(half.Drift(), 1e-5f);
	for (int bone = 2; bone <= 5; bone++)
		EXPECT_NEAR(half.SegmentLength(bone), incoming.SegmentLength(bone), 1e-4f) << bone;
}

TEST(SkeletonPose, ChainJointsLandOnTheFabrikPositionsAndKeepTheirLengths)
{
	std::mt19937 random(5);
	const std::vector<std::string> names = { "Root", "A", "B", "C", "D", "E" };
	for (int i = 0; i < 100; i++)
	{
		Posed posed(names);
		std::vector<glm::vec3> joints;
		for (int bone = 1; bone <= 5; bone++)
			joints.push_back(At(posed.Model, bone));
		const glm::quat endOwn = OwnRotation(posed, 5);
		const glm::vec3 target = joints[0] + RandomPoint(random, i % 4 == 0 ? 12.0f : 2.5f);
		const std::vector<glm::vec3> expected = Fabrik(joints, target);
		SolveChainIK(posed.Rig, posed.Local, posed.Model, 5, 5, target, 1.0f, 10);
		EXPECT_LT(posed.Drift(), 1e-5f) << i;
		// A turn of less than acos(0.99999) counts as none, which leaves a joint up to 0.0045 of
		// its bone's length off.
		for (int k = 0; k < 5; k++)
			EXPECT_LT(glm::length(At(posed.Model, k + 1) - expected[size_t(k)]), 5e-3f) << i << " joint " << k;
		for (int bone = 2; bone <= 5; bone++)
			EXPECT_NEAR(posed.SegmentLength(bone), glm::length(joints[size_t(bone - 1)] - joints[size_t(bone - 2)]), 1e-4f) << i;
		EXPECT_NEAR(std::abs(glm::dot(OwnRotation(posed, 5), endOwn)), 1.0f, 1e-5f) << i;
	}
}

TEST(SkeletonPose, ChainLengthCountsTheEndBoneAndStopsAtTheRoot)
{
	const glm::vec3 target(0.4f, 1.5f, 0.9f);
	Posed three(Limb);
	SolveChainIK(three.Rig, three.Local, three.Model, 3, 3, target, 1.0f, 10);
	EXPECT_NE(three.Local[1], BindPoseOf(three.Rig)[1]); // Hip, two levels up, turns
	EXPECT_EQ(three.Local[0], BindPoseOf(three.Rig)[0]);

	Posed two({ "Root", "Hand" });
	// Asks for three bones where the walk up from bone 1 finds only two.
	SolveChainIK(two.Rig, two.Local, two.Model, 1, 3, target, 1.0f, 10);
	EXPECT_NE(two.Local[0], BindPoseOf(two.Rig)[0]); // only Root and Hand were collected
	EXPECT_LT(two.Drift(), 1e-5f);
}

TEST(SkeletonPose, ChainKeepsAJointThatCoincidesWithItsNeighbourFinite)
{
	Skeleton skeleton = ChainSkeleton({ "Root", "A", "B", "C" });
	skeleton.Bones[2].LocalBindTransform = glm::mat4(1.0f); // B sits on A
	Pose local = BindPoseOf(skeleton), model;
	ComputeModelTransforms(skeleton, local, model);
	// The segment from A to B has no length and so no direction; normalizing it plainly would
	// spread NaN through the pose.
	SolveChainIK(skeleton, local, model, 3, 4, At(model, 0) + glm::vec3(0.2f, 0.3f, 0.1f), 1.0f, 10);
	for (const glm::mat4& m : model)
		for (int c = 0; c < 4; c++)
			EXPECT_TRUE(std::isfinite(m[c][0] + m[c][1] + m[c][2] + m[c][3]));
}

TEST(SkeletonPose, LookAtAimsTheAxisAndIgnoresDegenerateInput)
{
	std::mt19937 random(3);
	for (int i = 0; i < 50; i++)
	{
		Posed posed(Limb);
		const glm::vec3 target = At(posed.Model, 2) + RandomPoint(random, 3.0f);
		const glm::vec3 axis = glm::normalize(glm::vec3(0.3f, 1.0f, -0.2f));
		SolveLookAtIK(posed.Rig, posed.Local, posed.Model, 2, target, axis, 1.0f);
		const glm::vec3 aimed = DecomposeMatrix(posed.Model[2]).Rotation * axis;
		EXPECT_NEAR(glm::dot(aimed, glm::normalize(target - At(posed.Model, 2))), 1.0f, 1e-4f) << i;
		EXPECT_LT(posed.Drift(), 1e-5f);
	}
	Posed still(Limb);
	const Pose before = still.Local;
	// A target on the joint and an axis without length give no direction to turn to or from, so
	// both calls have to leave the pose exactly as it was.
	SolveLookAtIK(still.Rig, still.Local, still.Model, 2, At(still.Model, 2), { 0, 0, 1 }, 1.0f);
	SolveLookAtIK(still.Rig, still.Local, still.Model, 2, { 5, 5, 5 }, { 0, 0, 0 }, 1.0f);
	EXPECT_EQ(still.Local, before);
}

}
