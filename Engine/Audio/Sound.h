#pragma once

#include "Audio/AudioEngine.h"
#include "Core/Ref.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Zelvane {

enum SoundLoadFlags : uint32_t
{
	SoundLoadStream = 1,
	SoundLoadDecode = 2,
};

enum class AttenuationModel : int32_t
{
	None = 0,
	Inverse = 1,
	Linear = 2,
	Exponential = 3,
};

// Everything the mixing thread needs to place a sound; written on the main thread.
struct SoundSpatialSettings
{
	float Pitch = 1.0f;
	float Pan = 0.0f;
	bool Spatialization = true;
	glm::vec3 Position = glm::vec3(0.0f);
	glm::vec3 Direction = glm::vec3(0.0f, 0.0f, -1.0f);
	glm::vec3 Velocity = glm::vec3(0.0f);
	float ConeInner = 6.2831855f;
	float ConeOuter = 6.2831855f;
	float ConeOuterGain = 1.0f;
	AttenuationModel Attenuation = AttenuationModel::Inverse;
	float MinDistance = 1.0f;
	float MaxDistance = 3.402823e38f;
	float Doppler = 1.0f;
};

struct SoundVoice;

// One playable sound: an FAudio source voice fed from an audio file. Every operation but
// construction and destruction does nothing when the file did not load.
class Sound : public RefCounted
{
public:
	static constexpr float MinPitch = 0.0625f;
	static constexpr float MaxPitch = 16.0f;

	Sound(AudioEngine* engine, const std::string& path, uint32_t flags, AudioNode* output);
	~Sound();
	Sound(const Sound&) = delete;
	Sound& operator=(const Sound&) = delete;

	bool IsLoaded() const { return m_Loaded; }

	void Play();   // from the first frame, also when already playing
	void Pause();  // stops without rewinding
	void Resume(); // from the current position
	void Stop();   // stops and rewinds
	bool IsPlaying() const;

	void SetVolume(float volume);
	void SetPitch(float pitch);
	void SetPan(float pan);
	void SetLooping(bool looping);
	void SetSpatialization(bool enabled);
	void SetPosition(const glm::vec3& position);
	void SetDirection(const glm::vec3& direction);
	void SetVelocity(const glm::vec3& velocity);
	void SetCone(float innerAngle, float outerAngle, float outerGain);
	void SetAttenuationModel(int32_t model);
	void SetMinDistance(float distance);
	void SetMaxDistance(float distance);
	void SetDopplerFactor(float factor);
	glm::vec3 GetDirectionToListener() const;

	float GetVolume() const;
	bool IsLooping() const;
	SoundSpatialSettings GetSettings() const;

	// The audio manager's routing: the file's channel count, and where the voice plays into.
	uint32_t GetChannels() const;
	AudioNode* GetOutput() const;
	AudioNode* GetVoice() const;
	// Sends the voice to target (null: the engine's output); a binaural target takes the
	// sound's channels unpanned.
	void SetOutput(AudioNode* target, bool binaural);

	// Mixing thread, before each quantum: pushes pan, 3D placement and doppler to the voice.
	void UpdateMix(const AudioEngine& engine, const AudioListener& listener);

private:
	friend class AudioEngine;
	// Frees the voice and turns every later call into a no-op; the engine calls it when it goes first.
	void Detach();

	template<typename F>
	void Change(F&& fn);

	AudioEngine* m_Engine = nullptr;
	std::unique_ptr<SoundVoice> m_Voice;
	bool m_Loaded = false;
};

}
