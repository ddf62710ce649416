/*
 * Checks the tracking allocator from outside: the tests allocate, read back the header stored in
 * front of the block, and compare statistics taken before, during and after. The figures are
 * shared by the whole process, so the tests look at differences from a first snapshot instead of
 * absolute values. A MemoryCategoryScope sets the category of the calling thread, Allocate records
 * it in the header, and a later Free credits that category even from another thread or outside the
 * scope. Foreign-pointer reports are counted by reading the core log file.
 */
#include "Core/Allocator.h"
#include "support/AllocationHeader.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <thread>
#include <vector>

using namespace Zelvane;
using Zelvane::Testing::ReadHeader;

namespace {

	// Reads the log file afresh on each call, so a report is seen only once it has reached the
	// file. A file that cannot be opened counts as 0.
	size_t CountInCoreLog(const std::string& text)
	{
		std::ifstream in("logs/Zelvane.log");
		std::stringstream content;
		content << in.rdbuf();
		const std::string all = content.str();
		size_t count = 0;
		// Resuming one character after each hit also counts overlapping matches: "aa" in "aaa"
		// gives 2.
		for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
			count++;
		return count;
	}
}

TEST(Allocator, HeaderHoldsSizeTagAlignmentAndCategory)
{
	// Declared outside the scope so that the block outlives it: the checks and the release below
	// run after the category has been restored.
	void* block;
	{
		MemoryCategoryScope scope(MemoryCategoryEntity);
		block = Allocator::Allocate(100, 8);
	}
	ASSERT_NE(block, nullptr);
	const uint8_t* bytes = static_cast<const uint8_t*>(block) - 8;
	// The tag compared byte by byte: 0x5462394E stored in little-endian order reads 4E 39 62 54,
	// and it starts 8 bytes before the block.
	EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x4E, 0x39, 0x62, 0x54}));
	const AllocationHeader header = ReadHeader(block);
	EXPECT_EQ(header.Size, 100u);
	EXPECT_EQ(header.Tag, 0x5462394Eu);
	// The request was for 8; smaller alignments are raised to 16, and the header records the one
	// used.
	EXPECT_EQ(header.Alignment, 16u);
	EXPECT_EQ(header.Category, MemoryCategoryEntity);
	Allocator::Free(block);
}

TEST(Allocator, ZeroBytesGiveDistinctBlocks)
{
	void* first = Allocator::Allocate(0);
	void* second = Allocator::Allocate(0);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	// Both blocks are still live here, so equal addresses would mean one block had been handed out
	// twice.
	EXPECT_NE(first, second);
	EXPECT_EQ(ReadHeader(first).Size, 0u);
	Allocator::Free(first);
	Allocator::Free(second);
}

TEST(Allocator, AlignmentsUpToTheHeaderFieldAreHonoured)
{
	// Pairs of requested and used alignment. Everything below 16 becomes 16; 32768 is the largest
	// power of two that fits in 16 bits.
	const std::pair<size_t, size_t> cases[] = {{1, 16}, {8, 16}, {16, 16}, {32, 32}, {64, 64}, {4096, 4096}, {32768, 32768}};
	for (auto [requested, used] : cases)
	{
		void* block = Allocator::Allocate(24, requested);
		ASSERT_NE(block, nullptr) << requested;
		EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % used, 0u) << requested;
		EXPECT_EQ(ReadHeader(block).Alignment, used) << requested;
		// Writes the full requested size, so that a block shorter than 24 bytes shows up under a
		// memory checker.
		std::memset(block, 0xAB, 24);
		Allocator::Free(block);
	}

	// Aligned operator new goes through the same path.
	struct alignas(128) Wide { char Bytes[128]; };
	// An alignment of 128 is above what plain operator new guarantees, so the language picks the
	// align_val_t overload here.
	Wide* wide = new Wide();
	EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 128, 0u);
	EXPECT_EQ(ReadHeader(wide).Alignment, 128u);
	delete wide;
}

// An alignment the 16-bit field cannot record would make Free release the wrong address.
TEST(Allocator, AlignmentsTheHeaderCannotHoldAreRefused)
{
	const AllocatorStats before = Allocator::GetStats();
	// 65536 needs 17 bits; cut to 16 it would be recorded as 0.
	EXPECT_EQ(Allocator::Allocate(16, 65536), nullptr);
	EXPECT_EQ(Allocator::Allocate(16, size_t(1) << 20), nullptr);
	EXPECT_EQ(Allocator::Allocate(16, 48), nullptr); // not a power of two
	// Volatile keeps the compiler from treating the size as a known constant in the calls below.
	volatile size_t huge = std::numeric_limits<size_t>::max() - 8; // would wrap with the header added
	EXPECT_EQ(Allocator::Allocate(huge), nullptr);
	// A refused request leaves no trace in the statistics.
	EXPECT_EQ(Allocator::GetStats().AllocationCount, before.AllocationCount);

	// The throwing forms turn the refusal into bad_alloc, while the nothrow forms pass the null
	// on.
	EXPECT_THROW((void)::operator new(16, std::align_val_t(65536)), std::bad_alloc);
	EXPECT_THROW((void)::operator new[](16, std::align_val_t(65536)), std::bad_alloc);
	EXPECT_EQ(::operator new(16, std::align_val_t(65536), std::nothrow), nullptr);
	EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
}

TEST(Allocator, FreeOfNullIsSilentAndForeignPointersAreReportedOnce)
{
	const std::string report = "Allocator::Free received a foreign pointer";
	// The log may already hold such reports from other tests, so only the increase counts.
	const size_t reportsBefore = CountInCoreLog(report);
	Allocator::Free(nullptr);
	EXPECT_EQ(CountInCoreLog(report), reportsBefore);

	void* foreign = std::malloc(48);
	std::memset(foreign, 0, 48);
	Allocator::Free(foreign);
	EXPECT_EQ(CountInCoreLog(report), reportsBefore + 1);
}

// Zero-byte blocks sit side by side in a sanitizer's allocator; each must free as our own, never as
// the chunk that starts where its own ends.
TEST(Allocator, ZeroByteBlocksInARowFreeAsTheirOwn)
{
	const std::string report = "Allocator::Free received a foreign pointer";
	const size_t reportsBefore = CountInCoreLog(report);
	// All 64 blocks are live together before the first is freed; freeing each at once could reuse
	// one address and never produce neighbours.
	void* blocks[64];
	for (void*& block : blocks)
		block = Allocator::Allocate(0);
	for (void* block : blocks)
		Allocator::Free(block);
	EXPECT_EQ(CountInCoreLog(report), reportsBefore);
}

TEST(Allocator, StatisticsFollowAllocationAndRelease)
{
	// The scope covers the whole test, so whatever this thread allocates between two snapshots
	// would also count as physics.
	MemoryCategoryScope scope(MemoryCategoryPhysics);
	const AllocatorStats before = Allocator::GetStats();
	const AllocationStats categoryBefore = Allocator::GetCategoryStats(MemoryCategoryPhysics);

	// All snapshots come before the first expectation: operator new goes through the allocator
	// too, so anything allocated in between would spoil the exact differences.
	void* block = Allocator::Allocate(100);
	const AllocatorStats during = Allocator::GetStats();
	const AllocationStats categoryDuring = Allocator::GetCategoryStats(MemoryCategoryPhysics);
	Allocator::Free(block);
	const AllocatorStats after = Allocator::GetStats();
	const AllocationStats categoryAfter = Allocator::GetCategoryStats(MemoryCategoryPhysics);

	EXPECT_EQ(during.CurrentBytes, before.CurrentBytes + 100);
	// Only a lower bound, because an earlier and higher peak may still stand.
	EXPECT_GE(during.PeakBytes, before.CurrentBytes + 100);
	EXPECT_EQ(after.CurrentBytes, before.CurrentBytes);
	EXPECT_EQ(after.TotalAllocated, before.TotalAllocated + 100);
	EXPECT_EQ(after.TotalFreed, before.TotalFreed + 100);
	EXPECT_EQ(after.AllocationCount, before.AllocationCount + 1);
	// A release lowers the current bytes but never the peak.
	EXPECT_GE(after.PeakBytes, during.PeakBytes);

	EXPECT_EQ(categoryDuring.CurrentBytes, categoryBefore.CurrentBytes + 100);
	EXPECT_GE(categoryDuring.PeakBytes, categoryBefore.CurrentBytes + 100);
	EXPECT_EQ(categoryAfter.CurrentBytes, categoryBefore.CurrentBytes);
	EXPECT_EQ(categoryAfter.TotalAllocated, categoryBefore.TotalAllocated + 100);
	EXPECT_EQ(categoryAfter.AllocationCount, categoryBefore.AllocationCount + 1);
}

// Blocks of no bytes and wider alignments are counted off the usual path; each still counts once.
TEST(Allocator, EveryKindOfBlockCountsOnceWithItsSize)
{
	// Pairs of size and alignment, mixing empty, small and widely aligned blocks.
	const std::pair<size_t, size_t> cases[] = {{0, 16}, {1, 16}, {100, 16}, {0, 64}, {100, 64}, {24, 4096}};
	MemoryCategoryScope scope(MemoryCategoryPhysics);
	for (auto [size, alignment] : cases)
	{
		const AllocationStats before = Allocator::GetCategoryStats(MemoryCategoryPhysics);
		void* block = Allocator::Allocate(size, alignment);
		const AllocationStats during = Allocator::GetCategoryStats(MemoryCategoryPhysics);
		Allocator::Free(block);
		const AllocationStats after = Allocator::GetCategoryStats(MemoryCategoryPhysics);
		// An empty block raises the count by one and the bytes by nothing; padding for alignment
		// is not counted, so {24, 4096} adds 24.
		EXPECT_EQ(during.AllocationCount, before.AllocationCount + 1) << size << " " << alignment;
		EXPECT_EQ(during.TotalAllocated, before.TotalAllocated + size) << size << " " << alignment;
		EXPECT_EQ(during.CurrentBytes, before.CurrentBytes + size) << size << " " << alignment;
		EXPECT_EQ(after.CurrentBytes, before.CurrentBytes) << size << " " << alignment;
	}
}

// Categories above 10 have no slot: their blocks count overall only, and their release touches
// no category's figures.
TEST(Allocator, BlocksOfCategoriesWithoutASlotCountOnlyOverall)
{
	for (const uint16_t category : { uint16_t(11), uint16_t(12), uint16_t(0xFFFF) })
	{
		std::array<AllocationStats, Allocator::CategoryCount> categoriesBefore;
		// A baseline for each slot, so that a count landing in the wrong one is noticed wherever
		// it goes.
		for (uint16_t slot = 0; slot < Allocator::CategoryCount; slot++)
			categoriesBefore[slot] = Allocator::GetCategoryStats(slot);
		const AllocatorStats before = Allocator::GetStats();
		void* block;
		{
			MemoryCategoryScope scope(category);
			block = Allocator::Allocate(100);
			// The header keeps the category as given, so the release sees the same value without a
			// slot as the allocation did.
			EXPECT_EQ(ReadHeader(block).Category, category);
			EXPECT_EQ(Allocator::GetStats().CurrentBytes, before.CurrentBytes + 100) << category;
			Allocator::Free(block);
		}
		const AllocatorStats after = Allocator::GetStats();
		EXPECT_EQ(after.CurrentBytes, before.CurrentBytes) << category;
		EXPECT_EQ(after.TotalFreed, before.TotalFreed + 100) << category;
		EXPECT_EQ(after.AllocationCount, before.AllocationCount + 1) << category;
		// If category 11 were squeezed onto the last slot, for example, that slot's count would
		// differ here.
		for (uint16_t slot = 0; slot < Allocator::CategoryCount; slot++)
		{
			const AllocationStats stats = Allocator::GetCategoryStats(slot);
			EXPECT_EQ(stats.AllocationCount, categoriesBefore[slot].AllocationCount) << category << " " << slot;
			EXPECT_EQ(stats.CurrentBytes, categoriesBefore[slot].CurrentBytes) << category << " " << slot;
		}
	}
}

// Threads that end keep their counts; a block freed on another thread is still accounted.
TEST(Allocator, StatisticsAreExactAcrossThreads)
{
	constexpr int Threads = 4, Rounds = 2000;
	constexpr size_t Size = 40;
	const AllocationStats before = Allocator::GetCategoryStats(MemoryCategoryAudio);
	// Filled by the workers, one element each, so no lock is needed; the vector's own storage is
	// allocated outside the audio scope.
	std::vector<void*> handedOver(Threads);
	std::vector<std::thread> workers;
	for (int t = 0; t < Threads; t++)
	{
		// The loop variable is captured by value, since it moves on while the thread runs.
		workers.emplace_back([&, t] {
			MemoryCategoryScope scope(MemoryCategoryAudio);
			for (int i = 0; i < Rounds; i++)
				Allocator::Free(Allocator::Allocate(Size));
			// One block per thread stays allocated past the thread's end.
			handedOver[t] = Allocator::Allocate(Size);
		});
	}
	for (std::thread& worker : workers)
		worker.join();

	// Read after the joins, when the workers' counts are final: 4 * 2001 = 8004 allocations, 8004
	// * 40 = 320160 bytes in total, and 4 * 40 = 160 bytes still held.
	const AllocationStats held = Allocator::GetCategoryStats(MemoryCategoryAudio);
	EXPECT_EQ(held.AllocationCount, before.AllocationCount + Threads * (Rounds + 1));
	EXPECT_EQ(held.TotalAllocated, before.TotalAllocated + Threads * (Rounds + 1) * Size);
	EXPECT_EQ(held.CurrentBytes, before.CurrentBytes + Threads * Size);
	EXPECT_GE(held.PeakBytes, held.CurrentBytes);

	// Released by the main thread outside any audio scope, yet the bytes must leave the audio
	// figures.
	for (void* block : handedOver)
		Allocator::Free(block);
	EXPECT_EQ(Allocator::GetCategoryStats(MemoryCategoryAudio).CurrentBytes, before.CurrentBytes);
}

// A reader that meets a thread moving its counts into its sums sees them before or after, never
// half-moved: the figures of a category that only the counting thread uses only grow, and its
// bytes stay 64 per allocation.
TEST(Allocator, ReadsDuringAnotherThreadsCountingSeeWholeSums)
{
	constexpr uint16_t Unused = 9;
	constexpr size_t Size = 64;
	const AllocationStats before = Allocator::GetCategoryStats(Unused);
	std::atomic<bool> done = false;
	std::thread counter([&done] {
		MemoryCategoryScope scope(Unused);
		for (int i = 0; i < 2'000'000; i++)
			Allocator::Free(Allocator::Allocate(Size));
		done = true;
	});
	AllocationStats last = before;
	size_t reads = 0, faults = 0;
	while (!done)
	{
		const AllocationStats now = Allocator::GetCategoryStats(Unused);
		// Adds 1 when a figure went backwards or when bytes and count disagree: three new
		// allocations must show exactly 192 bytes. Current bytes are not compared, as a block may
		// be live at the moment of the read.
		faults += now.TotalAllocated < last.TotalAllocated || now.AllocationCount < last.AllocationCount ||
			now.TotalAllocated - before.TotalAllocated != (now.AllocationCount - before.AllocationCount) * Size;
		last = now;
		reads++;
	}
	// The flag is set before the thread has ended, so the final figures are read only after the
	// join.
	counter.join();
	EXPECT_EQ(faults, 0u) << "of " << reads << " reads";
	const AllocationStats after = Allocator::GetCategoryStats(Unused);
	EXPECT_EQ(after.AllocationCount, before.AllocationCount + 2'000'000);
	EXPECT_EQ(after.CurrentBytes, before.CurrentBytes);
}

// A thread's first call may be a release of another thread's block, or an allocation of no
// bytes; and a thread may still allocate in its teardown, after its own counts were handed back.
// Each is counted exactly.
TEST(Allocator, FirstAndLastCallsOfAThreadAreCounted)
{
	constexpr size_t Size = 48;
	const AllocationStats before = Allocator::GetCategoryStats(MemoryCategoryAudio);

	void* elsewhere;
	{
		MemoryCategoryScope scope(MemoryCategoryAudio);
		elsewhere = Allocator::Allocate(Size);
	}
	// This thread's only allocator call is the release of a block that it did not allocate.
	std::thread([elsewhere] { Allocator::Free(elsewhere); }).join();
	EXPECT_EQ(Allocator::GetCategoryStats(MemoryCategoryAudio).CurrentBytes, before.CurrentBytes);

	void* empty = nullptr;
	// Here the first call is an allocation of no bytes, which must still register the thread's
	// count.
	std::thread([&empty] {
		MemoryCategoryScope scope(MemoryCategoryAudio);
		empty = Allocator::Allocate(0);
	}).join();
	// Two so far: the block freed elsewhere and the empty one.
	EXPECT_EQ(Allocator::GetCategoryStats(MemoryCategoryAudio).AllocationCount, before.AllocationCount + 2);
	Allocator::Free(empty);

	// Made before the thread's first allocation, so destroyed after the thread's counts were handed back.
	struct AllocatesInTeardown
	{
		void* Kept = nullptr;
		void** Out = nullptr;
		~AllocatesInTeardown()
		{
			// The scope in the thread's body has already ended when this runs, so the category has
			// to be set again.
			MemoryCategoryScope scope(MemoryCategoryAudio);
			// One block that comes and goes, then one handed out through Out, so that both
			// counting and held bytes are tested.
			Allocator::Free(Allocator::Allocate(Size));
			*Out = Allocator::Allocate(Size);
		}
	};
	void* keptFromTeardown = nullptr;
	std::thread([&keptFromTeardown] {
		// A thread_local is constructed when control first reaches it and destroyed in reverse
		// order of construction, so this line must stay ahead of the first allocation.
		static thread_local AllocatesInTeardown teardown;
		teardown.Out = &keptFromTeardown;
		MemoryCategoryScope scope(MemoryCategoryAudio);
		Allocator::Free(Allocator::Allocate(Size));
	}).join();
	const AllocationStats after = Allocator::GetCategoryStats(MemoryCategoryAudio);
	// Five allocations: one freed elsewhere, one empty, one in the thread's body and two in its
	// teardown. Four of them had 48 bytes, giving 192, and one is still held.
	EXPECT_EQ(after.AllocationCount, before.AllocationCount + 5);
	EXPECT_EQ(after.TotalAllocated, before.TotalAllocated + 4 * Size);
	EXPECT_EQ(after.CurrentBytes, before.CurrentBytes + Size);
	Allocator::Free(keptFromTeardown);
	EXPECT_EQ(Allocator::GetCategoryStats(MemoryCategoryAudio).CurrentBytes, before.CurrentBytes);
}

// A peak that came and went on another thread, with no read in between, still shows.
TEST(Allocator, PeaksReachedBetweenReadsAreKept)
{
	constexpr size_t Big = size_t(1) << 20;
	const AllocationStats before = Allocator::GetCategoryStats(MemoryCategoryAssetLoading);
	std::thread([] {
		MemoryCategoryScope scope(MemoryCategoryAssetLoading);
		Allocator::Free(Allocator::Allocate(Big));
	}).join();
	const AllocationStats after = Allocator::GetCategoryStats(MemoryCategoryAssetLoading);
	EXPECT_EQ(after.CurrentBytes, before.CurrentBytes);
	// An eighth of the size is allowed as slack: for 1048576 bytes, a recorded peak of 917504
	// above the start is enough.
	EXPECT_GE(after.PeakBytes, before.CurrentBytes + Big - Big / 8);
	EXPECT_GE(Allocator::GetStats().PeakBytes, Big - Big / 8);
}

TEST(MemoryCategoryScope, RestoresThePreviousCategoryAlsoOnException)
{
	// Requires that the main thread is outside every scope when the test starts.
	EXPECT_EQ(Allocator::GetCurrentCategory(), MemoryCategoryGeneral);
	try
	{
		MemoryCategoryScope outer(MemoryCategoryEntity);
		{
			MemoryCategoryScope inner(MemoryCategoryScripting);
			EXPECT_EQ(Allocator::GetCurrentCategory(), MemoryCategoryScripting);
		}
		EXPECT_EQ(Allocator::GetCurrentCategory(), MemoryCategoryEntity);
		// Leaves the outer scope by unwinding, so only its destructor can restore the category.
		throw std::runtime_error("leave the scope");
	}
	catch (const std::runtime_error&)
	{
	}
	EXPECT_EQ(Allocator::GetCurrentCategory(), MemoryCategoryGeneral);

	// Categories are per thread.
	MemoryCategoryScope here(MemoryCategoryAudio);
	// Starts at a value other than the expected one, so that the check fails unless the thread
	// really wrote it.
	uint16_t seenElsewhere = 0xFFFF;
	std::thread([&] { seenElsewhere = Allocator::GetCurrentCategory(); }).join();
	EXPECT_EQ(seenElsewhere, MemoryCategoryGeneral);
}

TEST(Allocator, TrackedFormAndEveryDeleteFormRelease)
{
	const AllocatorStats before = Allocator::GetStats();
	int* tracked = zvnew int(7);
	EXPECT_EQ(ReadHeader(tracked).Size, sizeof(int));
	delete tracked;

	int* array = new int[10];
	// An int array needs no stored element count, so the header shows exactly the 40 bytes of the
	// elements.
	EXPECT_EQ(ReadHeader(array).Size, 10 * sizeof(int));
	delete[] array;

	void* sized = ::operator new(24);
	::operator delete(sized, 24);
	// Memory from an aligned form has to go back through a delete form that is given the same
	// alignment.
	void* aligned = ::operator new[](24, std::align_val_t(64));
	::operator delete[](aligned, 24, std::align_val_t(64));
	void* nothrow = ::operator new(24, std::nothrow);
	::operator delete(nothrow, std::nothrow);

	const AllocatorStats after = Allocator::GetStats();
	EXPECT_EQ(after.CurrentBytes, before.CurrentBytes);
	// Five allocations: tracked, array, sized, aligned and nothrow. This holds only while nothing
	// else allocates between the snapshots, the passing expectations included.
	EXPECT_EQ(after.AllocationCount, before.AllocationCount + 5);
}
