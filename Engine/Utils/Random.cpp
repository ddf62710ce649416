/*
 * Both functions share one generator, created on first use, so SeedRandom restarts the sequence
 * that RandomFloat draws from.
 */
#include "Utils/Random.h"

#include <random>

namespace Zelvane {

namespace {
	std::mt19937& Generator()
	{
		static std::mt19937 generator(std::random_device{}());
		return generator;
	}
}

float RandomFloat(float min, float max)
{
	// Dropping 8 of 32 bits leaves 24, which a float holds exactly, so unit stays below 1.
	const float unit = float(Generator()() >> 8) * (1.0f / 16777216.0f);
	return min + (max - min) * unit;
}

void SeedRandom(uint32_t seed)
{
	Generator().seed(seed);
}

}
