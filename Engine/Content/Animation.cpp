/*
 * Turns keyframed clips into bone matrices for a skeleton. Bind matches bones to channels,
 * sampling interpolates the matched channels' keys into local matrices, and the model variants
 * chain those through the parents and hand them over for skinning. A binding holds plain indices
 * into Channels, so it may be sampled only with the clip and skeleton it was made for. The
 * overloads that take a source skeleton bind again on each call, while those that take a binding
 * let the caller keep one between frames.
 */
#include "Content/Animation.h"

#include "Content/BoneNames.h"
#include "Content/Mesh.h"
#include "Content/SkeletonPose.h"

#include <algorithm>
#include <cmath>

namespace Zelvane {

Animation::Animation(std::string name, float duration, float ticksPerSecond, std::vector<AnimationChannel> channels)
	: Name(std::move(name)), Duration(duration), TicksPerSecond(ticksPerSecond > 0.0f ? ticksPerSecond : 25.0f), Channels(std::move(channels))
{
	BuildChannelIndex();
}

void Animation::BuildChannelIndex()
{
	// The maps hold positions in Channels, so this must run again after channels are added,
	// removed or renamed, before the next Bind.
	ChannelIndexByName.clear();
	ChannelIndexByHumanoidName.clear();
	for (size_t i = 0; i < Channels.size(); i++)
	{
		ChannelIndexByName[Channels[i].NodeName] = int32_t(i);
		// "Arm_L" and "arm.l" both give the key "arml"; if they come in that order, a humanoid
		// lookup finds the first, while exact lookups still tell them apart.
		ChannelIndexByHumanoidName.try_emplace(NormalizeBoneName(Channels[i].NodeName), int32_t(i));
	}
}

namespace {

	// The segment of the keys around t and the blend factor inside it.
	template<typename Key>
	size_t FindSegment(const std::vector<Key>& keys, float t, size_t& next, float& factor)
	{
		// Needs at least one key, since keys.size() - 1 would wrap on an empty list, and times in
		// ascending order. With keys at 0, 10 and 20, t = 15 gives i = 1, next = 2 and a factor of
		// 0.5. Past the last key both indices name that key, so the span is 0 and the factor stays
		// 0.
		size_t i = 0;
		while (i + 1 < keys.size() && t >= keys[i + 1].Time)
			i++;
		next = std::min(i + 1, keys.size() - 1);
		const float span = keys[next].Time - keys[i].Time;
		factor = 0.0f;
		if (span > 0.0f)
		{
			const float f = (t - keys[i].Time) / span;
			factor = f > 0.0f ? std::min(f, 1.0f) : 0.0f; // NaN plays the first key
		}
		return i;
	}

	glm::vec3 InterpolateVector(const std::vector<VectorKey>& keys, float t, const glm::vec3& fallback)
	{
		if (keys.empty())
			return fallback;
		if (keys.size() == 1)
			return keys[0].Value;
		size_t j = 0;
		float f = 0.0f;
		const size_t i = FindSegment(keys, t, j, f);
		return (1.0f - f) * keys[i].Value + f * keys[j].Value;
	}

	glm::quat ToQuat(const QuatKey& key) { return glm::quat(key.Value[0], key.Value[1], key.Value[2], key.Value[3]); }

	glm::quat InterpolateRotation(const std::vector<QuatKey>& keys, float t)
	{
		if (keys.empty())
			return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
		if (keys.size() == 1)
			return ToQuat(keys[0]);
		size_t j = 0;
		float f = 0.0f;
		const size_t i = FindSegment(keys, t, j, f);
		const glm::quat a = ToQuat(keys[i]);
		glm::quat b = ToQuat(keys[j]);
		float d = glm::dot(a, b);
		// A quaternion and its negative are the same rotation; flipping one makes the blend take
		// the shorter arc.
		if (d < 0.0f)
		{
			b = -b;
			d = -d;
		}
		glm::quat result;
		// For nearly equal rotations sin(angle) approaches 0 and the division below would break
		// down, so these blend linearly.
		if (d > 0.9999999f)
			result = a * (1.0f - f) + b * f;
		else
		{
			const float angle = std::acos(std::min(d, 1.0f));
			result = (a * std::sin((1.0f - f) * angle) + b * std::sin(f * angle)) / std::sin(angle);
		}
		return NormalizeQuat(result);
	}

}

glm::mat4 AnimationChannel::Interpolate(float ticks) const
{
	// A channel without position keys puts its bone at the parent's origin, not at its bind
	// offset, because the result replaces the whole local matrix.
	return ComposeTransform(InterpolateVector(PositionKeys, ticks, glm::vec3(0.0f)), InterpolateRotation(RotationKeys, ticks),
		InterpolateVector(ScaleKeys, ticks, glm::vec3(1.0f)));
}

void Animation::Bind(const Skeleton& skeleton, const Skeleton* source, AnimationBinding& binding) const
{
	binding.Channels.assign(skeleton.Bones.size(), -1);
	binding.Retarget.clear();
	// Whether this table is empty is what later tells sampling that the clip is retargeted.
	if (source)
		binding.Retarget.assign(skeleton.Bones.size(), glm::mat4(1.0f));
	for (size_t i = 0; i < skeleton.Bones.size(); i++)
	{
		const Bone& bone = skeleton.Bones[i];
		if (!source)
		{
			auto exact = ChannelIndexByName.find(bone.Name);
			if (exact != ChannelIndexByName.end())
				binding.Channels[i] = exact->second;
			else if (auto humanoid = ChannelIndexByHumanoidName.find(NormalizeBoneName(bone.Name)); humanoid != ChannelIndexByHumanoidName.end())
				binding.Channels[i] = humanoid->second;
			continue;
		}
		auto sourceBone = source->BoneIndexByHumanoidName.find(NormalizeBoneName(bone.Name));
		if (sourceBone == source->BoneIndexByHumanoidName.end())
			continue;
		const Bone& from = source->Bones[size_t(sourceBone->second)];
		auto channel = ChannelIndexByName.find(from.Name);
		if (channel == ChannelIndexByName.end())
			continue;
		binding.Channels[i] = channel->second;
		// Carries over the clip's departure from the source bind pose: where the channel equals
		// the source's bind transform, the product is this bone's own bind transform.
		binding.Retarget[i] = bone.LocalBindTransform * glm::inverse(from.LocalBindTransform);
	}
}

void Animation::SampleLocalTransforms(const Skeleton& skeleton, const Skeleton* source, float time, bool loop, std::vector<glm::mat4>& out) const
{
	AnimationBinding binding;
	Bind(skeleton, source, binding);
	SampleLocalTransforms(skeleton, binding, time, loop, out);
}

void Animation::SampleLocalTransforms(const Skeleton& skeleton, const AnimationBinding& binding, float time, bool loop, std::vector<glm::mat4>& out) const
{
	const size_t count = skeleton.Bones.size();
	out.resize(count, glm::mat4(1.0f));
	if (count == 0)
		return;
	float ticks = time * TicksPerSecond;
	// With 24 ticks per second and a duration of 48, a time of 2.5 s is 60 ticks, which loops to
	// 12 or is held at 48. fmod keeps the sign, so a negative time plays the first keys.
	if (Duration > 0.0f)
		ticks = loop ? std::fmod(ticks, Duration) : std::min(ticks, Duration);
	const bool retargeted = !binding.Retarget.empty();
	for (size_t i = 0; i < count; i++)
	{
		const int32_t channel = i < binding.Channels.size() ? binding.Channels[i] : -1;
		if (channel < 0)
			out[i] = skeleton.Bones[i].LocalBindTransform;
		else if (retargeted)
			out[i] = binding.Retarget[i] * Channels[size_t(channel)].Interpolate(ticks);
		else
			out[i] = Channels[size_t(channel)].Interpolate(ticks);
	}
}

void Animation::SampleModelTransforms(const Skeleton& skeleton, const Skeleton* source, float time, bool loop, std::vector<glm::mat4>& out) const
{
	AnimationBinding binding;
	Bind(skeleton, source, binding);
	std::vector<glm::mat4> scratch;
	SampleModelTransforms(skeleton, binding, time, loop, scratch, out);
}

void Animation::SampleModelTransforms(const Skeleton& skeleton, const AnimationBinding& binding, float time, bool loop,
	std::vector<glm::mat4>& scratch, std::vector<glm::mat4>& out) const
{
	out.resize(skeleton.Bones.size(), glm::mat4(1.0f));
	if (skeleton.Bones.empty())
		return;
	SampleLocalTransforms(skeleton, binding, time, loop, scratch);
	// The model pose is built in place of the local one: a parent is always done before its children.
	for (size_t i = 0; i < scratch.size(); i++)
	{
		// Relies on the skeleton listing parents at lower indices than their children; otherwise a
		// child would be multiplied by a parent matrix that is still local.
		const int32_t parent = skeleton.Bones[i].ParentIndex;
		if (parent >= 0)
			scratch[i] = scratch[size_t(parent)] * scratch[i];
	}
	skeleton.ComputeSkinningMatrices(scratch, out);
}

}
