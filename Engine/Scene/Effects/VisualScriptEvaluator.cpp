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
T VisualScriptEvaluator::Cached(int32_t producer, int32_t depth, uint32_t Scratch::Entry::*read, T Scratch::Entry::*kept, Compute compute)
{
	if (producer < 0)
		return T{};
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
		value = (this->*compute)(producer, depth);
	else
		++m_Cuts;
	if (m_Cuts == cutsBefore)
	{
		entry.*kept = value;
		entry.*read = m_Scratch.Read;
	}
	return value;
}

float VisualScriptEvaluator::FloatValue(int32_t producer, int32_t depth)
{
	return Cached(producer, depth, &Scratch::Entry::FloatRead, &Scratch::Entry::Float, &VisualScriptEvaluator::ComputeFloat);
}

glm::vec3 VisualScriptEvaluator::Vec3Value(int32_t producer, int32_t depth)
{
	return Cached(producer, depth, &Scratch::Entry::Vec3Read, &Scratch::Entry::Vec3, &VisualScriptEvaluator::ComputeVec3);
}

bool VisualScriptEvaluator::BoolValue(int32_t producer, int32_t depth)
{
	return Cached(producer, depth, &Scratch::Entry::BoolRead, &Scratch::Entry::Bool, &VisualScriptEvaluator::ComputeBool);
}

float VisualScriptEvaluator::ComputeFloat(int32_t id, int32_t depth)
{
	const VisualScriptNode& producer = m_Graph.Nodes[size_t(id)];
	switch (producer.Kind)
	{
		case Kind::ValueFloat: return producer.FloatValue;
		case Kind::ValueDeltaTime: return m_DeltaTime;
		case Kind::ValueTime: return m_Scene.VisualScriptTime;
		case Kind::VarGetFloat: return Variable(producer.StringValue).x;
		case Kind::MathAddF: return FloatInput(id, 0, depth) + FloatInput(id, 1, depth);
		case Kind::MathSubF: return FloatInput(id, 0, depth) - FloatInput(id, 1, depth);
		case Kind::MathMulF: return FloatInput(id, 0, depth) * FloatInput(id, 1, depth);
		case Kind::MathDivF:
		{
			const float divisor = FloatInput(id, 1, depth);
			return divisor == 0.0f ? 0.0f : FloatInput(id, 0, depth) / divisor;
		}
		default: return 0.0f;
	}
}

glm::vec3 VisualScriptEvaluator::ComputeVec3(int32_t id, int32_t depth)
{
	const VisualScriptNode& producer = m_Graph.Nodes[size_t(id)];
	switch (producer.Kind)
	{
		case Kind::ValueVec3: return producer.Vec3Value;
		case Kind::VarGetVec3: return glm::vec3(Variable(producer.StringValue));
		case Kind::MathAddVec3: return Vec3Input(id, 0, depth) + Vec3Input(id, 1, depth);
		case Kind::MathScaleVec3: return Vec3Input(id, 0, depth) * FloatInput(id, 1, depth);
		default: return glm::vec3(0.0f);
	}
}

bool VisualScriptEvaluator::ComputeBool(int32_t id, int32_t depth)
{
	const VisualScriptNode& producer = m_Graph.Nodes[size_t(id)];
	switch (producer.Kind)
	{
		case Kind::ValueBool: return producer.BoolValue;
		case Kind::VarGetBool: return Variable(producer.StringValue).x != 0.0f;
		case Kind::LogicGreater: return FloatInput(id, 0, depth) > FloatInput(id, 1, depth);
		case Kind::LogicLess: return FloatInput(id, 0, depth) < FloatInput(id, 1, depth);
		case Kind::LogicEqual: return FloatInput(id, 0, depth) == FloatInput(id, 1, depth);
		case Kind::LogicAnd: return BoolInput(id, 0, depth) && BoolInput(id, 1, depth);
		case Kind::LogicOr: return BoolInput(id, 0, depth) || BoolInput(id, 1, depth);
		case Kind::LogicNot: return !BoolInput(id, 0, depth);
		default: return false;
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
	for (size_t i = 0; i < m_Graph.Nodes.size(); ++i)
	{
		if (!CanContinue())
			return;
		const VisualScriptNode& node = m_Graph.Nodes[i];
		if ((node.Kind == Kind::EventOnStart && !started) || node.Kind == Kind::EventOnUpdate)
			ExecuteActionNode(m_Graph.NodeLinks[i].Self, 0);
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
