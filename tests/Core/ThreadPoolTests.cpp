/*
 * Tests the process-wide ThreadPool and the WorkerPool class, with latches, flags and short sleeps
 * forcing the orderings that matter. The shared pool is started by each test that needs workers
 * and stopped again by the fixture. Stopping drains the queue and joins the workers, so results
 * may be read without a lock afterwards. While no pool runs, work is done on the calling thread,
 * which several tests check first.
 */
#include "Core/ThreadPool.h"
#include "Core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

using namespace Zelvane;

namespace {
	struct PoolTest : testing::Test
	{
		// Runs even when a test ends early, so no workers are left over for the next one.
		void TearDown() override { ThreadPool::Stop(); }
	};

	// Returns the CPU numbers in ascending order, or an empty list if the query fails.
	std::vector<int> CpusOf(pthread_t thread)
	{
		cpu_set_t set;
		CPU_ZERO(&set);
		std::vector<int> cpus;
		if (pthread_getaffinity_np(thread, sizeof(set), &set) == 0)
			for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
				if (CPU_ISSET(cpu, &set))
					cpus.push_back(cpu);
		return cpus;
	}

	// The CPUs each worker of a pool may run on; the jobs wait for one another, so that every
	// worker takes one.
	std::vector<std::vector<int>> WorkerCpus(uint32_t workers, bool spreadOverCpus)
	{
		std::vector<std::vector<int>> cpus(workers);
		// Declared before the pool, like the results, because the jobs use both until the pool has
		// been destroyed at the end of the inner block.
		std::latch together(workers);
		{
			WorkerPool pool(workers, spreadOverCpus);
			for (uint32_t i = 0; i < workers; i++)
				pool.Submit([&, i] {
					// No worker gets past this until all have a job, so none can take two; it
					// needs as many workers as jobs.
					together.arrive_and_wait();
					cpus[i] = CpusOf(pthread_self());
				});
		}
		return cpus;
	}
}

TEST(ThreadPoolSizing, NegativeMeansHardwareThreadsMinusOneAndAtLeastOne)
{
	struct Case { int32_t Requested; uint32_t Hardware; uint32_t Expected; };
	// A hardware count of 0, which the standard library may report for unknown, must give 1 and
	// not wrap around. Every negative request acts like -1, and an explicit 16 is kept even on 2
	// threads.
	const Case cases[] = {{-1, 8, 7}, {-1, 2, 1}, {-1, 1, 1}, {-1, 0, 1}, {-5, 8, 7}, {0, 8, 1}, {3, 8, 3}, {16, 2, 16}};
	for (const Case& c : cases)
		EXPECT_EQ(ThreadPool::ResolveThreadCount(c.Requested, c.Hardware), c.Expected) << c.Requested << " on " << c.Hardware;
}

TEST_F(PoolTest, StartCreatesWorkersOnceAndStopJoinsThem)
{
	ThreadPool::Start(0);
	EXPECT_TRUE(ThreadPool::IsRunning());
	EXPECT_EQ(ThreadPool::GetWorkerCount(), 1u);
	// Ignored, because a pool is already running.
	ThreadPool::Start(4);
	EXPECT_EQ(ThreadPool::GetWorkerCount(), 1u);
	ThreadPool::Stop();
	EXPECT_FALSE(ThreadPool::IsRunning());
	EXPECT_EQ(ThreadPool::GetWorkerCount(), 0u);

	ThreadPool::Start(3); // a stopped pool starts again
	EXPECT_EQ(ThreadPool::GetWorkerCount(), 3u);
}

TEST_F(PoolTest, SubmitRunsInlineWhileStopped)
{
	// The first pass runs before any start, the second after a start and a stop.
	for (int phase = 0; phase < 2; phase++)
	{
		std::thread::id ranOn;
		ThreadPool::Submit([&] { ranOn = std::this_thread::get_id(); });
		EXPECT_EQ(ranOn, std::this_thread::get_id());
		ThreadPool::Start(2);
		ThreadPool::Stop();
	}
}

TEST_F(PoolTest, StopRunsEveryQueuedJobAndOneWorkerKeepsOrder)
{
	ThreadPool::Start(1);
	std::mutex lock;
	std::vector<int> order;
	std::atomic<bool> release{false};
	// Holds the only worker so that the rest queue up behind it.
	ThreadPool::Submit([&] {
		while (!release)
			std::this_thread::yield();
	});
	for (int i = 0; i < 50; i++)
	{
		ThreadPool::Submit([&, i] {
			std::scoped_lock guard(lock);
			order.push_back(i);
		});
	}
	// Stop blocks this thread until the queue is empty, so another thread must free the worker.
	// The delay makes it likely that Stop is called while the 50 jobs still wait.
	std::thread releaser([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		release = true;
	});
	ThreadPool::Stop();
	releaser.join();

	std::vector<int> expected(50);
	for (int i = 0; i < 50; i++)
		expected[i] = i;
	EXPECT_EQ(order, expected);
}

// The future carries the result, or what the work threw; with no pool the work runs at once.
TEST_F(PoolTest, AsyncHandsBackTheResultOrTheException)
{
	std::future<int> inline_ = ThreadPool::Async([] { return 7; });
	// A zero wait tells finished work from deferred work, which would report a different status.
	EXPECT_EQ(inline_.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "no pool";
	EXPECT_EQ(inline_.get(), 7);
	ThreadPool::Start(2);
	const std::thread::id caller = std::this_thread::get_id();
	EXPECT_NE(ThreadPool::Async([] { return std::this_thread::get_id(); }).get(), caller);
	std::future<void> failing = ThreadPool::Async([] { throw std::runtime_error("no"); });
	// The exception is kept in the future and thrown again on the thread that calls get.
	EXPECT_THROW(failing.get(), std::runtime_error);
}

// Every index once, on workers and on the caller, finished on return; with no pool, and from
// inside a pool job while the other workers are busy, the caller does the rest alone.
TEST_F(PoolTest, ForEachRunsEveryIndexOnceAndReturnsWhenAllHaveRun)
{
	const auto runAll = [](size_t count) {
		std::vector<std::atomic<int>> runs(count);
		ThreadPool::ForEach(count, [&](size_t i) {
			// Slows each index a little so that other threads have time to take some.
			std::this_thread::sleep_for(std::chrono::microseconds(50));
			runs[i]++;
		});
		for (size_t i = 0; i < count; i++)
			if (runs[i] != 1)
				return false;
		return true;
	};
	EXPECT_TRUE(runAll(0));
	EXPECT_TRUE(runAll(40)); // no pool
	ThreadPool::Start(4);
	EXPECT_TRUE(runAll(1));
	EXPECT_TRUE(runAll(300));

	std::mutex lock;
	std::set<std::thread::id> threads;
	ThreadPool::ForEach(64, [&](size_t) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
		std::scoped_lock guard(lock);
		threads.insert(std::this_thread::get_id());
	});
	EXPECT_GT(threads.size(), 1u);

	// Three of the four workers spin until release is set, so the nested loop has only the worker
	// it runs on.
	std::atomic<bool> release{ false };
	std::atomic<bool> nested{ false };
	for (int i = 0; i < 3; i++)
		ThreadPool::Submit([&] { while (!release) std::this_thread::yield(); });
	ThreadPool::Submit([&] { nested = runAll(20); release = true; });
	const auto start = std::chrono::steady_clock::now();
	// After ten seconds the wait gives up and frees the spinning workers itself, so that Stop can
	// join them.
	while (!release && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	release = true;
	ThreadPool::Stop();
	EXPECT_TRUE(nested);
}

TEST_F(PoolTest, JobsRunOnWorkers)
{
	ThreadPool::Start(4);
	std::atomic<int> done{0};
	std::mutex lock;
	std::vector<std::thread::id> threads;
	for (int i = 0; i < 200; i++)
	{
		ThreadPool::Submit([&] {
			{
				std::scoped_lock guard(lock);
				threads.push_back(std::this_thread::get_id());
			}
			done++;
		});
	}
	// Doubles as the wait for all 200 jobs.
	ThreadPool::Stop();
	EXPECT_EQ(done, 200);
	for (std::thread::id id : threads)
		EXPECT_NE(id, std::this_thread::get_id());
}

TEST(WorkerPoolCpus, APoolAsWideAsTheMachineKeepsAWorkerOnEachCpuButTheFirstWhenAsked)
{
	// The CPUs this thread may use, which can be fewer than the machine has.
	const std::vector<int> allowed = CpusOf(pthread_self());
	// The narrower pool below has two workers fewer than there are CPUs and still needs at least
	// one.
	if (allowed.size() < 3)
		GTEST_SKIP() << "needs three CPUs";
	std::set<int> held;
	for (const std::vector<int>& cpus : WorkerCpus(uint32_t(allowed.size() - 1), true))
	{
		ASSERT_EQ(cpus.size(), 1u);
		held.insert(cpus[0]);
	}
	// With CPUs 0 to 3 allowed, three workers must hold 1, 2 and 3; two on the same CPU would
	// leave the set too small.
	EXPECT_EQ(held, std::set<int>(allowed.begin() + 1, allowed.end())) << "one worker on each CPU but the first";

	struct Free
	{
		size_t Workers;
		bool Spread;
	};
	// One worker fewer, or no request to spread, leaves each worker free to run on every allowed
	// CPU.
	for (const Free& c : { Free{ allowed.size() - 2, true }, Free{ allowed.size() - 1, false } })
		for (const std::vector<int>& cpus : WorkerCpus(uint32_t(c.Workers), c.Spread))
			EXPECT_EQ(cpus, allowed) << c.Workers << " workers, spread " << c.Spread;
}
