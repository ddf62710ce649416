#include "Core/Allocator.h"
#include "Core/Log.h"

#include <imgui.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#ifdef ZELVANE_SANITIZE
#include <sanitizer/allocator_interface.h>
#endif

namespace Zelvane {

namespace {
	// The statistics live in per-thread shards that only their owner thread writes (plain
	// relaxed stores, no locked instruction on the hot path); readers sum all shards. A
	// locked atomic per statistic and call would cost several times the C library's
	// malloc/free and would serialise every allocating thread on a few cache lines.
	//
	// Current bytes are exact when read (allocated minus freed over all shards). Peaks are
	// raised from a process-wide running total that each thread updates once its own
	// unpublished change reaches PublishThreshold bytes in either direction, and again by
	// every read; between reads a peak can differ from the exact one by less than
	// PublishThreshold per thread.
	constexpr int64_t PublishThreshold = 16 * 1024;
	constexpr uint32_t OtherSlot = Allocator::CategoryCount; // categories 11 and above
	constexpr uint32_t SlotCount = Allocator::CategoryCount + 1;
	constexpr uint32_t OverallSlot = SlotCount; // index into the published totals

	struct SlotCounters
	{
		std::atomic<uint64_t> Allocated{0};
		std::atomic<uint64_t> Freed{0};
		std::atomic<uint64_t> Count{0};
		std::atomic<int64_t> Unpublished{0};
	};

	struct alignas(64) Shard
	{
		SlotCounters Slots[SlotCount];
		std::atomic<int64_t> OverallUnpublished{0};
		Shard* NextAll = nullptr;  // every shard ever made, never removed
		Shard* NextFree = nullptr; // shards of threads that ended, ready for reuse
	};

	// Constant-initialised, so allocations made during static initialisation are counted.
	constinit std::atomic<Shard*> s_AllShards{nullptr};
	constinit Shard s_SharedShard; // threads whose own shard is gone (thread teardown)
	constinit std::atomic<int64_t> s_Published[SlotCount + 1] = {};
	constinit std::atomic<uint64_t> s_Peak[SlotCount + 1] = {};
	constinit thread_local uint16_t s_CurrentCategory = 0;
	constinit thread_local Shard* s_ThreadShard = nullptr;
	constinit thread_local bool s_ThreadEnded = false;

	struct FreeShards
	{
		std::mutex Lock;
		Shard* Head = nullptr;
	};
	FreeShards& GetFreeShards()
	{
		static FreeShards* freeShards = new (std::malloc(sizeof(FreeShards))) FreeShards();
		return *freeShards;
	}

	void RaisePeak(std::atomic<uint64_t>& peak, uint64_t current)
	{
		uint64_t seen = peak.load(std::memory_order_relaxed);
		while (current > seen && !peak.compare_exchange_weak(seen, current))
		{
		}
	}

	[[gnu::noinline, gnu::cold]] void Publish(uint32_t slot, int64_t delta)
	{
		const int64_t total = s_Published[slot].fetch_add(delta) + delta;
		if (total > 0)
			RaisePeak(s_Peak[slot], uint64_t(total));
	}

	// The owner thread is the only writer of its shard; the shared shard takes locked adds.
	template<bool Shared, typename T>
	void Add(std::atomic<T>& counter, T amount)
	{
		if constexpr (Shared)
			counter.fetch_add(amount);
		else
			counter.store(counter.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
	}

	template<bool Shared>
	void Track(std::atomic<int64_t>& unpublished, uint32_t slot, int64_t delta)
	{
		if constexpr (Shared)
		{
			Publish(slot, delta);
		}
		else
		{
			const int64_t pending = unpublished.load(std::memory_order_relaxed) + delta;
			if (uint64_t(pending + PublishThreshold - 1) > uint64_t(2 * PublishThreshold - 2)) [[unlikely]]
			{
				unpublished.store(0, std::memory_order_relaxed);
				Publish(slot, pending);
			}
			else
			{
				unpublished.store(pending, std::memory_order_relaxed);
			}
		}
	}

	template<bool Shared>
	void CountAllocation(Shard& shard, uint32_t slot, uint64_t size)
	{
		SlotCounters& counters = shard.Slots[slot];
		Add<Shared>(counters.Allocated, size);
		Add<Shared>(counters.Count, uint64_t(1));
		Track<Shared>(counters.Unpublished, slot, int64_t(size));
		Track<Shared>(shard.OverallUnpublished, OverallSlot, int64_t(size));
	}

	template<bool Shared>
	void CountRelease(Shard& shard, uint32_t slot, uint64_t size)
	{
		SlotCounters& counters = shard.Slots[slot];
		Add<Shared>(counters.Freed, size);
		Track<Shared>(counters.Unpublished, slot, -int64_t(size));
		Track<Shared>(shard.OverallUnpublished, OverallSlot, -int64_t(size));
	}

	// Hands the thread's shard back when the thread ends; its sums stay in it.
	struct ShardOwner
	{
		~ShardOwner()
		{
			Shard* shard = s_ThreadShard;
			s_ThreadShard = nullptr;
			s_ThreadEnded = true;
			if (!shard)
				return;
			FreeShards& freeShards = GetFreeShards();
			std::scoped_lock lock(freeShards.Lock);
			shard->NextFree = freeShards.Head;
			freeShards.Head = shard;
		}
	};

	[[gnu::noinline]] Shard* AcquireShard()
	{
		Shard* shard = nullptr;
		{
			FreeShards& freeShards = GetFreeShards();
			std::scoped_lock lock(freeShards.Lock);
			if ((shard = freeShards.Head))
				freeShards.Head = shard->NextFree;
		}
		if (!shard)
		{
			void* memory = nullptr;
			if (posix_memalign(&memory, alignof(Shard), sizeof(Shard)) != 0)
				return nullptr;
			shard = new (memory) Shard();
			shard->NextAll = s_AllShards.load();
			while (!s_AllShards.compare_exchange_weak(shard->NextAll, shard))
			{
			}
		}
		s_ThreadShard = shard;
		static thread_local ShardOwner owner; // registers the hand-back at thread exit
		return shard;
	}

	// The calling thread's shard, or null when the shared one must be used.
	Shard* ThreadShard()
	{
		if (Shard* shard = s_ThreadShard)
			return shard;
		if (s_ThreadEnded)
			return nullptr;
		return AcquireShard();
	}

	uint32_t SlotOf(uint16_t category)
	{
		return category < Allocator::CategoryCount ? category : OtherSlot;
	}

	struct SlotSums
	{
		uint64_t Allocated = 0, Freed = 0, Count = 0;
	};

	SlotSums SumSlot(uint32_t slot)
	{
		SlotSums sums;
		auto add = [&](const Shard& shard) {
			sums.Allocated += shard.Slots[slot].Allocated.load(std::memory_order_relaxed);
			sums.Freed += shard.Slots[slot].Freed.load(std::memory_order_relaxed);
			sums.Count += shard.Slots[slot].Count.load(std::memory_order_relaxed);
		};
		add(s_SharedShard);
		for (Shard* shard = s_AllShards.load(); shard; shard = shard->NextAll)
			add(*shard);
		return sums;
	}

	uint64_t CurrentOf(const SlotSums& sums)
	{
		return sums.Allocated > sums.Freed ? sums.Allocated - sums.Freed : 0;
	}

	uint64_t PeakOf(uint32_t slot, uint64_t current)
	{
		RaisePeak(s_Peak[slot], current);
		return s_Peak[slot].load();
	}

	AllocationHeader* HeaderOf(void* block)
	{
		return reinterpret_cast<AllocationHeader*>(static_cast<char*>(block) - sizeof(AllocationHeader));
	}

	// Whether the block came from somewhere else (the C library's malloc, in practice).
	bool IsForeign(void* block)
	{
#ifdef ZELVANE_SANITIZE
		// The sanitizer forbids reading in front of a malloc'd chunk. Our blocks never start
		// a chunk of the C allocator, so ownership of the exact address means foreign.
		if (__sanitizer_get_ownership(block))
			return true;
#endif
		uint32_t tag;
		std::memcpy(&tag, &HeaderOf(block)->Tag, sizeof(tag));
		return tag != Allocator::Tag;
	}

	[[gnu::noinline, gnu::cold]] void ReleaseForeign(void* block)
	{
		if (auto& logger = Log::GetCoreLogger())
			logger->error("Allocator::Free received a foreign pointer {0}", block);
		std::free(block);
	}

	template<bool Shared>
	void Count(Shard& shard, uint16_t category, uint64_t size, bool allocation)
	{
		if (allocation)
			CountAllocation<Shared>(shard, SlotOf(category), size);
		else
			CountRelease<Shared>(shard, SlotOf(category), size);
	}

	void Count(uint16_t category, uint64_t size, bool allocation)
	{
		if (Shard* shard = ThreadShard()) [[likely]]
			Count<false>(*shard, category, size, allocation);
		else
			Count<true>(s_SharedShard, category, size, allocation);
	}
}

void* Allocator::Allocate(size_t size, size_t alignment)
{
	size_t a = MinAlignment;
	char* raw;
	// malloc already gives 16-byte alignment and is the C library's fast path.
	static_assert(alignof(std::max_align_t) >= MinAlignment);
	if (alignment <= MinAlignment) [[likely]]
	{
		if (size > std::numeric_limits<size_t>::max() - a)
			return nullptr;
		raw = static_cast<char*>(std::malloc(size + a));
	}
	else
	{
		a = alignment;
		if (a > MaxAlignment || (a & (a - 1)) != 0 || size > std::numeric_limits<size_t>::max() - a)
			return nullptr;
		void* memory = nullptr;
		raw = posix_memalign(&memory, a, size + a) == 0 ? static_cast<char*>(memory) : nullptr;
	}
	if (!raw)
		return nullptr;

	char* block = raw + a;
	const uint16_t category = s_CurrentCategory;
	// Two 8-byte stores, so that Free's 8-byte loads are forwarded from them without a stall.
	const AllocationHeader header{size, Tag, static_cast<uint16_t>(a), category};
	std::memcpy(HeaderOf(block), &header, sizeof(header));
	Count(category, size, true);
	return block;
}

void Allocator::Free(void* block)
{
	if (!block)
		return;
	if (IsForeign(block)) [[unlikely]]
	{
		ReleaseForeign(block);
		return;
	}

	AllocationHeader header;
	std::memcpy(&header, HeaderOf(block), sizeof(header));
	Count(header.Category, header.Size, false);
	std::free(static_cast<char*>(block) - header.Alignment);
}

AllocatorStats Allocator::GetStats()
{
	AllocatorStats stats;
	for (uint32_t slot = 0; slot < SlotCount; slot++)
	{
		const SlotSums sums = SumSlot(slot);
		stats.TotalAllocated += sums.Allocated;
		stats.TotalFreed += sums.Freed;
		stats.AllocationCount += sums.Count;
	}
	stats.CurrentBytes = stats.TotalAllocated > stats.TotalFreed ? stats.TotalAllocated - stats.TotalFreed : 0;
	stats.PeakBytes = PeakOf(OverallSlot, stats.CurrentBytes);
	return stats;
}

AllocationStats Allocator::GetCategoryStats(uint16_t category)
{
	AllocationStats stats;
	if (category >= CategoryCount)
		return stats;
	const SlotSums sums = SumSlot(category);
	stats.TotalAllocated = sums.Allocated;
	stats.CurrentBytes = CurrentOf(sums);
	stats.PeakBytes = PeakOf(category, stats.CurrentBytes);
	stats.AllocationCount = sums.Count;
	return stats;
}

uint16_t Allocator::GetCurrentCategory()
{
	return s_CurrentCategory;
}

void Allocator::SetCurrentCategory(uint16_t category)
{
	s_CurrentCategory = category;
}

void* ImGuiAllocate(size_t size, void* userData)
{
	MemoryCategoryScope scope(MemoryCategoryGUI);
	return Allocator::Allocate(size, Allocator::MinAlignment);
}

void ImGuiFree(void* block, void* userData)
{
	Allocator::Free(block);
}

void InstallImGuiAllocator()
{
	ImGui::SetAllocatorFunctions(ImGuiAllocate, ImGuiFree, nullptr);
}

}

void* operator new(size_t size, const char* file, int line)
{
	if (void* block = Zelvane::Allocator::Allocate(size))
		return block;
	throw std::bad_alloc();
}

void* operator new[](size_t size, const char* file, int line)
{
	return operator new(size, file, line);
}

void operator delete(void* block, const char* file, int line) noexcept
{
	Zelvane::Allocator::Free(block);
}

void operator delete[](void* block, const char* file, int line) noexcept
{
	Zelvane::Allocator::Free(block);
}
