#pragma once

#include "Core/Ref.h"
#include "Core/Timestep.h"
#include "Core/UUID.h"
#include "Core/UUIDSet.h"
#include "Scene/ScriptField.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Coral {
class ManagedAssembly;
class ManagedObject;
class Type;
}

namespace Zelvane {

class Entity;
class Scene;
class ScriptClass;
class ScriptInstance;
struct ScriptEngineData;

struct ScriptEngineConfig
{
	std::filesystem::path CoreAssemblyPath;
};

using ScriptInstanceMap = std::unordered_map<std::string, Ref<ScriptInstance>>; // class name -> instance

// One script of an entity as the lifecycle visits it. Uncounted: the engine's instance map holds
// the instance for the whole visit, and nothing a script calls meanwhile erases from it (destroys
// are queued), so the per-frame path takes no reference.
struct EntityScriptEntry
{
	ScriptInstance* Instance = nullptr;
	bool Enabled = false;
	bool HasFixedUpdate = false; // the class declares OnFixedUpdate
};

// Whether a file is a .NET assembly: a PE image with a CLR runtime header.
bool IsManagedAssembly(const std::filesystem::path& path);

// Where the app assembly of a project is: a relative module path is taken from the project
// folder, an absolute one (a build output elsewhere) from <project>/<assets>/Scripts.
std::filesystem::path ResolveAppAssemblyPath(const std::filesystem::path& projectDirectory, const std::filesystem::path& assetDirectory, const std::string& scriptModulePath);
// Package names become "<name>.dll" beside the app assembly; an absolute name is used unchanged.
std::vector<std::filesystem::path> ResolvePackageAssemblyPaths(const std::filesystem::path& appAssemblyPath, const std::vector<std::string>& packages);

// The scene context as the native script calls read it: uncounted (a call that runs no script code
// cannot lose it), with a number that changes at every change of the context.
struct ScriptSceneContext
{
	Scene* Owner = nullptr;
	uint64_t Epoch = 1;
};

// The .NET script host and the entity lifecycle calls that the scene makes into scripts.
class ScriptEngine
{
public:
	static void Init(const ScriptEngineConfig& config);
	// Starts the .NET host on a thread of its own, in the current folder, for the next Init to take
	// over, so that its start-up runs beside the window's and the renderers'. What the host reports
	// meanwhile is logged when Init (or Shutdown) takes it, where it would have been logged. The
	// next Init then loads the assemblies on that thread too and returns at once: the first use of
	// the engine's state waits for them. A core assembly path given here is loaded with the host, its
	// functions registered; an Init with the same path takes it as loaded.
	static void PrefetchHost(const std::filesystem::path& coreAssemblyPath);
	static void Shutdown();
	static void Reload();

	static void LoadAssembly(const std::filesystem::path& path);
	static void LoadGameLibraries(const std::filesystem::path& appAssemblyPath);
	static void LoadAppAssembly(const std::filesystem::path& path);
	static void LoadPackageAssembly(const std::filesystem::path& path);
	static std::filesystem::path GetAppAssemblyPath();
	static std::vector<std::filesystem::path> GetPackageAssemblyPaths();
	static void RegisterEntityTypes();
	static void RegisterCoreTypes();
	static void UnloadAssemblies();

	static void ReflectClass(const Ref<ScriptClass>& scriptClass, const Coral::Type& type);
	static bool QueryEnumMembers(const std::string& managedTypeName, std::vector<std::string>& names, std::vector<int64_t>& values);

	static void SetSceneContext(const Ref<Scene>& scene);
	static Ref<Scene> GetSceneContext();
	static const ScriptSceneContext& GetCallContext() { return s_CallContext; }
	static void OnRuntimeStart(const Ref<Scene>& scene, bool keep);
	// keep: UUIDs whose instances survive the stop (a scene switch); null for a full stop.
	static void OnRuntimeStop(const UUIDSet* keep);

	static void OnCreateEntity(Entity entity);
	static void OnDestroyEntity(Entity entity);
	static bool HasEntityScriptInstances(UUID entityID);
	static void OnUpdateEntity(const Entity& entity, Timestep ts);
	static void OnFixedUpdateEntity(const Entity& entity, float fixedStep);
	static bool CollectEntityScripts(const Entity& entity, std::vector<EntityScriptEntry>& scripts, bool& componentEnabled);
	// The frame's passes over every scripted entity of the scene, in the order of its snapshot.
	static void OnUpdateScene(Scene& scene, Timestep ts);
	static void OnFixedUpdateScene(Scene& scene, float fixedStep);
	// The frame gathers the scenes' scripts when they change; a change it cannot see (an attached
	// script's Enabled flag written in place) is announced here.
	static void MarkScriptsChanged();

	static void AddEntityToDestroyQueue(UUID entityID);
	static void CleanupDestroyedEntities();
	// A new entity running the class; the handle of its managed object, null when none was made.
	static void* AddAndCreateEntityOfType(const std::string& className);
	// A plain managed entity object for the entity; the caller destroys it.
	static Coral::ManagedObject CreateEntityObject(Entity entity);
	static void ClearMessageBus();

	static bool EntityClassExists(const std::string& className);
	static const ScriptFieldMap& GetEntityFields(const std::string& className);
	static EntityOverrideMap& GetEntityOverrides(UUID entityID);
	static bool HasEntityOverrides(UUID entityID);
	static void ClearEntityOverrides();
	static Ref<ScriptInstance> GetEntityScriptInstance(UUID entityID, const std::string& className);
	// Reading changes nothing: an entity without instances gets an empty map, and no entry.
	static const ScriptInstanceMap& GetEntityScriptInstances(Entity entity);
	// The instance under the class name, in place of one there; the frame gathers its scripts again.
	static void SetEntityScriptInstance(UUID entityID, const std::string& className, Ref<ScriptInstance> instance);

	static float GetDeltaTime();
	static float GetFixedDeltaTime();

	// The engine's state block; null before the first Init. Waits for a loading still under way.
	static ScriptEngineData* GetData();

private:
	static void InitHost();
	static void LoadAllAssemblies(const std::filesystem::path& appAssemblyPath, const std::vector<std::filesystem::path>& packages);
	// Waits for the loading that Init handed to the prefetched host; at once when there is none.
	static void AwaitLoading();
	// While that loading is under way, keeps the scene for it to make current when it is waited
	// for (true): no script runs, and so nothing sees the context, before then.
	static bool DeferSceneContext(const Ref<Scene>& scene);
	static void DropLoadedClasses();
	static void RunDestroyCalls(ScriptInstance& instance);
	static void UpdateInstance(ScriptInstance& instance, bool run);
	static void FixedUpdateInstances(std::span<const EntityScriptEntry> scripts);
	template<typename Visit>
	static void WalkScene(Scene& scene, Visit&& visit);
	static void DestroyEntityInstances(UUID entityID);
	static void AssignSceneContext(const Ref<Scene>& scene);

	static inline ScriptSceneContext s_CallContext;
};

}
