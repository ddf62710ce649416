#pragma once

#include "Scene/Scene.h"
#include "Scene/ScriptField.h"
#include "Scripting/FileWatcher.h"
#include "Scripting/Host/Assembly.h"
#include "Scripting/Host/HostInstance.h"
#include "Scripting/ScriptClass.h"
#include "Scripting/ScriptEngine.h"
#include "Scripting/ScriptInstance.h"

#include <atomic>
#include <memory>

namespace Zelvane {

// The script engine's state: made by the first Init and kept until the process ends.
struct ScriptEngineData
{
	Coral::HostInstance Host;
	bool HostInitialized = false;

	Coral::AssemblyLoadContext AppLoadContext;
	bool LoadContextCreated = false;
	// Records of AppLoadContext; null again once it is unloaded.
	Coral::ManagedAssembly* CoreAssembly = nullptr;
	Coral::ManagedAssembly* AppAssembly = nullptr;
	std::vector<Coral::ManagedAssembly*> PackageAssemblies;

	Ref<ScriptClass> EntityClass;
	std::unordered_map<std::string, Ref<ScriptClass>> EntityClasses;
	std::unordered_map<std::string, Ref<ScriptClass>> CoreClasses;

	std::unordered_map<UUID, ScriptInstanceMap> EntityInstances;
	// Raised at every change of EntityInstances: the frame update's per-entity lists are rebuilt then.
	uint64_t InstancesGeneration = 1;

	Ref<Scene> SceneContext; // set only through ScriptEngine::AssignSceneContext

	std::filesystem::path CoreAssemblyFilepath;
	std::filesystem::path AppAssemblyFilepath;

	std::unique_ptr<FileWatcher> AppAssemblyWatcher;
	std::atomic<bool> AssemblyReloadPending = false;

	ScriptEngineConfig Config;
};

}

namespace Zelvane {

// Hot reload of the app assembly: the watcher's callback (on its thread) and the main-thread task.
void OnAppAssemblyFileChanged(const std::string& path, FileWatchEvent event);
void AppAssemblyReloadTask();

}

namespace Zelvane {

// What the script engine asks of the application: whether it is the runtime player, its
// main-thread queue, and the script configuration of its specification. The process default
// answers unless another one is set (tests set their own).
class ScriptApplication
{
public:
	virtual ~ScriptApplication() = default;
	virtual bool IsRuntime() const = 0;
	virtual void ScheduleOnMainThread(std::function<void()> task) = 0;
	virtual ScriptEngineConfig GetScriptEngineConfig() const = 0;

	static ScriptApplication& Get();
	// Null puts the process default back.
	static void Set(ScriptApplication* application);
	// Installed by the Application for its lifetime; with none, the answers are those of no
	// application: not the runtime, the default configuration, and tasks are dropped.
	static void SetProcessDefault(ScriptApplication* application);
};

// Drops the scene context saved by the last full runtime start.
void ReleaseSavedSceneContext();
// Whether the scene the scripts run in is running; safe to ask from the watcher thread.
bool IsSceneContextRunning();

}
