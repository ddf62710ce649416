#pragma once

// The allocator's hot path, shared by Allocator.cpp and the global operator new/delete
// (NewDelete.cpp) so that neither adds a call. Nothing else includes this.
//
// Statistics live in per-thread shards that only their owner thread writes (relaxed loads
// and stores, no locked instruction); readers sum every shard. A locked atomic per statistic
// would cost several times the C library's malloc/free and would serialise the allocating
// threads on a few cache lines.
//
// Current bytes are exact when read (allocated minus freed over all shards). Peaks are raised
// from process-wide running totals, into which a thread publishes a slot's net change each
// time that slot's allocated or freed bytes cross a multiple of PublishThreshold, and again
// by every read. Between reads a category's peak can therefore lag the exact one by less
// than twice PublishThreshold per thread, the overall peak by that per thread and category.

#include "Core/Allocator.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

#ifdef ZELVANE_SANITIZE
// From the sanitizer runtime (GCC ships no header for it). AddressSanitizer's ownership answer
// is true only where a live chunk starts; ThreadSanitizer's is true inside one too, but its size
// answer is non-zero only at a chunk's start.
extern "C" int __sanitizer_get_ownership(const volatile void* p);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace Zelvane::AllocatorInternal {

constexpr int64_t PublishThreshold = 16 * 1024; // a power of two
constexpr uint32_t OtherSlot = Allocator::CategoryCount; // categories 11 and above
constexpr uint32_t SlotCount = Allocator::CategoryCount + 1;
constexpr uint32_t OverallTotal = SlotCount; // index of the overall running total

struct SlotCounters
{
	std::atomic<uint64_t> Allocated{0};
	std::atomic<uint64_t> Freed{0};
	std::atomic<uint64_t> Count{0};
	std::atomic<int64_t> Published{0}; // net bytes of this shard already in the running totals
};

struct alignas(64) Shard
{
	SlotCounters Slots[SlotCount];
	Shard* NextAll = nullptr;  // every shard ever made; shards are never freed
	Shard* NextFree = nullptr; // shards of ended threads, ready for reuse with their sums
};

extern constinit thread_local uint16_t t_Category;
extern constinit thread_local Shard* t_Shard;
// The slot of t_Category in t_Shard; null until the thread has a shard.
extern constinit thread_local SlotCounters* t_Counters;

// The slow paths, out of line and called last so that the fast paths stay free of calls
// other than malloc and free. Each finishes the whole operation.
// counted: the fast path has counted the block in the thread's shard, and only publishing is due.
void* CountAllocationSlowly(void* block, uint16_t category, uint64_t size, bool counted); // returns the block
void ReleaseSlowly(void* raw, uint16_t category, uint64_t size, bool counted);
void ReleaseForeign(void* block);

inline uint32_t SlotOf(uint16_t category)
{
	return category < Allocator::CategoryCount ? category : OtherSlot;
}

template<typename T>
inline void OwnerAdd(std::atomic<T>& counter, T amount)
{
	counter.store(counter.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}

// Adds and tells whether the sum crossed a multiple of PublishThreshold.
inline bool OwnerAddCrossing(std::atomic<uint64_t>& counter, uint64_t amount)
{
	static_assert((PublishThreshold & (PublishThreshold - 1)) == 0);
	const uint64_t before = counter.load(std::memory_order_relaxed);
	const uint64_t after = before + amount;
	counter.store(after, std::memory_order_relaxed);
	return (before ^ after) >= uint64_t(PublishThreshold);
}

inline AllocationHeader* HeaderOf(void* block)
{
	return reinterpret_cast<AllocationHeader*>(static_cast<char*>(block) - sizeof(AllocationHeader));
}

inline void* Allocate(size_t size, size_t alignment)
{
	size_t a = Allocator::MinAlignment;
	char* raw;
	// malloc already aligns to 16 bytes and is the C library's fast path. A block of no bytes
	// still gets one, so that it lies inside its chunk: one past the chunk's end can be where the
	// next chunk starts, which Free's sanitizer check would take for a foreign block.
	static_assert(alignof(std::max_align_t) >= Allocator::MinAlignment);
	if (alignment <= Allocator::MinAlignment) [[likely]]
	{
		if (size > std::numeric_limits<size_t>::max() - a) [[unlikely]]
			return nullptr;
		raw = static_cast<char*>(std::malloc(size + a + (size == 0)));
	}
	else
	{
		a = alignment;
		// The header's 16-bit field must hold the alignment, or Free would miss the start.
		if (a > Allocator::MaxAlignment || (a & (a - 1)) != 0 || size > std::numeric_limits<size_t>::max() - a)
			return nullptr;
		void* memory = nullptr;
		raw = posix_memalign(&memory, a, size + a + (size == 0)) == 0 ? static_cast<char*>(memory) : nullptr;
	}
	if (!raw) [[unlikely]]
		return nullptr;

	char* block = raw + a;
	const uint16_t category = t_Category;
	// Whole 8-byte stores, so that Free's 8-byte loads are forwarded from them without a stall.
	const AllocationHeader header{size, Allocator::Tag, static_cast<uint16_t>(a), category};
	std::memcpy(HeaderOf(block), &header, sizeof(header));

	SlotCounters* counters = t_Counters;
	if (!counters) [[unlikely]]
		return CountAllocationSlowly(block, category, size, false);
	OwnerAdd(counters->Count, uint64_t(1));
	if (OwnerAddCrossing(counters->Allocated, size)) [[unlikely]]
		return CountAllocationSlowly(block, category, size, true);
	return block;
}

#ifdef ZELVANE_SANITIZE
inline bool StartsSanitizerChunk(const void* p)
{
#ifdef __SANITIZE_THREAD__
	return __sanitizer_get_allocated_size(p) != 0;
#else
	return __sanitizer_get_ownership(p) != 0;
#endif
}
#endif

inline void Free(void* block)
{
	if (!block)
		return;
#ifdef ZELVANE_SANITIZE
	// The sanitizer forbids reading in front of a malloc'd chunk. Our blocks never start a
	// chunk of the C allocator, so ownership of the exact address means foreign.
	if (StartsSanitizerChunk(block)) [[unlikely]]
		return ReleaseForeign(block);
#endif
	// In front of a block from malloc lie the C library's own chunk fields, so the read stays
	// in mapped memory; their bytes are not our tag.
	AllocationHeader header;
	std::memcpy(&header, HeaderOf(block), sizeof(header));
	if (header.Tag != Allocator::Tag) [[unlikely]]
		return ReleaseForeign(block);
	void* raw = static_cast<char*>(block) - header.Alignment;

	Shard* shard = t_Shard;
	if (!shard) [[unlikely]]
		return ReleaseSlowly(raw, header.Category, header.Size, false);
	if (OwnerAddCrossing(shard->Slots[SlotOf(header.Category)].Freed, header.Size)) [[unlikely]]
		return ReleaseSlowly(raw, header.Category, header.Size, true);
	std::free(raw);
}

}
