/*
 * Bends a posed skeleton toward a target by finding where joints should go and then turning bones
 * to point there. The solvers read joint positions from the model pose, build the turn from the
 * old direction to the new one, put it in front of the bone's model rotation, and write it through
 * SetBoneModelRotation. Limbs and chains are turned from the root outward, because each turn
 * carries the joints below it, so later steps read positions again. A negative bone index or a
 * weight that is not above zero ends a solver before it writes anything.
 */
#include "Content/InverseKinematics.h"

#include "Content/Mesh.h"

#include <algorithm>
#include <cmath>

namespace Zelvane {

namespace {

	glm::vec3 PositionOf(const Pose& model, int bone) { return glm::vec3(model[size_t(bone)][3]); }

	glm::quat RotationOf(const glm::mat4& m) { return DecomposeMatrix(m).Rotation; }

	// The zero vector for a direction without length, so that a joint on its neighbour stays there.
	glm::vec3 DirectionOr0(const glm::vec3& v)
	{
		const float length = glm::length(v);
		return length > 0.0f ? v / length : glm::vec3(0.0f);
	}

	// A unit vector perpendicular to the unit vector axis, in the plane of axis and hint when the
	// hint is not in line with it.
	bool PerpendicularToward(const glm::vec3& axis, const glm::vec3& hint, glm::vec3& out)
	{
		// Subtracts the part of the hint that runs along the axis: axis (0,1,0) with hint (1,5,0)
		// leaves (1,0,0).
		const glm::vec3 side = hint - axis * glm::dot(hint, axis);
		// The limit grows with the hint's squared length, so the test depends on angle for long
		// hints; out is untouched on failure.
		if (glm::dot(side, side) <= 1e-10f * std::max(1.0f, glm::dot(hint, hint)))
			return false;
		out = glm::normalize(side);
		return true;
	}

	glm::vec3 AnyPerpendicular(const glm::vec3& axis)
	{
		glm::vec3 out;
		if (PerpendicularToward(axis, glm::vec3(0.0f, 0.0f, 1.0f), out))
			return out;
		// Reached only when the axis lies almost along z, where x is sure to be usable, so the
		// result needs no check.
		PerpendicularToward(axis, glm::vec3(1.0f, 0.0f, 0.0f), out);
		return out;
	}

	// Blends a bone's local rotation from its incoming value toward its solved one.
	void BlendLocalRotation(Pose& local, int bone, const glm::quat& incoming, float weight)
	{
		const TransformParts parts = DecomposeMatrix(local[size_t(bone)]);
		local[size_t(bone)] = ComposeTransform(parts.Translation, SlerpShorter(incoming, parts.Rotation, weight), parts.Scale);
	}

}

void SolveLookAtIK(const Skeleton& skeleton, Pose& local, Pose& model, int bone, const glm::vec3& target,
	const glm::vec3& aimAxis, float weight)
{
	// Written as a negation so that a NaN weight also returns.
	if (bone < 0 || !(weight > 0.0f))
		return;
	const glm::vec3 toTarget = target - PositionOf(model, bone);
	// These are squared lengths, so the cutoff is a distance of about 0.003.
	if (glm::dot(toTarget, toTarget) < 1e-5f || glm::dot(aimAxis, aimAxis) < 1e-5f)
		return;
	const glm::quat r = RotationOf(model[size_t(bone)]);
	const glm::vec3 current = r * glm::normalize(aimAxis);
	glm::quat solved = NormalizeQuat(QuatFromTo(current, glm::normalize(toTarget)) * r);
	if (weight < 1.0f)
		solved = SlerpShorter(r, solved, weight);
	SetBoneModelRotation(skeleton, local, model, bone, solved);
}

void SolveTwoBoneIK(const Skeleton& skeleton, Pose& local, Pose& model, int endBone, const glm::vec3& target,
	const glm::vec3& pole, bool usePole, float weight)
{
	if (endBone < 0 || !(weight > 0.0f))
		return;
	const int middle = skeleton.Bones[size_t(endBone)].ParentIndex;
	if (middle < 0)
		return;
	const int root = skeleton.Bones[size_t(middle)].ParentIndex;
	if (root < 0)
		return;

	// Kept from before the solve overwrites them; a partial weight blends back from these.
	const glm::quat incomingRoot = RotationOf(local[size_t(root)]);
	const glm::quat incomingMiddle = RotationOf(local[size_t(middle)]);
	const glm::vec3 pR = PositionOf(model, root), pM = PositionOf(model, middle), pE = PositionOf(model, endBone);
	const float upper = glm::length(pM - pR), lower = glm::length(pE - pM);
	if (upper < 1e-5f || lower < 1e-5f)
		return;

	const glm::vec3 toTarget = target - pR;
	const float distance = glm::length(toTarget);
	// Stays just short of a straight limb, and above zero because reach is a divisor below. Bones
	// of 2 and 1 with a target 5 away give a reach of 2.99999.
	const float reach = std::min(upper + lower - 1e-5f, std::max(1e-5f, distance));
	// The limb's new direction; a target on the root keeps the direction the limb has.
	glm::vec3 direction = distance > 1e-6f ? toTarget / distance : DirectionOr0(pE - pR);
	// The end joint sits on the root too, so the upper bone, already known to have length,
	// supplies the direction.
	if (glm::dot(direction, direction) == 0.0f)
		direction = glm::normalize(pM - pR);

	// The middle joint goes to the pole's side of the limb, else to the side it is on now, else to
	// any side (a straight limb).
	glm::vec3 side;
	if (!(usePole && PerpendicularToward(direction, pole - pR, side)) && !PerpendicularToward(direction, pM - pR, side))
		side = AnyPerpendicular(direction);

	// Law of cosines for the angle at the root. Bones 3 and 4 with reach 5 give cosine 18 / 30 =
	// 0.6 and sine 0.8, so the middle goes 1.8 along the limb and 2.4 to the side. The clamp
	// covers targets too close for unequal bones to fold onto.
	const float cosRoot = std::clamp((upper * upper + reach * reach - lower * lower) / (2.0f * upper * reach), -1.0f, 1.0f);
	const float sinRoot = std::sqrt(std::max(0.0f, 1.0f - cosRoot * cosRoot));
	const glm::vec3 middleGoal = pR + upper * (cosRoot * direction + sinRoot * side);
	const glm::vec3 endGoal = pR + reach * direction;

	SetBoneModelRotation(skeleton, local, model, root, NormalizeQuat(QuatFromTo(pM - pR, middleGoal - pR) * RotationOf(model[size_t(root)])));
	// The root's turn has moved the middle and end joints, so the second turn starts from their
	// new positions.
	const glm::vec3 middleNow = PositionOf(model, middle);
	SetBoneModelRotation(skeleton, local, model, middle,
		NormalizeQuat(QuatFromTo(PositionOf(model, endBone) - middleNow, endGoal - middleNow) * RotationOf(model[size_t(middle)])));

	if (weight < 1.0f)
	{
		// The blend changes local rotations only, so the model pose is rebuilt from the root
		// afterwards.
		BlendLocalRotation(local, root, incomingRoot, weight);
		BlendLocalRotation(local, middle, incomingMiddle, weight);
		UpdateModelTransformsFrom(skeleton, local, model, root);
	}
}

void SolveChainIK(const Skeleton& skeleton, Pose& local, Pose& model, int endBone, int chainLength, const glm::vec3& target,
	float weight, int iterations)
{
	if (endBone < 0 || chainLength <= 1 || !(weight > 0.0f))
		return;
	std::vector<int> chain;
	// Stops early at the skeleton's root, so the chain may be shorter than chainLength.
	for (int bone = endBone; bone >= 0 && int(chain.size()) < chainLength; bone = skeleton.Bones[size_t(bone)].ParentIndex)
		chain.push_back(bone);
	if (chain.size() < 2)
		return;
	// Root first from here on: lengths[k] joins joints k and k + 1.
	std::reverse(chain.begin(), chain.end());
	const size_t n = chain.size();

	std::vector<glm::vec3> joints(n);
	std::vector<float> lengths(n - 1);
	float total = 0.0f;
	for (size_t k = 0; k < n; k++)
		joints[k] = PositionOf(model, chain[k]);
	for (size_t k = 0; k + 1 < n; k++)
		total += lengths[k] = glm::length(joints[k + 1] - joints[k]);
	if (total < 1e-5f)
		return;

	const glm::vec3 root = joints[0];
	// Out of reach, the chain is laid straight toward the target: lengths 2 and 1 put the joints 2
	// and 3 from the root.
	if (glm::length(target - root) >= total)
	{
		const glm::vec3 direction = glm::normalize(target - root);
		for (size_t k = 1; k < n; k++)
			joints[k] = joints[k - 1] + direction * lengths[k - 1];
	}
	else
	{
		for (int iteration = 0; iteration < iterations; iteration++)
		{
			// The backward pass pins the end to the target and restores each length toward the
			// root, which drifts; the forward pass pins the root again and lets the end drift.
			// Repeating both brings the end closer.
			joints[n - 1] = target;
			for (size_t k = n - 1; k-- > 0;)
				joints[k] = joints[k + 1] + DirectionOr0(joints[k] - joints[k + 1]) * lengths[k];
			joints[0] = root;
			for (size_t k = 1; k < n; k++)
				joints[k] = joints[k - 1] + DirectionOr0(joints[k] - joints[k - 1]) * lengths[k - 1];
			if (glm::length(joints[n - 1] - target) < 1e-5f)
				break;
		}
	}

	for (size_t k = 0; k + 1 < n; k++)
	{
		// Read from the current pose rather than the original joints, since turning the earlier
		// bones has already moved this segment.
		const glm::vec3 before = PositionOf(model, chain[k + 1]) - PositionOf(model, chain[k]);
		const glm::vec3 after = joints[k + 1] - joints[k];
		// A segment with almost no length has no direction to turn, so its bone is left as it is.
		if (glm::dot(before, before) < 1e-5f || glm::dot(after, after) < 1e-5f)
			continue;
		const glm::quat current = RotationOf(model[size_t(chain[k])]);
		glm::quat rotation = NormalizeQuat(QuatFromTo(before, after) * current);
		// This blend is in model space and starts from a rotation that already includes the turns
		// of the bones above.
		if (weight < 1.0f)
			rotation = SlerpShorter(current, rotation, weight);
		SetBoneModelRotation(skeleton, local, model, chain[k], rotation);
	}
}

}
