/*
 * Keeps the audio engine's sources and listener in step with a scene's components. Starting the
 * scene creates and plays a source for each eligible component under the entity's ID, and the
 * frame update finds it again by that ID, passing over entities without one. The last positions of
 * the listener and of 3D sources are remembered to derive velocities, so their flags are cleared
 * at a start. Within a frame the listener goes first, because the binaural gain of the sources is
 * measured from its new position.
 */
#include "SceneSystems/SceneAudio.h"

#include "Asset/AssetManager.h"
#include "Audio/AudioClip.h"
#include "Audio/AudioComponents.h"
#include "Audio/AudioManager.h"
#include "Audio/AudioMixer.h"
#include "Core/Timestep.h"
#include "Scene/Components.h"

#include <algorithm>

namespace Zelvane {

namespace {

constexpr float MinVelocityStep = 0.000001f; // shorter frames report no velocity
constexpr float FullCircle = 6.2831855f;

// The w of 0 in the callers' vectors leaves the translation out. An axis scaled to nothing comes
// back as zero instead of being divided by 0.
glm::vec3 Axis(const glm::mat4& world, const glm::vec4& axis)
{
	const glm::vec3 v = glm::vec3(world * axis);
	const float length = glm::length(v);
	return length > 0.0f ? v / length : v;
}

// A move from x = 1 to x = 1.5 in 0.02 s gives 25 units per second. Without a previous position
// the result is zero, not a jump from the default coordinates.
glm::vec3 VelocityOf(const glm::vec3& position, const glm::vec3& previous, bool hasPrevious, float dt)
{
	return hasPrevious && dt > MinVelocityStep ? (position - previous) / dt : glm::vec3(0.0f);
}

// The mixer group the source plays into; null for the engine's main output.
FAudioVoice* ResolveMixerGroup(const AudioSourceComponent& source)
{
	if (source.OutputMixer == 0 || source.OutputGroup == 0)
		return nullptr;
	AudioManager& audio = AudioManager::Get();
	// A loaded graph answers without fetching the asset: this runs for every source each frame.
	if (!audio.IsMixerLoaded(source.OutputMixer))
	{
		Ref<AudioMixer> mixer = AssetManager::GetAsset<AudioMixer>(source.OutputMixer);
		// A mixer that cannot be fetched sends the source to the main output; the next call tries
		// again.
		if (!mixer)
			return nullptr;
		audio.EnsureMixer(mixer);
	}
	return audio.GetMixerGroupNode(source.OutputMixer, source.OutputGroup);
}

// Pushes the component's settings onto a loaded sound; nothing for a null or unloaded one.
void ApplyAudioSourceSettings(const AudioSourceComponent& source, Sound* sound)
{
	if (!sound || !sound->IsLoaded())
		return;
	// Mute is a volume of 0 and not a stop, so clearing it needs no new Play.
	sound->SetVolume(source.Mute ? 0.0f : source.Volume);
	sound->SetPitch(source.Pitch);
	// Written for 3D sounds too, so that a source switched over from 2D does not keep its stereo
	// offset.
	sound->SetPan(source.Is3D ? 0.0f : source.StereoPan);
	sound->SetLooping(source.Loop);
	if (!source.Is3D)
		return;
	// Any mode but 1 means inverse. The binaural gain in OnUpdateAudio makes the same choice and
	// has to stay in step with this one.
	sound->SetAttenuationModel(static_cast<int32_t>(source.RolloffMode == 1 ? AttenuationModel::Linear : AttenuationModel::Inverse));
	sound->SetMinDistance(source.MinDistance);
	sound->SetMaxDistance(source.MaxDistance);
	sound->SetDopplerFactor(source.DopplerLevel);
}

}

SceneAudioState& SceneAudio::State(Scene& scene)
{
	return scene.SystemState<SceneAudioState>(SceneSystemSlot::Audio);
}

void SceneAudio::DestroyAudioSources(const Scene& scene)
{
	AudioManager& audio = AudioManager::Get();
	if (scene.CarriedOutEntities.empty())
		audio.DestroySources();
	else
		audio.DestroySourcesExcept(scene.CarriedOutEntities);
}

void SceneAudio::OnAudioStart(Scene& scene)
{
	AudioManager& audio = AudioManager::Get();
	EntityRegistry& registry = scene.Registry;
	// Sources of entities carried in from another scene survive, which is why the loop below
	// leaves them out: they would be created and started a second time.
	audio.DestroySourcesExcept(scene.CarriedInEntities);
	State(scene).ListenerHasPrevious = false;

	for (EntityId entity : registry.ViewOf<AudioSourceComponent, IDComponent>())
	{
		AudioSourceComponent& source = registry.Get<AudioSourceComponent>(entity);
		// Cleared ahead of the filters, so that sources which do not play now also lose their old
		// position.
		source.HasLastPosition = false;
		const uint64_t id = registry.Get<IDComponent>(entity).ID;
		if (!source.Enabled || !scene.IsActiveInHierarchy(entity) || source.Clip == 0 || !source.PlayOnAwake || scene.CarriedInEntities.contains(id))
			continue;
		Ref<AudioClip> clip = AssetManager::GetAsset<AudioClip>(source.Clip);
		if (!clip)
			continue;
		Ref<Sound> sound = audio.CreateSource(id, clip, ResolveMixerGroup(source));
		if (!sound)
			continue;
		ApplyAudioSourceSettings(source, sound.Raw());
		audio.SetSourceBinaural(id, source.Is3D, ResolveMixerGroup(source));
		sound->Play();
	}
}

void SceneAudio::OnUpdateAudio(Scene& scene, Timestep ts)
{
	AudioManager& audio = AudioManager::Get();
	const float dt = ts.DeltaTime;
	EntityRegistry& registry = scene.Registry;
	SceneAudioState& state = State(scene);

	EntityId listener = NullEntity;
	for (EntityId entity : registry.ViewOf<AudioListenerComponent, TransformComponent>())
		if (registry.Get<AudioListenerComponent>(entity).Enabled && scene.IsActiveInHierarchy(entity))
		{
			listener = entity;
			break;
		}
	// With no usable listener component, the first enabled, active primary camera hears instead.
	// With neither, SetListener is not called in this frame.
	if (IsNullEntity(listener))
		for (EntityId entity : registry.ViewOf<CameraComponent, TransformComponent>())
		{
			const CameraComponent& camera = registry.Get<CameraComponent>(entity);
			if (camera.Primary && camera.Enabled && scene.IsActiveInHierarchy(entity))
			{
				listener = entity;
				break;
			}
		}
	if (!IsNullEntity(listener))
	{
		const glm::mat4 world = registry.Get<TransformComponent>(listener).GetWorldTransform();
		const glm::vec3 position = glm::vec3(world[3]);
		const glm::vec3 velocity = VelocityOf(position, state.ListenerPreviousPosition, state.ListenerHasPrevious, dt);
		audio.SetListener(position, Axis(world, { 0, 0, 1, 0 }), Axis(world, { 0, 1, 0, 0 }), velocity);
		// Stored after the velocity is taken from the old value; the loop below reads it as the
		// current position.
		state.ListenerPreviousPosition = position;
		state.ListenerHasPrevious = true;
	}

	for (EntityId entity : registry.ViewOf<AudioSourceComponent, TransformComponent>())
	{
		const IDComponent* identity = registry.TryGet<IDComponent>(entity);
		if (!identity)
			continue;
		const uint64_t id = identity->ID;
		Sound* sound = audio.FindSource(id);
		if (!sound)
			continue;
		if (!scene.IsActiveInHierarchy(entity))
		{
			// Removed and not paused: this loop works on existing sources only, so it does not
			// bring the sound back when the entity is active again.
			audio.RemoveSource(id);
			continue;
		}
		AudioSourceComponent& source = registry.Get<AudioSourceComponent>(entity);
		ApplyAudioSourceSettings(source, sound);
		audio.SetSourceBinaural(id, source.Is3D, ResolveMixerGroup(source));
		if (!source.Is3D)
			continue;

		const glm::mat4 world = registry.Get<TransformComponent>(entity).GetWorldTransform();
		const glm::vec3 position = glm::vec3(world[3]);
		sound->SetPosition(position);
		sound->SetVelocity(VelocityOf(position, source.LastPosition, source.HasLastPosition, dt));
		source.LastPosition = position;
		source.HasLastPosition = true;

		if (audio.HasBinauralNode(id) && state.ListenerHasPrevious)
		{
			// The HRTF wants the direction from the listener to the source.
			audio.SetSourceBinauralDirection(id, -sound->GetDirectionToListener());
			// lo stays above 0 because the inverse gain starts from it and divides by d;
			// std::clamp needs a hi that is not below lo.
			const float lo = source.MinDistance > 0.0f ? source.MinDistance : 0.0001f;
			const float hi = source.MaxDistance > lo ? source.MaxDistance : lo + 0.0001f;
			const float d = std::clamp(glm::length(position - state.ListenerPreviousPosition), lo, hi);
			// With a range of 2 to 10 and d = 4, linear gives (10 - 4) / 8 = 0.75 and inverse
			// gives 2 / 4 = 0.5.
			const float gain = source.RolloffMode == 1 ? std::min(1.0f, std::max(0.0f, (hi - d) / (hi - lo))) : lo / d;
			// Replaces the volume set earlier in this pass. It starts from the component's Volume,
			// so the gain does not build up over frames.
			sound->SetVolume((source.Mute ? 0.0f : source.Volume) * gain);
		}

		if (source.Spread > 0.0f)
		{
			sound->SetDirection(Axis(world, { 0, 0, 1, 0 }));
			sound->SetCone(glm::radians(source.Spread) * 0.5f, glm::radians(source.Spread), 0.25f);
		}
		else
			sound->SetCone(FullCircle, FullCircle, 1.0f);
	}
}

}
