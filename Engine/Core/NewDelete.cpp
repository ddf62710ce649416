// Every replaceable global allocation function goes to the tracking allocator. This file is
// compiled into each executable (not the engine library) so that it replaces the C++ runtime's.
#include "Core/AllocatorInternal.h"

#include <new>

using Zelvane::Allocator;
namespace Fast = Zelvane::AllocatorInternal;

namespace {
	// Turns a null result into std::bad_alloc, since the throwing forms of operator new may not
	// return null to their caller.
	void* AllocateOrThrow(size_t size, size_t alignment)
	{
		if (void* block = Fast::Allocate(size, alignment))
			return block;
		throw std::bad_alloc();
	}
}

// Requests without an alignment argument ask for Allocator::MinAlignment. The compiler picks the
// align_val_t forms for over-aligned types, so a type declared alignas(64) typically arrives with
// alignment 64.
void* operator new(size_t size) { return AllocateOrThrow(size, Allocator::MinAlignment); }
void* operator new[](size_t size) { return AllocateOrThrow(size, Allocator::MinAlignment); }
void* operator new(size_t size, std::align_val_t alignment) { return AllocateOrThrow(size, size_t(alignment)); }
void* operator new[](size_t size, std::align_val_t alignment) { return AllocateOrThrow(size, size_t(alignment)); }

// These forms pass a null result straight to the caller. They must not go through AllocateOrThrow,
// as an exception leaving a noexcept function ends the program.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Fast::Allocate(size, Allocator::MinAlignment); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Fast::Allocate(size, Allocator::MinAlignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return Fast::Allocate(size, size_t(alignment)); }
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return Fast::Allocate(size, size_t(alignment)); }

// Each form drops the size and alignment it is given, so Fast::Free has to work from the block's
// address alone.
void operator delete(void* block) noexcept { Fast::Free(block); }
void operator delete[](void* block) noexcept { Fast::Free(block); }
void operator delete(void* block, size_t) noexcept { Fast::Free(block); }
void operator delete[](void* block, size_t) noexcept { Fast::Free(block); }
void operator delete(void* block, std::align_val_t) noexcept { Fast::Free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Fast::Free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { Fast::Free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { Fast::Free(block); }
// A delete expression does not pick the nothrow forms; the language calls them when a constructor
// throws inside a new (std::nothrow) expression.
void operator delete(void* block, const std::nothrow_t&) noexcept { Fast::Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Fast::Free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Fast::Free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Fast::Free(block); }
