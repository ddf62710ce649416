/*
 * Converts bone transforms between matrices and their parts, and carries local poses down the
 * hierarchy into model space. SetBoneModelRotation joins both halves: it reads the parent's
 * rotation from the model pose, rewrites the bone's local matrix and recomputes the model pose
 * from there. The model pose must therefore be up to date before that call, and parents must
 * precede their children in the bone list.
 */
#include "Content/SkeletonPose.h"

#include "Content/Mesh.h"

#include <algorithm>
#include <cmath>

namespace Zelvane {

glm::quat NormalizeQuat(const glm::quat& q)
{
	const float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
	// Negated so that a NaN length gives the identity too.
	if (!(length > 0.0f))
		return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
	return glm::quat(q.w / length, q.x / length, q.y / length, q.z / length);
}

glm::mat4 ComposeTransform(const glm::vec3& translation, const glm::quat& rotation, const glm::vec3& scale)
{
	glm::mat4 m = glm::mat4_cast(rotation);
	m[0] *= scale.x;
	m[1] *= scale.y;
	m[2] *= scale.z;
	m[3] = glm::vec4(translation, 1.0f);
	return m;
}

TransformParts DecomposeMatrix(const glm::mat4& matrix)
{
	TransformParts parts;
	parts.Translation = glm::vec3(matrix[3]);
	glm::vec3 columns[3];
	for (int c = 0; c < 3; c++)
	{
		columns[c] = glm::vec3(matrix[c]);
		parts.Scale[c] = glm::length(columns[c]);
		// A collapsed axis has no usable direction; the matching unit axis stands in, which avoids
		// a division by almost 0.
		if (parts.Scale[c] > 1e-5f)
			columns[c] /= parts.Scale[c];
		else
			columns[c] = glm::vec3(c == 0, c == 1, c == 2);
	}
	auto m = [&](int c, int r) { return columns[c][r]; };
	// Each sum is four times a squared component, minus 1, so the greatest sum marks the largest
	// component. The identity gives 3 for w and -1 for the others, hence big = 1 below.
	const float fourW = m(0, 0) + m(1, 1) + m(2, 2);
	const float fourX = m(0, 0) - m(1, 1) - m(2, 2);
	const float fourY = m(1, 1) - m(0, 0) - m(2, 2);
	const float fourZ = m(2, 2) - m(0, 0) - m(1, 1);
	int largest = 0;
	float value = fourW;
	const float others[3] = { fourX, fourY, fourZ };
	for (int i = 0; i < 3; i++)
		if (others[i] > value)
		{
			value = others[i];
			largest = i + 1;
		}
	const float big = std::sqrt(value + 1.0f) * 0.5f;
	// The other components are divided by the largest, which for a pure rotation is at least 0.5,
	// so the divisor stays well away from 0.
	const float k = 0.25f / big;
	glm::quat q;
	switch (largest)
	{
	case 0: q = glm::quat(big, (m(1, 2) - m(2, 1)) * k, (m(2, 0) - m(0, 2)) * k, (m(0, 1) - m(1, 0)) * k); break;
	case 1: q = glm::quat((m(1, 2) - m(2, 1)) * k, big, (m(0, 1) + m(1, 0)) * k, (m(2, 0) + m(0, 2)) * k); break;
	case 2: q = glm::quat((m(2, 0) - m(0, 2)) * k, (m(0, 1) + m(1, 0)) * k, big, (m(1, 2) + m(2, 1)) * k); break;
	default: q = glm::quat((m(0, 1) - m(1, 0)) * k, (m(2, 0) + m(0, 2)) * k, (m(1, 2) + m(2, 1)) * k, big); break;
	}
	parts.Rotation = NormalizeQuat(q);
	return parts;
}

glm::quat SlerpShorter(const glm::quat& a, glm::quat b, float t)
{
	float d = glm::dot(a, b);
	if (d < 0.0f)
	{
		// b and -b are the same rotation; the negated one lies on the nearer side of a.
		b = -b;
		d = -d;
	}
	// Here the sine below would be almost 0, so a straight blend avoids dividing by it.
	if (d > 0.9999999f)
		return a * (1.0f - t) + b * t;
	const float angle = std::acos(std::min(d, 1.0f));
	const float s = std::sin(angle);
	return (a * std::sin((1.0f - t) * angle) + b * std::sin(t * angle)) / s;
}

glm::quat QuatFromTo(const glm::vec3& from, const glm::vec3& to)
{
	const float fromLength = glm::length(from), toLength = glm::length(to);
	// A direction without length has nothing to turn.
	if (!(fromLength > 0.0f) || !(toLength > 0.0f))
		return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
	const glm::vec3 f = from / fromLength, t = to / toLength;
	const float d = glm::dot(f, t);
	if (d >= 0.99999f)
		return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
	if (d <= -0.99999f)
	{
		// Opposite directions leave the axis open, so one perpendicular to f is chosen: X cross f,
		// or Y cross f when f lies along X. For f = (1, 0, 0) the first is zero and the second
		// gives (0, 0, -1).
		glm::vec3 axis(0.0f, -f.z, f.y);
		if (glm::dot(axis, axis) < 1e-5f)
			axis = glm::vec3(f.z, 0.0f, -f.x);
		axis = glm::normalize(axis);
		const float h = float(M_PI) / 2.0f;
		return glm::quat(std::cos(h), axis * std::sin(h));
	}
	const glm::vec3 axis = glm::normalize(glm::cross(f, t));
	const float h = std::acos(std::clamp(d, -1.0f, 1.0f)) / 2.0f;
	return NormalizeQuat(glm::quat(std::cos(h), axis * std::sin(h)));
}

void ComputeModelTransforms(const Skeleton& skeleton, const Pose& local, Pose& model)
{
	model.resize(skeleton.Bones.size(), glm::mat4(1.0f));
	UpdateModelTransformsFrom(skeleton, local, model, 0);
}

void UpdateModelTransformsFrom(const Skeleton& skeleton, const Pose& local, Pose& model, int first)
{
	const size_t count = std::min({ skeleton.Bones.size(), local.size(), model.size() });
	for (size_t i = size_t(std::max(first, 0)); i < count; i++)
	{
		const int32_t parent = skeleton.Bones[i].ParentIndex;
		// Reads the parent's matrix from this same pass, or from before it when the parent's index
		// is below first.
		model[i] = parent < 0 ? local[i] : model[size_t(parent)] * local[i];
	}
}

void Skeleton::ComputeSkinningMatrices(const std::vector<glm::mat4>& model, std::vector<glm::mat4>& out) const
{
	out.resize(Bones.size());
	const size_t count = std::min(Bones.size(), model.size());
	for (size_t i = 0; i < count; i++)
		out[i] = GlobalInverseTransform * model[i] * Bones[i].InverseBindMatrix;
}

void SetBoneModelRotation(const Skeleton& skeleton, Pose& local, Pose& model, int bone, const glm::quat& rotation)
{
	const int32_t parent = skeleton.Bones[size_t(bone)].ParentIndex;
	const glm::quat p = parent < 0 ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : DecomposeMatrix(model[size_t(parent)]).Rotation;
	const float norm = p.w * p.w + p.x * p.x + p.y * p.y + p.z * p.z;
	// The model rotation is parent x local, so the local one is the parent's inverse x the wanted
	// rotation.
	const glm::quat inverse(p.w / norm, -p.x / norm, -p.y / norm, -p.z / norm);
	const TransformParts parts = DecomposeMatrix(local[size_t(bone)]);
	local[size_t(bone)] = ComposeTransform(parts.Translation, NormalizeQuat(inverse * rotation), parts.Scale);
	// Starts at the bone itself, as its own model matrix is stale too.
	UpdateModelTransformsFrom(skeleton, local, model, bone);
}

}
