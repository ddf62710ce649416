#pragma once

#include "Asset/Asset.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane {

struct AudioMixerGroup
{
	UUID ID = 0; // 0 = never built into the audio graph
	std::string Name = "Group";
	UUID Parent = 0; // 0 = top level
	float VolumeDB = 0.0f;
	bool LowpassEnabled = false;
	float LowpassCutoff = 20000.0f;
	bool HighpassEnabled = false;
	float HighpassCutoff = 20.0f;
	bool EchoEnabled = false;
	float EchoDelay = 0.25f; // seconds
	float EchoDecay = 0.4f;
	bool ReverbEnabled = false;
	float ReverbWet = 0.3f;
	float ReverbRoomSize = 0.5f;

	bool operator==(const AudioMixerGroup&) const = default;
};

struct AudioMixerExposedParameter
{
	std::string Name;
	UUID Group = 0;
	uint8_t Target = 0; // 0 = the group's volume in dB; other targets are ignored

	bool operator==(const AudioMixerExposedParameter&) const = default;
};

struct AudioMixerGroupVolume
{
	UUID Group = 0;
	float VolumeDB = 0.0f;

	bool operator==(const AudioMixerGroupVolume&) const = default;
};

struct AudioMixerSnapshot
{
	std::string Name;
	std::vector<AudioMixerGroupVolume> GroupVolumes;

	bool operator==(const AudioMixerSnapshot&) const = default;
};

// A tree of mixer groups with their effects, the parameters scripts set and named snapshots.
// Data only: the audio manager builds the graph from it and writes changed volumes back.
class AudioMixer : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::AudioMixer; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	AudioMixerGroup* FindGroup(UUID id);

	std::vector<AudioMixerGroup> Groups;
	std::vector<AudioMixerExposedParameter> ExposedParameters;
	std::vector<AudioMixerSnapshot> Snapshots;
};

AudioMixerGroup MakeDefaultMixerGroup();

}
