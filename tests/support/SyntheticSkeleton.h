/*
 * Builds small skeletons, poses and animation channels from fixed formulas, so every run gets the
 * same data, and measures how far two results lie apart. ChainSkeleton derives its inverse binds
 * by running the engine's own ComputeModelTransforms over the local bind transforms, which
 * BindPoseOf returns as a pose.
 */
#pragma once

#include "Content/Animation.h"
#include "Content/Mesh.h"
#include "Content/SkeletonPose.h"

#include <glm/gtc/matrix_transform.hpp>

#include <string>
#include <vector>

namespace Zelvane::Testing {

// The angle is in radians; the axis may have any length but zero, since it is normalized here.
inline glm::mat4 Trs(const glm::vec3& t, float angle, const glm::vec3& axis, const glm::vec3& s = glm::vec3(1.0f))
{
	return ComposeTransform(t, glm::angleAxis(angle, glm::normalize(axis)), s);
}

inline Bone MakeTestBone(std::string name, int32_t parent, const glm::mat4& local)
{
	Bone bone;
	bone.Name = std::move(name);
	bone.ParentIndex = parent;
	bone.LocalBindTransform = local;
	return bone;
}

// A chain of bones, each with its own translation and rotation, inverse binds from the bind pose.
inline Skeleton ChainSkeleton(const std::vector<std::string>& names)
{
	Skeleton skeleton;
	for (size_t i = 0; i < names.size(); i++)
	{
		// Bone 1 gets translation (0.1, 0.9, 0.05) and 0.5 radians about (0.7, 0.2, 0.6). Bone 0
		// gets parent -1, the root.
		const float f = float(i);
		const glm::mat4 local = i == 0 ? Trs({ 0.5f, -0.2f, 0.1f }, 0.4f, { 0, 1, 0.3f })
			: Trs({ 0.1f * f, 1.0f - 0.1f * f, 0.05f * f }, 0.3f + 0.2f * f, { 1.0f - 0.3f * f, 0.2f, 0.5f + 0.1f * f });
		skeleton.Bones.push_back(MakeTestBone(names[i], int32_t(i) - 1, local));
	}
	Pose local, model;
	for (const Bone& bone : skeleton.Bones)
		local.push_back(bone.LocalBindTransform);
	ComputeModelTransforms(skeleton, local, model);
	for (size_t i = 0; i < model.size(); i++)
		skeleton.Bones[i].InverseBindMatrix = glm::inverse(model[i]);
	// Not the identity, so a result that leaves this transform out differs.
	skeleton.GlobalInverseTransform = Trs({ 0, 0.25f, 0 }, 0.1f, { 0, 0, 1 });
	skeleton.BuildBoneIndex();
	return skeleton;
}

inline Pose BindPoseOf(const Skeleton& skeleton)
{
	Pose pose;
	for (const Bone& bone : skeleton.Bones)
		pose.push_back(bone.LocalBindTransform);
	return pose;
}

inline QuatKey RotationKey(float time, const glm::quat& q)
{
	QuatKey key;
	key.Time = time;
	// The key holds w first, while glm usually keeps x first in memory, so the parts are copied by
	// name.
	key.Value[0] = q.w;
	key.Value[1] = q.x;
	key.Value[2] = q.y;
	key.Value[3] = q.z;
	return key;
}

// A channel that moves along X by one unit a tick from tick 0 to tick `ticks`, turning about Z.
inline AnimationChannel MovingChannel(std::string name, float ticks, float turn = 0.5f)
{
	AnimationChannel channel;
	channel.NodeName = std::move(name);
	// With ticks 10, linear interpolation puts tick 4 at x = 4.
	channel.PositionKeys = { { 0.0f, { 0, 0, 0 } }, { ticks, { ticks, 0, 0 } } };
	channel.RotationKeys = { RotationKey(0.0f, glm::quat(1, 0, 0, 0)), RotationKey(ticks, glm::angleAxis(turn, glm::vec3(0, 0, 1))) };
	return channel;
}

inline float MaxDifference(const glm::mat4& a, const glm::mat4& b)
{
	float worst = 0.0f;
	for (int c = 0; c < 4; c++)
		for (int r = 0; r < 4; r++)
			worst = std::max(worst, std::abs(a[c][r] - b[c][r]));
	return worst;
}

inline float MaxDifference(const Pose& a, const Pose& b)
{
	if (a.size() != b.size())
		return 1e30f;
	float worst = 0.0f;
	for (size_t i = 0; i < a.size(); i++)
		worst = std::max(worst, MaxDifference(a[i], b[i]));
	return worst;
}

}
