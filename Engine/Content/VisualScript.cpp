#include "Content/VisualScript.h"

#include <algorithm>
#include <iterator>

namespace Zelvane {

namespace {
	struct KindName
	{
		std::string_view Text;
		VisualScriptNodeKind Kind;
	};
	using K = VisualScriptNodeKind;
	constexpr KindName KindNames[] = {
		{ "Event.OnStart", K::EventOnStart }, { "Event.OnUpdate", K::EventOnUpdate }, { "Event.OnCustom", K::EventOnCustom },
		{ "Value.Float", K::ValueFloat }, { "Value.Vec3", K::ValueVec3 }, { "Value.String", K::ValueString },
		{ "Value.Bool", K::ValueBool }, { "Value.DeltaTime", K::ValueDeltaTime }, { "Value.Time", K::ValueTime },
		{ "Var.GetFloat", K::VarGetFloat }, { "Var.SetFloat", K::VarSetFloat }, { "Var.GetVec3", K::VarGetVec3 },
		{ "Var.SetVec3", K::VarSetVec3 }, { "Var.GetBool", K::VarGetBool }, { "Var.SetBool", K::VarSetBool },
		{ "Math.AddF", K::MathAddF }, { "Math.SubF", K::MathSubF }, { "Math.MulF", K::MathMulF },
		{ "Math.DivF", K::MathDivF }, { "Math.AddVec3", K::MathAddVec3 }, { "Math.ScaleVec3", K::MathScaleVec3 },
		{ "Logic.Greater", K::LogicGreater }, { "Logic.Less", K::LogicLess }, { "Logic.Equal", K::LogicEqual },
		{ "Logic.And", K::LogicAnd }, { "Logic.Or", K::LogicOr }, { "Logic.Not", K::LogicNot },
		{ "Flow.Branch", K::FlowBranch }, { "Flow.Sequence", K::FlowSequence }, { "Flow.ForCount", K::FlowForCount },
		{ "Flow.While", K::FlowWhile },
		{ "Action.Print", K::ActionPrint }, { "Action.Translate", K::ActionTranslate }, { "Action.Rotate", K::ActionRotate },
		{ "Action.SetPosition", K::ActionSetPosition }, { "Action.SetActive", K::ActionSetActive }, { "Action.Destroy", K::ActionDestroy },
		{ "Action.SetColor", K::ActionSetColor }, { "Action.PlaySound", K::ActionPlaySound }, { "Action.AddForce", K::ActionAddForce },
		{ "Action.AddImpulse", K::ActionAddImpulse }, { "Action.CallScript", K::ActionCallScript }, { "Action.CallEvent", K::ActionCallEvent },
	};
}

VisualScriptNodeKind VisualScriptNodeKindFromText(std::string_view type)
{
	const auto found = std::find_if(std::begin(KindNames), std::end(KindNames), [&](const KindName& name) { return name.Text == type; });
	return found != std::end(KindNames) ? found->Kind : VisualScriptNodeKind::Unknown;
}

void VisualScript::ResolveNodeKinds()
{
	for (VisualScriptNode& node : Nodes)
		node.Kind = VisualScriptNodeKindFromText(node.Type);
}

}
