/*
 * Describes the contents of a vertex buffer as a list of named, typed attributes. Sizes come from
 * the type and offsets from the position in the list, so the order of the attributes is part of
 * the format.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Zelvane {

enum class VertexAttributeType : uint32_t
{
	None = 0,
	Float = 1, Float2 = 2, Float3 = 3, Float4 = 4,
	Mat3 = 5, Mat4 = 6,
	Int = 7, Int2 = 8, Int3 = 9, Int4 = 10,
	Bool = 11,
};

uint32_t VertexAttributeTypeSize(VertexAttributeType type);
// Per column for the matrix types.
uint32_t VertexAttributeComponentCount(VertexAttributeType type);

struct VertexAttribute
{
	std::string Name;
	VertexAttributeType Type = VertexAttributeType::None;
	uint32_t Size = 0;
	uint32_t Offset = 0;
	bool Normalized = false;

	VertexAttribute() = default;
	VertexAttribute(std::string name, VertexAttributeType type, bool normalized = false);
};

// One interleaved buffer at binding 0; offsets and stride follow from the attribute sizes.
struct VertexLayout
{
	// Summed once in the constructor; changing Attributes afterwards updates neither this nor the
	// offsets.
	uint32_t Stride = 0;
	std::vector<VertexAttribute> Attributes;

	VertexLayout() = default;
	VertexLayout(std::initializer_list<VertexAttribute> attributes);
	explicit VertexLayout(std::vector<VertexAttribute> attributes);
};

}
