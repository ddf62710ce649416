#pragma once

#include "Content/VisualScript.h"
#include "Scene/Registry/EntityId.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane {

class Scene;
struct VisualScriptComponent;

// One graph run for one entity and one frame: value inputs are pulled through the links on
// demand, flow follows them from node to node. Value evaluation and flow both stop at a depth
// of 512, giving the default value or ending the flow there, and at a node already on the
// current path: a cycle through a node that reads two inputs, or a Flow.Sequence linked back
// to itself, would otherwise double or triple the work at every level.
class VisualScriptEvaluator
{
public:
	static constexpr int32_t MaxDepth = 512;
	static constexpr int32_t MaxIterations = 100000;

	// Entities that "Action.Destroy" queues are appended to destroyQueue.
	VisualScriptEvaluator(Scene& scene, EntityId entity, const VisualScript& graph, float deltaTime, std::vector<EntityId>& destroyQueue);

	// The value input (node id, pin); the first link into it names the producer. An action's
	// inputs start at depth 0, whatever the depth of the flow.
	float EvaluateFloatNode(int32_t node, int32_t pin, int32_t depth = 0);
	glm::vec3 EvaluateVec3Node(int32_t node, int32_t pin, int32_t depth = 0);
	bool EvaluateBoolNode(int32_t node, int32_t pin, int32_t depth = 0);
	std::string EvaluateStringNode(int32_t node, int32_t pin, int32_t depth = 0);
	void ExecuteActionNode(int32_t node, int32_t depth);

	// Runs the event nodes: "Event.OnStart" only when started is false.
	void RunEvents(bool started);
	// False once a script call took the entity or its component away: nothing more runs.
	bool CanContinue() const { return m_Component != nullptr; }

private:
	// The node ids from the current root down; a node that is on it again is refused.
	struct Path
	{
		std::array<int32_t, MaxDepth + 1> Ids;
		int32_t Length = 0;
	};
	class PathStep;

	const VisualScriptNode* FindNode(int32_t id) const;
	// The producer feeding (node, pin); null without a link or node, or beyond the depth limit.
	const VisualScriptNode* Producer(int32_t node, int32_t pin, int32_t depth) const;
	// The target of the flow output (node, pin); a negative id when there is none.
	int32_t FlowTarget(int32_t node, int32_t pin) const;
	void Follow(int32_t node, int32_t pin, int32_t depth);
	void Act(const VisualScriptNode& node, int32_t depth);
	void CallScript(const std::string& method);
	glm::vec4 Variable(const std::string& name) const;
	void SetVariable(const std::string& name, const glm::vec4& value);
	void ApplyForce(const VisualScriptNode& node, bool impulse);
	void PlaySound();

	Scene& m_Scene;
	EntityId m_Entity;
	const VisualScript& m_Graph;
	float m_DeltaTime;
	std::vector<EntityId>& m_DestroyQueue;
	VisualScriptComponent* m_Component;
	Path m_ValuePath;
	Path m_FlowPath;
};

}
