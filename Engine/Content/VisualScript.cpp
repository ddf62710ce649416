/*
 * Turns a graph's text and ids into forms that can be used without searching. Node type names
 * become kinds through a fixed table, and links between node ids become places in the node list.
 * Resolve does this in passes that build on one another: kinds and hashes first, then the id
 * lookup, then the links, and last the facts that need both kinds and links. It rebuilds its
 * results from scratch, so it can run again after a graph changes.
 */
#include "Content/VisualScript.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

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
	// A linear, case-sensitive search; text that matches no entry, empty text included, gives
	// Unknown.
	const auto found = std::find_if(std::begin(KindNames), std::end(KindNames), [&](const KindName& name) { return name.Text == type; });
	return found != std::end(KindNames) ? found->Kind : VisualScriptNodeKind::Unknown;
}

void VisualScript::Resolve()
{
	for (VisualScriptNode& node : Nodes)
	{
		node.Kind = VisualScriptNodeKindFromText(node.Type);
		node.StringHash = VisualScriptNameHash{}(node.StringValue);
	}

	// The first node of each id is the one links and events reach.
	std::unordered_map<int32_t, int32_t> firstOfId;
	// try_emplace leaves an existing entry alone: ids 5, 7, 5 give 5 -> 0 and 7 -> 1, and the node
	// at place 2 is reached by no link.
	for (size_t i = 0; i < Nodes.size(); ++i)
		firstOfId.try_emplace(Nodes[i].Id, int32_t(i));
	const auto place = [&](int32_t id) {
		const auto found = firstOfId.find(id);
		return found != firstOfId.end() ? found->second : -1;
	};
	// Clears what an earlier call left; the |= on ReadsOperators below relies on starting from
	// false.
	NodeLinks.assign(Nodes.size(), VisualScriptNodeLinks{});
	for (size_t i = 0; i < Nodes.size(); ++i)
		NodeLinks[i].Self = place(Nodes[i].Id);

	// The first link into an input or out of an output wins; later ones are never consulted.
	std::vector<bool> inputTaken(Nodes.size() * VisualScriptNodeLinks::InputPins, false);
	std::vector<bool> outputTaken(Nodes.size() * VisualScriptNodeLinks::OutputPins, false);
	for (const VisualScriptLink& link : Links)
	{
		const int32_t to = place(link.ToNode);
		if (to >= 0 && link.ToPin >= 0 && link.ToPin < VisualScriptNodeLinks::InputPins)
		{
			// One flag per pin, node by node: input pin 1 of the node at place 3 is slot 3 x 2 + 1
			// = 7.
			const size_t slot = size_t(to) * VisualScriptNodeLinks::InputPins + size_t(link.ToPin);
			if (!inputTaken[slot])
			{
				// A separate flag is needed because a link from an id that no node has stores -1,
				// the same as an unlinked pin, yet still claims the pin.
				inputTaken[slot] = true;
				NodeLinks[size_t(to)].Inputs[link.ToPin] = place(link.FromNode);
			}
		}
		// Handled apart from the input side, so one link can lose its input pin to an earlier link
		// and still take its output pin, or the reverse.
		const int32_t from = place(link.FromNode);
		if (from >= 0 && link.FromPin >= 0 && link.FromPin < VisualScriptNodeLinks::OutputPins)
		{
			const size_t slot = size_t(from) * VisualScriptNodeLinks::OutputPins + size_t(link.FromPin);
			if (!outputTaken[slot])
			{
				outputTaken[slot] = true;
				// A negative target ends the flow, as does an id that no node has.
				NodeLinks[size_t(from)].Outputs[link.FromPin] = link.ToNode < 0 ? -1 : place(link.ToNode);
			}
		}
	}
	// Runs after all links are placed, as a node's inputs may come from any link and any place in
	// the list.
	UpdateEvents.clear();
	for (size_t i = 0; i < Nodes.size(); ++i)
	{
		VisualScriptNodeLinks& links = NodeLinks[i];
		for (int32_t input : links.Inputs)
			links.ReadsOperators |= input >= 0 && IsVisualScriptOperator(Nodes[size_t(input)].Kind);
		if (Nodes[i].Kind == VisualScriptNodeKind::EventOnStart || Nodes[i].Kind == VisualScriptNodeKind::EventOnUpdate)
			UpdateEvents.push_back(int32_t(i));
	}
}

}
