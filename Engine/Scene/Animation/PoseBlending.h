#pragma once

#include "Content/SkeletonPose.h"

#include <utility>
#include <vector>

namespace Zelvane {

// Translation, column-length scale and normalised rotation (columns of length 1e-8 or less become
// their unit axis).
TransformParts DecomposeTransform(const glm::mat4& m);
// Translation and scale linear, rotation by glm's slerp; recomposed T x R x S.
glm::mat4 BlendBoneTransform(const glm::mat4& a, const glm::mat4& b, float t);
// One bone per bone of a; bones that b lacks keep a's matrix.
void BlendPoses(const Pose& a, const Pose& b, float t, Pose& out);
// Weighted average of the poses, rotations aligned with the first pose's; out is sized like the
// first pose (empty for no poses).
void BlendWeightedPoses(const std::vector<std::pair<const Pose*, float>>& poses, Pose& out);
// The additive pose's difference from the reference, scaled by w, put on top of base.
glm::mat4 AddAdditiveTransform(const glm::mat4& base, const glm::mat4& additive, const glm::mat4& reference, float w);

// Poses lent out and taken back, so that blending keeps its lists from frame to frame.
class PosePool
{
public:
	Pose Take();
	void Give(Pose pose);

private:
	std::vector<Pose> m_Free;
};

}
