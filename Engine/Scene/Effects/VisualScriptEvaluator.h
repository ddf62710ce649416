#pragma once

#include "Content/VisualScript.h"
#include "Scene/Registry/EntityId.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane {

class Scene;
struct TransformComponent;
struct VisualScriptComponent;

// One graph run for one entity and one frame: value inputs are pulled through the links on
// demand, flow follows them from node to node. Nodes are addressed by their place in the graph's
// node list, links through the graph's index (VisualScript::Resolve).
//
// While one input of an action is evaluated nothing changes (no action runs; variables, time and
// dt stay), so each node's value is computed once per input and reused. Value evaluation stops
// at a depth of 512 and at a node already on the current path (a value cycle); both give the
// default, and a value that such a cut touched is not reused. Flow stops at a depth of 512, and
// a graph stops for the frame once FlowBudget nodes have run in it.
//
// The owner's component and its TransformComponent are looked up once per run, and again after a
// script call, the only action that can add or remove components.
class VisualScriptEvaluator
{
public:
	static constexpr int32_t MaxDepth = 512;
	static constexpr int32_t MaxIterations = 100000;
	// Executed nodes per graph and frame: a loop at its iteration cap with a body of nine nodes,
	// or a chain at the depth limit, stays well inside it.
	static constexpr uint32_t FlowBudget = 1'000'000;

	// The values of one input's evaluation, kept from graph to graph so that the pass allocates
	// nothing once warm.
	struct Scratch
	{
		struct Entry
		{
			uint32_t FloatRead = 0, Vec3Read = 0, BoolRead = 0; // the read whose value is kept
			float Float = 0.0f;
			glm::vec3 Vec3 = glm::vec3(0.0f);
			bool Bool = false;
			bool OnPath = false;
		};
		std::vector<Entry> Entries;
		uint32_t Read = 0;
	};

	// Entities that "Action.Destroy" queues are appended to destroyQueue. The graph must be resolved;
	// component is the entity's VisualScriptComponent.
	VisualScriptEvaluator(Scene& scene, EntityId entity, VisualScriptComponent& component, VisualScript& graph, float deltaTime,
		std::vector<EntityId>& destroyQueue, Scratch& scratch);

	// The value input (node, pin): its producer is the node the first link into it names.
	float EvaluateFloatNode(int32_t node, int32_t pin);
	glm::vec3 EvaluateVec3Node(int32_t node, int32_t pin);
	bool EvaluateBoolNode(int32_t node, int32_t pin);
	std::string EvaluateStringNode(int32_t node, int32_t pin);
	void ExecuteActionNode(int32_t node, int32_t depth);

	// Runs the event nodes: "Event.OnStart" only when started is false.
	void RunEvents(bool started);
	// False once a script call took the entity or its component away, or the budget ran out.
	bool CanContinue() const { return m_Component != nullptr && !m_OverBudget; }
	// True once an "Action.CallScript" ran: outside code may have changed the scene and its assets.
	bool CalledScripts() const { return m_CalledScripts; }

private:
	class ValueStep;

	// The producer feeding (node, pin), or -1.
	int32_t Producer(int32_t node, int32_t pin) const;
	// Starts the evaluation of one action input fed by producer: values of earlier inputs are not reused.
	void BeginRead(int32_t producer);
	template<typename T, typename Compute>
	T Cached(int32_t producer, int32_t depth, uint32_t Scratch::Entry::*read, T Scratch::Entry::*kept, Compute&& compute);
	float FloatValue(int32_t producer, int32_t depth);
	glm::vec3 Vec3Value(int32_t producer, int32_t depth);
	bool BoolValue(int32_t producer, int32_t depth);
	float LeafFloat(int32_t producer) const;
	glm::vec3 LeafVec3(int32_t producer) const;
	bool LeafBool(int32_t producer) const;
	template<bool LeavesOnly>
	float ComputeFloat(const int32_t* in, VisualScriptNodeKind kind, int32_t depth);
	template<bool LeavesOnly>
	glm::vec3 ComputeVec3(const int32_t* in, VisualScriptNodeKind kind, int32_t depth);
	template<bool LeavesOnly>
	bool ComputeBool(const int32_t* in, VisualScriptNodeKind kind, int32_t depth);
	float OperatorFloat(int32_t producer, VisualScriptNodeKind kind, int32_t depth);
	glm::vec3 OperatorVec3(int32_t producer, VisualScriptNodeKind kind, int32_t depth);
	bool OperatorBool(int32_t producer, VisualScriptNodeKind kind, int32_t depth);
	float InputFloat(int32_t node, int32_t pin);
	glm::vec3 InputVec3(int32_t node, int32_t pin);
	bool InputBool(int32_t node, int32_t pin);

	void Follow(int32_t node, int32_t pin, int32_t depth);
	// Does the node's action and returns the node its flow continues with last (-1 for none),
	// which the caller runs one level deeper; flow on the other pins is run here.
	int32_t Act(int32_t node, int32_t depth);
	TransformComponent* Transform();
	void StopOverBudget(int32_t node);
	void CallScript(const std::string& method);
	// Variable StringValue of node, by its hash from Resolve.
	glm::vec4 Variable(const VisualScriptNode& node) const;
	void SetVariable(const VisualScriptNode& node, const glm::vec4& value);
	void ApplyForce(int32_t node, bool impulse);
	void PlaySound();

	Scene& m_Scene;
	EntityId m_Entity;
	VisualScript& m_Graph;
	float m_DeltaTime;
	std::vector<EntityId>& m_DestroyQueue;
	Scratch& m_Scratch;
	VisualScriptComponent* m_Component;
	TransformComponent* m_Transform = nullptr;
	bool m_TransformFound = false; // m_Transform holds the look-up's result
	bool m_CalledScripts = false;
	uint32_t m_Cuts = 0;          // cuts so far: a value computed while this grew depended on them
	uint32_t m_ValuesLeft = 0;    // producer evaluations left in the current read
	uint32_t m_Executed = 0;      // nodes run this frame
	bool m_OverBudget = false;
};

}
