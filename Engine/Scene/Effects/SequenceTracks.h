#pragma once

#include "Content/Sequence.h"

#include <vector>

namespace Zelvane {

// The keys' value at time t: current without keys, held at the end keys, linear between them.
glm::vec3 EvaluateTrack(const std::vector<SequenceKey>& keys, float t, const glm::vec3& current);

}
