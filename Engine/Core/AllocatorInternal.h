#pragma once

// The allocator's hot path, shared by Allocator.cpp and the global operator new/delete
// (NewDelete.cpp) so that neither adds a call. Nothing else includes this.
//
// Statistics live in one block of counters per thread, in the thread's own storage, that only
// the owner writes (relaxed loads and stores, no locked instruction); readers sum the blocks of
// the live threads and what ended threads left. A locked atomic per statistic would cost several
// times the C library's malloc/free and would serialise the allocating threads on a few lines.
//
// Each slot of a block has two words that the fast paths add to: an allocation adds its size
// shifted by CountBits, plus one, to its word, so that one add counts both; a release adds its
// size to the other. The words start short of wrapping by PublishThreshold bytes, so that the
// add which brings a word's bytes to the threshold carries: that carry is the fast paths' only
// test. The slow path then folds the slot's words into its plain sums, under a fold number that
// readers check (odd while a fold runs, so that a reader retries instead of counting twice).
//
// Current bytes are exact when read (allocated minus freed over all blocks). Peaks are raised
// from process-wide running totals, into which a thread publishes a slot's net change when, at
// a fold, the change is at least PublishThreshold either way (and all of it when the thread
// ends), and again by every read. Between reads a category's peak can therefore be off the
// exact one by less than twice PublishThreshold per thread, the overall peak by that per thread
// and category.
//
// Until a thread's block is entered in the readers' list, its words stand where any add
// carries, so that its first counted allocation or release takes the slow path, which lists it.

#include "Core/Allocator.h"

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#ifdef ZELVANE_SANITIZE
// From the sanitizer runtime (GCC ships no header for it). AddressSanitizer's ownership answer
// is true only where a live chunk starts; ThreadSanitizer's is true inside one too, but its size
// answer is non-zero only at a chunk's start.
extern "C" int __sanitizer_get_ownership(const volatile void* p);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace Zelvane::AllocatorInternal {

constexpr uint64_t PublishThreshold = 16 * 1024;
// The low bits of an allocation word count the allocations since the last fold: at most
// PublishThreshold of them, as each allocation counted in a word has at least one byte.
constexpr unsigned CountBits = 20;
constexpr uint64_t CountMask = (uint64_t(1) << CountBits) - 1;
static_assert(PublishThreshold < CountMask);
// Sizes the fast path takes, so that a word's bytes since the last fold cannot wrap it twice
// (releases need no limit: the C library gives no block of 2^63 bytes or more).
constexpr unsigned FastSizeBits = 40;
constexpr uint64_t FastSizeLimit = uint64_t(1) << FastSizeBits;
static_assert(FastSizeBits + CountBits < 63);
constexpr uint64_t AllocationStart = 0 - (PublishThreshold << CountBits);
constexpr uint64_t ReleaseStart = 0 - PublishThreshold;
// Where a block's words stand until it is listed (and again once its thread ended).
constexpr uint64_t Unlisted = ~uint64_t(0);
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

// One array per statistic, indexed by slot (a scaled index, where a slot's record would need
// a multiply). Read by other threads through atomic references (an array of atomics has no
// constant initialiser other than zero).
struct alignas(64) ThreadCounters
{
	uint64_t Allocations[SlotCount]; // AllocationStart + (bytes << CountBits) + count, since the last fold
	uint64_t Releases[SlotCount];    // ReleaseStart + bytes, since the last fold
	uint64_t Allocated[SlotCount] = {}; // the folded sums
	uint64_t Freed[SlotCount] = {};
	uint64_t Count[SlotCount] = {};
	int64_t Published[SlotCount] = {}; // net bytes of a slot already in the running totals
	uint64_t Folds = 0;              // odd while the owner folds
	uint64_t Header = HeaderWord(0); // of the thread's current category
	uint32_t Slot = 0;               // of the thread's current category
	uint16_t Category = 0;
	bool Listed = false;
	bool Ended = false;
	ThreadCounters* Next = nullptr; // the readers' list of live threads' blocks
	ThreadCounters* Previous = nullptr;

	constexpr ThreadCounters()
	{
		for (uint32_t slot = 0; slot < SlotCount; slot++)
			Allocations[slot] = Releases[slot] = Unlisted;
	}
};

extern constinit thread_local ThreadCounters t_Counters;

// The slow paths, out of line and called last so that the fast paths stay free of calls
// other than malloc and free. Each finishes the whole operation. They take no more than the
// block, whose header tells the rest, so that the fast paths keep nothing for them.
// AllocateRarely: a block of no bytes, of FastSizeLimit bytes or more, or aligned above 16 bytes.
void* AllocateRarely(size_t size, size_t alignment) noexcept;
// PublishAllocation: the block is counted and its slot's word carried. Returns the block.
void* PublishAllocation(void* block) noexcept;
// PublishRelease: as PublishAllocation for a release that is counted; releases the block.
void PublishRelease(void* block) noexcept;
void ReleaseForeign(void* block) noexcept;
// FreeRarely: a foreign block, one aligned above 16 bytes or one of a category above 10.
void FreeRarely(void* block) noexcept;

template<typename T>
inline T LoadCounter(const T& counter)
{
	return std::atomic_ref<T>(const_cast<T&>(counter)).load(std::memory_order_relaxed);
}

template<typename T>
inline void StoreCounter(T& counter, std::type_identity_t<T> value)
{
	std::atomic_ref<T>(counter).store(value, std::memory_order_relaxed);
}

template<typename T>
inline void OwnerAdd(T& counter, std::type_identity_t<T> amount)
{
	StoreCounter(counter, LoadCounter(counter) + amount);
}

// Adds and tells whether the word carried.
inline bool OwnerAddCarries(uint64_t& word, uint64_t amount)
{
	uint64_t sum;
	const bool carried = __builtin_add_overflow(LoadCounter(word), amount, &sum);
	StoreCounter(word, sum);
	return carried;
}

// Two 8-byte stores, not one of 16 that the compiler would merge them into: Free's 8-byte loads
// of the upper half would then wait for the store to reach the cache instead of taking its value.
inline void WriteHeader(char* block, uint64_t size, uint64_t word)
{
	std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(block - 16)).store(size, std::memory_order_relaxed);
	std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(block - 8)).store(word, std::memory_order_relaxed);
}

inline void* Allocate(size_t size, size_t alignment) noexcept
{
	constexpr size_t a = Allocator::MinAlignment;
	// One test for the rare cases: no bytes (wraps to the largest size), a size at or above the
	// fast path's limit, an alignment above what malloc gives.
	static_assert(alignof(std::max_align_t) >= Allocator::MinAlignment);
	if (((size - 1) >> FastSizeBits) != 0 || alignment > a) [[unlikely]]
		return AllocateRarely(size, alignment);
	char* raw = static_cast<char*>(std::malloc(size + a));
	if (!raw) [[unlikely]]
		return nullptr;

	char* block = raw + a;
	ThreadCounters& counters = t_Counters;
	WriteHeader(block, size, counters.Header);

	if (OwnerAddCarries(counters.Allocations[counters.Slot], (uint64_t(size) << CountBits) + 1)) [[unlikely]]
		return PublishAllocation(block);
	return block;
}

// The slot of a usual block, from its header's second word, or a number above the slots for
// any other word: rotated, the word is (tag, alignment, category) with the category lowest, so
// that after removing the usual tag and alignment only a category below the slot count is left
// small. One compare then tests the tag, the alignment of 16 and the category's range at once.
constexpr uint64_t UsualSlot(uint64_t word)
{
	return std::rotl(word, 16) ^ std::rotl(HeaderWord(0), 16);
}
static_assert(UsualSlot(HeaderWord(10)) == 10 && UsualSlot(HeaderWord(11)) >= OtherSlot);
static_assert(UsualSlot(HeaderWord(0, 32)) >= OtherSlot && UsualSlot(HeaderWord(3) ^ 1) >= OtherSlot);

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

inline void Free(void* block) noexcept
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
	// in mapped memory; their bytes are not our tag. The address handed to free is the usual
	// one, known without waiting for the header's load.
	char* bytes = static_cast<char*>(block);
	uint64_t word, size;
	std::memcpy(&word, bytes - 8, sizeof(word));
	const uint64_t slot = UsualSlot(word);
	if (slot >= Allocator::CategoryCount) [[unlikely]]
		return FreeRarely(block);
	std::memcpy(&size, bytes - 16, sizeof(size));
	if (OwnerAddCarries(t_Counters.Releases[slot], size)) [[unlikely]]
		return PublishRelease(block);
	std::free(bytes - Allocator::MinAlignment);
}

}
