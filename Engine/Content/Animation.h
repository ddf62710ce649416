#pragma once

#include "Asset/Asset.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zelvane {

class BinaryReader;
class BinaryWriter;

#pragma pack(push, 1)
struct VectorKey
{
	float Time = 0.0f; // ticks
	glm::vec3 Value = glm::vec3(0.0f);
};

// The quaternion is stored W first.
struct QuatKey
{
	float Time = 0.0f;
	float Value[4] = { 1.0f, 0.0f, 0.0f, 0.0f };
};
#pragma pack(pop)

static_assert(sizeof(VectorKey) == 16);
static_assert(sizeof(QuatKey) == 20);

struct AnimationChannel
{
	std::string NodeName;
	std::vector<VectorKey> PositionKeys;
	std::vector<QuatKey> RotationKeys;
	std::vector<VectorKey> ScaleKeys;
};

// A keyframed skeletal clip, one channel per animated bone. Times inside are ticks.
class Animation : public Asset
{
public:
	Animation() = default;
	// A ticks-per-second value that is not above 0 becomes 25.
	Animation(std::string name, float duration, float ticksPerSecond, std::vector<AnimationChannel> channels);

	static AssetType GetStaticType() { return AssetType::Animation; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	void BuildChannelIndex();
	// The clip record of the clip file, which the mesh cache embeds too.
	void Write(BinaryWriter& writer) const;
	// Replaces the file through a temporary one; false when it could not be written.
	bool SaveToFile(const std::string& path) const;

	std::string Name;
	float Duration = 0.0f;
	float TicksPerSecond = 25.0f;
	std::vector<AnimationChannel> Channels;
	std::unordered_map<std::string, int32_t> ChannelIndexByName;         // the last channel of a name
	std::unordered_map<std::string, int32_t> ChannelIndexByHumanoidName; // the first channel of a key
};

// One clip record at the reader's position; null for a wrong magic or a record that does not
// fit in the bytes that remain.
Ref<Animation> ReadAnimation(BinaryReader& reader);
Ref<Animation> ReadAnimation(const uint8_t* data, size_t size);
// Null when the file can't be opened or holds no readable clip.
Ref<Animation> LoadAnimationFile(const std::string& path);

}
