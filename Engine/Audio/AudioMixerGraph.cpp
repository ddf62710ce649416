/*
 * Turns a mixer asset into FAudio submix voices, one per group, each sending to its parent's voice
 * or to the engine's output. A rebuild notes which sources and binaural nodes play into the old
 * voices, parks them on the engine's output, destroys the old graph, builds the new one from the
 * top down and routes them back by group ID. Parameters and snapshots change the volume in the
 * asset as well as on the voice, so a later rebuild starts from the changed values.
 */
#include "Audio/AudioManager.h"
#include "Audio/AudioMixer.h"

#include "Core/Allocator.h"
#include "Core/Log.h"

#include <FAPO.h>
#include <FAudio.h>

#include <algorithm>
#include <cmath>

namespace Zelvane {

namespace {

// Children mix before their parents: a deeper group gets a lower stage; binaural nodes are 0.
constexpr uint32_t TopGroupStage = 1u << 20;
constexpr float MaxEchoSeconds = 60.0f; // the delay line is sized from the file's value

// 0 dB gives 1, -20 dB gives 0.1.
float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

// FAudio takes a cutoff as 2 * sin(pi * cutoff / rate), not in Hz: 1000 Hz at 48000 Hz gives about
// 0.131. The result reaches the cap of 1 at a sixth of the rate, here 8000 Hz, and higher cutoffs
// filter alike.
FAudioFilterParameters Filter(FAudioFilterType type, float cutoff, uint32_t sampleRate)
{
	const float ratio = std::clamp(cutoff, 0.0f, sampleRate * 0.5f) / static_cast<float>(sampleRate);
	const float frequency = std::min(2.0f * std::sin(3.14159265f * ratio), FAUDIO_MAX_FILTER_FREQUENCY);
	return { type, frequency, 1.4142135f }; // second order, Butterworth damping
}

}

void AudioManager::EnsureMixer(const Ref<AudioMixer>& mixer)
{
	// A mixer that is already loaded is left alone, so edits to its groups reach the graph only
	// through BuildMixer.
	if (mixer && !m_LoadedMixers.contains(mixer->Handle))
		BuildMixer(mixer);
}

std::vector<AudioManager::Rerouted> AudioManager::DetachFromMixer(AssetHandle handle)
{
	std::vector<Rerouted> moved;
	auto loaded = m_LoadedMixers.find(handle);
	if (loaded == m_LoadedMixers.end())
		return moved;
	// Maps a voice back to its group ID. Null stands for the engine's output and matches no group.
	auto groupOf = [&](AudioNode* voice) -> const uint64_t* {
		for (const auto& [id, nodes] : loaded->second.Groups)
			if (voice && nodes.Group == voice)
				return &id;
		return nullptr;
	};
	// A sound behind a binaural node outputs to the node's voice, not to the group, so it is the
	// node that moves. The loop below then catches the sources that play into a group directly.
	for (auto& [entity, node] : m_BinauralNodes)
		if (const uint64_t* id = groupOf(node->Target))
		{
			moved.push_back({ nullptr, node, *id });
			SetBinauralNodeOutput(&m_Engine, node, nullptr);
		}
	for (auto& [entity, sound] : m_Sources)
		if (const uint64_t* id = groupOf(sound->GetOutput()))
		{
			moved.push_back({ sound.Raw(), nullptr, *id });
			sound->SetOutput(nullptr, false);
		}
	return moved;
}

void AudioManager::BuildMixer(const Ref<AudioMixer>& mixer)
{
	if (!mixer || !IsReady())
		return;
	MemoryCategoryScope scope(MemoryCategoryAudio);
	// Sources playing into the old graph are taken back into the new one.
	const std::vector<Rerouted> moved = DetachFromMixer(mixer->Handle);
	// DestroyMixer detaches as well but discards its list, which is why the list is taken before
	// this call.
	DestroyMixer(mixer->Handle);

	LoadedMixer loaded;
	loaded.Mixer = mixer;
	const size_t total = mixer->Groups.size();
	// Groups may be listed in any order, so each pass builds those whose parent already exists.
	// With C under B, B under A and the order C, B, A, the passes build A, then B, then C. Groups
	// with ID 0, a repeated ID, a missing parent or a parent cycle never get built; the flag ends
	// the loop when a pass adds nothing.
	bool progressed = true;
	while (loaded.Groups.size() < total && progressed)
	{
		progressed = false;
		for (const AudioMixerGroup& group : mixer->Groups)
		{
			if (group.ID == 0 || loaded.Groups.contains(group.ID))
				continue;
			const MixerGroupNodes* parent = nullptr;
			if (group.Parent != 0)
			{
				auto found = loaded.Groups.find(group.Parent);
				if (found == loaded.Groups.end())
					continue;
				parent = &found->second;
			}
			if (BuildMixerGroup(loaded, group, parent))
				progressed = true;
		}
	}
	LoadedMixer& stored = m_LoadedMixers[mixer->Handle] = std::move(loaded);

	for (const Rerouted& entry : moved)
	{
		auto group = stored.Groups.find(entry.GroupID);
		// If the group is gone from the new graph, its sources stay on the engine's output.
		AudioNode* target = group != stored.Groups.end() ? group->second.Group : nullptr;
		if (entry.Node)
			SetBinauralNodeOutput(&m_Engine, entry.Node, target);
		else
			entry.Source->SetOutput(target, false);
	}
}

bool AudioManager::BuildMixerGroup(LoadedMixer& loaded, const AudioMixerGroup& group, const MixerGroupNodes* parent)
{
	const uint32_t channels = m_Engine.GetChannels();
	const uint32_t sampleRate = m_Engine.GetSampleRate();
	MixerGroupNodes nodes;
	nodes.Depth = parent ? parent->Depth + 1 : 0;
	// FAudio runs lower stages first, and a voice may send only to a higher one. Depth 0 gets
	// 1048577, depth 1 gets 1048576, and the min stops very deep groups at 1, above the binaural
	// nodes.
	const uint32_t stage = 1 + TopGroupStage - std::min(nodes.Depth, TopGroupStage);
	// The voice's own filter is taken by the low-pass, so the high-pass sits on the send. Both
	// flags have to be given at creation for the later filter calls to work.
	FAudioSendDescriptor send{ group.HighpassEnabled ? FAUDIO_SEND_USEFILTER : 0u, parent ? parent->Group : m_Engine.GetEndpoint() };
	FAudioVoiceSends sends{ 1, &send };
	const uint32_t flags = group.LowpassEnabled ? FAUDIO_VOICE_USEFILTER : 0u;
	if (FAudio_CreateSubmixVoice(m_Engine.GetAudio(), &nodes.Group, channels, sampleRate, flags, stage, &sends, nullptr) != 0)
	{
		ZV_CORE_ERROR("[AUDIO] Failed to init mixer group '{}'", group.Name);
		return false;
	}
	FAudioVoice_SetVolume(nodes.Group, DbToGain(group.VolumeDB), 0);

	if (group.LowpassEnabled)
	{
		const FAudioFilterParameters lowPass = Filter(FAudioLowPassFilter, group.LowpassCutoff, sampleRate);
		if (FAudioVoice_SetFilterParameters(nodes.Group, &lowPass, 0) == 0)
			nodes.Effects.push_back(MixerEffectKind::LowPass);
	}
	if (group.HighpassEnabled)
	{
		const FAudioFilterParameters highPass = Filter(FAudioHighPassFilter, group.HighpassCutoff, sampleRate);
		if (FAudioVoice_SetOutputFilterParameters(nodes.Group, send.pOutputVoice, &highPass, 0) == 0)
			nodes.Effects.push_back(MixerEffectKind::HighPass);
	}

	// Echo and reverb run on the group's voice; one the voice refuses is left out. Each setting
	// of the chain releases the previous one, so our references keep the effects alive until the
	// chain is final.
	std::vector<FAudioEffectDescriptor> chain;
	std::vector<FAPO*> created;
	// Submits the whole chain again with the new effect at its end. On refusal the shorter chain
	// is put back, and the effect stays in created so that its reference is still released.
	auto tryAdd = [&](FAPO* effect, MixerEffectKind kind) {
		if (!effect)
			return false;
		created.push_back(effect);
		chain.push_back({ effect, 1, channels });
		FAudioEffectChain effects{ static_cast<uint32_t>(chain.size()), chain.data() };
		if (FAudioVoice_SetEffectChain(nodes.Group, &effects) == 0)
		{
			nodes.Effects.push_back(kind);
			return true;
		}
		chain.pop_back();
		FAudioEffectChain previous{ static_cast<uint32_t>(chain.size()), chain.data() };
		FAudioVoice_SetEffectChain(nodes.Group, chain.empty() ? nullptr : &previous);
		return false;
	};
	if (group.EchoEnabled)
	{
		// NaN would pass through clamp, and converting it to an integer is undefined, so
		// non-finite delays become 0 first. At 48000 Hz, 0.25 s gives 12000 frames, and 0 s is
		// raised to one frame.
		const float seconds = std::clamp(std::isfinite(group.EchoDelay) ? group.EchoDelay : 0.0f, 0.0f, MaxEchoSeconds);
		const uint32_t frames = std::max(static_cast<uint32_t>(sampleRate * seconds), 1u);
		tryAdd(CreateDelayEffect(frames, group.EchoDecay), MixerEffectKind::Echo);
	}
	// The reverb was added last, so its index in the chain is 1 after an echo and 0 without one.
	if (group.ReverbEnabled && tryAdd(CreateReverbEffect(channels, sampleRate), MixerEffectKind::Reverb))
		SetReverbParameters(nodes.Group, static_cast<uint32_t>(chain.size() - 1), group.ReverbRoomSize, group.ReverbWet);
	for (FAPO* effect : created)
		effect->Release(effect); // the voice holds its own references

	loaded.Groups.emplace(group.ID, std::move(nodes));
	// Parents always precede their children here, and DestroyMixer relies on that.
	loaded.CreationOrder.push_back(group.ID);
	return true;
}

void AudioManager::DestroyMixer(AssetHandle handle)
{
	auto loaded = m_LoadedMixers.find(handle);
	if (loaded == m_LoadedMixers.end())
		return;
	DetachFromMixer(handle);
	const std::vector<uint64_t>& order = loaded->second.CreationOrder;
	// Children go before parents, because FAudio does not destroy a voice that another voice still
	// sends to.
	for (auto id = order.rbegin(); id != order.rend(); ++id)
		FAudioVoice_DestroyVoice(loaded->second.Groups.at(*id).Group); // its effects go with it
	m_LoadedMixers.erase(loaded);
}

// The returned pointer is valid only until the mixer is rebuilt or destroyed.
const MixerGroupNodes* AudioManager::GetMixerGroup(AssetHandle handle, uint64_t groupID) const
{
	auto loaded = m_LoadedMixers.find(handle);
	if (loaded == m_LoadedMixers.end())
		return nullptr;
	auto group = loaded->second.Groups.find(groupID);
	return group != loaded->second.Groups.end() ? &group->second : nullptr;
}

AudioNode* AudioManager::GetMixerGroupNode(AssetHandle handle, uint64_t groupID) const
{
	const MixerGroupNodes* group = GetMixerGroup(handle, groupID);
	return group ? group->Group : nullptr;
}

// Changes only the voice; a rebuild returns to the asset's VolumeDB.
void AudioManager::SetMixerGroupVolumeDb(AssetHandle handle, uint64_t groupID, float db)
{
	if (AudioNode* group = GetMixerGroupNode(handle, groupID))
		FAudioVoice_SetVolume(group, DbToGain(db), 0);
}

void AudioManager::SetMixerParameter(const std::string& name, float db)
{
	// A name exposed by several loaded mixers, or several times in one, sets all of those groups.
	for (auto& [handle, loaded] : m_LoadedMixers)
		for (const AudioMixerExposedParameter& parameter : loaded.Mixer->ExposedParameters)
		{
			if (parameter.Name != name || parameter.Target != 0)
				continue;
			if (AudioMixerGroup* group = loaded.Mixer->FindGroup(parameter.Group))
				group->VolumeDB = db;
			SetMixerGroupVolumeDb(handle, parameter.Group, db);
		}
}

void AudioManager::ApplySnapshot(const std::string& name)
{
	for (auto& [handle, loaded] : m_LoadedMixers)
		for (const AudioMixerSnapshot& snapshot : loaded.Mixer->Snapshots)
		{
			if (snapshot.Name != name)
				continue;
			// Groups the snapshot does not list keep their current volume.
			for (const AudioMixerGroupVolume& volume : snapshot.GroupVolumes)
			{
				if (AudioMixerGroup* group = loaded.Mixer->FindGroup(volume.Group))
					group->VolumeDB = volume.VolumeDB;
				SetMixerGroupVolumeDb(handle, volume.Group, volume.VolumeDB);
			}
		}
}

}
