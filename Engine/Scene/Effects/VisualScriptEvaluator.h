#pragma once

#include "Content/VisualScript.h"
#include "Scene/Registry/EntityId.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane {

class Scene;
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

	// Entities that "Action.Destroy" queues are appended to destroyQueue. The graph must be resolved.
	VisualScriptEvaluator(Scene& scene, EntityId entity, VisualScript& graph, float deltaTime, std::vector<EntityId>& destroyQueue,
		Scratch& scratch);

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

private:
	class ValueStep;

	// The producer feeding (node, pin), or -1.
	int32_t Producer(int32_t node, int32_t pin) const;
	// Starts the evaluation of one action input: values of earlier inputs are not reused.
	void BeginRead();
	template<typename T, typename Compute>
	T Cached(int32_t producer, int32_t depth, uint32_t Scratch::Entry::*read, T Scratch::Entry::*kept, Compute&& compute);
	float FloatValue(int32_t producer, int32_t depth);
	glm::vec3 Vec3Value(int32_t producer, int32_t depth);
	bool BoolValue(int32_t producer, int32_t depth);
	float ComputeFloat(const VisualScriptNode& producer, int32_t depth);
	glm::vec3 ComputeVec3(const VisualScriptNode& producer, int32_t depth);
	bool ComputeBool(const VisualScriptNode& producer, int32_t depth);

	void Follow(int32_t node, int32_t pin, int32_t depth);
	void Act(int32_t node, int32_t depth);
	void StopOverBudget(int32_t node);
	void CallScript(const std::string& method);
	glm::vec4 Variable(const std::string& name) const;
	void SetVariable(const std::string& name, const glm::vec4& value);
	void ApplyForce(int32_t node, bool impulse);
	void PlaySound();

	Scene& m_Scene;
	EntityId m_Entity;
	VisualScript& m_Graph;
	float m_DeltaTime;
	std::vector<EntityId>& m_DestroyQueue;
	Scratch& m_Scratch;
	VisualScriptComponent* m_Component;
	uint32_t m_Cuts = 0;          // cuts so far: a value computed while this grew depended on them
	uint32_t m_ValuesLeft = 0;    // producer evaluations left in the current read
	uint32_t m_Executed = 0;      // nodes run this frame
	bool m_OverBudget = false;
};

}
