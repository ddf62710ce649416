#pragma once

#include "Asset/Asset.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace Zelvane {

// The playable sound of a source lives in the audio manager, keyed by the entity's UUID.
struct AudioSourceComponent
{
	bool Enabled = true;
	AssetHandle Clip = 0;
	AssetHandle OutputMixer = 0; // 0 = the main output
	uint64_t OutputGroup = 0;    // group inside that mixer; 0 = the main output
	bool Mute = false;
	bool PlayOnAwake = true;
	bool Loop = false;
	float Volume = 1.0f;
	float Pitch = 1.0f;
	float StereoPan = 0.0f; // ignored for 3D sources
	bool Is3D = false;
	float MinDistance = 1.0f;
	float MaxDistance = 500.0f;
	int32_t RolloffMode = 0; // 1 linear, other values inverse distance
	float DopplerLevel = 1.0f;
	float Spread = 0.0f;     // cone angle in degrees; 0 = no cone
	glm::vec3 LastPosition = glm::vec3(0.0f); // runtime
	bool HasLastPosition = false;             // runtime
};

struct AudioListenerComponent
{
	bool Enabled = true;
};

}
