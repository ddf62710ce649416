#pragma once

#include "Core/Ref.h"
#include "Core/Timestep.h"
#include "Core/UUID.h"

#include <cstdint>
#include <filesystem>
#include <unordered_set>

namespace Zelvane {

class Entity;
class Scene;

struct ScriptEngineConfig
{
	std::filesystem::path CoreAssemblyPath;
};

// The .NET script host and the entity lifecycle calls that the scene makes into scripts.
class ScriptEngine
{
public:
	static void Init(const ScriptEngineConfig& config);
	static void Shutdown();

	static void SetSceneContext(const Ref<Scene>& scene);
	static void OnRuntimeStart(const Ref<Scene>& scene, bool keep);
	// keep: UUIDs whose instances survive the stop (a scene switch); null for a full stop.
	static void OnRuntimeStop(const std::unordered_set<uint64_t>* keep);

	static void OnCreateEntity(Entity entity);
	static void OnDestroyEntity(Entity entity);
	static bool HasEntityScriptInstances(UUID entityID);
	static void OnUpdateEntity(Entity entity, Timestep ts);
	static void OnFixedUpdateEntity(Entity entity, float fixedStep);
	static void CleanupDestroyedEntities();
};

}
