/*
 * Connects a running scene to the script engine. Start, update and stop calls are forwarded, with
 * entities carried between scenes deciding whether existing script state is kept. Collision events
 * and named method calls go straight to an entity's script instances instead. Since any script may
 * destroy entities or change scripts, these paths loop over copies and test the entity again
 * before each call.
 */
#include "Scripting/ScriptSceneSystem.h"

#include "Core/Profiling.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scripting/Host/ManagedObject.h"
#include "Scripting/ScriptEngine.h"
#include "Scripting/ScriptInstance.h"

namespace Zelvane {

void ScriptSceneSystem::OnRuntimeStart(Scene& scene, bool sceneSwitch)
{
	// Engine state is kept on a scene switch, and also when entities were carried in without one
	// being flagged.
	const bool keep = sceneSwitch || !scene.CarriedInEntities.empty();
	ScriptEngine::OnRuntimeStart(Ref<Scene>(&scene), keep);

	// A copy: creation methods may add or destroy scripted entities.
	const std::vector<EntityId> scripted = scene.SnapshotScriptEntities();
	for (EntityId id : scripted)
	{
		// An id from the snapshot may have gone stale, or lost its script component, through an
		// earlier entity's creation method.
		if (!scene.Registry.Valid(id) || !scene.Registry.Has<ScriptComponent>(id))
			continue;
		// A carried-in entity that still has instances is skipped, so its scripts are not created
		// a second time. One without instances falls through and is created like the rest.
		if (const auto* identity = scene.Registry.TryGet<IDComponent>(id);
			identity && scene.CarriedInEntities.contains(uint64_t(identity->ID)) && ScriptEngine::HasEntityScriptInstances(identity->ID))
			continue;
		ScriptEngine::OnCreateEntity(Entity(id, Ref<Scene>(&scene)));
	}
}

void ScriptSceneSystem::OnFixedUpdate(Scene& scene, float fixedStep)
{
	ScriptEngine::OnFixedUpdateScene(scene, fixedStep);
}

void ScriptSceneSystem::OnUpdate(Scene& scene, Timestep ts)
{
	ZV_PROFILE_SCOPE("Scene::UpdateScene -> ScriptEngine::OnUpdateEntity");
	ScriptEngine::OnUpdateScene(scene, ts);
}

void ScriptSceneSystem::OnRuntimeStop(Scene& scene)
{
	// Null tells the engine that nothing is carried out; otherwise it receives the scene's own
	// set, not a copy.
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
		// Asking first means the instance lookup runs only for entities that have an entry; others
		// yield an empty map.
		return ScriptEngine::HasEntityScriptInstances(entity.GetUUID()) ? ScriptEngine::GetEntityScriptInstances(entity) : ScriptInstanceMap();
	};
	const ScriptInstanceMap instancesA = instancesOf(a);
	const ScriptInstanceMap instancesB = instancesOf(b);
	// Leaving here avoids creating two managed objects for a pair without scripts. If only one
	// side has scripts, both objects are still made, though just the other side's is passed.
	if (instancesA.empty() && instancesB.empty())
		return;

	Coral::ManagedObject objectA = ScriptEngine::CreateEntityObject(a);
	Coral::ManagedObject objectB = ScriptEngine::CreateEntityObject(b);
	// A handler that destroys an entity ends the delivery to it.
	auto deliver = [&](const ScriptInstanceMap& instances, const Entity& receiver, const Coral::ManagedObject& other) {
		for (const auto& [name, instance] : instances)
		{
			// Tested before each script: if the first of three on a destroys a, the other two are
			// skipped, yet b's scripts still run and receive objectA.
			if (!scene.Registry.Valid(receiver.GetHandle()))
				return;
			instance->InvokeEntityEvent(method, &other);
		}
	};
	deliver(instancesA, a, objectB);
	deliver(instancesB, b, objectA);
	// Released only after both deliveries, because each object is an argument to the other
	// entity's handlers.
	objectA.Destroy();
	objectB.Destroy();
}

void ScriptSceneSystem::InvokeScriptMethod(Scene& scene, EntityId entity, const std::string& method, const ScriptMethodArgument& argument)
{
	// The ID component is required because instances are looked up by UUID.
	if (method.empty() || !scene.Registry.Valid(entity) || !scene.Registry.Has<IDComponent>(entity))
		return;
	const Entity receiver(entity, Ref<Scene>(&scene));
	if (!ScriptEngine::HasEntityScriptInstances(receiver.GetUUID()))
		return;
	// A copy: the methods may add or remove scripts.
	const ScriptInstanceMap instances = ScriptEngine::GetEntityScriptInstances(receiver);
	Coral::ManagedObject entityObject;
	const bool passesEntity = argument.Type == ScriptMethodArgument::Kind::Entity;
	// Built once before the loop, so that all the scripts receive the same managed object.
	if (passesEntity)
		entityObject = ScriptEngine::CreateEntityObject(Entity(argument.Entity, Ref<Scene>(&scene)));
	using Kind = ScriptMethodArgument::Kind;
	for (const auto& [name, instance] : instances)
	{
		if (!scene.Registry.Valid(entity))
			return; // an earlier method destroyed the entity
		switch (argument.Type)
		{
		case Kind::Int: instance->InvokeMethod(method, argument.Int); break;
		case Kind::Float: instance->InvokeMethod(method, argument.Float); break;
		// A null string pointer is passed to the script as an empty string.
		case Kind::String: instance->InvokeMethod(method, argument.String ? *argument.String : std::string()); break;
		case Kind::Bool: instance->InvokeMethod(method, argument.Bool); break;
		// Entities take the same call as collision events, by pointer to the managed object.
		case Kind::Entity: instance->InvokeEntityEvent(method, &entityObject); break;
		case Kind::None: instance->InvokeMethod(method); break;
		}
	}
	if (passesEntity)
		entityObject.Destroy();
}

uint32_t ScriptSceneSystem::CountScriptInstances(Scene& scene, EntityId entity)
{
	// A stale handle, an entity without an ID and one without script instances all count as zero.
	if (!scene.Registry.Valid(entity) || !scene.Registry.Has<IDComponent>(entity))
		return 0;
	const Entity receiver(entity, Ref<Scene>(&scene));
	if (!ScriptEngine::HasEntityScriptInstances(receiver.GetUUID()))
		return 0;
	return uint32_t(ScriptEngine::GetEntityScriptInstances(receiver).size());
}

void ScriptSceneSystem::CleanupDestroyedEntities()
{
	ScriptEngine::CleanupDestroyedEntities();
}

}
