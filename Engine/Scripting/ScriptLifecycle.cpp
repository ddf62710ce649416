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

	// An entity's scripts as the frame update visits them, kept by the entity's registry index so
	// that the update finds them without hashing. A list holds while its entity, the instance map
	// and the component's script list are the ones it was built from.
	struct UpdateList
	{
		const Scene* Owner = nullptr;
		EntityId Entity = NullEntity;
		uint64_t Generation = 0;
		const AttachedEntityScript* Attached = nullptr;
		size_t AttachedCount = 0;
		bool HasInstances = false;
		// Per attached script that has an instance: the instance and its place in the component's list.
		// The first sits here, so that an entity with one script costs no look into another block.
		std::pair<ScriptInstance*, size_t> First{ nullptr, 0 };
		std::vector<std::pair<ScriptInstance*, size_t>> More;

		void Add(ScriptInstance* instance, size_t place)
		{
			if (!First.first)
				First = { instance, place };
			else
				More.emplace_back(instance, place);
		}
	};
	std::vector<UpdateList> s_UpdateLists;

	// The scene update visits entities by neighbouring registry index (views walk their pools from
	// the back): start fetching what a neighbour's update reads, its script flags and its instance.
	void PrefetchNeighbours(uint32_t index)
	{
		for (const uint32_t neighbour : { index - 1, index + 1 })
		{
			if (neighbour >= s_UpdateLists.size())
				continue;
			const UpdateList& list = s_UpdateLists[neighbour];
			if (list.Attached && list.First.first)
			{
				__builtin_prefetch(list.Attached + list.First.second);
				__builtin_prefetch(list.First.first);
			}
		}
	}

	void PublishSceneRunning()
	{
		ScriptEngineData* data = Data();
		s_SceneContextRunning = data && data->SceneContext && data->SceneContext->IsRunning;
	}

}

bool IsSceneContextRunning() { return s_SceneContextRunning; }

// What the script calls find in one context is not taken for another: the epoch moves on.
void ScriptEngine::AssignSceneContext(const Ref<Scene>& scene)
{
	Data()->SceneContext = scene;
	s_CallContext = { scene.Raw(), s_CallContext.Epoch + 1 };
	PublishSceneRunning();
}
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
	++Data()->InstancesGeneration;
}

void ScriptEngine::SetSceneContext(const Ref<Scene>& scene)
{
	if (Data())
		AssignSceneContext(scene);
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
		AssignSceneContext(scene);
		return;
	}
	s_SavedSceneContext = Data()->SceneContext;
	AssignSceneContext(scene);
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
			{
				Data()->EntityInstances.erase(entityID);
				++Data()->InstancesGeneration;
			}
		}
	}
	AssignSceneContext(s_SavedSceneContext);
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
		++Data()->InstancesGeneration;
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
	if (!Data() || !entity)
		return false;
	const EntityRegistry& registry = entity.GetScene()->Registry;
	const IDComponent* id = registry.TryGet<IDComponent>(entity.GetHandle());
	if (!id)
		return false;
	auto entry = Data()->EntityInstances.find(id->ID);
	if (entry == Data()->EntityInstances.end())
		return false;
	const ScriptComponent* component = registry.TryGet<ScriptComponent>(entity.GetHandle());
	componentEnabled = component && component->Enabled;
	if (!component)
		return true;
	for (const AttachedEntityScript& script : component->AttachedEntityScripts)
	{
		auto instance = entry->second.find(script.Name);
		if (instance != entry->second.end() && instance->second)
			scripts.push_back({ instance->second.Raw(), script.Enabled });
	}
	return true;
}

// CollectEntityScripts without hashing: the entity's list is found by its registry index and
// rebuilt only when what it was made from changed.
bool ScriptEngine::CollectUpdateScripts(const Entity& entity, std::vector<EntityScriptEntry>& scripts, bool& componentEnabled)
{
	scripts.clear();
	if (!Data() || !entity)
		return false;
	const Scene* scene = entity.GetScene().Raw();
	const ScriptComponent* component = scene->Registry.TryGet<ScriptComponent>(entity.GetHandle());
	const uint32_t index = EntityIndex(entity.GetHandle());
	if (index >= s_UpdateLists.size())
		s_UpdateLists.resize(index + 1);
	UpdateList& list = s_UpdateLists[index];
	PrefetchNeighbours(index);
	const AttachedEntityScript* attached = component ? component->AttachedEntityScripts.data() : nullptr;
	const size_t attachedCount = component ? component->AttachedEntityScripts.size() : 0;
	if (list.Owner != scene || list.Entity != entity.GetHandle() || list.Generation != Data()->InstancesGeneration ||
		list.Attached != attached || list.AttachedCount != attachedCount)
	{
		list = { scene, entity.GetHandle(), Data()->InstancesGeneration, attached, attachedCount, false, { nullptr, 0 }, std::move(list.More) };
		list.More.clear();
		const IDComponent* id = scene->Registry.TryGet<IDComponent>(entity.GetHandle());
		auto entry = id ? Data()->EntityInstances.find(id->ID) : Data()->EntityInstances.end();
		list.HasInstances = entry != Data()->EntityInstances.end();
		for (size_t i = 0; list.HasInstances && i < attachedCount; ++i)
		{
			auto instance = entry->second.find(attached[i].Name);
			if (instance != entry->second.end() && instance->second)
				list.Add(instance->second.Raw(), i);
		}
	}
	if (!list.HasInstances)
		return false;
	componentEnabled = component && component->Enabled;
	if (list.First.first)
		scripts.push_back({ list.First.first, attached[list.First.second].Enabled });
	for (const auto& [instance, place] : list.More)
		scripts.push_back({ instance, attached[place].Enabled });
	return true;
}

void ScriptEngine::OnUpdateEntity(const Entity& entity, Timestep ts)
{
	s_DeltaTime = ts.DeltaTime;
	ScriptListLease lease;
	std::vector<EntityScriptEntry>& scripts = lease.List;
	bool componentEnabled = false;
	if (!CollectUpdateScripts(entity, scripts, componentEnabled))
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

void ScriptEngine::OnFixedUpdateEntity(const Entity& entity, float fixedStep)
{
	s_DeltaTime = fixedStep;
	s_FixedDeltaTime = fixedStep;
	if (!entity || !entity.GetScene()->IsActiveInHierarchy(entity.GetHandle()))
		return;
	ScriptListLease lease;
	std::vector<EntityScriptEntry>& scripts = lease.List;
	bool componentEnabled = false;
	if (!CollectUpdateScripts(entity, scripts, componentEnabled) || !componentEnabled)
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
	++Data()->InstancesGeneration;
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
