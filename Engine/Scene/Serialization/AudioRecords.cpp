/*
 * Describes how the audio source and listener are stored in scene files. Each component has a
 * field table, from which TableRecord makes the test, the writer and the reader of its block;
 * AddAudioRecords hands both records to the common list.
 */
#include "Audio/AudioComponents.h"
#include "Scene/Serialization/ComponentRecord.h"

namespace Zelvane {

using namespace Yaml;

namespace {

	// The clip, the mixer and the group must be unsigned numbers when present.
	const auto s_SourceFields = std::make_tuple(
		Def("Enabled", &AudioSourceComponent::Enabled),
		Strict("Clip", &AudioSourceComponent::Clip, 0),
		Strict("OutputMixer", &AudioSourceComponent::OutputMixer, 0),
		Strict("OutputGroup", &AudioSourceComponent::OutputGroup, 0),
		Def("Mute", &AudioSourceComponent::Mute),
		Def("PlayOnAwake", &AudioSourceComponent::PlayOnAwake),
		Def("Loop", &AudioSourceComponent::Loop),
		Def("Volume", &AudioSourceComponent::Volume),
		Def("Pitch", &AudioSourceComponent::Pitch),
		Def("StereoPan", &AudioSourceComponent::StereoPan),
		Def("Is3D", &AudioSourceComponent::Is3D),
		Def("MinDistance", &AudioSourceComponent::MinDistance),
		Def("MaxDistance", &AudioSourceComponent::MaxDistance),
		Def("RolloffMode", &AudioSourceComponent::RolloffMode),
		Def("DopplerLevel", &AudioSourceComponent::DopplerLevel),
		Def("Spread", &AudioSourceComponent::Spread));

	const auto s_ListenerFields = std::make_tuple(
		Def("Enabled", &AudioListenerComponent::Enabled));

}

// Adding a record here is not enough: its key must also stand in the order lists of
// ComponentRecords.cpp to be read and written.
void AddAudioRecords(std::vector<ComponentRecord>& records)
{
	// The table is a template argument, so the record needs only plain function pointers and
	// carries no reference to it.
	records.push_back(TableRecord<AudioSourceComponent, s_SourceFields>("AudioSourceComponent"));
	records.push_back(TableRecord<AudioListenerComponent, s_ListenerFields>("AudioListenerComponent"));
}

}
