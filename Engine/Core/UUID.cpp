#include "Core/UUID.h"

#include <limits>
#include <random>

namespace Zelvane {

namespace {
	// One generator for the process, seeded once from the random device; built on first use,
	// so identifiers drawn during static initialisation find it ready.
	struct Generator
	{
		std::mt19937_64 Engine{std::random_device()()};
		std::uniform_int_distribution<uint64_t> Distribution{0, std::numeric_limits<uint64_t>::max()};
	};

	Generator& GetGenerator()
	{
		static Generator generator;
		return generator;
	}

	// Seeds during static initialisation, as before any identifier is drawn.
	[[maybe_unused]] Generator& s_Seeded = GetGenerator();
}

UUID::UUID()
{
	Generator& generator = GetGenerator();
	m_UUID = generator.Distribution(generator.Engine);
}

}
