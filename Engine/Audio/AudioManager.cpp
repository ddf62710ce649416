/*
 * Keeps the sounds of entities and the one-shots alive, and decides for each entity whether its
 * sound plays straight into an output or through a binaural node. Sources and nodes sit in two
 * maps under the same entity ID, and a node is released while its source can still be looked up,
 * because the release has to move that source elsewhere first. The output mode and the HRTF state
 * together give one flag, which SetSourceBinaural reads when it adds or removes a node. Update has
 * to run regularly, since only it drops finished one-shots.
 */
#include "Audio/AudioManager.h"

#include "Core/Allocator.h"
#include "Core/Log.h"

namespace Zelvane {

namespace {
AudioManager* s_Instance = nullptr;
constexpr int32_t UsualDeviceRate = 48000;
}

AudioManager& AudioManager::Get()
{
	if (s_Instance)
		return *s_Instance;
	// Built on the first call that finds no override, and held by a bare pointer so that no
	// destructor runs for it at exit.
	static AudioManager* process = [] {
		MemoryCategoryScope scope(MemoryCategoryAudio);
		return new AudioManager();
	}();
	return *process;
}

void AudioManager::PrefetchHrtf()
{
	HrtfPrefetch(UsualDeviceRate);
}

void AudioManager::PrefetchHrtfLater()
{
	HrtfPrefetchLater(UsualDeviceRate);
}

void AudioManager::SetInstance(AudioManager* manager)
{
	s_Instance = manager;
}

AudioManager::AudioManager(const AudioManagerConfig& config)
{
	MemoryCategoryScope scope(MemoryCategoryAudio);
	if (!m_Engine.Init(config.Engine))
	{
		ZV_CORE_ERROR("[AUDIO] Failed to create the engine.");
		return;
	}
	// A failure from here on costs only binaural rendering: the engine is already running, and
	// m_BinauralActive keeps its initial false.
	if (!config.UseHrtf || HrtfContextCreate(0x40601, &m_HrtfContext) != HrtfSuccess)
	{
		ZV_CORE_ERROR("[AUDIO] Steam Audio: iplContextCreate failed; HRTF unavailable.");
		return;
	}
	m_SampleRate = static_cast<int32_t>(m_Engine.GetSampleRate());
	if (HrtfCreate(m_HrtfContext, m_SampleRate, FrameSize, &m_Hrtf) != HrtfSuccess)
	{
		ZV_CORE_ERROR("[AUDIO] Steam Audio: iplHRTFCreate failed; HRTF unavailable.");
		HrtfContextRelease(&m_HrtfContext);
		return;
	}
	UpdateBinauralAvailability();
	ZV_CORE_INFO("[AUDIO] Steam Audio initialised (HRTF binaural, {0} Hz, block {1}).", m_SampleRate, FrameSize);
}

// Only test managers are destroyed; the process one lives until exit.
AudioManager::~AudioManager()
{
	// Binaural nodes were created from the HRTF set and context, so they go with their sources
	// before those are released. m_Engine is a member and outlives this whole body.
	DestroySources();
	m_OneShots.clear();
	// Ends because DestroyMixer erases the entry it is given, so begin() is a new mixer on each
	// pass.
	while (!m_LoadedMixers.empty())
		DestroyMixer(m_LoadedMixers.begin()->first);
	HrtfRelease(&m_Hrtf);
	HrtfContextRelease(&m_HrtfContext);
}

Ref<Sound> AudioManager::LoadSound(const std::string& path, uint8_t loadMode, AudioNode* output)
{
	MemoryCategoryScope scope(MemoryCategoryAudio);
	return Ref<Sound>::Create(&m_Engine, path, loadMode == 1 ? SoundLoadStream : SoundLoadDecode, output);
}

Ref<Sound> AudioManager::LoadSound(const Ref<AudioClip>& clip, AudioNode* output)
{
	return clip ? LoadSound(clip->FilePath, clip->LoadMode, output) : nullptr;
}

Ref<Sound> AudioManager::CreateSource(uint64_t entityID, const Ref<AudioClip>& clip, AudioNode* output)
{
	return clip ? CreateSource(entityID, clip->FilePath, clip->LoadMode, output) : nullptr;
}

void AudioManager::PlayOneShot(const Ref<AudioClip>& clip, float volume, float pitch, float pan)
{
	if (clip)
		PlayOneShot(clip->FilePath, clip->LoadMode, volume, pitch, pan);
}

Ref<Sound> AudioManager::CreateSource(uint64_t entityID, const std::string& path, uint8_t loadMode, AudioNode* output)
{
	if (!IsReady())
		return nullptr;
	// Must precede the change to m_Sources: the release finds the old sound there and moves it off
	// the node. With the new sound already stored, the old one would be left playing into a
	// destroyed voice.
	ReleaseBinauralNode(entityID);
	Ref<Sound> sound = LoadSound(path, loadMode, output);
	if (sound->IsLoaded())
	{
		m_Sources[entityID] = sound;
		return sound;
	}
	// A failed load also drops the entity's previous source.
	m_Sources.erase(entityID);
	return nullptr;
}

Ref<Sound> AudioManager::GetSource(uint64_t entityID) const
{
	return Ref<Sound>(FindSource(entityID));
}

Sound* AudioManager::FindSource(uint64_t entityID) const
{
	auto found = m_Sources.find(entityID);
	return found != m_Sources.end() ? found->second.Raw() : nullptr;
}

void AudioManager::RemoveSource(uint64_t entityID)
{
	auto found = m_Sources.find(entityID);
	if (found == m_Sources.end())
		return;
	// Other holders may keep a reference to the sound, so erasing the entry alone need not silence
	// it.
	found->second->Stop();
	ReleaseBinauralNode(entityID);
	m_Sources.erase(entityID);
}

void AudioManager::DestroySources()
{
	for (auto& [id, sound] : m_Sources)
	{
		sound->Stop();
		// Changes only m_BinauralNodes, so the loop over m_Sources stays valid.
		ReleaseBinauralNode(id);
	}
	m_Sources.clear();
}

void AudioManager::DestroySourcesExcept(const UUIDSet& keep)
{
	for (auto it = m_Sources.begin(); it != m_Sources.end();)
	{
		if (keep.contains(it->first))
		{
			++it;
			continue;
		}
		it->second->Stop();
		ReleaseBinauralNode(it->first);
		it = m_Sources.erase(it);
	}
}

void AudioManager::PlayOneShot(const std::string& path, uint8_t loadMode, float volume, float pitch, float pan)
{
	if (!IsReady())
		return;
	Ref<Sound> sound = LoadSound(path, loadMode, nullptr);
	if (!sound->IsLoaded())
		return;
	sound->SetVolume(volume);
	sound->SetPitch(pitch);
	sound->SetPan(pan);
	sound->SetSpatialization(false);
	sound->SetLooping(false);
	sound->Play();
	// This reference keeps the sound alive after the call returns.
	m_OneShots.push_back(std::move(sound));
}

void AudioManager::Update()
{
	for (size_t i = 0; i < m_OneShots.size();)
	{
		if (m_OneShots[i]->IsPlaying())
		{
			++i;
			continue;
		}
		// The last entry fills the gap and i stays put, so that entry is tested next: with A, B, C
		// and A stopped, C moves to slot 0 and is checked there.
		if (i + 1 != m_OneShots.size())
			m_OneShots[i] = std::move(m_OneShots.back());
		m_OneShots.pop_back();
	}
}

void AudioManager::SetListener(const glm::vec3& position, const glm::vec3& direction, const glm::vec3& up, const glm::vec3& velocity)
{
	m_Engine.SetListener({ position, direction, up, velocity });
}

void AudioManager::SetOutputMode(int32_t mode)
{
	if (mode == m_OutputMode)
		return;
	m_OutputMode = mode;
	// Only the flag changes here; a source gains or loses its node at its next SetSourceBinaural
	// call.
	UpdateBinauralAvailability();
}

void AudioManager::UpdateBinauralAvailability()
{
	if (!IsHrtfAvailable())
	{
		m_BinauralActive = false;
		return;
	}
	switch (m_OutputMode)
	{
	case static_cast<int32_t>(AudioOutputMode::Auto): m_BinauralActive = m_Engine.GetChannels() == 2; break;
	case static_cast<int32_t>(AudioOutputMode::Speakers): m_BinauralActive = false; break;
	case static_cast<int32_t>(AudioOutputMode::Binaural): m_BinauralActive = true; break;
	// An unknown mode keeps the previous flag.
	default: break;
	}
}

void AudioManager::SetSourceBinaural(uint64_t entityID, bool want3D, AudioNode* output)
{
	Sound* sound = FindSource(entityID);
	if (!sound || !sound->IsLoaded())
		return;
	const bool wanted = want3D && m_BinauralActive;
	auto existing = m_BinauralNodes.find(entityID);
	if (wanted == (existing != m_BinauralNodes.end()))
		return;

	if (wanted)
	{
		// The node does the 3D placement, so the sound's own panning is switched off.
		sound->SetSpatialization(false);
		const uint32_t channels = sound->GetChannels();
		BinauralNode* node = channels == 1 || channels == 2
			? CreateBinauralNode(&m_Engine, m_HrtfContext, m_Hrtf, m_SampleRate, FrameSize, channels)
			: nullptr;
		if (!node)
		{
			// Without a node the sound goes back to ordinary panning.
			sound->SetSpatialization(true);
			return;
		}
		SetBinauralNodeOutput(&m_Engine, node, output);
		sound->SetOutput(node->Voice, true);
		m_BinauralNodes[entityID] = node;
		return;
	}
	sound->SetOutput(output, false);
	DestroyBinauralNode(existing->second);
	m_BinauralNodes.erase(existing);
	// Also reached with want3D true when binaural output was turned off, and then ordinary panning
	// takes over.
	sound->SetSpatialization(want3D);
}

bool AudioManager::HasBinauralNode(uint64_t entityID) const
{
	return m_BinauralNodes.contains(entityID);
}

void AudioManager::SetSourceBinauralDirection(uint64_t entityID, const glm::vec3& direction)
{
	auto found = m_BinauralNodes.find(entityID);
	if (found != m_BinauralNodes.end())
		SetBinauralNodeDirection(found->second, direction.x, direction.y, direction.z);
}

void AudioManager::ReleaseBinauralNode(uint64_t entityID)
{
	// Leaves spatialization as it is, since the callers in this class replace or drop the source
	// right afterwards.
	auto found = m_BinauralNodes.find(entityID);
	if (found == m_BinauralNodes.end())
		return;
	// The source leaves the node before the node's voice goes.
	if (Sound* sound = FindSource(entityID))
		sound->SetOutput(found->second->Target, false);
	DestroyBinauralNode(found->second);
	m_BinauralNodes.erase(found);
}

}
