#pragma once

#include <cstring>
#include <vector>

namespace Zelvane::Testing {

// Two lists equal byte for byte. An empty list may have no storage, and memcmp must not be handed
// a null pointer even for no bytes.
template<typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
	return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}
