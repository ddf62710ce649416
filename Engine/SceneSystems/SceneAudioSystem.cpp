/*
 * Forwards a scene's start, update and stop to SceneAudio, and itself handles the sound of a
 * destroyed entity and the one-shot clips, which belong to no entity.
 */
#include "SceneSystems/SceneAudioSystem.h"

#include "Asset/AssetManager.h"
#include "Audio/AudioClip.h"
#include "Audio/AudioComponents.h"
#include "Audio/AudioManager.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneSystems/SceneAudio.h"

namespace Zelvane {

void SceneAudioSystem::OnRuntimeStart(Scene& scene, bool sceneSwitch)
{
	SceneAudio::OnAudioStart(scene);
}

void SceneAudioSystem::OnUpdate(Scene& scene, Timestep ts)
{
	SceneAudio::OnUpdateAudio(scene, ts);
}

void SceneAudioSystem::OnRuntimeStop(Scene& scene)
{
	SceneAudio::DestroyAudioSources(scene);
	// Forgets the positions of this run, so that the next one does not derive a velocity from
	// them.
	SceneAudio::State(scene).ListenerHasPrevious = false;
	scene.Registry.ViewOf<AudioSourceComponent>().Each([](AudioSourceComponent& source) { source.HasLastPosition = false; });
}

void SceneAudioSystem::OnEntityDestroyed(Scene& scene, Entity& entity)
{
	// A looping sound would otherwise play on without its entity.
	const EntityId handle = entity.GetHandle();
	// Sources are keyed by ID, so the removal has to happen while the entity still has its ID
	// component.
	if (scene.Registry.Has<AudioSourceComponent>(handle) && scene.Registry.Has<IDComponent>(handle))
		AudioManager::Get().RemoveSource(scene.Registry.Get<IDComponent>(handle).ID);
}

void SceneAudioSystem::PlayOneShot(AssetHandle clip, float volume, float pitch, float pan)
{
	// A clip that cannot be loaded plays nothing.
	if (const Ref<AudioClip> loaded = AssetManager::GetAsset<AudioClip>(clip))
		AudioManager::Get().PlayOneShot(loaded, volume, pitch, pan);
}

}
