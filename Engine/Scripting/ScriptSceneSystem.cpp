#include "Scripting/ScriptSceneSystem.h"

#include "Core/Profiling.h"
#include "ECS/Entity.h"
#include "ECS/Scene.h"
#include "Scripting/Host/ManagedObject.h"
#include "Scripting/ScriptEngine.h"
#include "Scripting/ScriptInstance.h"

namespace Zelvane {

namespace {
	// Scripts see their entities alive until the end of the frame; ids destroyed earlier in a pass are skipped.
	template<typename Call>
	void ForEachScripted(Scene& scene, Call&& call)
	{
		const Ref<Scene> self(&scene);
		for (EntityId id : scene.SnapshotScriptEntities())
		{
			if (scene.Registry.Valid(id) && scene.Registry.Has<ScriptComponent>(id))
				call(Entity(id, self));
		}
	}
}

void ScriptSceneSystem::OnRuntimeStart(Scene& scene, bool sceneSwitch)
{
	const bool keep = sceneSwitch || !scene.CarriedInEntities.empty();
	ScriptEngine::OnRuntimeStart(Ref<Scene>(&scene), keep);

	// A copy: creation methods may add or destroy scripted entities.
	const std::vector<EntityId> scripted = scene.SnapshotScriptEntities();
	for (EntityId id : scripted)
	{
		if (!scene.Registry.Valid(id) || !scene.Registry.Has<ScriptComponent>(id))
			continue;
		if (const auto* identity = scene.Registry.TryGet<IDComponent>(id);
			identity && scene.CarriedInEntities.contains(uint64_t(identity->ID)) && ScriptEngine::HasEntityScriptInstances(identity->ID))
			continue;
		ScriptEngine::OnCreateEntity(Entity(id, Ref<Scene>(&scene)));
	}
}

void ScriptSceneSystem::OnFixedUpdate(Scene& scene, float fixedStep)
{
	ForEachScripted(scene, [fixedStep](Entity entity) { ScriptEngine::OnFixedUpdateEntity(entity, fixedStep); });
}

void ScriptSceneSystem::OnUpdate(Scene& scene, Timestep ts)
{
	ZV_PROFILE_SCOPE("Scene::UpdateScene -> ScriptEngine::OnUpdateEntity");
	ForEachScripted(scene, [ts](Entity entity) { ScriptEngine::OnUpdateEntity(entity, ts); });
}

void ScriptSceneSystem::OnRuntimeStop(Scene& scene)
{
	ScriptEngine::OnRuntimeStop(scene.CarriedOutEntities.empty() ? nullptr : &scene.CarriedOutEntities);
}

void ScriptSceneSystem::OnEntityDestroyed(Scene& scene, Entity& entity)
{
	ScriptEngine::OnDestroyEntity(entity);
}

void ScriptSceneSystem::OnCreateEntity(Entity& entity)
{
	ScriptEngine::OnCreateEntity(entity);
}

const ScriptFieldMap& ScriptSceneSystem::GetEntityFields(const std::string& className)
{
	return ScriptEngine::GetEntityFields(className);
}

void ScriptSceneSystem::DispatchCollisionEvent(Scene& scene, const Entity& a, const Entity& b, const std::string& method)
{
	// Copies: handlers may add or remove scripts.
	auto instancesOf = [](const Entity& entity) {
		return ScriptEngine::HasEntityScriptInstances(entity.GetUUID()) ? ScriptEngine::GetEntityScriptInstances(entity) : ScriptInstanceMap();
	};
	const ScriptInstanceMap instancesA = instancesOf(a);
	const ScriptInstanceMap instancesB = instancesOf(b);
	if (instancesA.empty() && instancesB.empty())
		return;

	Coral::ManagedObject objectA = ScriptEngine::CreateEntityObject(a);
	Coral::ManagedObject objectB = ScriptEngine::CreateEntityObject(b);
	// A handler that destroys an entity ends the delivery to it.
	auto deliver = [&](const ScriptInstanceMap& instances, const Entity& receiver, const Coral::ManagedObject& other) {
		for (const auto& [name, instance] : instances)
		{
			if (!scene.Registry.Valid(receiver.GetHandle()))
				return;
			instance->InvokeEntityEvent(method, &other);
		}
	};
	deliver(instancesA, a, objectB);
	deliver(instancesB, b, objectA);
	objectA.Destroy();
	objectB.Destroy();
}

void ScriptSceneSystem::CleanupDestroyedEntities()
{
	ScriptEngine::CleanupDestroyedEntities();
}

}
