#include "Core/Allocator.h"
#include "Core/AllocatorInternal.h"
#include "Core/Log.h"

#include <mutex>
#include <new>

namespace Zelvane {

namespace AllocatorInternal {
	constinit thread_local ThreadCounters t_Counters;

	namespace {
		struct SlotSums
		{
			uint64_t Allocated = 0, Freed = 0, Count = 0;
			uint64_t Current() const { return Allocated > Freed ? Allocated - Freed : 0; }
		};

		// Constant-initialised and never destroyed, so that allocations made during static
		// initialisation are counted and threads that end after static destruction still find them.
		struct Readers
		{
			std::mutex Lock;                // guards the list and the sums of ended threads
			ThreadCounters* Head = nullptr; // the listed blocks of live threads
			SlotSums Ended[SlotCount];      // what ended threads counted
		};
		constinit Readers s_Readers;
		// Counted with locked operations: a thread's allocations after its block was handed back.
		struct LateCounters
		{
			std::atomic<uint64_t> Allocated{0}, Freed{0}, Count{0};
		};
		constinit LateCounters s_Late[SlotCount];
		constinit std::atomic<int64_t> s_RunningTotal[SlotCount + 1] = {};
		constinit std::atomic<uint64_t> s_Peak[SlotCount + 1] = {};

		AllocationHeader HeaderOf(const void* block)
		{
			AllocationHeader header;
			std::memcpy(&header, static_cast<const char*>(block) - sizeof(header), sizeof(header));
			return header;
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

		// A net change under the threshold stays with the thread (unless it ends), so that a
		// thread whose blocks come and go touches no shared line.
		void PublishPending(ThreadCounters& counters, uint32_t slot, bool whole = false)
		{
			const int64_t pending = int64_t(LoadCounter(counters.Allocated[slot]) -
				LoadCounter(counters.Freed[slot])) - LoadCounter(counters.Published[slot]);
			if (pending == 0 || (!whole && pending < int64_t(PublishThreshold) && pending > -int64_t(PublishThreshold)))
				return;
			OwnerAdd(counters.Published[slot], pending);
			AddToRunningTotal(slot, pending);
			AddToRunningTotal(OverallTotal, pending);
		}

		void Unlist(ThreadCounters& counters)
		{
			for (uint32_t slot = 0; slot < SlotCount; slot++)
			{
				StoreCounter(counters.Allocated[slot], Unlisted);
				StoreCounter(counters.Freed[slot], Unlisted);
				StoreCounter(counters.Count[slot], 0);
				StoreCounter(counters.Published[slot], 0);
			}
		}

		// Folds the thread's block into the ended threads' sums when the thread ends.
		struct ListedBlock
		{
			~ListedBlock()
			{
				ThreadCounters& counters = t_Counters;
				std::scoped_lock lock(s_Readers.Lock);
				for (uint32_t slot = 0; slot < SlotCount; slot++)
				{
					PublishPending(counters, slot, true);
					s_Readers.Ended[slot].Allocated += LoadCounter(counters.Allocated[slot]);
					s_Readers.Ended[slot].Freed += LoadCounter(counters.Freed[slot]);
					s_Readers.Ended[slot].Count += LoadCounter(counters.Count[slot]);
				}
				(counters.Previous ? counters.Previous->Next : s_Readers.Head) = counters.Next;
				if (counters.Next)
					counters.Next->Previous = counters.Previous;
				counters.Listed = false;
				counters.Ended = true;
				Unlist(counters); // later calls on this thread take the slow paths again
			}
		};

		// Enters the thread's block in the readers' list with the one operation the fast path
		// began (its count is in already): its sums start from that operation alone. False once
		// the thread is ending.
		bool List(ThreadCounters& counters, uint32_t slot, uint64_t size, bool allocation)
		{
			if (counters.Ended)
				return false;
			for (uint32_t other = 0; other < SlotCount; other++)
			{
				StoreCounter(counters.Allocated[other], 0);
				StoreCounter(counters.Freed[other], 0);
			}
			StoreCounter(allocation ? counters.Allocated[slot] : counters.Freed[slot], size);
			{
				std::scoped_lock lock(s_Readers.Lock);
				counters.Previous = nullptr;
				counters.Next = s_Readers.Head;
				if (counters.Next)
					counters.Next->Previous = &counters;
				s_Readers.Head = &counters;
				counters.Listed = true;
			}
			static thread_local ListedBlock owner; // registers the fold at thread exit
			return true;
		}

		// A thread whose block was handed back counts with locked operations.
		void CountLate(uint32_t slot, uint64_t size, bool allocation)
		{
			LateCounters& counters = s_Late[slot];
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

		SlotSums SumSlot(uint32_t slot)
		{
			std::scoped_lock lock(s_Readers.Lock);
			SlotSums sums = s_Readers.Ended[slot];
			sums.Allocated += s_Late[slot].Allocated.load(std::memory_order_relaxed);
			sums.Freed += s_Late[slot].Freed.load(std::memory_order_relaxed);
			sums.Count += s_Late[slot].Count.load(std::memory_order_relaxed);
			for (const ThreadCounters* counters = s_Readers.Head; counters; counters = counters->Next)
			{
				sums.Allocated += LoadCounter(counters->Allocated[slot]);
				sums.Freed += LoadCounter(counters->Freed[slot]);
				sums.Count += LoadCounter(counters->Count[slot]);
			}
			return sums;
		}

		uint64_t PeakOf(uint32_t index, uint64_t current)
		{
			RaisePeak(s_Peak[index], current);
			return s_Peak[index].load();
		}
	}

	void* AllocateRarely(size_t size, size_t alignment) noexcept
	{
		const size_t a = alignment > Allocator::MinAlignment ? alignment : Allocator::MinAlignment;
		// The header's 16-bit field must hold the alignment, or Free would miss the start.
		if (a > Allocator::MaxAlignment || (a & (a - 1)) != 0 || size > std::numeric_limits<size_t>::max() - a)
			return nullptr;
		// A block of no bytes still gets one, so that it lies inside its chunk: one past the
		// chunk's end can be where the next chunk starts, which Free's sanitizer check would take
		// for a foreign block.
		const size_t bytes = size + a + (size == 0);
		char* raw = nullptr;
		if (a == Allocator::MinAlignment)
		{
			raw = static_cast<char*>(std::malloc(bytes));
		}
		else
		{
			void* memory = nullptr;
			if (posix_memalign(&memory, a, bytes) == 0)
				raw = static_cast<char*>(memory);
		}
		if (!raw)
			return nullptr;

		char* block = raw + a;
		ThreadCounters& counters = t_Counters;
		WriteHeader(block, size, HeaderWord(counters.Category, uint16_t(a)));
		const uint32_t slot = counters.Slot;
		OwnerAdd(counters.Count[slot], uint64_t(1));
		// A block of no bytes crosses nothing, but an unlisted thread must still be listed.
		if (OwnerAddCrossing(counters.Allocated[slot], size) || !counters.Listed)
			return PublishAllocation(block);
		return block;
	}

	void* PublishAllocation(void* block) noexcept
	{
		const AllocationHeader header = HeaderOf(block);
		const uint32_t slot = SlotOf(header.Category);
		ThreadCounters& counters = t_Counters;
		if (!counters.Listed && !List(counters, slot, header.Size, true))
		{
			StoreCounter(counters.Allocated[slot], Unlisted);
			StoreCounter(counters.Count[slot], 0);
			CountLate(slot, header.Size, true);
			return block;
		}
		PublishPending(counters, slot);
		return block;
	}

	void PublishRelease(void* block) noexcept
	{
		const AllocationHeader header = HeaderOf(block);
		const uint32_t slot = SlotOf(header.Category);
		ThreadCounters& counters = t_Counters;
		if (!counters.Listed && !List(counters, slot, header.Size, false))
		{
			StoreCounter(counters.Freed[slot], Unlisted);
			CountLate(slot, header.Size, false);
		}
		else
		{
			PublishPending(counters, slot);
		}
		std::free(static_cast<char*>(block) - header.Alignment);
	}

	void FreeRarely(void* block) noexcept
	{
		const AllocationHeader header = HeaderOf(block);
		if (header.Tag != Allocator::Tag)
			return ReleaseForeign(block);
		if (OwnerAddCrossing(t_Counters.Freed[SlotOf(header.Category)], header.Size))
			return PublishRelease(block);
		std::free(static_cast<char*>(block) - header.Alignment);
	}

	void ReleaseForeign(void* block) noexcept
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
	return t_Counters.Category;
}

void Allocator::SetCurrentCategory(uint16_t category)
{
	ThreadCounters& counters = t_Counters;
	counters.Category = category;
	counters.Slot = SlotOf(category);
	counters.Header = HeaderWord(category);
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
