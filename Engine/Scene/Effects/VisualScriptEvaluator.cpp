/*
 * Runs one entity's visual script graph for one frame. Control starts at the events in RunEvents
 * and moves along the output links through ExecuteActionNode and Act. Data is pulled the other
 * way: an action asks for an input, and the operators behind it are computed on demand. Cached
 * values last for a single input read, so an action sees the variables set by the one before it.
 * Depth and a node budget bound the flow; depth and a value count bound the reads. A script call
 * invalidates the held component pointers, which are then looked up again.
 */
#include "Scene/Effects/VisualScriptEvaluator.h"

#include "Audio/AudioComponents.h"
#include "Core/Log.h"
#include "Scene/Components.h"
#include "Scene/Components/VisualScriptComponent.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/SceneSystem.h"
#include "Renderer2D/SpriteComponent.h"

#include <algorithm>
#include <cmath>

namespace Zelvane {

// Marks a producer as being evaluated for its scope; refused (a cut) when it already is, that
// is, when its value depends on itself.
class VisualScriptEvaluator::ValueStep
{
public:
	ValueStep(Scratch::Entry& entry) : m_Entry(entry)
	{
		// m_Entered stays false here, so a refused step does not clear the mark that the outer
		// step still needs.
		if (entry.OnPath)
			return;
		entry.OnPath = true;
		m_Entered = true;
	}
	~ValueStep()
	{
		if (m_Entered)
			m_Entry.OnPath = false;
	}
	// A copy would clear the mark while the first step is still computing.
	ValueStep(const ValueStep&) = delete;
	ValueStep& operator=(const ValueStep&) = delete;
	explicit operator bool() const { return m_Entered; }

private:
	Scratch::Entry& m_Entry;
	bool m_Entered = false;
};

namespace {
	using Kind = VisualScriptNodeKind;

	// A float count of iterations, clamped to [0, MaxIterations] before it is converted.
	int32_t IterationCount(float count)
	{
		// The negation sends a count that is not a number to 0 as well. Fractions are cut off: 2.9
		// gives 2.
		if (!(count >= 1.0f))
			return 0;
		// Compared as floats first, because converting a float beyond the range of an int is
		// undefined.
		return count >= float(VisualScriptEvaluator::MaxIterations) ? VisualScriptEvaluator::MaxIterations : int32_t(count);
	}
}

VisualScriptEvaluator::VisualScriptEvaluator(Scene& scene, EntityId entity, VisualScriptComponent& component, VisualScript& graph,
	float deltaTime, std::vector<EntityId>& destroyQueue, Scratch& scratch)
	: m_Scene(scene), m_Entity(entity), m_Graph(graph), m_DeltaTime(deltaTime), m_DestroyQueue(destroyQueue), m_Scratch(scratch),
	  m_Component(&component)
{
	// One scratch serves the graphs in turn and only grows. Entries left by another graph need no
	// clearing, as their read numbers no longer match.
	if (m_Scratch.Entries.size() < graph.Nodes.size())
		m_Scratch.Entries.resize(graph.Nodes.size());
}

int32_t VisualScriptEvaluator::Producer(int32_t node, int32_t pin) const
{
	// Negative when nothing is linked to the pin; the readers turn that into a zero value.
	return m_Graph.NodeLinks[size_t(node)].Inputs[pin];
}

void VisualScriptEvaluator::BeginRead(int32_t producer)
{
	// Only operators that read operators go through the cache; other reads need no new number.
	if (producer < 0 || !m_Graph.NodeLinks[size_t(producer)].ReadsOperators)
		return;
	if (++m_Scratch.Read == 0) // wrapped: no entry may claim a read of this number
	{
		// Sets all entries to 0, a number no read uses, since counting resumes at 1.
		for (Scratch::Entry& entry : m_Scratch.Entries)
			entry.FloatRead = entry.Vec3Read = entry.BoolRead = 0;
		m_Scratch.Read = 1;
	}
	// Without a cut every producer is computed at most once per result type; the rest bounds
	// value cycles, whose cut values cannot be reused.
	m_ValuesLeft = uint32_t(std::min<size_t>(m_Graph.Nodes.size() * 4 + 64, UINT32_MAX));
}

// A value computed without a cut is kept for the rest of the read.
template<typename T, typename Compute>
T VisualScriptEvaluator::Cached(int32_t producer, int32_t depth, uint32_t Scratch::Entry::*read, T Scratch::Entry::*kept, Compute&& compute)
{
	Scratch::Entry& entry = m_Scratch.Entries[size_t(producer)];
	// Without this a chain of adds that each read the one before on both pins would double its
	// cost with every add.
	if (entry.*read == m_Scratch.Read)
		return entry.*kept;
	if (depth > MaxDepth || m_ValuesLeft == 0)
	{
		// The count tells every operator further up that its result rests on a zero put in for a
		// missing value.
		++m_Cuts;
		return T{};
	}
	--m_ValuesLeft;
	// A cut anywhere below changes the count. If A reads B and B reads A, reading A gives B a zero
	// for A; that B is right only for this path, so it must not be kept for another.
	const uint32_t cutsBefore = m_Cuts;
	T value{};
	// The step lives until the end of this if statement, so the node is marked for just as long as
	// compute runs.
	if (const ValueStep step(entry); step)
		value = compute();
	else
		++m_Cuts;
	if (m_Cuts == cutsBefore)
	{
		entry.*kept = value;
		entry.*read = m_Scratch.Read;
	}
	return value;
}

// Constants, variables and the clock: the kinds that read no other node.
[[gnu::always_inline]] inline float VisualScriptEvaluator::LeafFloat(int32_t producer) const
{
	if (producer < 0)
		return 0.0f;
	const VisualScriptNode& node = m_Graph.Nodes[size_t(producer)];
	switch (node.Kind)
	{
		case Kind::ValueFloat: return node.FloatValue;
		case Kind::ValueDeltaTime: return m_DeltaTime;
		case Kind::ValueTime: return m_Scene.VisualScriptTime;
		// Variables are stored as four floats; a number uses x alone.
		case Kind::VarGetFloat: return Variable(node).x;
		// A producer of another type does not convert: a vector linked to a number pin reads as 0.
		default: return 0.0f;
	}
}

[[gnu::always_inline]] inline glm::vec3 VisualScriptEvaluator::LeafVec3(int32_t producer) const
{
	if (producer < 0)
		return glm::vec3(0.0f);
	const VisualScriptNode& node = m_Graph.Nodes[size_t(producer)];
	switch (node.Kind)
	{
		case Kind::ValueVec3: return node.Vec3Value;
		case Kind::VarGetVec3: return glm::vec3(Variable(node));
		default: return glm::vec3(0.0f);
	}
}

[[gnu::always_inline]] inline bool VisualScriptEvaluator::LeafBool(int32_t producer) const
{
	if (producer < 0)
		return false;
	const VisualScriptNode& node = m_Graph.Nodes[size_t(producer)];
	switch (node.Kind)
	{
		case Kind::ValueBool: return node.BoolValue;
		// Matches VarSetBool, which stores 1 or 0 in x.
		case Kind::VarGetBool: return Variable(node).x != 0.0f;
		default: return false;
	}
}

// The operators: in0 and in1 are the producer's own inputs on pins 0 and 1, in the list in; with
// LeavesOnly, its inputs are known to read no other node.
template<bool LeavesOnly>
[[gnu::always_inline]] inline float VisualScriptEvaluator::ComputeFloat(const int32_t* in, Kind kind, int32_t depth)
{
	// The template argument picks the reader at compile time. Depth rises by one for each operator
	// level, and Cached checks it.
	const auto read = [&](int32_t producer) { return LeavesOnly ? LeafFloat(producer) : FloatValue(producer, depth + 1); };
	switch (kind)
	{
		case Kind::MathAddF: return read(in[0]) + read(in[1]);
		case Kind::MathSubF: return read(in[0]) - read(in[1]);
		case Kind::MathMulF: return read(in[0]) * read(in[1]);
		default: // Math.DivF
		{
			// The divisor is read first: when it is 0 the result is 0, and the dividend is not
			// evaluated at all.
			const float divisor = read(in[1]);
			return divisor == 0.0f ? 0.0f : read(in[0]) / divisor;
		}
	}
}

template<bool LeavesOnly>
[[gnu::always_inline]] inline glm::vec3 VisualScriptEvaluator::ComputeVec3(const int32_t* in, Kind kind, int32_t depth)
{
	if (kind == Kind::MathAddVec3)
		return LeavesOnly ? LeafVec3(in[0]) + LeafVec3(in[1]) : Vec3Value(in[0], depth + 1) + Vec3Value(in[1], depth + 1);
	// Scaling takes a vector on pin 0 but a number on pin 1, so this read crosses from one value
	// type to another.
	return LeavesOnly ? LeafVec3(in[0]) * LeafFloat(in[1]) : Vec3Value(in[0], depth + 1) * FloatValue(in[1], depth + 1);
}

template<bool LeavesOnly>
[[gnu::always_inline]] inline bool VisualScriptEvaluator::ComputeBool(const int32_t* in, Kind kind, int32_t depth)
{
	const auto number = [&](int32_t producer) { return LeavesOnly ? LeafFloat(producer) : FloatValue(producer, depth + 1); };
	const auto truth = [&](int32_t producer) { return LeavesOnly ? LeafBool(producer) : BoolValue(producer, depth + 1); };
	switch (kind)
	{
		case Kind::LogicGreater: return number(in[0]) > number(in[1]);
		case Kind::LogicLess: return number(in[0]) < number(in[1]);
		// Exact equality, without a tolerance.
		case Kind::LogicEqual: return number(in[0]) == number(in[1]);
		// The second input is evaluated only when the first does not settle the answer. Reads
		// change no variables, so this affects only the cost.
		case Kind::LogicAnd: return truth(in[0]) && truth(in[1]);
		case Kind::LogicOr: return truth(in[0]) || truth(in[1]);
		default: return !truth(in[0]); // Logic.Not
	}
}

// An operator that reads only constants, variables and the clock costs no more than a look-up
// and cannot be part of a cycle: it is computed in place. The others are computed out of line,
// through the cache and the path.
[[gnu::always_inline]] inline float VisualScriptEvaluator::FloatValue(int32_t producer, int32_t depth)
{
	if (producer < 0)
		return 0.0f;
	const Kind kind = m_Graph.Nodes[size_t(producer)].Kind;
	// Relies on the four float operators standing together in the enumeration: a kind placed
	// between them would reach the default case of ComputeFloat and be divided.
	if (kind < Kind::MathAddF || kind > Kind::MathDivF)
		return LeafFloat(producer);
	const VisualScriptNodeLinks& links = m_Graph.NodeLinks[size_t(producer)];
	return links.ReadsOperators ? OperatorFloat(producer, kind, depth) : ComputeFloat<true>(links.Inputs, kind, depth);
}

[[gnu::always_inline]] inline glm::vec3 VisualScriptEvaluator::Vec3Value(int32_t producer, int32_t depth)
{
	if (producer < 0)
		return glm::vec3(0.0f);
	const Kind kind = m_Graph.Nodes[size_t(producer)].Kind;
	if (kind != Kind::MathAddVec3 && kind != Kind::MathScaleVec3)
		return LeafVec3(producer);
	const VisualScriptNodeLinks& links = m_Graph.NodeLinks[size_t(producer)];
	return links.ReadsOperators ? OperatorVec3(producer, kind, depth) : ComputeVec3<true>(links.Inputs, kind, depth);
}

[[gnu::always_inline]] inline bool VisualScriptEvaluator::BoolValue(int32_t producer, int32_t depth)
{
	if (producer < 0)
		return false;
	const Kind kind = m_Graph.Nodes[size_t(producer)].Kind;
	// The logic kinds must stay together too; a stranger among them would be treated as Not.
	if (kind < Kind::LogicGreater || kind > Kind::LogicNot)
		return LeafBool(producer);
	const VisualScriptNodeLinks& links = m_Graph.NodeLinks[size_t(producer)];
	return links.ReadsOperators ? OperatorBool(producer, kind, depth) : ComputeBool<true>(links.Inputs, kind, depth);
}

float VisualScriptEvaluator::OperatorFloat(int32_t producer, Kind kind, int32_t depth)
{
	// Each result type has its own value and read number in the entry, so the three caches of a
	// node do not mix.
	return Cached(producer, depth, &Scratch::Entry::FloatRead, &Scratch::Entry::Float,
		[&] { return ComputeFloat<false>(m_Graph.NodeLinks[size_t(producer)].Inputs, kind, depth); });
}

glm::vec3 VisualScriptEvaluator::OperatorVec3(int32_t producer, Kind kind, int32_t depth)
{
	return Cached(producer, depth, &Scratch::Entry::Vec3Read, &Scratch::Entry::Vec3,
		[&] { return ComputeVec3<false>(m_Graph.NodeLinks[size_t(producer)].Inputs, kind, depth); });
}

bool VisualScriptEvaluator::OperatorBool(int32_t producer, Kind kind, int32_t depth)
{
	return Cached(producer, depth, &Scratch::Entry::BoolRead, &Scratch::Entry::Bool,
		[&] { return ComputeBool<false>(m_Graph.NodeLinks[size_t(producer)].Inputs, kind, depth); });
}

// The value inputs of actions: one per (node, pin), evaluated afresh.
[[gnu::always_inline]] inline float VisualScriptEvaluator::InputFloat(int32_t node, int32_t pin)
{
	const int32_t producer = Producer(node, pin);
	// An earlier action may have set a variable since the last read, so what was cached then must
	// not be used again.
	BeginRead(producer);
	// Value depth starts at 0 here, independent of how deep the flow is.
	return FloatValue(producer, 0);
}

[[gnu::always_inline]] inline glm::vec3 VisualScriptEvaluator::InputVec3(int32_t node, int32_t pin)
{
	const int32_t producer = Producer(node, pin);
	BeginRead(producer);
	return Vec3Value(producer, 0);
}

[[gnu::always_inline]] inline bool VisualScriptEvaluator::InputBool(int32_t node, int32_t pin)
{
	const int32_t producer = Producer(node, pin);
	BeginRead(producer);
	return BoolValue(producer, 0);
}

float VisualScriptEvaluator::EvaluateFloatNode(int32_t node, int32_t pin)
{
	return InputFloat(node, pin);
}

glm::vec3 VisualScriptEvaluator::EvaluateVec3Node(int32_t node, int32_t pin)
{
	return InputVec3(node, pin);
}

bool VisualScriptEvaluator::EvaluateBoolNode(int32_t node, int32_t pin)
{
	return InputBool(node, pin);
}

std::string VisualScriptEvaluator::EvaluateStringNode(int32_t node, int32_t pin)
{
	const int32_t producer = Producer(node, pin);
	// Only a string constant linked directly to the pin counts; everything else gives an empty
	// string.
	return producer >= 0 && m_Graph.Nodes[size_t(producer)].Kind == Kind::ValueString ? m_Graph.Nodes[size_t(producer)].StringValue
																						: std::string();
}

glm::vec4 VisualScriptEvaluator::Variable(const VisualScriptNode& node) const
{
	const auto found = m_Component->Variables.find(VisualScriptName{ node.StringValue, node.StringHash });
	// A variable that was never set reads as zero. m_Component must not be null here, which it can
	// become after a script call.
	return found != m_Component->Variables.end() ? found->second : glm::vec4(0.0f);
}

void VisualScriptEvaluator::SetVariable(const VisualScriptNode& node, const glm::vec4& value)
{
	VisualScriptVariables& variables = m_Component->Variables;
	// The first write creates the variable.
	if (const auto found = variables.find(VisualScriptName{ node.StringValue, node.StringHash }); found != variables.end())
		found->second = value;
	else
		variables.emplace(node.StringValue, value);
}

void VisualScriptEvaluator::RunEvents(bool started)
{
	for (int32_t event : m_Graph.UpdateEvents)
	{
		if (!CanContinue())
			return;
		// The first run fires every event in the list; later runs fire only the update events.
		// started is a copy, so it holds for the whole pass.
		if (!started || m_Graph.Nodes[size_t(event)].Kind == Kind::EventOnUpdate)
			ExecuteActionNode(m_Graph.NodeLinks[size_t(event)].Self, 0);
	}
}

// Runs everything behind one output before returning, which is what keeps the outputs of a
// sequence in order.
void VisualScriptEvaluator::Follow(int32_t node, int32_t pin, int32_t depth)
{
	const int32_t target = m_Graph.NodeLinks[size_t(node)].Outputs[pin];
	if (target >= 0 && CanContinue())
		ExecuteActionNode(target, depth + 1);
}

// The last flow pin of each node is followed in this loop rather than by a deeper call.
void VisualScriptEvaluator::ExecuteActionNode(int32_t node, int32_t depth)
{
	// Depth grows with each node of the loop as well as with nested calls, so a straight chain
	// from an event runs at most MaxDepth + 1 nodes.
	for (; depth <= MaxDepth && node >= 0 && CanContinue(); ++depth)
	{
		// The count is not reset between events, so all events of this evaluator share one budget.
		// It is needed besides the depth limit because nested loops multiply: 100 passes of 100
		// passes already visit 10000 body nodes.
		if (++m_Executed > FlowBudget)
		{
			StopOverBudget(node);
			return;
		}
		node = Act(node, depth);
	}
}

void VisualScriptEvaluator::StopOverBudget(int32_t node)
{
	m_OverBudget = true;
	// The flag is kept in the graph, so entities sharing it produce one warning between them, not
	// one each per frame.
	if (m_Graph.OverBudgetReported)
		return;
	m_Graph.OverBudgetReported = true;
	ZV_CORE_WARN("[Scene] Visual script {0} ran more than {1} nodes in one frame; it stops at node {2} until the next frame", m_Graph.Handle,
		FlowBudget, m_Graph.Nodes[size_t(node)].Id);
}

// Looks the transform up on first use and remembers the answer, even when there is none. The
// separate flag tells "not looked up" from "not there", and CallScript resets it.
TransformComponent* VisualScriptEvaluator::Transform()
{
	if (!m_TransformFound)
	{
		m_Transform = m_Scene.Registry.TryGet<TransformComponent>(m_Entity);
		m_TransformFound = true;
	}
	return m_Transform;
}

// Carries out one node and returns the one to go on with; a negative number ends the chain. Plain
// actions leave the switch and continue at output 0, while the flow kinds return their last output
// so that the loop in ExecuteActionNode follows it without a deeper call. Value inputs are read
// from pin 1.
[[gnu::always_inline]] inline int32_t VisualScriptEvaluator::Act(int32_t id, int32_t depth)
{
	EntityRegistry& registry = m_Scene.Registry;
	const VisualScriptNode& node = m_Graph.Nodes[size_t(id)];
	const VisualScriptNodeLinks& links = m_Graph.NodeLinks[size_t(id)];
	switch (node.Kind)
	{
		case Kind::ActionPrint:
			ZV_CONSOLE_INFO("{}", EvaluateStringNode(id, 1));
			break;
		case Kind::ActionTranslate:
			// The input is added once per run and not scaled by time: (2, 0, 0) run 60 times a
			// second moves 120 units a second, unless the graph multiplies by its delta time node.
			if (TransformComponent* transform = Transform())
				transform->Translation += InputVec3(id, 1);
			break;
		case Kind::ActionRotate:
			if (TransformComponent* transform = Transform())
				transform->Rotation += InputVec3(id, 1);
			break;
		case Kind::ActionSetPosition:
			if (TransformComponent* transform = Transform())
				transform->Translation = InputVec3(id, 1);
			break;
		case Kind::ActionSetActive:
		{
			const bool active = InputBool(id, 1);
			if (IDComponent* idComponent = registry.TryGet<IDComponent>(m_Entity))
				idComponent->Active = active;
			break;
		}
		case Kind::ActionSetColor:
		{
			// Alpha is set to 1, so a transparency set before is lost.
			const glm::vec4 color(InputVec3(id, 1), 1.0f);
			if (MeshComponent* mesh = registry.TryGet<MeshComponent>(m_Entity))
			{
				mesh->BaseMaterial.Albedo = color;
				// Only this bit is added; the other overrides of the material stay as they are.
				mesh->BaseMaterial.OverrideMask |= MaterialOverrideAlbedo;
			}
			if (SpriteComponent* sprite = registry.TryGet<SpriteComponent>(m_Entity))
				sprite->Color = color;
			break;
		}
		case Kind::ActionPlaySound:
			PlaySound();
			break;
		case Kind::ActionAddForce:
		case Kind::ActionAddImpulse:
			ApplyForce(id, node.Kind == Kind::ActionAddImpulse);
			break;
		case Kind::ActionCallScript:
			// links is read again after the script returns, so the caller must keep the graph
			// alive and its node list unchanged during the call.
			CallScript(node.StringValue);
			break;
		case Kind::ActionCallEvent:
			// Runs every custom event with this name, in node order, before the flow goes on. An
			// event that calls itself gets one level deeper each time, until the depth limit or
			// the budget ends it.
			for (size_t i = 0; i < m_Graph.Nodes.size() && CanContinue(); ++i)
			{
				const VisualScriptNode& other = m_Graph.Nodes[i];
				if (other.Kind == Kind::EventOnCustom && other.StringValue == node.StringValue)
					ExecuteActionNode(m_Graph.NodeLinks[i].Self, depth + 1);
			}
			break;
		case Kind::ActionDestroy:
			// Only queued: the evaluator still works on this entity, and the update destroys it
			// after all graphs have run. Duplicates do no harm, as the update checks each id
			// first. This chain ends here, but other events may still run.
			m_DestroyQueue.push_back(m_Entity);
			return -1;
		case Kind::VarSetFloat:
			SetVariable(node, glm::vec4(InputFloat(id, 1), 0.0f, 0.0f, 0.0f));
			break;
		case Kind::VarSetVec3:
			SetVariable(node, glm::vec4(InputVec3(id, 1), 0.0f));
			break;
		case Kind::VarSetBool:
			// Stored as a number because variables have no type of their own.
			SetVariable(node, glm::vec4(InputBool(id, 1) ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f));
			break;
		case Kind::FlowBranch:
			// Output 0 is taken when the condition is true, output 1 when it is false.
			return links.Outputs[InputBool(id, 1) ? 0 : 1];
		case Kind::FlowSequence:
			// Outputs 0 and 1 each run to their end in a nested call; output 2 is then followed by
			// the caller's loop.
			for (int32_t pin = 0; pin < 2; ++pin)
				Follow(id, pin, depth);
			return links.Outputs[2];
		case Kind::FlowForCount:
		{
			// Read once before the first pass, so a body that changes the value does not change
			// the number of passes.
			const int32_t count = IterationCount(InputFloat(id, 1));
			if (const int32_t body = links.Outputs[0]; body >= 0)
				for (int32_t i = 0; i < count && CanContinue(); ++i)
					ExecuteActionNode(body, depth + 1);
			return links.Outputs[1];
		}
		case Kind::FlowWhile:
		{
			// The condition is read again before each pass and so sees what the body changed. One
			// that stays true ends after MaxIterations passes, and the flow goes on at output 1.
			// Without a body it is not evaluated at all.
			if (const int32_t body = links.Outputs[0]; body >= 0)
				for (int32_t i = 0; i < MaxIterations && CanContinue() && InputBool(id, 1); ++i)
					ExecuteActionNode(body, depth + 1);
			return links.Outputs[1];
		}
		default: // events and every other kind only pass the flow on
			break;
	}
	return links.Outputs[0];
}

void VisualScriptEvaluator::CallScript(const std::string& method)
{
	SceneScriptSystem* scripts = SceneSystems::Get().Scripts;
	if (!scripts)
		return;
	scripts->InvokeScriptMethod(m_Scene, m_Entity, method, {});
	// Tells the update that its own component pointer and fetched graph may be stale.
	m_CalledScripts = true;
	// The script may have added or removed components or destroyed the entity.
	m_Component = m_Scene.Registry.Valid(m_Entity) ? m_Scene.Registry.TryGet<VisualScriptComponent>(m_Entity) : nullptr;
	// Makes the next Transform() look it up again instead of using a pointer that may dangle.
	m_TransformFound = false;
}

void VisualScriptEvaluator::PlaySound()
{
	const AudioSourceComponent* source = m_Scene.Registry.TryGet<AudioSourceComponent>(m_Entity);
	SceneSystem* audio = SceneSystems::Get().Audio;
	if (!source || source->Clip == 0 || !audio)
		return;
	// A muted source still plays, at volume 0. A 3D source ignores its stereo pan.
	audio->PlayOneShot(source->Clip, source->Mute ? 0.0f : source->Volume, source->Pitch, source->Is3D ? 0.0f : source->StereoPan);
}

void VisualScriptEvaluator::ApplyForce(int32_t node, bool impulse)
{
	// Without a physics system the input is not evaluated either.
	if (SceneSystem* physics = SceneSystems::Get().Physics)
		physics->AddForce(m_Scene, m_Entity, InputVec3(node, 1), impulse);
}

}
