#include "Core/Allocator.h"
#include "Core/AllocatorInternal.h"
#include "Core/Log.h"

#include <mutex>
#include <new>

namespace Zelvane {

namespace AllocatorInternal {
	constinit thread_local uint16_t t_Category = 0;
	constinit thread_local Shard* t_Shard = nullptr;
	constinit thread_local SlotCounters* t_Counters = nullptr;

	namespace {
		// Constant-initialised, so allocations made during static initialisation are counted.
		constinit std::atomic<Shard*> s_AllShards{nullptr};
		constinit Shard s_SharedShard;
		constinit std::atomic<int64_t> s_RunningTotal[SlotCount + 1] = {};
		constinit std::atomic<uint64_t> s_Peak[SlotCount + 1] = {};
		constinit thread_local bool t_ThreadEnding = false;

		struct FreeShards
		{
			std::mutex Lock;
			Shard* Head = nullptr;
		};
		// Never destroyed: threads end after static destruction too.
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

		void AddToRunningTotal(uint32_t index, int64_t delta)
		{
			const int64_t total = s_RunningTotal[index].fetch_add(delta) + delta;
			if (total > 0)
				RaisePeak(s_Peak[index], uint64_t(total));
		}

		// Hands the thread's shard back when the thread ends; its sums stay in it.
		struct ShardOwner
		{
			~ShardOwner()
			{
				Shard* shard = t_Shard;
				t_Shard = nullptr;
				t_Counters = nullptr;
				t_ThreadEnding = true;
				if (!shard)
					return;
				FreeShards& freeShards = GetFreeShards();
				std::scoped_lock lock(freeShards.Lock);
				shard->NextFree = freeShards.Head;
				freeShards.Head = shard;
			}
		};

		struct SlotSums
		{
			uint64_t Allocated = 0, Freed = 0, Count = 0;
			uint64_t Current() const { return Allocated > Freed ? Allocated - Freed : 0; }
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

		uint64_t PeakOf(uint32_t index, uint64_t current)
		{
			RaisePeak(s_Peak[index], current);
			return s_Peak[index].load();
		}

		// The calling thread's shard, made or reused on first use; null once the thread is ending.
		Shard* AcquireShard()
		{
			if (t_ThreadEnding)
				return nullptr;
			Shard* shard = nullptr;
			{
				FreeShards& freeShards = GetFreeShards();
				std::scoped_lock lock(freeShards.Lock);
				if ((shard = freeShards.Head))
					freeShards.Head = shard->NextFree;
			}
			if (!shard)
			{
				// From the C library, so that making a shard does not recurse into counting.
				void* memory = nullptr;
				if (posix_memalign(&memory, alignof(Shard), sizeof(Shard)) != 0)
					return nullptr;
				shard = new (memory) Shard();
				shard->NextAll = s_AllShards.load();
				while (!s_AllShards.compare_exchange_weak(shard->NextAll, shard))
				{
				}
			}
			t_Shard = shard;
			t_Counters = &shard->Slots[SlotOf(t_Category)];
			static thread_local ShardOwner owner; // registers the hand-back at thread exit
			return shard;
		}

		void PublishPending(Shard& shard, uint32_t slot)
		{
			SlotCounters& counters = shard.Slots[slot];
			const int64_t pending = int64_t(counters.Allocated.load(std::memory_order_relaxed) -
				counters.Freed.load(std::memory_order_relaxed)) - counters.Published.load(std::memory_order_relaxed);
			if (pending == 0)
				return;
			OwnerAdd(counters.Published, pending);
			AddToRunningTotal(slot, pending);
			AddToRunningTotal(OverallTotal, pending);
		}

		// A thread without a shard of its own (in its teardown) counts with locked operations.
		void CountShared(uint32_t slot, uint64_t size, bool allocation)
		{
			SlotCounters& counters = s_SharedShard.Slots[slot];
			if (allocation)
			{
				counters.Allocated.fetch_add(size);
				counters.Count.fetch_add(1);
			}
			else
			{
				counters.Freed.fetch_add(size);
			}
			const int64_t delta = allocation ? int64_t(size) : -int64_t(size);
			AddToRunningTotal(slot, delta);
			AddToRunningTotal(OverallTotal, delta);
		}
	}

	void* CountAllocationSlowly(void* block, uint16_t category, uint64_t size, bool counted)
	{
		const uint32_t slot = SlotOf(category);
		Shard* shard = t_Shard ? t_Shard : AcquireShard();
		if (!shard)
		{
			CountShared(slot, size, true);
			return block;
		}
		if (!counted)
		{
			OwnerAdd(shard->Slots[slot].Allocated, size);
			OwnerAdd(shard->Slots[slot].Count, uint64_t(1));
		}
		PublishPending(*shard, slot);
		return block;
	}

	void ReleaseSlowly(void* raw, uint16_t category, uint64_t size, bool counted)
	{
		const uint32_t slot = SlotOf(category);
		Shard* shard = t_Shard ? t_Shard : AcquireShard();
		if (!shard)
		{
			CountShared(slot, size, false);
		}
		else
		{
			if (!counted)
				OwnerAdd(shard->Slots[slot].Freed, size);
			PublishPending(*shard, slot);
		}
		std::free(raw);
	}

	void ReleaseForeign(void* block)
	{
		if (auto& logger = Log::GetCoreLogger())
			logger->error("Allocator::Free received a foreign pointer {0}", block);
		std::free(block);
	}
}

using namespace AllocatorInternal;

void* Allocator::Allocate(size_t size, size_t alignment)
{
	return AllocatorInternal::Allocate(size, alignment);
}

void Allocator::Free(void* block)
{
	AllocatorInternal::Free(block);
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
	stats.PeakBytes = PeakOf(OverallTotal, stats.CurrentBytes);
	return stats;
}

AllocationStats Allocator::GetCategoryStats(uint16_t category)
{
	AllocationStats stats;
	if (category >= CategoryCount)
		return stats;
	const SlotSums sums = SumSlot(category);
	stats.TotalAllocated = sums.Allocated;
	stats.CurrentBytes = sums.Current();
	stats.PeakBytes = PeakOf(category, stats.CurrentBytes);
	stats.AllocationCount = sums.Count;
	return stats;
}

uint16_t Allocator::GetCurrentCategory()
{
	return t_Category;
}

void Allocator::SetCurrentCategory(uint16_t category)
{
	t_Category = category;
	if (t_Shard)
		t_Counters = &t_Shard->Slots[SlotOf(category)];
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
