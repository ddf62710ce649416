/*
 * Turns sequences into YAML text and back. EmitTrack and ReadTrack mirror each other key by key,
 * so a field added to one needs its counterpart in the other. Reading is lenient: a missing key
 * gives a default, a list item of the wrong length is dropped and a value that is not a number
 * becomes 0. The serializer class adds only the type check and the file access around the two text
 * functions.
 */
#include "AssetManager/SequenceSerializer.h"

#include "AssetManager/YamlAssetFile.h"
#include "Utils/YamlValues.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cmath>

namespace Zelvane {

namespace {
	// A number that does not convert reads 0, so one bad value does not cost the whole key: [1, x,
	// 2, 3] gives time 1 and the value (0, 2, 3).
	float Element(const YAML::Node& item, size_t i) { return item[i].as<float>(0.0f); }

	void EmitKeys(YAML::Emitter& out, const char* name, const std::vector<SequenceKey>& keys)
	{
		// Each key becomes one short line such as [0.5, 1, 2, 3]: the time, then x, y and z.
		// ReadSequenceKeys takes only items of these four numbers, so both must change together.
		out << YAML::Key << name << YAML::Value << YAML::BeginSeq;
		for (const SequenceKey& key : keys)
			out << YAML::Flow << YAML::BeginSeq << key.Time << key.Value.x << key.Value.y << key.Value.z << YAML::EndSeq;
		out << YAML::EndSeq;
	}

	void EmitTrack(YAML::Emitter& out, const SequenceTrack& track)
	{
		out << YAML::BeginMap;
		out << YAML::Key << "Type" << YAML::Value << track.Type;
		out << YAML::Key << "Target" << YAML::Value << track.Target;
		// The value is left open here; WriteText supplies it. An emitter needs exactly one value
		// after each key.
		out << YAML::Key << "Name" << YAML::Value;
		Yaml::WriteText(out, track.Name);
		out << YAML::Key << "ActiveRanges" << YAML::Value << YAML::BeginSeq;
		for (const SequenceRange& range : track.ActiveRanges)
			out << YAML::Flow << YAML::BeginSeq << range.Start << range.End << YAML::EndSeq;
		out << YAML::EndSeq;
		EmitKeys(out, "Position", track.Position);
		EmitKeys(out, "Rotation", track.Rotation);
		EmitKeys(out, "Scale", track.Scale);
		out << YAML::Key << "AudioClip" << YAML::Value << uint64_t(track.AudioClip);
		out << YAML::Key << "AudioTriggers" << YAML::Value << YAML::Flow << YAML::BeginSeq;
		for (float time : track.AudioTriggers)
			out << time;
		out << YAML::EndSeq;
		out << YAML::Key << "Events" << YAML::Value << YAML::BeginSeq;
		for (const SequenceEvent& event : track.Events)
		{
			out << YAML::Flow << YAML::BeginSeq << event.Time;
			Yaml::WriteText(out, event.FunctionName);
			out << YAML::EndSeq;
		}
		out << YAML::EndSeq;
		out << YAML::EndMap;
	}

	// Ascending, with not-a-number times last: a plain < is no ordering once a file holds ".nan".
	bool Earlier(float a, float b)
	{
		// Tested first, so two not-a-number times count as equal: Earlier(nan, nan) and
		// Earlier(nan, 1) are false, Earlier(1, nan) is true. With a plain <, nan would be equal
		// to both 1 and 2 although 1 comes before 2, and the standard sort gives no defined result
		// for such an order.
		if (std::isnan(a))
			return false;
		return std::isnan(b) || a < b;
	}

	template<typename T>
	void SortByTime(std::vector<T>& items)
	{
		// Stable, so items with the same time keep their file order.
		std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return Earlier(a.Time, b.Time); });
	}

	SequenceTrack ReadTrack(const YAML::Node& map)
	{
		SequenceTrack track;
		track.Type = Yaml::ReadOr<int32_t>(map["Type"], track.Type);
		track.Target = Yaml::ReadOr<uint64_t>(map["Target"], 0);
		track.Name = Yaml::ReadText(map["Name"]);
		// Ranges keep the order of the file; unlike the keys, triggers and events they are not
		// sorted below.
		if (const YAML::Node ranges = map["ActiveRanges"])
			for (const auto& item : ranges)
				if (item.size() == 2)
					track.ActiveRanges.push_back({ Element(item, 0), Element(item, 1) });
		ReadSequenceKeys(map["Position"], track.Position);
		ReadSequenceKeys(map["Rotation"], track.Rotation);
		ReadSequenceKeys(map["Scale"], track.Scale);
		track.AudioClip = Yaml::ReadOr<UUID>(map["AudioClip"], UUID(0));
		// A trigger that is not a number is kept as time 0, not dropped.
		if (const YAML::Node triggers = map["AudioTriggers"])
			for (const auto& item : triggers)
				track.AudioTriggers.push_back(item.as<float>(0.0f));
		if (const YAML::Node events = map["Events"])
			for (const auto& item : events)
				if (item.size() == 2)
					track.Events.push_back({ Element(item, 0), Yaml::ReadText(item[1]) });

		// Sorted only once everything is read, because ReadSequenceKeys appends in file order and
		// the file may have been edited by hand.
		SortByTime(track.Position);
		SortByTime(track.Rotation);
		SortByTime(track.Scale);
		std::stable_sort(track.AudioTriggers.begin(), track.AudioTriggers.end(), Earlier);
		SortByTime(track.Events);
		return track;
	}
}

void ReadSequenceKeys(const YAML::Node& node, std::vector<SequenceKey>& keys)
{
	// A missing list leaves the keys already there untouched.
	if (!node)
		return;
	for (const auto& item : node)
		if (item.size() == 4)
			keys.push_back({ Element(item, 0), glm::vec3(Element(item, 1), Element(item, 2), Element(item, 3)) });
}

std::string SerializeSequence(const Sequence& sequence)
{
	YAML::Emitter out;
	out << YAML::BeginMap << YAML::Key << "Sequence" << YAML::Value << YAML::BeginMap;
	out << YAML::Key << "Duration" << YAML::Value << sequence.Duration;
	out << YAML::Key << "Tracks" << YAML::Value << YAML::BeginSeq;
	for (const SequenceTrack& track : sequence.Tracks)
		EmitTrack(out, track);
	out << YAML::EndSeq;
	out << YAML::EndMap << YAML::EndMap;
	return std::string(out.c_str()) + "\n";
}

Ref<Sequence> DeserializeSequence(const std::string& text, AssetHandle handle, std::string_view source)
{
	Ref<Sequence> sequence = CreateSequence();
	sequence->Handle = handle;
	const bool read = ReadYamlAssetText(text, "Sequence", source, [&](const YAML::Node& map) {
		// A missing Duration keeps the one CreateSequence gave.
		sequence->Duration = Yaml::ReadOr<float>(map["Duration"], sequence->Duration);
		if (const YAML::Node tracks = map["Tracks"])
			for (const auto& item : tracks)
				sequence->Tracks.push_back(ReadTrack(item));
	});
	// After a failed read, whatever was already filled in is dropped with the object.
	return read ? sequence : nullptr;
}

void SequenceAssetSerializer::Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const
{
	// A null asset or one of another type is passed over without a message; the type test is what
	// makes the cast below valid.
	if (asset && asset->GetAssetType() == AssetType::Sequence)
		WriteAssetFile(metadata, SerializeSequence(*asset.As<Sequence>()));
}

bool SequenceAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	Ref<Sequence> sequence = DeserializeSequence(ReadAssetFileText(metadata), metadata.Handle, metadata.FilePath.string());
	if (!sequence)
		return false;
	// Set only on success, so a failed load leaves the caller's reference as it was.
	asset = sequence;
	return true;
}

}
