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

// Puts a node on a path for its scope; refused when the node is already on it (or the path is full).
class VisualScriptEvaluator::PathStep
{
public:
	PathStep(Path& path, int32_t id) : m_Path(path)
	{
		const auto end = path.Ids.begin() + path.Length;
		if (path.Length == int32_t(path.Ids.size()) || std::find(path.Ids.begin(), end, id) != end)
			return;
		path.Ids[path.Length++] = id;
		m_Entered = true;
	}
	~PathStep()
	{
		if (m_Entered)
			--m_Path.Length;
	}
	PathStep(const PathStep&) = delete;
	PathStep& operator=(const PathStep&) = delete;
	explicit operator bool() const { return m_Entered; }

private:
	Path& m_Path;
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

VisualScriptEvaluator::VisualScriptEvaluator(Scene& scene, EntityId entity, const VisualScript& graph, float deltaTime,
	std::vector<EntityId>& destroyQueue)
	: m_Scene(scene), m_Entity(entity), m_Graph(graph), m_DeltaTime(deltaTime), m_DestroyQueue(destroyQueue),
	  m_Component(scene.Registry.TryGet<VisualScriptComponent>(entity))
{
}

const VisualScriptNode* VisualScriptEvaluator::FindNode(int32_t id) const
{
	for (const VisualScriptNode& node : m_Graph.Nodes)
		if (node.Id == id)
			return &node;
	return nullptr;
}

const VisualScriptNode* VisualScriptEvaluator::Producer(int32_t node, int32_t pin, int32_t depth) const
{
	if (depth > MaxDepth)
		return nullptr;
	for (const VisualScriptLink& link : m_Graph.Links)
		if (link.ToNode == node && link.ToPin == pin)
			return FindNode(link.FromNode);
	return nullptr;
}

int32_t VisualScriptEvaluator::FlowTarget(int32_t node, int32_t pin) const
{
	for (const VisualScriptLink& link : m_Graph.Links)
		if (link.FromNode == node && link.FromPin == pin)
			return link.ToNode;
	return -1;
}

float VisualScriptEvaluator::EvaluateFloatNode(int32_t node, int32_t pin, int32_t depth)
{
	const VisualScriptNode* producer = Producer(node, pin, depth);
	if (!producer)
		return 0.0f;
	const int32_t id = producer->Id;
	const PathStep step(m_ValuePath, id);
	if (!step)
		return 0.0f;
	switch (producer->Kind)
	{
		case Kind::ValueFloat: return producer->FloatValue;
		case Kind::ValueDeltaTime: return m_DeltaTime;
		case Kind::ValueTime: return m_Scene.VisualScriptTime;
		case Kind::VarGetFloat: return Variable(producer->StringValue).x;
		case Kind::MathAddF: return EvaluateFloatNode(id, 0, depth + 1) + EvaluateFloatNode(id, 1, depth + 1);
		case Kind::MathSubF: return EvaluateFloatNode(id, 0, depth + 1) - EvaluateFloatNode(id, 1, depth + 1);
		case Kind::MathMulF: return EvaluateFloatNode(id, 0, depth + 1) * EvaluateFloatNode(id, 1, depth + 1);
		case Kind::MathDivF:
		{
			const float divisor = EvaluateFloatNode(id, 1, depth + 1);
			return divisor == 0.0f ? 0.0f : EvaluateFloatNode(id, 0, depth + 1) / divisor;
		}
		default: return 0.0f;
	}
}

glm::vec3 VisualScriptEvaluator::EvaluateVec3Node(int32_t node, int32_t pin, int32_t depth)
{
	const VisualScriptNode* producer = Producer(node, pin, depth);
	if (!producer)
		return glm::vec3(0.0f);
	const int32_t id = producer->Id;
	const PathStep step(m_ValuePath, id);
	if (!step)
		return glm::vec3(0.0f);
	switch (producer->Kind)
	{
		case Kind::ValueVec3: return producer->Vec3Value;
		case Kind::VarGetVec3: return glm::vec3(Variable(producer->StringValue));
		case Kind::MathAddVec3: return EvaluateVec3Node(id, 0, depth + 1) + EvaluateVec3Node(id, 1, depth + 1);
		case Kind::MathScaleVec3: return EvaluateVec3Node(id, 0, depth + 1) * EvaluateFloatNode(id, 1, depth + 1);
		default: return glm::vec3(0.0f);
	}
}

bool VisualScriptEvaluator::EvaluateBoolNode(int32_t node, int32_t pin, int32_t depth)
{
	const VisualScriptNode* producer = Producer(node, pin, depth);
	if (!producer)
		return false;
	const int32_t id = producer->Id;
	const PathStep step(m_ValuePath, id);
	if (!step)
		return false;
	switch (producer->Kind)
	{
		case Kind::ValueBool: return producer->BoolValue;
		case Kind::VarGetBool: return Variable(producer->StringValue).x != 0.0f;
		case Kind::LogicGreater: return EvaluateFloatNode(id, 0, depth + 1) > EvaluateFloatNode(id, 1, depth + 1);
		case Kind::LogicLess: return EvaluateFloatNode(id, 0, depth + 1) < EvaluateFloatNode(id, 1, depth + 1);
		case Kind::LogicEqual: return EvaluateFloatNode(id, 0, depth + 1) == EvaluateFloatNode(id, 1, depth + 1);
		case Kind::LogicAnd: return EvaluateBoolNode(id, 0, depth + 1) && EvaluateBoolNode(id, 1, depth + 1);
		case Kind::LogicOr: return EvaluateBoolNode(id, 0, depth + 1) || EvaluateBoolNode(id, 1, depth + 1);
		case Kind::LogicNot: return !EvaluateBoolNode(id, 0, depth + 1);
		default: return false;
	}
}

std::string VisualScriptEvaluator::EvaluateStringNode(int32_t node, int32_t pin, int32_t depth)
{
	const VisualScriptNode* producer = Producer(node, pin, depth);
	return producer && producer->Kind == Kind::ValueString ? producer->StringValue : std::string();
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
	for (const VisualScriptNode& node : m_Graph.Nodes)
	{
		if (!CanContinue())
			return;
		if ((node.Kind == Kind::EventOnStart && !started) || node.Kind == Kind::EventOnUpdate)
			ExecuteActionNode(node.Id, 0);
	}
}

void VisualScriptEvaluator::Follow(int32_t node, int32_t pin, int32_t depth)
{
	const int32_t target = FlowTarget(node, pin);
	if (target >= 0 && CanContinue())
		ExecuteActionNode(target, depth + 1);
}

void VisualScriptEvaluator::ExecuteActionNode(int32_t id, int32_t depth)
{
	if (depth > MaxDepth || !CanContinue())
		return;
	const VisualScriptNode* node = FindNode(id);
	if (!node)
		return;
	const PathStep step(m_FlowPath, id);
	if (step)
		Act(*node, depth);
}

void VisualScriptEvaluator::Act(const VisualScriptNode& node, int32_t depth)
{
	EntityRegistry& registry = m_Scene.Registry;
	const int32_t id = node.Id;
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
			ApplyForce(node, node.Kind == Kind::ActionAddImpulse);
			break;
		case Kind::ActionCallScript:
			CallScript(node.StringValue);
			break;
		case Kind::ActionCallEvent:
			for (const VisualScriptNode& other : m_Graph.Nodes)
				if (other.Kind == Kind::EventOnCustom && other.StringValue == node.StringValue && CanContinue())
					ExecuteActionNode(other.Id, depth + 1);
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
			if (const int32_t body = FlowTarget(id, 0); body >= 0)
				for (int32_t i = 0; i < count && CanContinue(); ++i)
					ExecuteActionNode(body, depth + 1);
			Follow(id, 1, depth);
			return;
		}
		case Kind::FlowWhile:
		{
			if (const int32_t body = FlowTarget(id, 0); body >= 0)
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

void VisualScriptEvaluator::ApplyForce(const VisualScriptNode& node, bool impulse)
{
	if (SceneSystem* physics = SceneSystems::Get().Physics)
		physics->AddForce(m_Scene, m_Entity, EvaluateVec3Node(node.Id, 1), impulse);
}

}
