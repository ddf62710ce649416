#include "Asset/ReadMostlyMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace Zelvane;
using namespace std::chrono_literals;

// Threads take stripes in turn, so that as many new reading threads as there are stripes read on
// every stripe.
namespace {
	constexpr size_t EveryStripe = ReadMostlyMutex::StripeCount;
	// How long a thread that is to be kept out gets to come in all the same.
	constexpr auto Settle = 50ms;

	template<typename Condition>
	bool WaitUntil(Condition holds, std::chrono::milliseconds limit = 10s)
	{
		const auto deadline = std::chrono::steady_clock::now() + limit;
		while (!holds())
		{
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			std::this_thread::yield();
		}
		return true;
	}

	// A writer on its own thread; Done tells whether it has had the lock.
	struct Writer
	{
		explicit Writer(ReadMostlyMutex& mutex)
			: Thread([&] {
				std::unique_lock lock(mutex);
				Done = true;
			})
		{
		}
		~Writer() { Thread.join(); }

		std::atomic<bool> Done = false;
		std::thread Thread;
	};

	// Reader threads that each hold the lock until their own release.
	struct HeldReaders
	{
		HeldReaders(ReadMostlyMutex& mutex, size_t count) : Release(count)
		{
			for (size_t i = 0; i < count; i++)
				Threads.emplace_back([&, i] {
					std::shared_lock lock(mutex);
					Holding++;
					while (!Release[i])
						std::this_thread::yield();
				});
		}
		~HeldReaders()
		{
			for (std::atomic<bool>& release : Release)
				release = true;
			for (std::thread& thread : Threads)
				thread.join();
		}

		std::vector<std::atomic<bool>> Release;
		std::atomic<size_t> Holding = 0;
		std::vector<std::thread> Threads;
	};
}

TEST(ReadMostlyMutex, AWriterWaitsForAReaderOnAnyStripe)
{
	ReadMostlyMutex mutex;
	for (size_t round = 0; round < EveryStripe; round++)
	{
		HeldReaders reader(mutex, 1);
		ASSERT_TRUE(WaitUntil([&] { return reader.Holding == 1; }));
		Writer writer(mutex);
		std::this_thread::sleep_for(Settle);
		EXPECT_FALSE(writer.Done) << "round " << round;
		reader.Release[0] = true;
		EXPECT_TRUE(WaitUntil([&] { return bool(writer.Done); }));
	}
}

TEST(ReadMostlyMutex, ReadersOnEveryStripeWaitForAWriter)
{
	ReadMostlyMutex mutex;
	std::atomic<size_t> arrived = 0, entered = 0;
	std::vector<std::thread> readers;
	{
		std::scoped_lock writing(mutex);
		for (size_t i = 0; i < EveryStripe + 1; i++)
			readers.emplace_back([&] {
				arrived++;
				std::shared_lock lock(mutex);
				entered++;
			});
		EXPECT_TRUE(WaitUntil([&] { return arrived == EveryStripe + 1; }));
		std::this_thread::sleep_for(Settle);
		EXPECT_EQ(entered, 0u);
	}
	for (std::thread& reader : readers)
		reader.join();
	EXPECT_EQ(entered, EveryStripe + 1);
}

TEST(ReadMostlyMutex, AThreadReadingOnTwoLocksHoldsAStripeOfEach)
{
	ReadMostlyMutex first, second;
	std::atomic<int> released = 0; // 1: the second lock, 2: both
	std::atomic<bool> holding = false;
	std::thread reader([&] {
		std::shared_lock readingFirst(first);
		std::shared_lock readingSecond(second);
		holding = true;
		WaitUntil([&] { return released >= 1; });
		readingSecond.unlock();
		WaitUntil([&] { return released >= 2; });
	});
	ASSERT_TRUE(WaitUntil([&] { return bool(holding); }));

	Writer firstWriter(first), secondWriter(second);
	std::this_thread::sleep_for(Settle);
	EXPECT_FALSE(firstWriter.Done);
	EXPECT_FALSE(secondWriter.Done);

	released = 1;
	EXPECT_TRUE(WaitUntil([&] { return bool(secondWriter.Done); }));
	std::this_thread::sleep_for(Settle);
	EXPECT_FALSE(firstWriter.Done);

	released = 2;
	reader.join();
	EXPECT_TRUE(WaitUntil([&] { return bool(firstWriter.Done); }));
}

// A writer keeps two fields equal under the lock, with a pause between the two stores; readers on
// every stripe check them under it while it writes.
TEST(ReadMostlyMutex, ReadersNeverSeeAWriteHalfDone)
{
	constexpr int64_t Writes = 2000;
	struct
	{
		int64_t First = 0;
		int64_t Second = 0;
	} state;
	ReadMostlyMutex mutex;
	std::atomic<bool> writing = true;
	std::atomic<size_t> reading = 0, torn = 0;

	std::vector<std::thread> readers;
	for (size_t i = 0; i < EveryStripe; i++)
		readers.emplace_back([&] {
			bool first = true;
			while (writing)
			{
				{
					std::shared_lock lock(mutex);
					if (state.First != state.Second)
						torn++;
				}
				if (std::exchange(first, false))
					reading++;
				std::this_thread::yield();
			}
		});
	// Every reader has its stripe before the writes start.
	EXPECT_TRUE(WaitUntil([&] { return reading == EveryStripe; }));
	for (int64_t i = 1; i <= Writes; i++)
	{
		std::scoped_lock lock(mutex);
		state.First = i;
		std::this_thread::yield();
		state.Second = i;
	}
	writing = false;
	for (std::thread& reader : readers)
		reader.join();

	EXPECT_EQ(torn, 0u);
}
