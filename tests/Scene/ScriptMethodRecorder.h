#pragma once

#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/SceneSystem.h"

#include <functional>
#include <string>
#include <vector>

namespace Zelvane::Testing {

// Stands in for the scripts while it lives: records the methods the scene calls on entities, in
// order, and runs OnCall inside each call (as a script that changes the scene would).
class ScriptMethodRecorder final : public SceneScriptSystem
{
public:
	ScriptMethodRecorder() : m_Previous(SceneSystems::Get().Scripts) { SceneSystems::Get().Scripts = this; }
	~ScriptMethodRecorder() override { SceneSystems::Get().Scripts = m_Previous; }
	ScriptMethodRecorder(const ScriptMethodRecorder&) = delete;
	ScriptMethodRecorder& operator=(const ScriptMethodRecorder&) = delete;

	const ScriptFieldMap& GetEntityFields(const std::string&) override { return m_NoFields; }
	void DispatchCollisionEvent(Scene&, const Entity&, const Entity&, const std::string&) override {}
	void CleanupDestroyedEntities() override {}
	void InvokeScriptMethod(Scene& scene, EntityId entity, const std::string& method, const ScriptMethodArgument&) override
	{
		Calls.push_back(method);
		if (OnCall)
			OnCall(Entity(entity, Ref<Scene>(&scene)), method);
	}

	std::vector<std::string> Calls;
	std::function<void(const Entity&, const std::string&)> OnCall;

private:
	SceneScriptSystem* m_Previous;
	ScriptFieldMap m_NoFields;
};

}
