#pragma once

#include <cstdint>

namespace Zelvane {

namespace Detail {
	uint32_t NextComponentTypeIndex();
}

// Process-wide index of a component type, assigned in the order of first use.
template<typename T>
uint32_t ComponentTypeIndex()
{
	static const uint32_t index = Detail::NextComponentTypeIndex();
	return index;
}

}
