#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <vector>

namespace Zelvane {

struct Skeleton;

// Pose lists hold one matrix per bone, indexed like Skeleton::Bones: the local pose relative to
// each bone's parent, the model pose in the mesh's model space.
using Pose = std::vector<glm::mat4>;

struct TransformParts
{
	glm::vec3 Translation = glm::vec3(0.0f);
	glm::quat Rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
	glm::vec3 Scale = glm::vec3(1.0f);
};

// Divided by its length over all four components; the identity for a length of 0 or less.
glm::quat NormalizeQuat(const glm::quat& q);
// T x R x S.
glm::mat4 ComposeTransform(const glm::vec3& translation, const glm::quat& rotation, const glm::vec3& scale);
// Scale from the column lengths, rotation by the largest component; shear and mirroring are not
// detected.
TransformParts DecomposeMatrix(const glm::mat4& m);
// Shorter-arc slerp whose result is not normalised again (the solvers' blend).
glm::quat SlerpShorter(const glm::quat& a, glm::quat b, float t);
// The shortest rotation from one direction to another; the identity when either has no length.
glm::quat QuatFromTo(const glm::vec3& from, const glm::vec3& to);

// model[i] = local[i] for a root, else model[parent] x local[i], in bone order.
void ComputeModelTransforms(const Skeleton& skeleton, const Pose& local, Pose& model);
// The same rule for every bone from first on.
void UpdateModelTransformsFrom(const Skeleton& skeleton, const Pose& local, Pose& model, int first);
// Rewrites the bone's local rotation so that its model rotation becomes the given one, keeping its
// local translation and scale, then updates the model pose from the bone on.
void SetBoneModelRotation(const Skeleton& skeleton, Pose& local, Pose& model, int bone, const glm::quat& rotation);

}
