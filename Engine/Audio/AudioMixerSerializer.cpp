/*
 * Converts audio mixers to and from YAML, and connects that conversion to the asset system's save
 * and load calls. Both directions share one layout: a root map under the AudioMixer key holding
 * three lists, for groups, exposed parameters and snapshots. Reading is lenient about single
 * values, which fall back to the defaults of the record, but text that does not parse or lacks the
 * root key gives no mixer at all. A loaded mixer always has at least one group.
 */
#include "Audio/AudioMixerSerializer.h"

#include "Core/Log.h"
#include "Files/VFS.h"

#include <yaml-cpp/yaml.h>


namespace Zelvane {

// Returns the first match, so a repeated ID hides the later groups. The pointer goes stale when
// Groups grows or is reordered.
AudioMixerGroup* AudioMixer::FindGroup(UUID id)
{
	for (AudioMixerGroup& group : Groups)
		if (group.ID == id)
			return &group;
	return nullptr;
}

AudioMixerGroup MakeDefaultMixerGroup()
{
	// The ID is 0 here, so a caller has to assign one before the group can be built into the
	// graph.
	return AudioMixerGroup{};
}

namespace {

// A value that is absent or does not convert keeps the record's starting value.
template<typename T>
void Read(const YAML::Node& map, const char* key, T& value)
{
	const YAML::Node node = map[key];
	if (!node || !node.IsScalar())
		return;
	// Decoding into a temporary keeps a failed conversion from disturbing the default.
	T converted;
	if (YAML::convert<T>::decode(node, converted))
		value = converted;
}

void ReadId(const YAML::Node& map, const char* key, UUID& value)
{
	uint64_t raw = 0;
	const YAML::Node node = map[key];
	// Reading a negative number into an unsigned type can wrap, turning -1 into
	// 18446744073709551615, so a leading minus leaves the starting value instead.
	if (!node || !node.IsScalar() || node.Scalar().starts_with('-'))
		return;
	if (YAML::convert<uint64_t>::decode(node, raw))
		value = raw;
}

void ReadText(const YAML::Node& map, const char* key, std::string& value)
{
	const YAML::Node node = map[key];
	if (!node)
		return;
	// YAML parses an unquoted null as a null node rather than as text, so the word is restored for
	// something actually named that. An empty value or ~ reads the same way.
	if (node.IsNull())
		value = "null";
	else if (node.IsScalar())
		value = node.Scalar();
}

// Integer read in full and masked to 8 bits, so 257 reads as 1.
void ReadTarget(const YAML::Node& map, uint8_t& value)
{
	int64_t raw = 0;
	const YAML::Node node = map["Target"];
	// Decoded as a wide integer because an 8-bit type may be read as a character. After the mask,
	// 256 becomes 0 and so addresses the volume.
	if (node && node.IsScalar() && YAML::convert<int64_t>::decode(node, raw))
		value = static_cast<uint8_t>(raw & 0xFF);
}

// Items of a block sequence that are maps; anything else under the key gives no items.
template<typename F>
void EachItem(const YAML::Node& map, const char* key, F&& fn)
{
	const YAML::Node list = map[key];
	if (!list || !list.IsSequence())
		return;
	for (const YAML::Node& item : list)
		if (item.IsMap())
			fn(item);
}

AudioMixerGroup ReadGroup(const YAML::Node& map)
{
	// Starting from the defaults lets files without a key still load: with no EchoDelay the group
	// gets 0.25 s. A new field needs a line both here and in SerializeAudioMixer.
	AudioMixerGroup group = MakeDefaultMixerGroup();
	ReadId(map, "ID", group.ID);
	ReadText(map, "Name", group.Name);
	ReadId(map, "Parent", group.Parent);
	Read(map, "VolumeDB", group.VolumeDB);
	Read(map, "LowpassEnabled", group.LowpassEnabled);
	Read(map, "LowpassCutoff", group.LowpassCutoff);
	Read(map, "HighpassEnabled", group.HighpassEnabled);
	Read(map, "HighpassCutoff", group.HighpassCutoff);
	Read(map, "EchoEnabled", group.EchoEnabled);
	Read(map, "EchoDelay", group.EchoDelay);
	Read(map, "EchoDecay", group.EchoDecay);
	Read(map, "ReverbEnabled", group.ReverbEnabled);
	Read(map, "ReverbWet", group.ReverbWet);
	Read(map, "ReverbRoomSize", group.ReverbRoomSize);
	return group;
}

void ReadMixer(const YAML::Node& root, AudioMixer& mixer)
{
	// IDs are not checked for repeats or missing parents at this point; BuildMixer skips such
	// groups when it builds the graph.
	EachItem(root, "Groups", [&](const YAML::Node& item) { mixer.Groups.push_back(ReadGroup(item)); });
	EachItem(root, "ExposedParameters", [&](const YAML::Node& item) {
		AudioMixerExposedParameter parameter;
		ReadText(item, "Name", parameter.Name);
		ReadId(item, "Group", parameter.Group);
		ReadTarget(item, parameter.Target);
		mixer.ExposedParameters.push_back(parameter);
	});
	EachItem(root, "Snapshots", [&](const YAML::Node& item) {
		AudioMixerSnapshot snapshot;
		ReadText(item, "Name", snapshot.Name);
		EachItem(item, "GroupVolumes", [&](const YAML::Node& entry) {
			AudioMixerGroupVolume volume;
			ReadId(entry, "Group", volume.Group);
			Read(entry, "VolumeDB", volume.VolumeDB);
			snapshot.GroupVolumes.push_back(volume);
		});
		mixer.Snapshots.push_back(std::move(snapshot));
	});
}

}

std::string SerializeAudioMixer(const AudioMixer& mixer)
{
	YAML::Emitter out;
	out.SetFloatPrecision(9); // enough digits that every float reads back unchanged
	out << YAML::BeginMap << YAML::Key << "AudioMixer" << YAML::Value << YAML::BeginMap;

	out << YAML::Key << "Groups" << YAML::Value << YAML::BeginSeq;
	for (const AudioMixerGroup& group : mixer.Groups)
	{
		out << YAML::BeginMap;
		// Written as a plain unsigned number, the form ReadId decodes.
		out << YAML::Key << "ID" << YAML::Value << static_cast<uint64_t>(group.ID);
		out << YAML::Key << "Name" << YAML::Value << group.Name;
		out << YAML::Key << "Parent" << YAML::Value << static_cast<uint64_t>(group.Parent);
		out << YAML::Key << "VolumeDB" << YAML::Value << group.VolumeDB;
		out << YAML::Key << "LowpassEnabled" << YAML::Value << group.LowpassEnabled;
		out << YAML::Key << "LowpassCutoff" << YAML::Value << group.LowpassCutoff;
		out << YAML::Key << "HighpassEnabled" << YAML::Value << group.HighpassEnabled;
		out << YAML::Key << "HighpassCutoff" << YAML::Value << group.HighpassCutoff;
		out << YAML::Key << "EchoEnabled" << YAML::Value << group.EchoEnabled;
		out << YAML::Key << "EchoDelay" << YAML::Value << group.EchoDelay;
		out << YAML::Key << "EchoDecay" << YAML::Value << group.EchoDecay;
		out << YAML::Key << "ReverbEnabled" << YAML::Value << group.ReverbEnabled;
		out << YAML::Key << "ReverbWet" << YAML::Value << group.ReverbWet;
		out << YAML::Key << "ReverbRoomSize" << YAML::Value << group.ReverbRoomSize;
		out << YAML::EndMap;
	}
	out << YAML::EndSeq;

	out << YAML::Key << "ExposedParameters" << YAML::Value << YAML::BeginSeq;
	for (const AudioMixerExposedParameter& parameter : mixer.ExposedParameters)
	{
		out << YAML::BeginMap;
		out << YAML::Key << "Name" << YAML::Value << parameter.Name;
		out << YAML::Key << "Group" << YAML::Value << static_cast<uint64_t>(parameter.Group);
		// Widened to int because yaml-cpp emits an 8-bit value as a character, which ReadTarget
		// could not decode as a number.
		out << YAML::Key << "Target" << YAML::Value << static_cast<int>(parameter.Target);
		out << YAML::EndMap;
	}
	out << YAML::EndSeq;

	out << YAML::Key << "Snapshots" << YAML::Value << YAML::BeginSeq;
	for (const AudioMixerSnapshot& snapshot : mixer.Snapshots)
	{
		out << YAML::BeginMap;
		out << YAML::Key << "Name" << YAML::Value << snapshot.Name;
		out << YAML::Key << "GroupVolumes" << YAML::Value << YAML::BeginSeq;
		for (const AudioMixerGroupVolume& volume : snapshot.GroupVolumes)
		{
			out << YAML::BeginMap;
			out << YAML::Key << "Group" << YAML::Value << static_cast<uint64_t>(volume.Group);
			out << YAML::Key << "VolumeDB" << YAML::Value << volume.VolumeDB;
			out << YAML::EndMap;
		}
		// Closes the volume list and then the snapshot's own map.
		out << YAML::EndSeq << YAML::EndMap;
	}
	out << YAML::EndSeq;

	// Closes the map under AudioMixer and then the document's map.
	out << YAML::EndMap << YAML::EndMap;
	return std::string(out.c_str()) + "\n";
}

Ref<AudioMixer> DeserializeAudioMixer(const std::string& text, AssetHandle handle)
{
	Ref<AudioMixer> mixer;
	try
	{
		const YAML::Node document = YAML::Load(text);
		// Empty text loads as a null node, so it ends here without a mixer.
		if (!document.IsMap())
			return nullptr;
		const YAML::Node root = document["AudioMixer"];
		if (!root)
			return nullptr;
		mixer = Ref<AudioMixer>::Create();
		mixer->Handle = handle;
		// A bare AudioMixer key with nothing under it is accepted: no records are read, and the
		// default group is added below.
		if (root.IsMap())
			ReadMixer(root, *mixer);
	}
	catch (const YAML::Exception& error)
	{
		// Covers syntax errors from Load as well as errors while reading records; a half-filled
		// mixer is dropped.
		ZV_CORE_ERROR("[Assets] Could not read audio mixer: {}", error.what());
		return nullptr;
	}
	// Also true when the Groups key exists but holds no maps.
	if (mixer->Groups.empty())
	{
		AudioMixerGroup master = MakeDefaultMixerGroup();
		// Drawn again on 0, since BuildMixer skips a group with that ID and a Parent of 0 means
		// top level.
		do
			master.ID = UUID();
		while (master.ID == 0);
		master.Name = "Master";
		mixer->Groups.push_back(master);
	}
	return mixer;
}

void AudioMixerAssetSerializer::Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const
{
	// The type is checked before the cast below; a null asset or one of another type writes
	// nothing.
	if (!asset || asset->GetAssetType() != AssetType::AudioMixer)
		return;
	const Ref<AudioMixer> mixer = asset.As<AudioMixer>();
	WriteAssetFile(metadata, SerializeAudioMixer(*mixer));
}

bool AudioMixerAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	Ref<AudioMixer> mixer = DeserializeAudioMixer(VFS::Get().ReadText(ResolveAssetPath(metadata).string()), metadata.Handle);
	if (!mixer)
		return false;
	// Assigned only on success, so a failed load leaves the caller's asset as it was.
	asset = mixer;
	return true;
}

}
