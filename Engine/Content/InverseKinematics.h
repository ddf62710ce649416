#pragma once

#include "Content/SkeletonPose.h"

namespace Zelvane {

// The solvers bend a posed skeleton toward a target in the skeleton's model space. Each edits the
// local and the model pose together, so that the model pose stays the product of the local one;
// none changes the end bone's own rotation, and a weight of 0 or less leaves both poses alone.

// Turns the end bone's grandparent and parent so that the end bone reaches the target (limited to
// the limb's reach), with the middle joint on the pole's side when a pole is in use.
void SolveTwoBoneIK(const Skeleton& skeleton, Pose& local, Pose& model, int endBone, const glm::vec3& target,
	const glm::vec3& pole, bool usePole, float weight);
// FABRIK over the end bone and its ancestors, chainLength bones at most.
void SolveChainIK(const Skeleton& skeleton, Pose& local, Pose& model, int endBone, int chainLength, const glm::vec3& target,
	float weight, int iterations);
// Turns the bone so that its aim axis (in its own frame) points at the target.
void SolveLookAtIK(const Skeleton& skeleton, Pose& local, Pose& model, int bone, const glm::vec3& target,
	const glm::vec3& aimAxis, float weight);

}
