#include "Scripting/ScriptEngine.h"
#include "ECS/Entity.h"

namespace Zelvane {

void ScriptEngine::Init(const ScriptEngineConfig& config) {}
void ScriptEngine::Shutdown() {}
void ScriptEngine::SetSceneContext(const Ref<Scene>& scene) {}
void ScriptEngine::OnRuntimeStart(const Ref<Scene>& scene, bool keep) {}
void ScriptEngine::OnRuntimeStop(const std::unordered_set<uint64_t>* keep) {}
void ScriptEngine::OnCreateEntity(Entity entity) {}
void ScriptEngine::OnDestroyEntity(Entity entity) {}
bool ScriptEngine::HasEntityScriptInstances(UUID entityID) { return false; }
void ScriptEngine::OnUpdateEntity(Entity entity, Timestep ts) {}
void ScriptEngine::OnFixedUpdateEntity(Entity entity, float fixedStep) {}
void ScriptEngine::CleanupDestroyedEntities() {}

}
