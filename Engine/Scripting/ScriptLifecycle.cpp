#include "Scripting/ScriptEngine.h"
#include "ECS/Entity.h"
#include "Scripting/ScriptEngineData.h"

namespace Zelvane {

namespace {
	std::vector<UUID> s_DestroyQueue;
	float s_DeltaTime = 0.0f;
	float s_FixedDeltaTime = 0.0f;
}

bool IsSceneContextRunning() { return false; }
void ReleaseSavedSceneContext() {}

void ScriptEngine::SetSceneContext(const Ref<Scene>& scene) {}
void ScriptEngine::OnRuntimeStart(const Ref<Scene>& scene, bool keep) {}
void ScriptEngine::OnRuntimeStop(const std::unordered_set<uint64_t>* keep) {}
void ScriptEngine::OnCreateEntity(Entity entity) {}
void ScriptEngine::OnDestroyEntity(Entity entity) {}
bool ScriptEngine::HasEntityScriptInstances(UUID entityID) { return false; }
void ScriptEngine::OnUpdateEntity(Entity entity, Timestep ts) {}
void ScriptEngine::OnFixedUpdateEntity(Entity entity, float fixedStep) {}
void ScriptEngine::CleanupDestroyedEntities() {}
void ScriptEngine::AddEntityToDestroyQueue(UUID entityID) { s_DestroyQueue.push_back(entityID); }
float ScriptEngine::GetDeltaTime() { return s_DeltaTime; }
float ScriptEngine::GetFixedDeltaTime() { return s_FixedDeltaTime; }

}
