#include "Audio/AudioComponents.h"
#include "Scene/Serialization/ComponentRecord.h"

namespace Zelvane {

using namespace Yaml;

namespace {

	// The clip, the mixer and the group must be unsigned numbers when present.
	const auto s_SourceFields = std::make_tuple(
		Def("Enabled", &AudioSourceComponent::Enabled, true),
		Strict("Clip", &AudioSourceComponent::Clip, 0),
		Strict("OutputMixer", &AudioSourceComponent::OutputMixer, 0),
		Strict("OutputGroup", &AudioSourceComponent::OutputGroup, 0),
		Def("Mute", &AudioSourceComponent::Mute, false),
		Def("PlayOnAwake", &AudioSourceComponent::PlayOnAwake, true),
		Def("Loop", &AudioSourceComponent::Loop, false),
		Def("Volume", &AudioSourceComponent::Volume, 1.0f),
		Def("Pitch", &AudioSourceComponent::Pitch, 1.0f),
		Def("StereoPan", &AudioSourceComponent::StereoPan, 0.0f),
		Def("Is3D", &AudioSourceComponent::Is3D, false),
		Def("MinDistance", &AudioSourceComponent::MinDistance, 1.0f),
		Def("MaxDistance", &AudioSourceComponent::MaxDistance, 500.0f),
		Def("RolloffMode", &AudioSourceComponent::RolloffMode, 0),
		Def("DopplerLevel", &AudioSourceComponent::DopplerLevel, 1.0f),
		Def("Spread", &AudioSourceComponent::Spread, 0.0f));

	const auto s_ListenerFields = std::make_tuple(
		Def("Enabled", &AudioListenerComponent::Enabled, true));

}

void AddAudioRecords(std::vector<ComponentRecord>& records)
{
	records.push_back(TableRecord<AudioSourceComponent, s_SourceFields>("AudioSourceComponent"));
	records.push_back(TableRecord<AudioListenerComponent, s_ListenerFields>("AudioListenerComponent"));
}

}
