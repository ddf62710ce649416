#include "Core/UUID.h"

#include <limits>
#include <random>

namespace Zelvane {

namespace {
	std::random_device s_RandomDevice;
	std::mt19937_64 s_Engine(s_RandomDevice());
	std::uniform_int_distribution<uint64_t> s_Distribution(0, std::numeric_limits<uint64_t>::max());
}

UUID::UUID() : m_UUID(s_Distribution(s_Engine)) {}

}
