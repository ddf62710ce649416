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
struct Skeleton;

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

	// T x R x S at a time in ticks; times outside the keys give the first or the last key.
	glm::mat4 Interpolate(float ticks) const;
};

// Which channel drives each bone of a skeleton (-1: none, the bone keeps its bind transform) and,
// for a clip made for another skeleton, the matrix that carries the channel over.
struct AnimationBinding
{
	std::vector<int32_t> Channels;
	std::vector<glm::mat4> Retarget; // empty without a source skeleton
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

	// Matches the skeleton's bones to channels: by exact name, then by humanoid key; with a source
	// skeleton only through the source bone of the same humanoid key.
	void Bind(const Skeleton& skeleton, const Skeleton* source, AnimationBinding& binding) const;
	// One local matrix per bone at a time in seconds: looped into the clip, or held at its end.
	void SampleLocalTransforms(const Skeleton& skeleton, const Skeleton* source, float time, bool loop, std::vector<glm::mat4>& out) const;
	void SampleLocalTransforms(const Skeleton& skeleton, const AnimationBinding& binding, float time, bool loop, std::vector<glm::mat4>& out) const;
	// The final skinning matrices; scratch holds the local pose on the way.
	void SampleModelTransforms(const Skeleton& skeleton, const Skeleton* source, float time, bool loop, std::vector<glm::mat4>& out) const;
	void SampleModelTransforms(const Skeleton& skeleton, const AnimationBinding& binding, float time, bool loop,
		std::vector<glm::mat4>& scratch, std::vector<glm::mat4>& out) const;
	// Length in seconds; 0 for a clip without ticks per second.
	float GetLengthSeconds() const { return TicksPerSecond > 0.0f ? Duration / TicksPerSecond : 0.0f; }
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
