#pragma once

#include "Asset/Asset.h"
#include "Content/Animation.h"
#include "Core/UUID.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zelvane {

struct AnimatorEvent
{
	float Time = 0.0f; // seconds of clip time
	std::string FunctionName; // empty = inert
	float FloatParam = 0.0f;
	int32_t ClipIndex = -1; // -1 fires for any clip
};

struct AnimatorCurveKey
{
	float Time = 0.0f;
	float Value = 0.0f;
	float InTangent = 0.0f;
	float OutTangent = 0.0f;
};

// State-machine position of one animator layer.
struct AnimatorLayerState
{
	int32_t CurrentState = -1; // out of range: the next update enters the default state
	float StateTime = 0.0f;
	int32_t NextState = -1;    // -1 = no cross-fade
	float TransitionElapsed = 0.0f;
	float TransitionDuration = 0.0f;
	float NextStateTime = 0.0f;
	std::vector<AnimatorCurveKey> BlendCurve;
};

// Runtime: an asset the animator names by handle, held so that frames look it up only when the
// handle changes (or while it names nothing of the kind asked).
struct AnimatorHeldAsset
{
	AssetHandle Handle = 0;
	Ref<Asset> Held;
};

// Runtime: a graph clip's bone-to-channel table for one skeleton (and retarget source).
struct AnimatorClipBinding
{
	Ref<Animation> Clip;
	const void* Skeleton = nullptr;
	const void* SourceSkeleton = nullptr;
	AnimationBinding Binding;
};

struct AnimatorComponent
{
	bool Enabled = true;
	int32_t AnimationIndex = 0;
	AssetHandle Clip = 0; // a mesh asset whose first clip is played
	float PlaybackSpeed = 1.0f;
	bool Playing = true;
	bool Loop = true;
	std::vector<AnimatorEvent> Events;
	AssetHandle Graph = 0; // an animator graph; drives the pose instead of Clip when set
	// Runtime.
	float ClipTime = 0.0f;
	std::vector<glm::mat4> BoneMatrices;
	AssetHandle LoadedGraph = 0;
	AnimatorLayerState BaseLayer;
	std::vector<AnimatorLayerState> LayerStates;
	std::unordered_map<std::string, float> Parameters;
	// Runtime: the clip path's bone-to-channel table, kept while clip and skeletons stay the same, and its Clip mesh.
	Ref<Animation> BoundClip;
	const void* BoundSkeleton = nullptr;
	const void* BoundSourceSkeleton = nullptr;
	AnimationBinding ClipBinding;
	AnimatorHeldAsset ClipMesh;
	// Runtime: the graph path's assets and tables; the tables are dropped when the graph or skeleton changes.
	AnimatorHeldAsset GraphAsset;
	std::vector<AnimatorHeldAsset> ClipSources;
	std::vector<AnimatorClipBinding> GraphBindings;
};

struct IKConstraint
{
	int32_t SolveType = 0; // 0 two-bone, 1 chain, 2 look-at
	std::string EndEffectorBone;
	int32_t ChainLength = 3;
	UUID TargetEntity = 0;
	glm::vec3 TargetPosition = glm::vec3(0.0f); // in the animated entity's local space
	UUID PoleEntity = 0;
	glm::vec3 PolePosition = glm::vec3(0.0f);
	glm::vec3 AimAxis = glm::vec3(0.0f, 0.0f, 1.0f);
	float Weight = 1.0f;
	bool Enabled = true;
};

struct IKComponent
{
	bool Enabled = true;
	std::vector<IKConstraint> Constraints;
};

struct SpriteAnimationComponent
{
	bool Enabled = true;
	int32_t Columns = 1;
	int32_t Rows = 1;
	int32_t FrameCount = 0; // 0 or less = every cell
	float FPS = 8.0f;
	bool Loop = true;
	bool Playing = true;
	int32_t StartFrame = 0;
	float Time = 0.0f; // runtime
};

struct SequenceDirectorComponent
{
	bool Enabled = true;
	AssetHandle Sequence = 0;
	bool PlayOnStart = true;
	bool Loop = false;
	float Speed = 1.0f;
	// Runtime.
	float Time = 0.0f;
	float PreviousTime = -1.0f;
	bool Playing = false;
	bool Started = false;
};

}
