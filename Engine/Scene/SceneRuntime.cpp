/*
 * Starts and stops a scene's runtime by handing the call to each registered system, skipping
 * absent ones. Both directions run physics, audio, then scripts. IsRunning is set before the first
 * start call and cleared after the last stop call, so the systems see a running scene in both.
 */
#include "Scene/Scene.h"

#include "Content/ParticleComponents.h"
#include "Scene/DebugDraw.h"
#include "Scene/Entity.h"
#include "Scene/SceneEvents.h"
#include "Scene/SceneSystem.h"

namespace Zelvane {

void Scene::ResetParticleSystems()
{
	Registry.ViewOf<ParticleSystemComponent>().Each([](ParticleSystemComponent& system) {
		system.Time = 0.0f;
		system.PreviousTime = 0.0f;
		system.EmissionRemainder = 0.0f;
		system.PendingEmit = 0;
		system.Paused = false;
		system.PoolAllocationFailed = false;
		KillAllParticles(system);
		system.Playing = system.PlayOnAwake;
	});
}

const std::vector<EntityId>& Scene::SnapshotScriptEntities()
{
	// Clearing keeps the capacity for the next frame. Each call overwrites the list handed out by
	// the one before.
	m_ScriptSnapshot.clear();
	if (const ComponentPool<ScriptComponent>* scripts = Registry.GetPool<ScriptComponent>())
		m_ScriptSnapshot.assign(scripts->Packed().rbegin(), scripts->Packed().rend());
	return m_ScriptSnapshot;
}

void Scene::OnRuntimeStart(bool sceneSwitch)
{
	IsRunning = true;
	FixedTimeAccumulator = 0.0f;
	const SceneSystems& systems = SceneSystems::Get();
	if (systems.EventCallback)
	{
		SceneStartEvent event(Ref<Scene>(this));
		systems.EventCallback(event);
	}

	if (systems.Physics)
		systems.Physics->OnRuntimeStart(*this, sceneSwitch);
	if (systems.Audio)
		systems.Audio->OnRuntimeStart(*this, sceneSwitch);
	// Reset before the scripts start, so that whatever they do to a particle system at start is
	// not undone.
	ResetParticleSystems();
	if (systems.Scripts)
		systems.Scripts->OnRuntimeStart(*this, sceneSwitch);
}

void Scene::OnRuntimeStop()
{
	DebugDraw::Clear();
	const SceneSystems& systems = SceneSystems::Get();
	if (systems.Physics)
		systems.Physics->OnRuntimeStop(*this);
	if (systems.Audio)
		systems.Audio->OnRuntimeStop(*this);
	if (systems.Scripts)
		systems.Scripts->OnRuntimeStop(*this);
	CarriedOutEntities.clear();
	IsRunning = false;
}

}
