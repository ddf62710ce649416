#pragma once

#include <glm/vec2.hpp>

#include <cstdint>

namespace Zelvane {

// The 2D hit record scripts read: 28 bytes, little-endian, no padding.
#pragma pack(push, 4)
struct ScriptRaycastHit2D
{
	uint64_t EntityID;
	glm::vec2 Point;
	glm::vec2 Normal;
	float Distance;
};
#pragma pack(pop)
static_assert(sizeof(ScriptRaycastHit2D) == 28);

}
