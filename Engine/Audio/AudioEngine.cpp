/*
 * Owns one FAudio engine and hooks its mixing thread, so that the registered sounds update their
 * mix from one copy of the listener before a quantum is mixed. In lockstep mode the hook also
 * waits for Render to ask for quanta and appends their output to the caller's vector. Three
 * mutexes split the shared state: one for the listener, one for the sound list and one for the
 * lockstep hand-off. Shutdown wakes both sides of that hand-off before it takes the engine down.
 */
#include "Audio/AudioEngine.h"

#include "Audio/Sound.h"

#include <F3DAudio.h>
#include <FAudio.h>

#include <algorithm>

namespace Zelvane {

// F3DAudioInitialize writes its handle into the header's 20-byte m_Panner, so the two sizes must
// agree.
static_assert(sizeof(F3DAUDIO_HANDLE) == 20);
constexpr float SpeedOfSound = 343.3f; // metres per second, with world units taken as metres

AudioEngine::~AudioEngine()
{
	Shutdown();
}

bool AudioEngine::Init(const AudioEngineConfig& config)
{
	Shutdown();
	m_Lockstep = config.Lockstep;
	m_Closing = false;
	FAudio* audio = nullptr;
	if (FAudioCreate(&audio, 0, FAUDIO_DEFAULT_PROCESSOR) != 0 || !audio)
		return false;
	FAudio_SetEngineProcedureEXT(audio, reinterpret_cast<FAudioEngineProcedureEXT>(&AudioEngine::EngineProcedure), this);
	FAudioMasteringVoice* master = nullptr;
	if (FAudio_CreateMasteringVoice(audio, &master, config.Channels, config.SampleRate, 0, 0, nullptr) != 0 || !master)
	{
		// m_Audio is still null here, so Shutdown would not release this engine.
		FAudio_Release(audio);
		return false;
	}
	FAudioVoiceDetails details{};
	FAudioVoice_GetVoiceDetails(master, &details);
	uint32_t channelMask = 0;
	FAudioMasteringVoice_GetChannelMask(master, &channelMask);
	if (channelMask == 0)
		channelMask = details.InputChannels == 1 ? SPEAKER_MONO : SPEAKER_STEREO;
	F3DAudioInitialize(channelMask, SpeedOfSound, m_Panner);

	m_Audio = audio;
	m_Master = master;
	m_Channels = details.InputChannels;
	m_SampleRate = details.InputSampleRate;
	return true;
}

void AudioEngine::Shutdown()
{
	if (!m_Audio)
		return;
	{
		std::lock_guard lock(m_StepMutex);
		// Set under the mutex so that a thread about to wait cannot miss the wake-up.
		m_Closing = true;
	}
	m_StepSignal.notify_all();
	FAudio_StopEngine(m_Audio);
	// A sound may outlive the engine (a script's reference); it must not reach back into it.
	std::vector<Sound*> sounds;
	{
		std::lock_guard lock(m_SoundsMutex);
		sounds.swap(m_Sounds);
	}
	for (Sound* sound : sounds)
		sound->Detach();
	FAudioVoice_DestroyVoice(m_Master);
	FAudio_Release(m_Audio);
	m_Audio = nullptr;
	m_Master = nullptr;
}

void AudioEngine::SetListener(const AudioListener& listener)
{
	std::lock_guard lock(m_ListenerMutex);
	if (listener.Position == m_Listener.Position && listener.Direction == m_Listener.Direction
		&& listener.Up == m_Listener.Up && listener.Velocity == m_Listener.Velocity)
		return;
	// The caller's Version is ignored: the count starts at 1, so the first change stores 2.
	const uint64_t version = m_Listener.Version + 1;
	m_Listener = listener;
	m_Listener.Version = version;
}

AudioListener AudioEngine::GetListener() const
{
	std::lock_guard lock(m_ListenerMutex);
	return m_Listener;
}

void AudioEngine::Register(Sound* sound)
{
	std::lock_guard lock(m_SoundsMutex);
	m_Sounds.push_back(sound);
}

void AudioEngine::Unregister(Sound* sound)
{
	std::lock_guard lock(m_SoundsMutex);
	auto found = std::find(m_Sounds.begin(), m_Sounds.end(), sound);
	if (found == m_Sounds.end())
		return;
	*found = m_Sounds.back();
	m_Sounds.pop_back();
}

void AudioEngine::Render(uint32_t quanta, std::vector<float>* out)
{
	if (!m_Audio || !m_Lockstep || quanta == 0)
		return;
	std::unique_lock lock(m_StepMutex);
	m_Capture = out;
	m_PendingQuanta = quanta;
	m_StepSignal.notify_all();
	// Waiting frees the mutex, which the mixing thread needs to start and to count down its
	// quanta.
	m_StepSignal.wait(lock, [this] { return m_PendingQuanta == 0 || m_Closing; });
	m_Capture = nullptr;
}

void AudioEngine::EngineProcedure(void (*defaultProc)(FAudio*, float*), FAudio* audio, float* output, void* user)
{
	auto* engine = static_cast<AudioEngine*>(user);
	if (engine->m_Lockstep)
	{
		std::unique_lock lock(engine->m_StepMutex);
		engine->m_StepSignal.wait(lock, [engine] { return engine->m_PendingQuanta > 0 || engine->m_Closing; });
	}
	engine->BeforeQuantum();
	defaultProc(audio, output);
	if (engine->m_Lockstep)
		engine->AfterQuantum(output);
}

void AudioEngine::BeforeQuantum()
{
	const AudioListener listener = GetListener();
	// Held while the sounds update, so UpdateMix must not call Register or Unregister: the mutex
	// is not recursive.
	std::lock_guard lock(m_SoundsMutex);
	for (Sound* sound : m_Sounds)
		sound->UpdateMix(*this, listener);
}

void AudioEngine::AfterQuantum(const float* output)
{
	std::lock_guard lock(m_StepMutex);
	if (m_Closing || m_PendingQuanta == 0)
		return;
	// At 48000 Hz in stereo a quantum adds 480 * 2 = 960 floats.
	if (m_Capture)
		m_Capture->insert(m_Capture->end(), output, output + size_t(GetQuantumFrames()) * m_Channels);
	if (--m_PendingQuanta == 0)
		m_StepSignal.notify_all();
}

}
