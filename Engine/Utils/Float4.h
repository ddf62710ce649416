#pragma once

#include <glm/glm.hpp>

#include <cstring>

namespace Zelvane {

// Four floats in one register. GCC and Clang lower these vectors on every target; loops that
// work on four lanes at a time (glyph corners, UI rectangles) use them.
typedef float Float4 __attribute__((vector_size(16)));

inline Float4 Load4(const float* values)
{
	Float4 v;
	std::memcpy(&v, values, sizeof(v));
	return v;
}
inline Float4 Load4(const glm::vec4& values) { return Load4(&values.x); }

inline void Store4(float* values, Float4 v) { std::memcpy(values, &v, sizeof(v)); }
inline void Store4(glm::vec4& values, Float4 v) { Store4(&values.x, v); }

}
