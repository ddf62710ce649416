#pragma once

#include <cstddef>
#include <cstdint>

namespace Zelvane {

// Memory categories written into every block header (the allocating thread's current one).
enum MemoryCategory : uint16_t
{
	MemoryCategoryGeneral = 0,
	MemoryCategoryRenderer2D = 1,
	MemoryCategoryAudio = 4,
	MemoryCategoryPhysics = 5,
	MemoryCategoryEntity = 6,
	MemoryCategoryAssetLoading = 7,
	MemoryCategoryScripting = 8,
	MemoryCategoryGUI = 10,
};

struct AllocatorStats
{
	uint64_t TotalAllocated = 0;
	uint64_t TotalFreed = 0;
	uint64_t AllocationCount = 0;
	uint64_t CurrentBytes = 0;
	uint64_t PeakBytes = 0;
};

struct AllocationStats
{
	uint64_t TotalAllocated = 0;
	uint64_t CurrentBytes = 0;
	uint64_t PeakBytes = 0;
	uint64_t AllocationCount = 0;
};

// The header in front of every block the allocator returns.
struct AllocationHeader
{
	uint64_t Size;
	uint32_t Tag;
	uint16_t Alignment;
	uint16_t Category;
};
static_assert(sizeof(AllocationHeader) == 16);

// Backs every global operator new/delete. No lock on the allocation path: the statistics are
// per-thread atomics, summed when read (see AllocatorInternal.h).
class Allocator
{
public:
	static constexpr uint32_t Tag = 0x5462394E; // "Tb9N"
	static constexpr uint32_t CategoryCount = 11;
	static constexpr size_t MinAlignment = 16;
	// The header's 16-bit field holds at most this; larger requests are refused.
	static constexpr size_t MaxAlignment = 32768;

	// Null when the memory cannot be had or the alignment is not a power of two up to MaxAlignment.
	static void* Allocate(size_t size, size_t alignment = MinAlignment);
	static void Free(void* block);

	static AllocatorStats GetStats();
	static AllocationStats GetCategoryStats(uint16_t category);

	static uint16_t GetCurrentCategory();
	static void SetCurrentCategory(uint16_t category);
};

// Sets the thread's memory category for its lifetime and restores the previous one.
class MemoryCategoryScope
{
public:
	explicit MemoryCategoryScope(uint16_t category) : m_Previous(Allocator::GetCurrentCategory())
	{
		Allocator::SetCurrentCategory(category);
	}
	~MemoryCategoryScope() { Allocator::SetCurrentCategory(m_Previous); }

	MemoryCategoryScope(const MemoryCategoryScope&) = delete;
	MemoryCategoryScope& operator=(const MemoryCategoryScope&) = delete;

private:
	uint16_t m_Previous;
};

}

// The tracked form engine code uses: `new (__FILE__, __LINE__) T(...)`; the location is not kept.
void* operator new(size_t size, const char* file, int line);
void* operator new[](size_t size, const char* file, int line);
void operator delete(void* block, const char* file, int line) noexcept;
void operator delete[](void* block, const char* file, int line) noexcept;

#define zvnew new (__FILE__, __LINE__)
