/*
 * Stands in for the audio manager in tests and turns one-shot playback into a list they can
 * inspect in call order.
 */
#pragma once

#include "Audio/AudioClip.h"
#include "Audio/AudioManager.h"

#include <cstdint>
#include <vector>

namespace Zelvane::Testing {

// Installed as the audio manager for its life; records every one-shot instead of playing it.
class OneShotRecorder : public AudioManager
{
public:
	OneShotRecorder() : AudioManager(Config()) { AudioManager::SetInstance(this); }
	// Sets null and does not bring back an earlier manager, so recorders must not overlap.
	~OneShotRecorder() override { AudioManager::SetInstance(nullptr); }
	void PlayOneShot(const Ref<AudioClip>& clip, float volume, float pitch, float pan) override
	{
		// Reads the clip's handle, so the clip must not be null.
		Played.push_back({ clip->Handle, volume, pitch, pan });
	}
	struct Call
	{
		uint64_t Clip;
		float Volume, Pitch, Pan;
	};
	std::vector<Call> Played;

private:
	static AudioManagerConfig Config()
	{
		AudioManagerConfig config;
		config.Engine = { 2, 48000, true };
		config.UseHrtf = false;
		return config;
	}
};

}
