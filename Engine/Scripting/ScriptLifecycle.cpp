#include "Scripting/ScriptEngine.h"
#include "Core/Log.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scripting/ScriptEngineData.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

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

	// The scene's scripts in the order the frame visits them, in one block: gathered again only when
	// what they were gathered from changed, so that the frame reads no entity's own script list.
	struct FrameEntity
	{
		EntityId Entity = NullEntity;
		// The component's list as it was gathered; a list moved or resized since is gathered again.
		const AttachedEntityScript* Attached = nullptr;
		size_t AttachedCount = 0;
		uint32_t First = 0, Count = 0; // its scripts in FrameList::Scripts
	};
	struct FrameList
	{
		const Scene* Owner = nullptr;
		uint64_t Generation = 0;
		std::vector<EntityId> Order;
		std::vector<FrameEntity> Entities;
		std::vector<EntityScriptEntry> Scripts;
		bool Walking = false;
	};
	FrameList s_Frame;

	// The entity's attached scripts that have an instance, in the component's order.
	void GatherEntityScripts(const Scene& scene, EntityId entity, const ScriptComponent& component, std::vector<EntityScriptEntry>& scripts)
	{
		const IDComponent* id = scene.Registry.TryGet<IDComponent>(entity);
		const auto entry = id ? ScriptEngine::GetData()->EntityInstances.find(id->ID) : ScriptEngine::GetData()->EntityInstances.end();
		if (entry == ScriptEngine::GetData()->EntityInstances.end())
			return;
		for (const AttachedEntityScript& attached : component.AttachedEntityScripts)
			if (auto instance = entry->second.find(attached.Name); instance != entry->second.end() && instance->second)
				scripts.push_back({ instance->second.Raw(), attached.Enabled, instance->second->GetScriptClass()->HasMethod(s_OnFixedUpdate) });
	}

	void GatherFrame(const Scene& scene, const std::vector<EntityId>& order)
	{
		s_Frame.Owner = &scene;
		s_Frame.Generation = ScriptEngine::GetData()->InstancesGeneration;
		s_Frame.Order = order;
		s_Frame.Entities.clear();
		s_Frame.Scripts.clear();
		for (EntityId id : order)
		{
			FrameEntity& entity = s_Frame.Entities.emplace_back();
			entity.Entity = id;
			const ScriptComponent* component = scene.Registry.Valid(id) ? scene.Registry.TryGet<ScriptComponent>(id) : nullptr;
			if (!component)
				continue;
			entity.Attached = component->AttachedEntityScripts.data();
			entity.AttachedCount = component->AttachedEntityScripts.size();
			entity.First = uint32_t(s_Frame.Scripts.size());
			GatherEntityScripts(scene, id, *component, s_Frame.Scripts);
			entity.Count = uint32_t(s_Frame.Scripts.size()) - entity.First;
		}
	}

	bool FrameIsCurrent(const Scene& scene, const std::vector<EntityId>& order)
	{
		return s_Frame.Owner == &scene && s_Frame.Generation == ScriptEngine::GetData()->InstancesGeneration && s_Frame.Order == order;
	}

	// Whether any script instance has a fixed update, worked out again only once instances came or
	// went: without one, a fixed step's walk over every scripted entity would call nothing.
	struct FixedUpdatePresence
	{
		static constexpr uint64_t Unknown = UINT64_MAX; // matches no generation
		uint64_t Generation = Unknown;
		bool Any = false;
	};
	FixedUpdatePresence s_FixedUpdates;

	bool AnyInstanceHasFixedUpdate()
	{
		const ScriptEngineData& data = *ScriptEngine::GetData();
		if (s_FixedUpdates.Generation != data.InstancesGeneration)
		{
			s_FixedUpdates.Any = std::ranges::any_of(data.EntityInstances, [](const auto& entity) {
				return std::ranges::any_of(entity.second, [](const auto& named) {
					return named.second && named.second->GetScriptClass()->HasMethod(s_OnFixedUpdate);
				});
			});
			s_FixedUpdates.Generation = data.InstancesGeneration;
		}
		return s_FixedUpdates.Any;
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
	if (DeferSceneContext(scene))
		return;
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
	s_Frame.Owner = nullptr; // a new scene may sit where an old one was
	s_FixedUpdates.Generation = FixedUpdatePresence::Unknown;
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

void ScriptEngine::OnRuntimeStop(const UUIDSet* keep)
{
	if (!Data())
		return;
	s_Frame.Owner = nullptr;
	s_FixedUpdates.Generation = FixedUpdatePresence::Unknown;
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
		SetEntityScriptInstance(entityID, script.Name, instance);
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
	const ScriptComponent* component = entity.GetScene()->Registry.TryGet<ScriptComponent>(entity.GetHandle());
	if (!component)
		return false;
	componentEnabled = component->Enabled;
	GatherEntityScripts(*entity.GetScene(), entity.GetHandle(), *component, scripts);
	return !scripts.empty();
}

// A script's frame update: OnEnable or OnDisable when its state changed, OnStart before its first
// update, then OnUpdate and, when it holds any, its coroutines.
void ScriptEngine::UpdateInstance(ScriptInstance& instance, bool run)
{
	if (run != instance.m_Enabled)
	{
		instance.InvokeIfPresent(run ? s_OnEnable : s_OnDisable);
		instance.m_Enabled = run;
	}
	if (!run)
		return;
	if (!instance.m_Started)
	{
		instance.InvokeIfPresent(s_OnStart);
		instance.m_Started = true;
	}
	instance.InvokeOnUpdate();
	if (instance.HoldsCoroutines())
		instance.TickCoroutines();
}

void ScriptEngine::FixedUpdateInstances(std::span<const EntityScriptEntry> scripts)
{
	for (const EntityScriptEntry& script : scripts)
		if (script.HasFixedUpdate && script.Enabled && script.Instance->m_Started)
			script.Instance->InvokeIfPresent(s_OnFixedUpdate);
}

void ScriptEngine::OnUpdateEntity(const Entity& entity, Timestep ts)
{
	s_DeltaTime = ts.DeltaTime;
	ScriptListLease lease;
	bool componentEnabled = false;
	if (!CollectEntityScripts(entity, lease.List, componentEnabled))
		return;
	const bool active = componentEnabled && entity.GetScene()->IsActiveInHierarchy(entity.GetHandle());
	for (const EntityScriptEntry& script : lease.List)
		UpdateInstance(*script.Instance, active && script.Enabled);
}

void ScriptEngine::OnFixedUpdateEntity(const Entity& entity, float fixedStep)
{
	s_DeltaTime = fixedStep;
	s_FixedDeltaTime = fixedStep;
	if (!entity || !entity.GetScene()->IsActiveInHierarchy(entity.GetHandle()))
		return;
	ScriptListLease lease;
	bool componentEnabled = false;
	if (CollectEntityScripts(entity, lease.List, componentEnabled) && componentEnabled)
		FixedUpdateInstances(lease.List);
}

// Visits the scripted entities of the scene's snapshot in its order, each with its scripts and its
// component's flag. Entities destroyed or stripped of their component earlier in the pass are
// skipped; one whose scripts changed since the gathering is gathered on its own, and the scene's
// list again at the next frame.
template<typename Visit>
void ScriptEngine::WalkScene(Scene& scene, Visit&& visit)
{
	const std::vector<EntityId>& order = scene.SnapshotScriptEntities();
	if (s_Frame.Walking) // a nested frame: the outer walk owns the list
	{
		const std::vector<EntityId> nested = order;
		for (EntityId id : nested)
			if (const ScriptComponent* component = scene.Registry.Valid(id) ? scene.Registry.TryGet<ScriptComponent>(id) : nullptr)
			{
				ScriptListLease lease;
				GatherEntityScripts(scene, id, *component, lease.List);
				visit(id, std::span<const EntityScriptEntry>(lease.List), component->Enabled);
			}
		return;
	}
	if (!FrameIsCurrent(scene, order))
		GatherFrame(scene, order);
	struct WalkGuard
	{
		WalkGuard() { s_Frame.Walking = true; }
		~WalkGuard() { s_Frame.Walking = false; }
	} guard;
	for (const FrameEntity& entity : s_Frame.Entities)
	{
		const ScriptComponent* component = scene.Registry.Valid(entity.Entity) ? scene.Registry.TryGet<ScriptComponent>(entity.Entity) : nullptr;
		if (!component)
			continue;
		if (s_Frame.Generation != Data()->InstancesGeneration || component->AttachedEntityScripts.data() != entity.Attached ||
			component->AttachedEntityScripts.size() != entity.AttachedCount)
		{
			s_Frame.Owner = nullptr;
			ScriptListLease lease;
			GatherEntityScripts(scene, entity.Entity, *component, lease.List);
			visit(entity.Entity, std::span<const EntityScriptEntry>(lease.List), component->Enabled);
			continue;
		}
		visit(entity.Entity, std::span<const EntityScriptEntry>(s_Frame.Scripts.data() + entity.First, entity.Count), component->Enabled);
	}
}

void ScriptEngine::OnUpdateScene(Scene& scene, Timestep ts)
{
	if (!Data())
		return;
	s_DeltaTime = ts.DeltaTime;
	WalkScene(scene, [&scene](EntityId id, std::span<const EntityScriptEntry> scripts, bool componentEnabled) {
		if (scripts.empty())
			return;
		const bool active = componentEnabled && scene.IsActiveInHierarchy(id);
		for (const EntityScriptEntry& script : scripts)
			UpdateInstance(*script.Instance, active && script.Enabled);
	});
}

void ScriptEngine::OnFixedUpdateScene(Scene& scene, float fixedStep)
{
	if (!Data())
		return;
	s_DeltaTime = fixedStep;
	s_FixedDeltaTime = fixedStep;
	if (!AnyInstanceHasFixedUpdate())
		return;
	WalkScene(scene, [&scene](EntityId id, std::span<const EntityScriptEntry> scripts, bool componentEnabled) {
		// The hierarchy is walked only for an entity with a fixed update to call.
		const bool any = std::any_of(scripts.begin(), scripts.end(), [](const EntityScriptEntry& script) { return script.HasFixedUpdate && script.Enabled; });
		if (any && componentEnabled && scene.IsActiveInHierarchy(id))
			FixedUpdateInstances(scripts);
	});
}

void ScriptEngine::MarkScriptsChanged()
{
	if (Data())
		++Data()->InstancesGeneration;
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
	SetEntityScriptInstance(entity.GetUUID(), className, instance);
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
