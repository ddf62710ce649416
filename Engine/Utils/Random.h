#pragma once

#include <cstdint>

namespace Zelvane {

// Uniform in [min, max) with 24 random bits, from one process-wide generator seeded once
// from the system's random device.
float RandomFloat(float min, float max);
// For tests that need a repeatable sequence.
void SeedRandom(uint32_t seed);

}
