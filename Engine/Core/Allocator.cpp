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

		template<typename T>
		T Load(const T& counter, std::memory_order order)
		{
			return std::atomic_ref<T>(const_cast<T&>(counter)).load(order);
		}

		// A slot's sums: the folded ones and what its words hold since. A word that carried and
		// was not folded yet still tells its sums, as they stay below a second wrap.
		SlotSums SumsOf(const ThreadCounters& counters, uint32_t slot, std::memory_order order = std::memory_order_relaxed)
		{
			const uint64_t allocations = Load(counters.Allocations[slot], order) - AllocationStart;
			const uint64_t releases = Load(counters.Releases[slot], order) - ReleaseStart;
			return {
				Load(counters.Allocated[slot], order) + (allocations >> CountBits),
				Load(counters.Freed[slot], order) + releases,
				Load(counters.Count[slot], order) + (allocations & CountMask),
			};
		}

		// Another thread's view of a listed block's slot: retried while its owner folds. The
		// acquiring loads keep the second read of the fold number after them, and one that sees
		// a fold's store sees the fold number it raised first.
		SlotSums ReadSums(ThreadCounters& counters, uint32_t slot)
		{
			std::atomic_ref<uint64_t> folds(counters.Folds);
			for (;;)
			{
				const uint64_t before = folds.load(std::memory_order_acquire);
				const SlotSums sums = SumsOf(counters, slot, std::memory_order_acquire);
				if ((before & 1) == 0 && folds.load(std::memory_order_relaxed) == before)
					return sums;
			}
		}

		// Moves a slot's words into its sums, with an allocation not counted in them yet.
		void Fold(ThreadCounters& counters, uint32_t slot, uint64_t uncountedSize = 0, uint64_t uncounted = 0)
		{
			const SlotSums sums = SumsOf(counters, slot);
			std::atomic_ref<uint64_t> folds(counters.Folds);
			folds.store(counters.Folds + 1, std::memory_order_relaxed);
			const auto store = [](uint64_t& counter, uint64_t value) {
				std::atomic_ref<uint64_t>(counter).store(value, std::memory_order_release);
			};
			store(counters.Allocated[slot], sums.Allocated + uncountedSize);
			store(counters.Freed[slot], sums.Freed);
			store(counters.Count[slot], sums.Count + uncounted);
			store(counters.Allocations[slot], AllocationStart);
			store(counters.Releases[slot], ReleaseStart);
			folds.store(counters.Folds + 1, std::memory_order_release);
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
			const SlotSums sums = SumsOf(counters, slot);
			const int64_t pending = int64_t(sums.Allocated - sums.Freed) - LoadCounter(counters.Published[slot]);
			if (pending == 0 || (!whole && pending < int64_t(PublishThreshold) && pending > -int64_t(PublishThreshold)))
				return;
			OwnerAdd(counters.Published[slot], pending);
			AddToRunningTotal(slot, pending);
			AddToRunningTotal(OverallTotal, pending);
		}

		// Sets every slot's words and sums to start from nothing, with the words at start (or
		// where any add carries).
		void Reset(ThreadCounters& counters, uint64_t allocationStart, uint64_t releaseStart)
		{
			for (uint32_t slot = 0; slot < SlotCount; slot++)
			{
				StoreCounter(counters.Allocations[slot], allocationStart);
				StoreCounter(counters.Releases[slot], releaseStart);
				StoreCounter(counters.Allocated[slot], 0);
				StoreCounter(counters.Freed[slot], 0);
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
					const SlotSums sums = SumsOf(counters, slot);
					s_Readers.Ended[slot].Allocated += sums.Allocated;
					s_Readers.Ended[slot].Freed += sums.Freed;
					s_Readers.Ended[slot].Count += sums.Count;
				}
				(counters.Previous ? counters.Previous->Next : s_Readers.Head) = counters.Next;
				if (counters.Next)
					counters.Next->Previous = counters.Previous;
				counters.Listed = false;
				counters.Ended = true;
				Reset(counters, Unlisted, Unlisted); // later calls on this thread take the slow paths again
			}
		};

		// Enters the thread's block in the readers' list with the one operation that took the
		// slow path: its sums start from that operation alone. False once the thread is ending.
		bool List(ThreadCounters& counters, uint32_t slot, uint64_t size, bool allocation)
		{
			if (counters.Ended)
				return false;
			Reset(counters, AllocationStart, ReleaseStart);
			if (allocation)
			{
				StoreCounter(counters.Allocated[slot], size);
				StoreCounter(counters.Count[slot], 1);
			}
			else
			{
				StoreCounter(counters.Freed[slot], size);
			}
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
			for (ThreadCounters* counters = s_Readers.Head; counters; counters = counters->Next)
			{
				const SlotSums own = ReadSums(*counters, slot);
				sums.Allocated += own.Allocated;
				sums.Freed += own.Freed;
				sums.Count += own.Count;
			}
			return sums;
		}

		uint64_t PeakOf(uint32_t index, uint64_t current)
		{
			RaisePeak(s_Peak[index], current);
			return s_Peak[index].load();
		}

		// An allocation or release that took the slow path: counted in its slot's word already,
		// or (an allocation of no bytes or too many for the word) not yet.
		void Settle(const AllocationHeader& header, bool allocation, bool inWord)
		{
			const uint32_t slot = SlotOf(header.Category);
			ThreadCounters& counters = t_Counters;
			if (!counters.Listed)
			{
				if (!List(counters, slot, header.Size, allocation))
				{
					StoreCounter(allocation ? counters.Allocations[slot] : counters.Releases[slot], Unlisted);
					CountLate(slot, header.Size, allocation);
					return;
				}
			}
			else if (inWord)
			{
				Fold(counters, slot);
			}
			else
			{
				Fold(counters, slot, header.Size, 1);
			}
			PublishPending(counters, slot);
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
		// A block of no bytes would count in the word's low bits alone, which could then overflow.
		if (size == 0 || size >= FastSizeLimit)
			Settle(HeaderOf(block), true, false);
		else if (OwnerAddCarries(counters.Allocations[counters.Slot], (uint64_t(size) << CountBits) + 1))
			Settle(HeaderOf(block), true, true);
		return block;
	}

	void* PublishAllocation(void* block) noexcept
	{
		Settle(HeaderOf(block), true, true);
		return block;
	}

	void PublishRelease(void* block) noexcept
	{
		const AllocationHeader header = HeaderOf(block);
		Settle(header, false, true);
		std::free(static_cast<char*>(block) - header.Alignment);
	}

	void FreeRarely(void* block) noexcept
	{
		const AllocationHeader header = HeaderOf(block);
		if (header.Tag != Allocator::Tag)
			return ReleaseForeign(block);
		if (OwnerAddCarries(t_Counters.Releases[SlotOf(header.Category)], header.Size))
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
