/*
 * Computes where each attribute lies in an interleaved vertex. An attribute takes its byte size
 * from its type when it is built, and the layout constructor then walks the list once, giving each
 * attribute the bytes before it as its offset and leaving the total as the stride.
 */
#include "Renderer/VertexLayout.h"

#include <utility>

namespace Zelvane {

uint32_t VertexAttributeTypeSize(VertexAttributeType type)
{
	switch (type)
	{
		case VertexAttributeType::Float:  return 4;
		case VertexAttributeType::Float2: return 8;
		case VertexAttributeType::Float3: return 12;
		case VertexAttributeType::Float4: return 16;
		case VertexAttributeType::Mat3:   return 36;
		case VertexAttributeType::Mat4:   return 64;
		case VertexAttributeType::Int:    return 4;
		case VertexAttributeType::Int2:   return 8;
		case VertexAttributeType::Int3:   return 12;
		case VertexAttributeType::Int4:   return 16;
		case VertexAttributeType::Bool:   return 1;
		default: return 0;
	}
}

// A Mat3 gives 3 here but 36 bytes in VertexAttributeTypeSize: three columns of three floats.
uint32_t VertexAttributeComponentCount(VertexAttributeType type)
{
	switch (type)
	{
		case VertexAttributeType::Float:  return 1;
		case VertexAttributeType::Float2: return 2;
		case VertexAttributeType::Float3: return 3;
		case VertexAttributeType::Float4: return 4;
		case VertexAttributeType::Mat3:   return 3;
		case VertexAttributeType::Mat4:   return 4;
		case VertexAttributeType::Int:    return 1;
		case VertexAttributeType::Int2:   return 2;
		case VertexAttributeType::Int3:   return 3;
		case VertexAttributeType::Int4:   return 4;
		case VertexAttributeType::Bool:   return 1;
		default: return 0;
	}
}

VertexAttribute::VertexAttribute(std::string name, VertexAttributeType type, bool normalized)
	: Name(std::move(name)), Type(type), Size(VertexAttributeTypeSize(type)), Normalized(normalized)
{
}

VertexLayout::VertexLayout(std::initializer_list<VertexAttribute> attributes)
	: VertexLayout(std::vector<VertexAttribute>(attributes))
{
}

VertexLayout::VertexLayout(std::vector<VertexAttribute> attributes)
	: Attributes(std::move(attributes))
{
	for (auto& attribute : Attributes)
	{
		// No padding is added. Float3, Float4, Float2 get the offsets 0, 12 and 28 and a stride of
		// 36, so the vertex struct must be packed the same way.
		attribute.Offset = Stride;
		Stride += attribute.Size;
	}
}

}
