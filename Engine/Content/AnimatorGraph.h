#pragma once

#include "Asset/Asset.h"
#include "Content/AnimationComponents.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane {

enum class AnimatorParameterType : int32_t { Float = 0, Int = 1, Bool = 2, Trigger = 3 };
enum class BlendTreeType : int32_t { Blend1D = 0, Blend2D = 1 };
enum class AnimatorConditionMode : int32_t { Greater = 0, Less = 1, Equals = 2, NotEqual = 3, If = 4, IfNot = 5 };
enum class AnimatorLayerBlendMode : int32_t { Override = 0, Additive = 1 };

// Playback treats every parameter as a float; the type only marks triggers.
struct AnimatorParameter
{
	std::string Name;
	int32_t Type = 0;
	float DefaultValue = 0.0f;
};

struct AnimatorCondition
{
	std::string Parameter;
	int32_t Mode = 0;
	float Threshold = 0.0f;
};

using BlendCurvePoint = AnimatorCurveKey;

// (0, 0) to (1, 1) with flat tangents: 3g² - 2g³.
std::vector<BlendCurvePoint> MakeDefaultBlendCurve();

struct AnimatorTransition
{
	int32_t ToState = -1; // a position in the list of states that holds the transition's state
	std::vector<AnimatorCondition> Conditions;
	bool HasExitTime = false;
	float ExitTime = 1.0f; // normalised
	float Duration = 0.25f; // seconds
	std::vector<BlendCurvePoint> BlendCurve = MakeDefaultBlendCurve();
};

struct AnimatorBlendTreeChild
{
	AssetHandle ClipSource = 0;
	int32_t ClipIndex = 0;
	float PositionX = 0.0f;
	float PositionY = 0.0f;
	float Speed = 1.0f;
};

struct AnimatorBlendTree
{
	int32_t Type = 0;
	std::string ParameterX;
	std::string ParameterY;
	std::vector<AnimatorBlendTreeChild> Children;
};

struct AnimatorState
{
	std::string Name = "State";
	AssetHandle ClipSource = 0; // a mesh; 0 plays the entity's own clips
	int32_t ClipIndex = 0;
	float Speed = 1.0f;
	bool Loop = true;
	bool IsBlendTree = false;
	AnimatorBlendTree BlendTree;
	glm::vec2 GraphPos = glm::vec2(0.0f);
	std::vector<AnimatorTransition> Transitions;
};

struct AnimatorLayer
{
	std::string Name = "Layer";
	float Weight = 1.0f;
	int32_t BlendMode = 0;
	std::vector<std::string> Mask; // bone names; empty = every bone
	std::vector<AnimatorState> States;
	std::vector<AnimatorTransition> AnyStateTransitions;
	int32_t DefaultState = 0;
};

// Data only: playback state lives in the animator component.
class AnimatorGraph : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Animator; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	std::vector<AnimatorParameter> Parameters;
	std::vector<AnimatorState> States;
	std::vector<AnimatorTransition> AnyStateTransitions;
	int32_t DefaultState = 0;
	std::vector<AnimatorLayer> Layers;
	AssetHandle PreviewMesh = 0;
};

Ref<AnimatorGraph> CreateAnimatorGraph();

}
