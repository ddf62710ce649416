#pragma once

#include "Asset/AssetSerializer.h"
#include "Audio/AudioMixer.h"
#include "Core/Ref.h"

#include <string>

namespace Zelvane {

// The ".zvmixer" file: one YAML document whose root map holds "AudioMixer".
std::string SerializeAudioMixer(const AudioMixer& mixer);
// Null when the text has no "AudioMixer" key or is not a YAML map at all; a mixer without
// groups gets one "Master" group with a new ID.
Ref<AudioMixer> DeserializeAudioMixer(const std::string& text, AssetHandle handle);

class AudioMixerAssetSerializer : public AssetSerializer
{
public:
	// Writes under the project's asset folder; a file that cannot be opened is left alone.
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override;
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

}
