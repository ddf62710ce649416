#pragma once

#include "Core/Allocator.h"

#include <cstring>

namespace Zelvane::Testing {

// The header the tracking allocator writes in front of a block.
inline AllocationHeader ReadHeader(void* block)
{
	// Hide the block's origin from the optimiser, which knows reads before it are outside.
	asm volatile("" : "+r"(block));
	AllocationHeader header;
	std::memcpy(&header, static_cast<char*>(block) - sizeof(header), sizeof(header));
	return header;
}

}
