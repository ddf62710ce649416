#pragma once

#include "Scene/SceneSystem.h"

namespace Zelvane {

// The entity scripts of a running scene, run by the script host.
class ScriptSceneSystem : public SceneScriptSystem
{
public:
	void OnRuntimeStart(Scene& scene, bool sceneSwitch) override;
	void OnFixedUpdate(Scene& scene, float fixedStep) override;
	void OnUpdate(Scene& scene, Timestep ts) override;
	void OnRuntimeStop(Scene& scene) override;
	void OnEntityDestroyed(Scene& scene, Entity& entity) override;

	const ScriptFieldMap& GetEntityFields(const std::string& className) override;
	// Calls the method on both entities' scripts, each with the other's managed entity.
	void DispatchCollisionEvent(Scene& scene, const Entity& a, const Entity& b, const std::string& method) override;
	void InvokeScriptMethod(Scene& scene, EntityId entity, const std::string& method, const ScriptMethodArgument& argument) override;
	uint32_t CountScriptInstances(Scene& scene, EntityId entity) override;
	void CleanupDestroyedEntities() override;
	void OnCreateEntity(Entity& entity) override;
};

}
