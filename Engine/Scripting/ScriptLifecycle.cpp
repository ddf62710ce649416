#include "Scripting/ScriptEngine.h"
#include "Core/Log.h"
#include "ECS/Components.h"
#include "ECS/Entity.h"
#include "ECS/Scene.h"
#include "Scripting/ScriptEngineData.h"

#include <atomic>

namespace Zelvane {

namespace {

	Ref<Scene> s_SavedSceneContext;
	std::vector<UUID> s_DestroyQueue;
	float s_DeltaTime = 0.0f;
	float s_FixedDeltaTime = 0.0f;
	std::unordered_set<std::string> s_ReportedMissingClasses;
	// Read by the app-assembly watcher's thread; the main thread publishes it.
	std::atomic<bool> s_SceneContextRunning = false;

	const Coral::MethodName s_SetID("SetID");
	const Coral::MethodName s_OnEnable("OnEnable");
	const Coral::MethodName s_OnDisable("OnDisable");
	const Coral::MethodName s_OnStart("OnStart");
	const Coral::MethodName s_OnFixedUpdate("OnFixedUpdate");
	const Coral::MethodName s_OnDestroy("OnDestroy");
	const Coral::MethodName s_RunAll("RunAll");
	const Coral::MethodName s_Clear("Clear");

	ScriptEngineData* Data() { return ScriptEngine::GetData(); }

	// The per-entity script list of an update, reused from call to call so that the frame makes no
	// allocation per entity; a nested update gets a list of its own. Emptied on return, so that no
	// instance outlives its entity here.
	struct ScriptListLease
	{
		ScriptListLease() : List(s_Depth++ == 0 ? s_Shared : m_Own) {}
		~ScriptListLease()
		{
			List.clear();
			--s_Depth;
		}

		std::vector<EntityScriptEntry> m_Own;
		std::vector<EntityScriptEntry>& List;

		static inline std::vector<EntityScriptEntry> s_Shared;
		static inline int s_Depth = 0;
	};

	void PublishSceneRunning()
	{
		ScriptEngineData* data = Data();
		s_SceneContextRunning = data && data->SceneContext && data->SceneContext->IsRunning;
	}

}

bool IsSceneContextRunning() { return s_SceneContextRunning; }
void ReleaseSavedSceneContext() { s_SavedSceneContext = nullptr; }

// The last calls of an instance: OnDisable when it runs, OnDestroy, then the base's own clean-up.
void ScriptEngine::RunDestroyCalls(ScriptInstance& instance)
{
	if (instance.m_Enabled)
	{
		instance.InvokeIfPresent(s_OnDisable);
		instance.m_Enabled = false;
	}
	instance.InvokeIfPresent(s_OnDestroy);
	instance.InvokeInternalDestroy();
}

// Calls go to a copy: scripts may add or remove instances while they run.
void ScriptEngine::DestroyEntityInstances(UUID entityID)
{
	auto entry = Data()->EntityInstances.find(entityID);
	if (entry == Data()->EntityInstances.end())
		return;
	std::vector<Ref<ScriptInstance>> instances;
	for (const auto& [name, instance] : entry->second)
		if (instance)
			instances.push_back(instance);
	for (const Ref<ScriptInstance>& instance : instances)
		RunDestroyCalls(*instance);
	Data()->EntityInstances.erase(entityID);
}

void ScriptEngine::SetSceneContext(const Ref<Scene>& scene)
{
	if (!Data())
		return;
	Data()->SceneContext = scene;
	PublishSceneRunning();
}

Ref<Scene> ScriptEngine::GetSceneContext()
{
	return Data() ? Data()->SceneContext : nullptr;
}

void ScriptEngine::OnRuntimeStart(const Ref<Scene>& scene, bool keep)
{
	if (!Data())
		return;
	if (keep)
	{
		Data()->SceneContext = scene;
		PublishSceneRunning();
		return;
	}
	s_SavedSceneContext = Data()->SceneContext;
	Data()->SceneContext = scene;
	PublishSceneRunning();
	ClearMessageBus();
	if (!Data()->CoreAssembly)
		return;
	const Coral::Type hooks = Data()->CoreAssembly->GetType("ZelvaneEngine.PlayStartHooks");
	const int32_t ran = hooks.IsValid() ? hooks.InvokeStaticMethodRet<int32_t>(s_RunAll) : 0;
	if (ran < 0)
		ZV_CONSOLE_ERROR("[OnPlayStart] one or more hooks threw; see the log.");
	else if (ran > 0)
		ZV_CORE_TRACE("[OnPlayStart] ran {} hook(s).", ran);
}

void ScriptEngine::OnRuntimeStop(const std::unordered_set<uint64_t>* keep)
{
	if (!Data())
		return;
	s_DestroyQueue.clear();
	// OnDestroy may make new scripted entities: they are stopped too, in later passes. A script that
	// spawns in every OnDestroy cannot hold the stop up: what is left after the last pass is dropped.
	constexpr int maxPasses = 8;
	for (int pass = 0; pass <= maxPasses; ++pass)
	{
		std::vector<UUID> stopping;
		for (const auto& [entityID, instances] : Data()->EntityInstances)
			if (!keep || !keep->contains(entityID))
				stopping.push_back(entityID);
		if (stopping.empty())
			break;
		for (UUID entityID : stopping)
		{
			if (pass < maxPasses)
				DestroyEntityInstances(entityID);
			else
				Data()->EntityInstances.erase(entityID);
		}
	}
	Data()->SceneContext = s_SavedSceneContext;
	PublishSceneRunning();
	if (!keep)
		ClearMessageBus();
}

void ScriptEngine::OnCreateEntity(Entity entity)
{
	if (!Data() || !entity || !entity.HasComponent<ScriptComponent>())
		return;
	const UUID entityID = entity.GetUUID();
	const std::vector<AttachedEntityScript> scripts = entity.GetComponent<ScriptComponent>().AttachedEntityScripts;
	for (const AttachedEntityScript& script : scripts)
	{
		auto scriptClass = Data()->EntityClasses.find(script.Name);
		if (scriptClass == Data()->EntityClasses.end())
		{
			if (s_ReportedMissingClasses.insert(script.Name).second)
				ZV_CONSOLE_ERROR("[Script] '{0}' is not a script class in any loaded assembly, so it will not run (first seen on entity '{1}'). Check the class name and that the assembly built.",
					script.Name, entity.GetName());
			continue;
		}
		Ref<ScriptInstance> instance = Ref<ScriptInstance>::Create(scriptClass->second, entityID);
		Data()->EntityInstances[entityID][script.Name] = instance;
		instance->SetFieldOverrides(GetEntityOverrides(entityID)[script.Name]);
		instance->InvokeOnCreate();
	}
}

void ScriptEngine::OnDestroyEntity(Entity entity)
{
	if (Data() && entity && entity.HasComponent<IDComponent>())
		DestroyEntityInstances(entity.GetUUID());
}

bool ScriptEngine::CollectEntityScripts(const Entity& entity, std::vector<EntityScriptEntry>& scripts, bool& componentEnabled)
{
	scripts.clear();
	if (!Data() || !entity || !entity.HasComponent<IDComponent>())
		return false;
	auto entry = Data()->EntityInstances.find(entity.GetUUID());
	if (entry == Data()->EntityInstances.end())
		return false;
	const ScriptComponent* component = entity.GetScene()->Registry.TryGet<ScriptComponent>(entity.GetHandle());
	componentEnabled = component && component->Enabled;
	if (!component)
		return true;
	for (const AttachedEntityScript& script : component->AttachedEntityScripts)
	{
		auto instance = entry->second.find(script.Name);
		if (instance != entry->second.end() && instance->second)
			scripts.push_back({ instance->second, script.Enabled });
	}
	return true;
}

void ScriptEngine::OnUpdateEntity(Entity entity, Timestep ts)
{
	s_DeltaTime = ts.DeltaTime;
	ScriptListLease lease;
	std::vector<EntityScriptEntry>& scripts = lease.List;
	bool componentEnabled = false;
	if (!CollectEntityScripts(entity, scripts, componentEnabled))
		return;
	const bool active = entity.GetScene()->IsActiveInHierarchy(entity.GetHandle());
	for (const EntityScriptEntry& script : scripts)
	{
		ScriptInstance& instance = *script.Instance;
		const bool run = active && componentEnabled && script.Enabled;
		if (run != instance.m_Enabled)
		{
			instance.InvokeIfPresent(run ? s_OnEnable : s_OnDisable);
			instance.m_Enabled = run;
		}
		if (!run)
			continue;
		if (!instance.m_Started)
		{
			instance.InvokeIfPresent(s_OnStart);
			instance.m_Started = true;
		}
		instance.InvokeOnUpdate();
		instance.TickCoroutines();
	}
}

void ScriptEngine::OnFixedUpdateEntity(Entity entity, float fixedStep)
{
	s_DeltaTime = fixedStep;
	s_FixedDeltaTime = fixedStep;
	if (!entity || !entity.GetScene()->IsActiveInHierarchy(entity.GetHandle()))
		return;
	ScriptListLease lease;
	std::vector<EntityScriptEntry>& scripts = lease.List;
	bool componentEnabled = false;
	if (!CollectEntityScripts(entity, scripts, componentEnabled) || !componentEnabled)
		return;
	for (const EntityScriptEntry& script : scripts)
		if (script.Enabled && script.Instance->m_Started)
			script.Instance->InvokeIfPresent(s_OnFixedUpdate);
}

void ScriptEngine::AddEntityToDestroyQueue(UUID entityID)
{
	s_DestroyQueue.push_back(entityID);
}

void ScriptEngine::CleanupDestroyedEntities()
{
	if (Data() && Data()->SceneContext)
	{
		const Ref<Scene> scene = Data()->SceneContext;
		// By index, with the id copied out: OnDestroy may queue more, which this pass destroys too.
		for (size_t i = 0; i < s_DestroyQueue.size(); ++i)
		{
			const UUID entityID = s_DestroyQueue[i];
			if (Entity entity = scene->GetEntityByUUID(entityID))
				scene->DestroyEntity(entity);
		}
	}
	s_DestroyQueue.clear();
	PublishSceneRunning();
}

void* ScriptEngine::AddAndCreateEntityOfType(const std::string& className)
{
	if (!Data() || !Data()->SceneContext)
		return nullptr;
	auto scriptClass = Data()->EntityClasses.find(className);
	if (scriptClass == Data()->EntityClasses.end())
		return nullptr;
	Entity entity = Data()->SceneContext->CreateEntity("NewRuntimeEntity");
	entity.AddComponent<ScriptComponent>().AttachedEntityScripts.push_back({ className, true });
	Ref<ScriptInstance> instance = Ref<ScriptInstance>::Create(scriptClass->second, entity.GetUUID());
	Data()->EntityInstances[entity.GetUUID()][className] = instance;
	instance->InvokeOnCreate();
	return instance->GetManagedObject().GetHandle();
}

Coral::ManagedObject ScriptEngine::CreateEntityObject(Entity entity)
{
	if (!Data() || !Data()->EntityClass || !entity)
		return {};
	Coral::ManagedObject object = Data()->EntityClass->Instantiate();
	object.InvokeMethod(s_SetID, uint64_t(entity.GetUUID()));
	return object;
}

void ScriptEngine::ClearMessageBus()
{
	if (!Data() || !Data()->CoreAssembly)
		return;
	const Coral::Type bus = Data()->CoreAssembly->GetType("ZelvaneEngine.MessageBus");
	if (bus.IsValid())
		bus.InvokeStaticMethod(s_Clear);
}

bool ScriptEngine::HasEntityScriptInstances(UUID entityID)
{
	if (!Data())
		return false;
	auto entry = Data()->EntityInstances.find(entityID);
	return entry != Data()->EntityInstances.end() && !entry->second.empty();
}

Ref<ScriptInstance> ScriptEngine::GetEntityScriptInstance(UUID entityID, const std::string& className)
{
	if (!Data())
		return nullptr;
	auto entry = Data()->EntityInstances.find(entityID);
	if (entry == Data()->EntityInstances.end())
		return nullptr;
	auto instance = entry->second.find(className);
	return instance != entry->second.end() ? instance->second : nullptr;
}

float ScriptEngine::GetDeltaTime() { return s_DeltaTime; }
float ScriptEngine::GetFixedDeltaTime() { return s_FixedDeltaTime; }

}
