#pragma once

#include "Asset/AssetManager.h"
#include "Content/AnimatorGraph.h"
#include "Scene/Animation/PoseBlending.h"

#include <string>
#include <unordered_map>

namespace Zelvane {

class Animation;
class MeshSource;
struct Skeleton;

using AnimatorParameters = std::unordered_map<std::string, float>;

// What one frame of an animator needs beside the layer being ticked.
struct AnimatorContext
{
	const AnimatorGraph& Graph;
	AnimatorComponent& Animator; // its held clip meshes and bone tables
	AnimatorParameters& Parameters;
	const MeshSource* EntitySource; // the entity's own mesh source, for its clips
	const Zelvane::Skeleton& Skeleton;
	PosePool& Pool;
};

// A transition's test and start, on one layer.
struct TransitionContext
{
	const std::vector<AnimatorState>& States;
	AnimatorParameters& Parameters;
	float NormalizedTime;
	AnimatorLayerState& Layer;
	const AnimatorGraph& Graph;
};

// The asset the handle names when it is a T; the manager is asked again only when the handle
// changed or named nothing of the kind, so a warm frame takes no reference.
template<typename T>
const T* HeldAsset(AnimatorHeldAsset& held, AssetHandle handle)
{
	if (held.Handle != handle || !held.Held)
	{
		held.Handle = handle;
		held.Held = AssetManager::GetAsset<T>(handle);
	}
	return static_cast<const T*>(held.Held.Raw());
}

// Every bone's LocalBindTransform.
void FillBindPose(const Skeleton& skeleton, Pose& out);

// The clip of a state or blend-tree child: from ClipSource's mesh when it has clips (with that
// mesh's skeleton as source), else from the entity's own; an index outside the list plays clip 0.
// The meshes are held on the animator.
const Animation* ResolveAnimatorClip(const AnimatorContext& context, AssetHandle clipSource, int32_t clipIndex, const Skeleton*& sourceSkeleton);

// The weight of the target state at cross-fade progress g: a cubic Hermite through the points.
float EvaluateBlendCurve(const std::vector<BlendCurvePoint>& curve, float g);

// Runs the animator's graph for one frame into a local pose; false (pose untouched) when the graph
// is missing or has neither base states nor layers.
bool EvaluateAnimator(AnimatorComponent& animator, const MeshSource* entitySource, const Skeleton& skeleton, float dt, Pose& out,
	PosePool& pool);
void TickAnimatorLayer(const std::vector<AnimatorState>& states, const std::vector<AnimatorTransition>& anyStateTransitions,
	int32_t defaultState, AnimatorLayerState& layer, const AnimatorContext& context, float dt, float speed, Pose& out);
void SampleAnimatorState(const AnimatorState& state, const AnimatorContext& context, float time, Pose& out);
bool TryStartTransition(const TransitionContext& context, const AnimatorTransition& transition);
void ApplyAnimatorLayer(Pose& base, const Pose& layerPose, const AnimatorLayer& layer, const Skeleton& skeleton);

}
