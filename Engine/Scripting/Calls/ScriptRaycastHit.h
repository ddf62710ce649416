#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

namespace Zelvane {

// The 3D hit record scripts read: 36 bytes, little-endian, no padding.
#pragma pack(push, 4)
struct ScriptRaycastHit
{
	uint64_t EntityID;
	glm::vec3 Point;
	glm::vec3 Normal;
	float Distance;
};
#pragma pack(pop)
static_assert(sizeof(ScriptRaycastHit) == 36);

}
