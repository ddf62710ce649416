/*
 * Blends poses bone by bone. Each matrix is split into translation, rotation and scale, the parts
 * are combined and a matrix is composed again, as mixing matrices directly would distort
 * rotations. PosePool recycles pose storage between evaluations.
 */
#include "Scene/Animation/PoseBlending.h"

#include <algorithm>
#include <cmath>

namespace Zelvane {

TransformParts DecomposeTransform(const glm::mat4& m)
{
	TransformParts parts;
	parts.Translation = glm::vec3(m[3]);
	glm::mat3 rotation;
	for (int c = 0; c < 3; c++)
	{
		const glm::vec3 column(m[c]);
		parts.Scale[c] = glm::length(column);
		// A collapsed axis has no direction, so the matching unit axis stands in and avoids a
		// division by zero.
		rotation[c] = parts.Scale[c] > 1e-8f ? column / parts.Scale[c] : glm::vec3(c == 0, c == 1, c == 2);
	}
	parts.Rotation = NormalizeQuat(glm::quat_cast(rotation));
	return parts;
}

glm::mat4 BlendBoneTransform(const glm::mat4& a, const glm::mat4& b, float t)
{
	const TransformParts pa = DecomposeTransform(a), pb = DecomposeTransform(b);
	return ComposeTransform(glm::mix(pa.Translation, pb.Translation, t), glm::slerp(pa.Rotation, pb.Rotation, t),
		glm::mix(pa.Scale, pb.Scale, t));
}

void BlendPoses(const Pose& a, const Pose& b, float t, Pose& out)
{
	out.resize(a.size());
	for (size_t i = 0; i < a.size(); i++)
		out[i] = i < b.size() ? BlendBoneTransform(a[i], b[i], t) : a[i];
}

void BlendWeightedPoses(const std::vector<std::pair<const Pose*, float>>& poses, Pose& out)
{
	if (poses.empty())
	{
		out.clear();
		return;
	}
	const Pose& first = *poses.front().first;
	out.resize(first.size());
	for (size_t bone = 0; bone < first.size(); bone++)
	{
		const glm::quat reference = DecomposeTransform(first[bone]).Rotation;
		glm::vec3 translation(0.0f), scale(0.0f);
		glm::quat rotation(0.0f, 0.0f, 0.0f, 0.0f);
		float weightSum = 0.0f;
		for (const auto& [pose, weight] : poses)
		{
			if (bone >= pose->size())
				continue;
			const TransformParts parts = DecomposeTransform((*pose)[bone]);
			// q and -q are the same rotation; without a common sign they would cancel in the sum.
			const glm::quat aligned = glm::dot(parts.Rotation, reference) < 0.0f ? -parts.Rotation : parts.Rotation;
			translation += parts.Translation * weight;
			scale += parts.Scale * weight;
			rotation = rotation + aligned * weight;
			weightSum += weight;
		}
		// Weights needn't add up to 1: 0.5 and 0.3 are divided by 0.8.
		if (weightSum > 1e-6f)
		{
			translation /= weightSum;
			scale /= weightSum;
		}
		const float lengthSquared = glm::dot(rotation, rotation);
		rotation = lengthSquared > 1e-8f ? rotation / std::sqrt(lengthSquared) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
		out[bone] = ComposeTransform(translation, rotation, scale);
	}
}

glm::mat4 AddAdditiveTransform(const glm::mat4& base, const glm::mat4& additive, const glm::mat4& reference, float w)
{
	const TransformParts b = DecomposeTransform(base), a = DecomposeTransform(additive), r = DecomposeTransform(reference);
	const glm::vec3 translation = b.Translation + w * (a.Translation - r.Translation);
	// The turn from reference to additive. Equal inputs give the identity, leaving the base
	// unchanged.
	const glm::quat delta = a.Rotation * glm::inverse(r.Rotation);
	const glm::quat target = NormalizeQuat(delta * b.Rotation);
	return ComposeTransform(translation, NormalizeQuat(glm::slerp(b.Rotation, target, w)), b.Scale);
}

// A recycled pose keeps its old size and contents, so the taker must resize and overwrite it.
Pose PosePool::Take()
{
	if (m_Free.empty())
		return {};
	Pose pose = std::move(m_Free.back());
	m_Free.pop_back();
	return pose;
}

void PosePool::Give(Pose pose)
{
	m_Free.push_back(std::move(pose));
}

}
