#pragma once

#include "Asset/Asset.h"
#include "Audio/AudioClip.h"
#include "Audio/AudioEffects.h"
#include "Audio/AudioMixer.h"
#include "Audio/AudioEngine.h"
#include "Audio/Sound.h"
#include "Core/Ref.h"
#include "Core/UUIDSet.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zelvane {


enum class AudioOutputMode : int32_t
{
	Auto = 0,     // binaural exactly when the output has 2 channels
	Speakers = 1, // never binaural
	Binaural = 2, // binaural whenever the HRTF is available
};

struct AudioManagerConfig
{
	AudioEngineConfig Engine;
	bool UseHrtf = true; // false: start as if the HRTF data could not be loaded
};

// One mixer group in the graph: its submix voice and the effects on it, in signal order.
struct MixerGroupNodes
{
	AudioNode* Group = nullptr;
	std::vector<MixerEffectKind> Effects;
	uint32_t Depth = 0; // 0 = top level
};

struct LoadedMixer
{
	Ref<AudioMixer> Mixer;
	std::unordered_map<uint64_t, MixerGroupNodes> Groups;
	std::vector<uint64_t> CreationOrder;
};

// The process-wide audio service: one engine and listener, the sound of every audio-source
// entity (keyed by UUID), one-shots, the mixer graphs and binaural rendering. Created on first
// use and never torn down. When the engine cannot start, every operation does nothing.
class AudioManager
{
public:
	static constexpr int32_t FrameSize = 512;

	static AudioManager& Get();
	// Starts loading the HRTF set at the rate output devices usually open with, on a worker thread,
	// so that the manager's creation does not wait for it.
	static void PrefetchHrtf();
	// Promises that prefetch for later: until it starts, the manager's creation does not load the
	// set either, and the first binaural effect loads it if the prefetch has not begun.
	static void PrefetchHrtfLater();
	// Tests: the manager Get returns instead of the process one (null restores it).
	static void SetInstance(AudioManager* manager);

	explicit AudioManager(const AudioManagerConfig& config = {});
	virtual ~AudioManager();
	AudioManager(const AudioManager&) = delete;
	AudioManager& operator=(const AudioManager&) = delete;

	bool IsReady() const { return m_Engine.IsReady(); }
	AudioEngine& GetEngine() { return m_Engine; }

	// loadMode 1 streams the file, anything else decodes it whole; the sound may be unloaded.
	Ref<Sound> LoadSound(const std::string& path, uint8_t loadMode, AudioNode* output);
	// Null only for a null clip.
	Ref<Sound> LoadSound(const Ref<AudioClip>& clip, AudioNode* output);
	Ref<Sound> CreateSource(uint64_t entityID, const Ref<AudioClip>& clip, AudioNode* output);
	// Null when the file does not load; replaces the entity's previous source.
	virtual Ref<Sound> CreateSource(uint64_t entityID, const std::string& path, uint8_t loadMode, AudioNode* output);
	Ref<Sound> GetSource(uint64_t entityID) const;
	// The per-frame form of GetSource: no reference is taken.
	virtual Sound* FindSource(uint64_t entityID) const;
	virtual void RemoveSource(uint64_t entityID);
	virtual void DestroySources();
	virtual void DestroySourcesExcept(const UUIDSet& keep);
	void PlayOneShot(const std::string& path, uint8_t loadMode, float volume, float pitch, float pan);
	virtual void PlayOneShot(const Ref<AudioClip>& clip, float volume, float pitch, float pan);
	void Update(); // drops one-shots that have stopped
	const std::vector<Ref<Sound>>& GetOneShots() const { return m_OneShots; }
	size_t GetSourceCount() const { return m_Sources.size(); }

	virtual void SetListener(const glm::vec3& position, const glm::vec3& direction, const glm::vec3& up, const glm::vec3& velocity);

	void SetOutputMode(int32_t mode);
	int32_t GetOutputMode() const { return m_OutputMode; }
	void UpdateBinauralAvailability();
	bool IsBinauralActive() const { return m_BinauralActive; }
	bool IsHrtfAvailable() const { return m_HrtfContext && m_Hrtf; }
	virtual void SetSourceBinaural(uint64_t entityID, bool want3D, AudioNode* output);
	virtual bool HasBinauralNode(uint64_t entityID) const;
	virtual void SetSourceBinauralDirection(uint64_t entityID, const glm::vec3& direction);
	void ReleaseBinauralNode(uint64_t entityID);

	virtual void EnsureMixer(const Ref<AudioMixer>& mixer);
	void BuildMixer(const Ref<AudioMixer>& mixer);
	void DestroyMixer(AssetHandle handle);
	virtual AudioNode* GetMixerGroupNode(AssetHandle handle, uint64_t groupID) const;
	bool IsMixerLoaded(AssetHandle handle) const { return m_LoadedMixers.contains(handle); }
	const MixerGroupNodes* GetMixerGroup(AssetHandle handle, uint64_t groupID) const;
	void SetMixerGroupVolumeDb(AssetHandle handle, uint64_t groupID, float db);
	void SetMixerParameter(const std::string& name, float db);
	void ApplySnapshot(const std::string& name);

private:
	bool BuildMixerGroup(LoadedMixer& loaded, const struct AudioMixerGroup& group, const MixerGroupNodes* parent);
	// Everything that plays into the handle's groups moves to the engine's output; the list
	// says what went where, so a rebuild can route it back.
	struct Rerouted
	{
		Sound* Source = nullptr;
		BinauralNode* Node = nullptr;
		uint64_t GroupID = 0;
	};
	std::vector<Rerouted> DetachFromMixer(AssetHandle handle);

	AudioEngine m_Engine;
	std::vector<Ref<Sound>> m_OneShots;
	std::unordered_map<uint64_t, Ref<Sound>> m_Sources;
	std::unordered_map<AssetHandle, LoadedMixer> m_LoadedMixers;
	HrtfContext* m_HrtfContext = nullptr;
	HrtfSet* m_Hrtf = nullptr;
	int32_t m_SampleRate = 0;
	int32_t m_OutputMode = 0;
	bool m_BinauralActive = false;
	std::unordered_map<uint64_t, BinauralNode*> m_BinauralNodes;
};

}
