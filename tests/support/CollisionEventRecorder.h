#pragma once

#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/SceneSystem.h"

#include <string>
#include <vector>

namespace Zelvane::Testing {

// Stands in for the scripts while it lives: records the collision and trigger events the scenes
// deliver, by entity UUID, in delivery order.
class CollisionEventRecorder final : public SceneScriptSystem
{
public:
	struct Event
	{
		uint64_t A = 0;
		uint64_t B = 0;
		std::string Method;
	};

	CollisionEventRecorder() : m_Previous(SceneSystems::Get().Scripts) { SceneSystems::Get().Scripts = this; }
	~CollisionEventRecorder() override { SceneSystems::Get().Scripts = m_Previous; }
	CollisionEventRecorder(const CollisionEventRecorder&) = delete;
	CollisionEventRecorder& operator=(const CollisionEventRecorder&) = delete;

	const ScriptFieldMap& GetEntityFields(const std::string&) override { return m_NoFields; }
	void DispatchCollisionEvent(Scene&, const Entity& a, const Entity& b, const std::string& method) override
	{
		Events.push_back({ a.GetUUID(), b.GetUUID(), method });
	}
	void CleanupDestroyedEntities() override {}

	// The methods delivered with the entity as either party, in order.
	std::vector<std::string> MethodsOf(uint64_t entity) const
	{
		std::vector<std::string> methods;
		for (const Event& event : Events)
			if (event.A == entity || event.B == entity)
				methods.push_back(event.Method);
		return methods;
	}

	std::vector<Event> Events;

private:
	SceneScriptSystem* m_Previous;
	ScriptFieldMap m_NoFields;
};

}
