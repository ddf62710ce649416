#pragma once

#include "Asset/Asset.h"
#include "Core/Ref.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane {

enum class SequenceTrackType : int32_t { Activation = 0, Transform = 1, Audio = 2, ScriptEvent = 3 };

// Both ends belong to the range.
struct SequenceRange
{
	float Start = 0.0f;
	float End = 0.0f;
};

struct SequenceKey
{
	float Time = 0.0f;
	glm::vec3 Value = glm::vec3(0.0f);
	bool operator==(const SequenceKey&) const = default;
};

struct SequenceEvent
{
	float Time = 0.0f;
	std::string FunctionName; // empty never fires
	bool operator==(const SequenceEvent&) const = default;
};

// Every track has every list; its Type (kept as stored) decides which one playback reads.
struct SequenceTrack
{
	int32_t Type = int32_t(SequenceTrackType::Transform);
	uint64_t Target = 0; // entity UUID
	std::string Name;
	std::vector<SequenceRange> ActiveRanges;
	std::vector<SequenceKey> Position;
	std::vector<SequenceKey> Rotation; // Euler radians
	std::vector<SequenceKey> Scale;
	AssetHandle AudioClip = 0;
	std::vector<float> AudioTriggers;
	std::vector<SequenceEvent> Events;
};

// A timeline: tracks that drive entities of the scene while a director plays it.
class Sequence : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Sequence; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	float Duration = 5.0f; // 0 or less never ends
	std::vector<SequenceTrack> Tracks;
};

Ref<Sequence> CreateSequence();

}
