// The clip record (".zvanim"), alone in a clip file or embedded in a mesh cache.
#include "Content/Animation.h"

#include "OS/FileSystem.h"
#include "Utils/BinaryReader.h"

#include <cstring>
#include <memory>

namespace Zelvane {

namespace {
	constexpr char ClipMagic[4] = { 'A', 'N', 'I', 'M' };
	constexpr uint32_t ClipVersion = 1;

	template<typename Key>
	bool ReadKeys(BinaryReader& reader, std::vector<Key>& keys)
	{
		uint32_t count = 0;
		// A count that can't be read ends here, before any array is asked for.
		return reader.Read(count) && reader.ReadArray(keys, count);
	}
}

void Animation::Write(BinaryWriter& writer) const
{
	// ReadAnimation takes the fields in exactly this order, so a change to one needs the same
	// change to the other. The name maps are left out, as they can be rebuilt from the channels.
	writer.WriteBytes(ClipMagic, sizeof(ClipMagic));
	writer.Write(ClipVersion);
	writer.WriteString(Name);
	writer.Write(Duration);
	writer.Write(TicksPerSecond);
	writer.Write(uint32_t(Channels.size()));
	for (const AnimationChannel& channel : Channels)
	{
		writer.WriteString(channel.NodeName);
		writer.Write(uint32_t(channel.PositionKeys.size()));
		writer.WriteArray(channel.PositionKeys);
		writer.Write(uint32_t(channel.RotationKeys.size()));
		writer.WriteArray(channel.RotationKeys);
		writer.Write(uint32_t(channel.ScaleKeys.size()));
		writer.WriteArray(channel.ScaleKeys);
	}
}

Ref<Animation> ReadAnimation(BinaryReader& reader)
{
	char magic[4] = {};
	uint32_t version = 0;
	if (!reader.Read(magic) || std::memcmp(magic, ClipMagic, sizeof(magic)) != 0 || !reader.Read(version))
		return nullptr;

	Ref<Animation> clip = Ref<Animation>::Create();
	uint32_t channelCount = 0;
	// The results of these four reads are not tested here; the reader.Failed() check after the
	// channels rejects the record.
	reader.ReadString(clip->Name);
	reader.Read(clip->Duration);
	reader.Read(clip->TicksPerSecond);
	reader.Read(channelCount);
	// A channel takes at least its four counts.
	if (!reader.FitsRecords(channelCount, 16))
		return nullptr;
	// The count comes from the data, so the bound above has to be tested before this allocation:
	// 1000 channels need at least 16000 remaining bytes.
	clip->Channels.resize(channelCount);
	for (AnimationChannel& channel : clip->Channels)
	{
		if (!reader.ReadString(channel.NodeName) || !ReadKeys(reader, channel.PositionKeys)
			|| !ReadKeys(reader, channel.RotationKeys) || !ReadKeys(reader, channel.ScaleKeys))
			return nullptr;
	}
	if (reader.Failed())
		return nullptr;
	// Without the maps Bind would find no channel, and the bones would stay in their bind pose.
	clip->BuildChannelIndex();
	return clip;
}

Ref<Animation> ReadAnimation(const uint8_t* data, size_t size)
{
	BinaryReader reader(data, size);
	return ReadAnimation(reader);
}

Ref<Animation> LoadAnimationFile(const std::string& path)
{
	uint64_t size = 0;
	std::unique_ptr<uint8_t[]> bytes(FileSystem::ReadBytes(path, size));
	if (!bytes)
		return nullptr;
	// The clip keeps its own strings and key vectors, so the file's bytes can be freed on return.
	return ReadAnimation(bytes.get(), size_t(size));
}

bool Animation::SaveToFile(const std::string& path) const
{
	std::vector<uint8_t> bytes;
	BinaryWriter writer(bytes);
	// The record is completed in memory first, so the file is written in one call.
	Write(writer);
	return FileSystem::WriteReplacing(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}
