/*
 * Takes a scene into and out of its running state. Starting announces the scene, sets up physics,
 * audio and particles, and only then creates script instances, so creation methods find those
 * systems in place. Stopping tears down physics and audio before the scripts. Entities carried
 * between scenes are tracked by id, so that their script instances survive the switch and are not
 * created twice.
 */
#include "ECS/Scene.h"

#include "Application/Application.h"
#include "Audio/AudioComponents.h"
#include "Content/ParticleComponents.h"
#include "ECS/DebugDraw.h"
#include "ECS/Entity.h"
#include "ECS/SceneEvents.h"
#include "Physics/Physics2D.h"
#include "Physics/PhysicsWorld.h"
#include "Scripting/ScriptEngine.h"

namespace Zelvane {

void Scene::ResetParticleSystems()
{
	Registry.ViewOf<ParticleSystemComponent>().Each([](ParticleSystemComponent& system) {
		system.Time = 0.0f;
		system.PreviousTime = 0.0f;
		system.EmissionRemainder = 0.0f;
		system.PendingEmit = 0;
		system.Paused = false;
		// Particles are marked dead in place, so the pools keep their size.
		for (Particle& particle : system.Particles)
			particle.Alive = false;
		for (auto& pool : system.SubEmitterParticles)
			for (Particle& particle : pool)
				particle.Alive = false;
		system.Playing = system.PlayOnAwake;
	});
}

// Lists scripted entities from the pool's last to its first. The returned reference is to a member
// that the next call overwrites, so a caller that may trigger another snapshot must copy it.
const std::vector<EntityId>& Scene::SnapshotScriptEntities()
{
	m_ScriptSnapshot.clear();
	if (const ComponentPool<ScriptComponent>* scripts = Registry.GetPool<ScriptComponent>())
		m_ScriptSnapshot.assign(scripts->Packed().rbegin(), scripts->Packed().rend());
	return m_ScriptSnapshot;
}

void Scene::OnRuntimeStart(bool sceneSwitch)
{
	IsRunning = true;
	FixedTimeAccumulator = 0.0f;
	{
		SceneStartEvent event(Ref<Scene>(this));
		Application::Get().OnEvent(event);
	}

	OnPhysics2DStart();
	OnPhysicsStart();
	OnAudioStart();
	DestroyNavigationCrowd();
	ResetParticleSystems();

	const bool keep = sceneSwitch || !CarriedInEntities.empty();
	ScriptEngine::OnRuntimeStart(Ref<Scene>(this), keep);

	// A copy: creation methods may add or destroy scripted entities.
	const std::vector<EntityId> scripted = SnapshotScriptEntities();
	for (EntityId id : scripted)
	{
		// An earlier creation method may have destroyed this entity or removed its script.
		if (!Registry.Valid(id) || !Registry.Has<ScriptComponent>(id))
			continue;
		if (const auto* identity = Registry.TryGet<IDComponent>(id);
			identity && CarriedInEntities.contains(uint64_t(identity->ID)) && ScriptEngine::HasEntityScriptInstances(identity->ID))
			continue;
		ScriptEngine::OnCreateEntity(Entity(id, Ref<Scene>(this)));
	}
}

void Scene::OnRuntimeStop()
{
	DebugDraw::Clear();
	if (PhysicsWorld2D != 0)
	{
		Physics2D::DestroyWorld(PhysicsWorld2D);
		PhysicsWorld2D = 0;
	}
	if (PhysicsWorld3D)
	{
		// Moved out first, so the scene no longer exposes the world while it shuts down.
		std::unique_ptr<PhysicsWorld> world = std::move(PhysicsWorld3D);
		world->Shutdown();
	}

	DestroyAudioSources();
	ListenerHasPrevious = false;
	Registry.ViewOf<AudioSourceComponent>().Each([](AudioSourceComponent& source) { source.HasLastPosition = false; });

	// The ids of carried entities must reach the script engine before the set is cleared.
	ScriptEngine::OnRuntimeStop(CarriedOutEntities.empty() ? nullptr : &CarriedOutEntities);
	CarriedOutEntities.clear();
	IsRunning = false;
}

}
