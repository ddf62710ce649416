#pragma once

#include <glm/glm.hpp>

#include <array>

namespace Zelvane {

// (a, b, c, d), a point inside when a x + b y + c z + d >= 0.
using FrustumPlanes = std::array<glm::vec4, 6>;

}
