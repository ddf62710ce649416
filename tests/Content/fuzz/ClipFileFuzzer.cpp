// libFuzzer target for the clip file (".zvanim") reader: any bytes either give nothing or a clip
// whose record, written again, reads back to the same bytes, whose channel maps name its own
// channels, and which samples a skeleton named after its channels, with and without a source
// skeleton, looped and held, to finite-sized poses.

#include "Content/Animation.h"
#include "Content/Mesh.h"
#include "Utils/BinaryReader.h"

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Record(const Zelvane::Animation& clip)
{
	std::vector<uint8_t> bytes;
	Zelvane::BinaryWriter writer(bytes);
	clip.Write(writer);
	return bytes;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	using namespace Zelvane;
	const Ref<Animation> clip = ReadAnimation(data, size);
	if (!clip)
		return 0;

	const std::vector<uint8_t> written = Record(*clip);
	if (written.size() > size)
		__builtin_trap(); // a record never grows: every count was backed by bytes
	const Ref<Animation> again = ReadAnimation(written.data(), written.size());
	if (!again || Record(*again) != written)
		__builtin_trap();
	for (const auto* map : { &clip->ChannelIndexByName, &clip->ChannelIndexByHumanoidName })
		for (const auto& [name, index] : *map)
			if (index < 0 || size_t(index) >= clip->Channels.size())
				__builtin_trap();

	// A small skeleton, parents first: a root, then a bone for each of the first channels.
	Skeleton skeleton;
	skeleton.Bones.push_back({ "Root", -1 });
	for (size_t i = 0; i < clip->Channels.size() && i < 8; i++)
		skeleton.Bones.push_back({ clip->Channels[i].NodeName, int32_t(i) });
	skeleton.BuildBoneIndex();
	std::vector<glm::mat4> pose;
	for (const Skeleton* source : { static_cast<const Skeleton*>(nullptr), static_cast<const Skeleton*>(&skeleton) })
		for (const float time : { 0.0f, 0.75f, -3.0f, 1e9f })
			for (const bool loop : { false, true })
			{
				clip->SampleModelTransforms(skeleton, source, time, loop, pose);
				if (pose.size() != skeleton.Bones.size())
					__builtin_trap();
			}
	return 0;
}
