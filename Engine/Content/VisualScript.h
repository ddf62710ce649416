#pragma once

#include "Asset/Asset.h"
#include "Core/Ref.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Zelvane {

// The node kinds the interpreter knows; Unknown for any other Type text. The operators, which
// read other nodes, stay together from MathAddF to LogicNot.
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
// Operators read other nodes; every other value kind is a constant, a variable or the clock.
inline bool IsVisualScriptOperator(VisualScriptNodeKind kind)
{
	return kind >= VisualScriptNodeKind::MathAddF && kind <= VisualScriptNodeKind::LogicNot;
}

struct VisualScriptNode
{
	int32_t Id = 0;
	std::string Type;
	glm::vec2 Position = glm::vec2(0.0f); // editor only
	float FloatValue = 0.0f;
	glm::vec3 Vec3Value = glm::vec3(0.0f);
	std::string StringValue;
	bool BoolValue = false;
	VisualScriptNodeKind Kind = VisualScriptNodeKind::Unknown; // from Type, set by Resolve
	size_t StringHash = 0;                                      // of StringValue, by VisualScriptNameHash, set by Resolve
};

// A variable name with its hash made once, so that a graph's variable reads hash no text.
struct VisualScriptName
{
	std::string_view Text;
	size_t Hash = 0;
};
struct VisualScriptNameHash
{
	using is_transparent = void;
	size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
	size_t operator()(const VisualScriptName& name) const { return name.Hash; }
};
struct VisualScriptNameEqual
{
	using is_transparent = void;
	static std::string_view Text(std::string_view text) { return text; }
	static std::string_view Text(const VisualScriptName& name) { return name.Text; }
	template<typename A, typename B>
	bool operator()(const A& a, const B& b) const { return Text(a) == Text(b); }
};
// A graph's variables by name: four floats each.
using VisualScriptVariables = std::unordered_map<std::string, glm::vec4, VisualScriptNameHash, VisualScriptNameEqual>;

struct VisualScriptLink
{
	int32_t FromNode = 0;
	int32_t FromPin = 0;
	int32_t ToNode = 0;
	int32_t ToPin = 0;
	bool operator==(const VisualScriptLink&) const = default;
};

// What the links say about one node, as places in the node list (-1 for none): the first node
// with the node's id, the producers of its value inputs and the targets of its flow outputs.
// Only the pins the interpreter reads are kept.
struct VisualScriptNodeLinks
{
	static constexpr int32_t InputPins = 2;
	static constexpr int32_t OutputPins = 3;

	int32_t Self = -1;
	int32_t Inputs[InputPins] = { -1, -1 };
	int32_t Outputs[OutputPins] = { -1, -1, -1 };
	bool ReadsOperators = false; // some input is fed by an operator
};

// A node graph run by VisualScriptComponent.
class VisualScript : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::VisualScript; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	// Sets every node's Kind from its Type and StringHash from its StringValue and indexes the
	// links into NodeLinks; the reader calls
	// it, and so must code that builds or changes a graph.
	void Resolve();
	// False when the nodes changed in number since Resolve.
	bool IsResolved() const { return NodeLinks.size() == Nodes.size(); }

	std::vector<VisualScriptNode> Nodes;
	std::vector<VisualScriptLink> Links;
	int32_t NextId = 1; // editor only
	std::vector<VisualScriptNodeLinks> NodeLinks; // one per node, from Resolve
	std::vector<int32_t> UpdateEvents;            // the "Event.OnStart" and "Event.OnUpdate" nodes, in order, from Resolve
	bool OverBudgetReported = false;              // runtime: the flow budget's warning was given
};

}
