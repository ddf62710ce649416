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
		if (!(count >= 1.0f))
			return 0;
		return count >= float(VisualScriptEvaluator::MaxIterations) ? VisualScriptEvaluator::MaxIterations : int32_t(count);
	}
}

VisualScriptEvaluator::VisualScriptEvaluator(Scene& scene, EntityId entity, VisualScript& graph, float deltaTime,
	std::vector<EntityId>& destroyQueue, Scratch& scratch)
	: m_Scene(scene), m_Entity(entity), m_Graph(graph), m_DeltaTime(deltaTime), m_DestroyQueue(destroyQueue), m_Scratch(scratch),
	  m_Component(scene.Registry.TryGet<VisualScriptComponent>(entity))
{
	if (m_Scratch.Entries.size() < graph.Nodes.size())
		m_Scratch.Entries.resize(graph.Nodes.size());
}

int32_t VisualScriptEvaluator::Producer(int32_t node, int32_t pin) const
{
	return m_Graph.NodeLinks[size_t(node)].Inputs[pin];
}

void VisualScriptEvaluator::BeginRead()
{
	if (++m_Scratch.Read == 0) // wrapped: no entry may claim a read of this number
	{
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
	if (entry.*read == m_Scratch.Read)
		return entry.*kept;
	if (depth > MaxDepth || m_ValuesLeft == 0)
	{
		++m_Cuts;
		return T{};
	}
	--m_ValuesLeft;
	const uint32_t cutsBefore = m_Cuts;
	T value{};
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

// Constants, variables and the clock are read at once, as are operators that read only such
// nodes (they cost no more than a look-up and cannot be part of a cycle); other operators go
// through the cache and the path.
float VisualScriptEvaluator::FloatValue(int32_t producer, int32_t depth)
{
	if (producer < 0)
		return 0.0f;
	const VisualScriptNode& node = m_Graph.Nodes[size_t(producer)];
	switch (node.Kind)
	{
		case Kind::ValueFloat: return node.FloatValue;
		case Kind::ValueDeltaTime: return m_DeltaTime;
		case Kind::ValueTime: return m_Scene.VisualScriptTime;
		case Kind::VarGetFloat: return Variable(node.StringValue).x;
		case Kind::MathAddF:
		case Kind::MathSubF:
		case Kind::MathMulF:
		case Kind::MathDivF:
			if (!m_Graph.NodeLinks[size_t(producer)].ReadsOperators)
				return ComputeFloat(node, depth);
			return Cached(producer, depth, &Scratch::Entry::FloatRead, &Scratch::Entry::Float, [&] { return ComputeFloat(node, depth); });
		default: return 0.0f;
	}
}

glm::vec3 VisualScriptEvaluator::Vec3Value(int32_t producer, int32_t depth)
{
	if (producer < 0)
		return glm::vec3(0.0f);
	const VisualScriptNode& node = m_Graph.Nodes[size_t(producer)];
	switch (node.Kind)
	{
		case Kind::ValueVec3: return node.Vec3Value;
		case Kind::VarGetVec3: return glm::vec3(Variable(node.StringValue));
		case Kind::MathAddVec3:
		case Kind::MathScaleVec3:
			if (!m_Graph.NodeLinks[size_t(producer)].ReadsOperators)
				return ComputeVec3(node, depth);
			return Cached(producer, depth, &Scratch::Entry::Vec3Read, &Scratch::Entry::Vec3, [&] { return ComputeVec3(node, depth); });
		default: return glm::vec3(0.0f);
	}
}

bool VisualScriptEvaluator::BoolValue(int32_t producer, int32_t depth)
{
	if (producer < 0)
		return false;
	const VisualScriptNode& node = m_Graph.Nodes[size_t(producer)];
	switch (node.Kind)
	{
		case Kind::ValueBool: return node.BoolValue;
		case Kind::VarGetBool: return Variable(node.StringValue).x != 0.0f;
		case Kind::LogicGreater:
		case Kind::LogicLess:
		case Kind::LogicEqual:
		case Kind::LogicAnd:
		case Kind::LogicOr:
		case Kind::LogicNot:
			if (!m_Graph.NodeLinks[size_t(producer)].ReadsOperators)
				return ComputeBool(node, depth);
			return Cached(producer, depth, &Scratch::Entry::BoolRead, &Scratch::Entry::Bool, [&] { return ComputeBool(node, depth); });
		default: return false;
	}
}

// The operators: in0 and in1 are the producer's own inputs on pins 0 and 1.
float VisualScriptEvaluator::ComputeFloat(const VisualScriptNode& producer, int32_t depth)
{
	const int32_t* in = m_Graph.NodeLinks[size_t(&producer - m_Graph.Nodes.data())].Inputs;
	switch (producer.Kind)
	{
		case Kind::MathAddF: return FloatValue(in[0], depth + 1) + FloatValue(in[1], depth + 1);
		case Kind::MathSubF: return FloatValue(in[0], depth + 1) - FloatValue(in[1], depth + 1);
		case Kind::MathMulF: return FloatValue(in[0], depth + 1) * FloatValue(in[1], depth + 1);
		case Kind::MathDivF:
		{
			const float divisor = FloatValue(in[1], depth + 1);
			return divisor == 0.0f ? 0.0f : FloatValue(in[0], depth + 1) / divisor;
		}
		default: return 0.0f;
	}
}

glm::vec3 VisualScriptEvaluator::ComputeVec3(const VisualScriptNode& producer, int32_t depth)
{
	const int32_t* in = m_Graph.NodeLinks[size_t(&producer - m_Graph.Nodes.data())].Inputs;
	if (producer.Kind == Kind::MathAddVec3)
		return Vec3Value(in[0], depth + 1) + Vec3Value(in[1], depth + 1);
	return Vec3Value(in[0], depth + 1) * FloatValue(in[1], depth + 1);
}

bool VisualScriptEvaluator::ComputeBool(const VisualScriptNode& producer, int32_t depth)
{
	const int32_t* in = m_Graph.NodeLinks[size_t(&producer - m_Graph.Nodes.data())].Inputs;
	switch (producer.Kind)
	{
		case Kind::LogicGreater: return FloatValue(in[0], depth + 1) > FloatValue(in[1], depth + 1);
		case Kind::LogicLess: return FloatValue(in[0], depth + 1) < FloatValue(in[1], depth + 1);
		case Kind::LogicEqual: return FloatValue(in[0], depth + 1) == FloatValue(in[1], depth + 1);
		case Kind::LogicAnd: return BoolValue(in[0], depth + 1) && BoolValue(in[1], depth + 1);
		case Kind::LogicOr: return BoolValue(in[0], depth + 1) || BoolValue(in[1], depth + 1);
		default: return !BoolValue(in[0], depth + 1); // Logic.Not
	}
}

float VisualScriptEvaluator::EvaluateFloatNode(int32_t node, int32_t pin)
{
	BeginRead();
	return FloatValue(Producer(node, pin), 0);
}

glm::vec3 VisualScriptEvaluator::EvaluateVec3Node(int32_t node, int32_t pin)
{
	BeginRead();
	return Vec3Value(Producer(node, pin), 0);
}

bool VisualScriptEvaluator::EvaluateBoolNode(int32_t node, int32_t pin)
{
	BeginRead();
	return BoolValue(Producer(node, pin), 0);
}

std::string VisualScriptEvaluator::EvaluateStringNode(int32_t node, int32_t pin)
{
	const int32_t producer = Producer(node, pin);
	return producer >= 0 && m_Graph.Nodes[size_t(producer)].Kind == Kind::ValueString ? m_Graph.Nodes[size_t(producer)].StringValue
																						: std::string();
}

glm::vec4 VisualScriptEvaluator::Variable(const std::string& name) const
{
	const auto found = m_Component->Variables.find(name);
	return found != m_Component->Variables.end() ? found->second : glm::vec4(0.0f);
}

void VisualScriptEvaluator::SetVariable(const std::string& name, const glm::vec4& value)
{
	m_Component->Variables[name] = value;
}

void VisualScriptEvaluator::RunEvents(bool started)
{
	for (int32_t event : m_Graph.UpdateEvents)
	{
		if (!CanContinue())
			return;
		if (!started || m_Graph.Nodes[size_t(event)].Kind == Kind::EventOnUpdate)
			ExecuteActionNode(m_Graph.NodeLinks[size_t(event)].Self, 0);
	}
}

void VisualScriptEvaluator::Follow(int32_t node, int32_t pin, int32_t depth)
{
	const int32_t target = m_Graph.NodeLinks[size_t(node)].Outputs[pin];
	if (target >= 0 && CanContinue())
		ExecuteActionNode(target, depth + 1);
}

void VisualScriptEvaluator::ExecuteActionNode(int32_t node, int32_t depth)
{
	if (depth > MaxDepth || node < 0 || !CanContinue())
		return;
	if (++m_Executed > FlowBudget)
	{
		StopOverBudget(node);
		return;
	}
	Act(node, depth);
}

void VisualScriptEvaluator::StopOverBudget(int32_t node)
{
	m_OverBudget = true;
	if (m_Graph.OverBudgetReported)
		return;
	m_Graph.OverBudgetReported = true;
	ZV_CORE_WARN("[Scene] Visual script {0} ran more than {1} nodes in one frame; it stops at node {2} until the next frame", m_Graph.Handle,
		FlowBudget, m_Graph.Nodes[size_t(node)].Id);
}

void VisualScriptEvaluator::Act(int32_t id, int32_t depth)
{
	EntityRegistry& registry = m_Scene.Registry;
	const VisualScriptNode& node = m_Graph.Nodes[size_t(id)];
	switch (node.Kind)
	{
		case Kind::ActionPrint:
			ZV_CONSOLE_INFO("{}", EvaluateStringNode(id, 1));
			break;
		case Kind::ActionTranslate:
			if (TransformComponent* transform = registry.TryGet<TransformComponent>(m_Entity))
				transform->Translation += EvaluateVec3Node(id, 1);
			break;
		case Kind::ActionRotate:
			if (TransformComponent* transform = registry.TryGet<TransformComponent>(m_Entity))
				transform->Rotation += EvaluateVec3Node(id, 1);
			break;
		case Kind::ActionSetPosition:
			if (TransformComponent* transform = registry.TryGet<TransformComponent>(m_Entity))
				transform->Translation = EvaluateVec3Node(id, 1);
			break;
		case Kind::ActionSetActive:
		{
			const bool active = EvaluateBoolNode(id, 1);
			if (IDComponent* idComponent = registry.TryGet<IDComponent>(m_Entity))
				idComponent->Active = active;
			break;
		}
		case Kind::ActionSetColor:
		{
			const glm::vec4 color(EvaluateVec3Node(id, 1), 1.0f);
			if (MeshComponent* mesh = registry.TryGet<MeshComponent>(m_Entity))
			{
				mesh->BaseMaterial.Albedo = color;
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
			CallScript(node.StringValue);
			break;
		case Kind::ActionCallEvent:
			for (size_t i = 0; i < m_Graph.Nodes.size() && CanContinue(); ++i)
			{
				const VisualScriptNode& other = m_Graph.Nodes[i];
				if (other.Kind == Kind::EventOnCustom && other.StringValue == node.StringValue)
					ExecuteActionNode(m_Graph.NodeLinks[i].Self, depth + 1);
			}
			break;
		case Kind::ActionDestroy:
			m_DestroyQueue.push_back(m_Entity);
			return;
		case Kind::VarSetFloat:
			SetVariable(node.StringValue, glm::vec4(EvaluateFloatNode(id, 1), 0.0f, 0.0f, 0.0f));
			break;
		case Kind::VarSetVec3:
			SetVariable(node.StringValue, glm::vec4(EvaluateVec3Node(id, 1), 0.0f));
			break;
		case Kind::VarSetBool:
			SetVariable(node.StringValue, glm::vec4(EvaluateBoolNode(id, 1) ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f));
			break;
		case Kind::FlowBranch:
			Follow(id, EvaluateBoolNode(id, 1) ? 0 : 1, depth);
			return;
		case Kind::FlowSequence:
			for (int32_t pin = 0; pin < 3; ++pin)
				Follow(id, pin, depth);
			return;
		case Kind::FlowForCount:
		{
			const int32_t count = IterationCount(EvaluateFloatNode(id, 1));
			if (const int32_t body = m_Graph.NodeLinks[size_t(id)].Outputs[0]; body >= 0)
				for (int32_t i = 0; i < count && CanContinue(); ++i)
					ExecuteActionNode(body, depth + 1);
			Follow(id, 1, depth);
			return;
		}
		case Kind::FlowWhile:
		{
			if (const int32_t body = m_Graph.NodeLinks[size_t(id)].Outputs[0]; body >= 0)
				for (int32_t i = 0; i < MaxIterations && CanContinue() && EvaluateBoolNode(id, 1); ++i)
					ExecuteActionNode(body, depth + 1);
			Follow(id, 1, depth);
			return;
		}
		default: // events and every other kind only pass the flow on
			break;
	}
	Follow(id, 0, depth);
}

void VisualScriptEvaluator::CallScript(const std::string& method)
{
	SceneScriptSystem* scripts = SceneSystems::Get().Scripts;
	if (!scripts)
		return;
	scripts->InvokeScriptMethod(m_Scene, m_Entity, method, {});
	// The script may have removed the component or destroyed the entity.
	m_Component = m_Scene.Registry.Valid(m_Entity) ? m_Scene.Registry.TryGet<VisualScriptComponent>(m_Entity) : nullptr;
}

void VisualScriptEvaluator::PlaySound()
{
	const AudioSourceComponent* source = m_Scene.Registry.TryGet<AudioSourceComponent>(m_Entity);
	SceneSystem* audio = SceneSystems::Get().Audio;
	if (!source || source->Clip == 0 || !audio)
		return;
	audio->PlayOneShot(source->Clip, source->Mute ? 0.0f : source->Volume, source->Pitch, source->Is3D ? 0.0f : source->StereoPan);
}

void VisualScriptEvaluator::ApplyForce(int32_t node, bool impulse)
{
	if (SceneSystem* physics = SceneSystems::Get().Physics)
		physics->AddForce(m_Scene, m_Entity, EvaluateVec3Node(node, 1), impulse);
}

}
