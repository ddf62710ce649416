#pragma once

#include <glm/glm.hpp>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

struct FAudio;
struct FAudioVoice;

namespace Zelvane {

class Sound;

// A point in the mixing graph that sounds and groups play into: a submix voice, or null for
// the engine's final output.
using AudioNode = FAudioVoice;

struct AudioEngineConfig
{
	uint32_t Channels = 0;   // 0 = the device's
	uint32_t SampleRate = 0; // 0 = the device's
	// The mixing thread waits for Render before every quantum and hands its output over, so a
	// test hears exactly what it asked for.
	bool Lockstep = false;
};

struct AudioListener
{
	glm::vec3 Position = glm::vec3(0.0f);
	glm::vec3 Direction = glm::vec3(0.0f, 0.0f, -1.0f);
	glm::vec3 Up = glm::vec3(0.0f, 1.0f, 0.0f);
	glm::vec3 Velocity = glm::vec3(0.0f);
	uint64_t Version = 0; // raised by the engine whenever the listener moves
};

// One FAudio engine with its mastering voice and one listener. Sounds register themselves so
// that their 3D panning, doppler and pan are brought up to date before every mixing quantum.
class AudioEngine
{
public:
	AudioEngine() = default;
	~AudioEngine();
	AudioEngine(const AudioEngine&) = delete;
	AudioEngine& operator=(const AudioEngine&) = delete;

	bool Init(const AudioEngineConfig& config);
	bool IsReady() const { return m_Audio != nullptr; }

	FAudio* GetAudio() const { return m_Audio; }
	AudioNode* GetEndpoint() const { return m_Master; }
	uint32_t GetChannels() const { return m_Channels; }
	uint32_t GetSampleRate() const { return m_SampleRate; }
	uint32_t GetQuantumFrames() const { return m_SampleRate / 100; }
	const uint8_t* GetPanner() const { return m_Panner; }

	void SetListener(const AudioListener& listener);
	AudioListener GetListener() const;

	void Register(Sound* sound);
	void Unregister(Sound* sound);
	// Runs fn while no mixing-quantum update is in progress.
	template<typename F>
	void WithSoundsLocked(F&& fn)
	{
		std::lock_guard lock(m_SoundsMutex);
		fn();
	}

	// Lockstep engines only: mixes quanta and appends their interleaved output to out (when given).
	void Render(uint32_t quanta, std::vector<float>& out) { Render(quanta, &out); }
	void Render(uint32_t quanta, std::vector<float>* out = nullptr);

private:
	static void EngineProcedure(void (*defaultProc)(FAudio*, float*), FAudio* audio, float* output, void* user);
	void BeforeQuantum();
	void AfterQuantum(const float* output);
	void Shutdown();

	FAudio* m_Audio = nullptr;
	AudioNode* m_Master = nullptr;
	uint32_t m_Channels = 0;
	uint32_t m_SampleRate = 0;
	uint8_t m_Panner[20] = {}; // F3DAudio instance

	mutable std::mutex m_ListenerMutex;
	AudioListener m_Listener{ .Version = 1 };

	std::mutex m_SoundsMutex;
	std::vector<Sound*> m_Sounds;

	bool m_Lockstep = false;
	std::mutex m_StepMutex;
	std::condition_variable m_StepSignal;
	uint32_t m_PendingQuanta = 0;
	std::vector<float>* m_Capture = nullptr;
	bool m_Closing = false;
};

}
