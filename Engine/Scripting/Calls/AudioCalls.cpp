/*
 * Plays and adjusts sounds for scripts. The settings live in the entity's audio source component,
 * while the audio manager keeps the live sound under the entity's id. Playing creates that sound
 * on demand and copies the settings into it. The setters for volume, pitch, mute and loop store
 * the value first and then update the live sound if there is one, so a value set beforehand takes
 * effect at the next play.
 */
#include "Asset/AssetManager.h"
#include "Audio/AudioClip.h"
#include "Audio/AudioComponents.h"
#include "Audio/AudioManager.h"
#include "Audio/AudioMixer.h"
#include "Core/Profiling.h"
#include "Scripting/Calls/ScriptCallSupport.h"

namespace Zelvane::ScriptCalls {

namespace {

	// The entity's playing sound; made from the component's clip when it has none yet.
	Ref<Sound> GetOrCreateSourceSound(uint64_t entityID, const AudioSourceComponent& source)
	{
		AudioManager& audio = AudioManager::Get();
		// An existing sound is returned without comparing its clip, which is why
		// AudioSourceComponent_SetClip has to remove it.
		if (Ref<Sound> existing = audio.GetSource(entityID))
			return existing;
		if (source.Clip == 0)
			return nullptr;
		Ref<AudioClip> clip = AssetManager::GetAsset<AudioClip>(source.Clip);
		if (!clip)
			return nullptr;
		// Stays null when the mixer or group handle is 0 or the mixer can't be loaded; the sound
		// is then created without a group node.
		AudioNode* output = nullptr;
		if (source.OutputMixer != 0 && source.OutputGroup != 0)
			if (Ref<AudioMixer> mixer = AssetManager::GetAsset<AudioMixer>(source.OutputMixer))
			{
				// The mixer is made known to the manager before one of its group nodes is asked
				// for.
				audio.EnsureMixer(mixer);
				output = audio.GetMixerGroupNode(source.OutputMixer, source.OutputGroup);
			}
		return audio.CreateSource(entityID, clip, output);
	}

	// Muting leaves the stored volume alone, so a source at 0.8 plays at 0 while muted and returns
	// to 0.8 afterwards.
	float EffectiveVolume(const AudioSourceComponent& source) { return source.Mute ? 0.0f : source.Volume; }
	// Stereo pan applies to 2D sources only; a 3D source is passed as centred.
	float EffectivePan(const AudioSourceComponent& source) { return source.Is3D ? 0.0f : source.StereoPan; }

}

void AudioSourceComponent_Play(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	const AudioSourceComponent* source = GetScriptComponent<AudioSourceComponent>(entityID);
	if (!source || !source->Enabled)
		return;
	Ref<Sound> sound = GetOrCreateSourceSound(entityID, *source);
	if (!sound)
		return;
	// Applied on every play, since a reused sound may still carry values from before the component
	// was changed.
	sound->SetVolume(EffectiveVolume(*source));
	sound->SetPitch(source->Pitch);
	sound->SetPan(EffectivePan(*source));
	sound->SetLooping(source->Loop);
	sound->SetSpatialization(source->Is3D);
	sound->Play();
}

void AudioSourceComponent_Stop(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	// Uses FindSource, so stopping never creates a sound, and a missing one is simply ignored.
	// Pausing and resuming work the same way.
	if (Sound* sound = AudioManager::Get().FindSource(entityID))
		sound->Stop();
}

void AudioSourceComponent_Pause(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	if (Sound* sound = AudioManager::Get().FindSource(entityID))
		sound->Pause();
}

void AudioSourceComponent_UnPause(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	if (Sound* sound = AudioManager::Get().FindSource(entityID))
		sound->Resume();
}

bool AudioSourceComponent_IsPlaying(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	const Sound* sound = AudioManager::Get().FindSource(entityID);
	return sound && sound->IsPlaying();
}

// Leaves the entity's own sound and clip untouched. A clip handle of 0 falls back to the
// component's clip, and a missing or disabled component plays nothing.
void AudioSourceComponent_PlayOneShot(uint64_t entityID, uint64_t clipHandle, float volumeScale)
{
	ZV_PROFILE_FUNC();
	const AudioSourceComponent* source = GetScriptComponent<AudioSourceComponent>(entityID);
	if (!source || !source->Enabled)
		return;
	const AssetHandle handle = clipHandle != 0 ? AssetHandle(clipHandle) : source->Clip;
	if (handle == 0)
		return;
	Ref<AudioClip> clip = AssetManager::GetAsset<AudioClip>(handle);
	if (!clip)
		return;
	// The scale multiplies the component's volume: 0.5 with a volume of 0.8 gives 0.4, and a muted
	// source gives 0. Loop, 3D and mixer settings are not passed on.
	AudioManager::Get().PlayOneShot(clip, volumeScale * EffectiveVolume(*source), source->Pitch, EffectivePan(*source));
}

uint64_t AudioSourceComponent_GetClip(uint64_t entityID)
{
	const AudioSourceComponent* source = GetScriptComponent<AudioSourceComponent>(entityID);
	return source ? uint64_t(source->Clip) : 0;
}

void AudioSourceComponent_SetClip(uint64_t entityID, uint64_t handle)
{
	AudioSourceComponent* source = GetScriptComponent<AudioSourceComponent>(entityID);
	// Setting the same clip again returns early, so it doesn't cut off the sound that is playing.
	if (!source || source->Clip == handle)
		return;
	source->Clip = handle;
	// Dropping the old sound makes the next play build one from the new clip; nothing starts by
	// itself.
	AudioManager::Get().RemoveSource(entityID);
}

float AudioSourceComponent_GetVolume(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	const AudioSourceComponent* source = GetScriptComponent<AudioSourceComponent>(entityID);
	return source ? source->Volume : 0.0f;
}

void AudioSourceComponent_SetVolume(uint64_t entityID, float volume)
{
	ZV_PROFILE_FUNC();
	AudioSourceComponent* source = GetScriptComponent<AudioSourceComponent>(entityID);
	if (!source)
		return;
	source->Volume = volume;
	Sound* sound = AudioManager::Get().FindSource(entityID);
	// While muted, only the component takes the new volume. Sending it to the sound would make it
	// audible; unmuting applies it later.
	if (sound && !source->Mute)
		sound->SetVolume(volume);
}

float AudioSourceComponent_GetPitch(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	const AudioSourceComponent* source = GetScriptComponent<AudioSourceComponent>(entityID);
	// Without a component this gives 1, the neutral pitch, where the volume getter gives 0.
	return source ? source->Pitch : 1.0f;
}

void AudioSourceComponent_SetPitch(uint64_t entityID, float pitch)
{
	ZV_PROFILE_FUNC();
	AudioSourceComponent* source = GetScriptComponent<AudioSourceComponent>(entityID);
	if (!source)
		return;
	source->Pitch = pitch;
	if (Sound* sound = AudioManager::Get().FindSource(entityID))
		sound->SetPitch(pitch);
}

bool AudioSourceComponent_GetMute(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	const AudioSourceComponent* source = GetScriptComponent<AudioSourceComponent>(entityID);
	return source && source->Mute;
}

void AudioSourceComponent_SetMute(uint64_t entityID, bool mute)
{
	ZV_PROFILE_FUNC();
	AudioSourceComponent* source = GetScriptComponent<AudioSourceComponent>(entityID);
	if (!source)
		return;
	source->Mute = mute;
	// Worked out from the stored volume, so unmuting also brings in a volume set during the mute.
	if (Sound* sound = AudioManager::Get().FindSource(entityID))
		sound->SetVolume(EffectiveVolume(*source));
}

bool AudioSourceComponent_GetLoop(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	const AudioSourceComponent* source = GetScriptComponent<AudioSourceComponent>(entityID);
	return source && source->Loop;
}

void AudioSourceComponent_SetLoop(uint64_t entityID, bool loop)
{
	ZV_PROFILE_FUNC();
	AudioSourceComponent* source = GetScriptComponent<AudioSourceComponent>(entityID);
	if (!source)
		return;
	source->Loop = loop;
	if (Sound* sound = AudioManager::Get().FindSource(entityID))
		sound->SetLooping(loop);
}

// Mixer parameters, snapshots and the output mode belong to the audio manager as a whole, so these
// calls take no entity.
void Audio_SetMixerParameter(const Coral::String& name, float db)
{
	ZV_PROFILE_FUNC();
	AudioManager::Get().SetMixerParameter(ToNativeString(name), db);
}

void Audio_SetSnapshot(const Coral::String& name)
{
	ZV_PROFILE_FUNC();
	AudioManager::Get().ApplySnapshot(ToNativeString(name));
}

// The mode number is handed to the manager as given, with no range check here.
void Audio_SetOutputMode(int32_t mode)
{
	ZV_PROFILE_FUNC();
	AudioManager::Get().SetOutputMode(mode);
}

int32_t Audio_GetOutputMode()
{
	ZV_PROFILE_FUNC();
	return AudioManager::Get().GetOutputMode();
}

}
