#pragma once

// The allocator's hot path, shared by Allocator.cpp and the global operator new/delete
// (NewDelete.cpp) so that neither adds a call. Nothing else includes this.
//
// Statistics live in one block of counters per thread, in the thread's own storage, that only
// the owner writes (relaxed loads and stores, no locked instruction); readers sum the blocks of
// the live threads and what ended threads left. A locked atomic per statistic would cost several
// times the C library's malloc/free and would serialise the allocating threads on a few lines.
//
// Current bytes are exact when read (allocated minus freed over all blocks). Peaks are raised
// from process-wide running totals, into which a thread publishes a slot's net change when,
// at a crossing of a multiple of PublishThreshold by that slot's allocated or freed bytes, the
// change is at least PublishThreshold either way (and all of it when the thread ends), and
// again by every read. Between reads a category's peak can therefore be off the exact one by
// less than twice PublishThreshold per thread, the overall peak by that per thread and category.
//
// A thread's block starts with every allocated and freed sum one byte short of a crossing, so
// that its first counted allocation or release takes the slow path, which enters the block in
// the readers' list; the fast paths test nothing else.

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

constexpr uint64_t PublishThreshold = 16 * 1024; // a power of two
static_assert((PublishThreshold & (PublishThreshold - 1)) == 0);
// Where a block's sums stand until it is entered in the list (and again once its thread ended).
constexpr uint64_t Unlisted = PublishThreshold - 1;
constexpr uint32_t OtherSlot = Allocator::CategoryCount; // categories 11 and above
constexpr uint32_t SlotCount = Allocator::CategoryCount + 1;
constexpr uint32_t OverallTotal = SlotCount; // index of the overall running total

// The header's second word (tag, alignment, category) for a 16-byte-aligned block.
constexpr uint64_t HeaderWord(uint16_t category, uint16_t alignment = uint16_t(Allocator::MinAlignment))
{
	return uint64_t(Allocator::Tag) | (uint64_t(alignment) << 32) | (uint64_t(category) << 48);
}

constexpr uint32_t SlotOf(uint16_t category)
{
	return category < Allocator::CategoryCount ? category : OtherSlot;
}

struct SlotCounters
{
	std::atomic<uint64_t> Allocated{Unlisted};
	std::atomic<uint64_t> Freed{Unlisted};
	std::atomic<uint64_t> Count{0};
	std::atomic<int64_t> Published{0}; // net bytes of this block already in the running totals
};

struct alignas(64) ThreadCounters
{
	uint64_t Header = HeaderWord(0); // of the thread's current category
	uint32_t Slot = 0;               // of the thread's current category
	uint16_t Category = 0;
	bool Listed = false;
	bool Ended = false;
	SlotCounters Slots[SlotCount];
	ThreadCounters* Next = nullptr; // the readers' list of live threads' blocks
	ThreadCounters* Previous = nullptr;
};

extern constinit thread_local ThreadCounters t_Counters;

// The slow paths, out of line and called last so that the fast paths stay free of calls
// other than malloc and free. Each finishes the whole operation.
// AllocateRarely: a block of no bytes, one whose size would wrap, or one aligned above 16 bytes.
void* AllocateRarely(size_t size, size_t alignment);
// PublishAllocation: the fast path has counted the block and its sum crossed a multiple of the
// threshold (or the thread's block is not listed).
void* PublishAllocation(void* block, uint32_t slot, uint64_t size); // returns the block
void PublishRelease(void* raw, uint32_t slot, uint64_t size);
void ReleaseForeign(void* block);

template<typename T>
inline void OwnerAdd(std::atomic<T>& counter, T amount)
{
	counter.store(counter.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}

// Adds and tells whether the sum crossed a multiple of PublishThreshold.
inline bool OwnerAddCrossing(std::atomic<uint64_t>& counter, uint64_t amount)
{
	const uint64_t before = counter.load(std::memory_order_relaxed);
	const uint64_t after = before + amount;
	counter.store(after, std::memory_order_relaxed);
	return (before ^ after) >= PublishThreshold;
}

// Two 8-byte stores, not one of 16 that the compiler would merge them into: Free's 8-byte loads
// of the upper half would then wait for the store to reach the cache instead of taking its value.
inline void WriteHeader(char* block, uint64_t size, uint64_t word)
{
	std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(block - 16)).store(size, std::memory_order_relaxed);
	std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(block - 8)).store(word, std::memory_order_relaxed);
}

inline void* Allocate(size_t size, size_t alignment)
{
	constexpr size_t a = Allocator::MinAlignment;
	// One test for the rare cases: no bytes (wraps to the largest size), a size that would wrap
	// with the header added, an alignment above what malloc gives.
	static_assert(alignof(std::max_align_t) >= Allocator::MinAlignment);
	if (size - 1 >= std::numeric_limits<size_t>::max() - a || alignment > a) [[unlikely]]
		return AllocateRarely(size, alignment);
	char* raw = static_cast<char*>(std::malloc(size + a));
	if (!raw) [[unlikely]]
		return nullptr;

	char* block = raw + a;
	ThreadCounters& counters = t_Counters;
	WriteHeader(block, size, counters.Header);

	SlotCounters& slot = counters.Slots[counters.Slot];
	OwnerAdd(slot.Count, uint64_t(1));
	if (OwnerAddCrossing(slot.Allocated, size)) [[unlikely]]
		return PublishAllocation(block, counters.Slot, size);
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
	std::memcpy(&header, static_cast<char*>(block) - sizeof(header), sizeof(header));
	if (header.Tag != Allocator::Tag) [[unlikely]]
		return ReleaseForeign(block);
	void* raw = static_cast<char*>(block) - header.Alignment;

	const uint32_t slot = SlotOf(header.Category);
	if (OwnerAddCrossing(t_Counters.Slots[slot].Freed, header.Size)) [[unlikely]]
		return PublishRelease(raw, slot, header.Size);
	std::free(raw);
}

}
