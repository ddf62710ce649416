#pragma once

#include "Asset/Asset.h"
#include "Core/Ref.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Zelvane {

// The node kinds the interpreter knows; Unknown for any other Type text.
enum class VisualScriptNodeKind : uint8_t
{
	Unknown,
	EventOnStart, EventOnUpdate, EventOnCustom,
	ValueFloat, ValueVec3, ValueString, ValueBool, ValueDeltaTime, ValueTime,
	VarGetFloat, VarSetFloat, VarGetVec3, VarSetVec3, VarGetBool, VarSetBool,
	MathAddF, MathSubF, MathMulF, MathDivF, MathAddVec3, MathScaleVec3,
	LogicGreater, LogicLess, LogicEqual, LogicAnd, LogicOr, LogicNot,
	FlowBranch, FlowSequence, FlowForCount, FlowWhile,
	ActionPrint, ActionTranslate, ActionRotate, ActionSetPosition, ActionSetActive, ActionDestroy,
	ActionSetColor, ActionPlaySound, ActionAddForce, ActionAddImpulse, ActionCallScript, ActionCallEvent,
};

// The kind a Type text names, matched exactly.
VisualScriptNodeKind VisualScriptNodeKindFromText(std::string_view type);

struct VisualScriptNode
{
	int32_t Id = 0;
	std::string Type;
	glm::vec2 Position = glm::vec2(0.0f); // editor only
	float FloatValue = 0.0f;
	glm::vec3 Vec3Value = glm::vec3(0.0f);
	std::string StringValue;
	bool BoolValue = false;
	VisualScriptNodeKind Kind = VisualScriptNodeKind::Unknown; // from Type, set by ResolveNodeKinds
};

struct VisualScriptLink
{
	int32_t FromNode = 0;
	int32_t FromPin = 0;
	int32_t ToNode = 0;
	int32_t ToPin = 0;
	bool operator==(const VisualScriptLink&) const = default;
};

// A node graph run by VisualScriptComponent; data only.
class VisualScript : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::VisualScript; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	// Sets every node's Kind from its Type; the reader calls it, and so must code that builds a graph.
	void ResolveNodeKinds();

	std::vector<VisualScriptNode> Nodes;
	std::vector<VisualScriptLink> Links;
	int32_t NextId = 1; // editor only
};

}
