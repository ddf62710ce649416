#include "Core/ThreadPool.h"

#include "Core/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Zelvane {

namespace {
	// Held while the pool is swapped, so that a Submit never reaches a pool being torn down.
	std::mutex s_PoolLock;
	std::unique_ptr<WorkerPool> s_Pool;
}

uint32_t ThreadPool::ResolveThreadCount(int32_t requested, uint32_t hardwareThreads)
{
	int64_t count = requested < 0 ? int64_t(hardwareThreads) - 1 : requested;
	return count <= 0 ? 1u : uint32_t(count);
}

void ThreadPool::Start(int32_t threadCount)
{
	std::scoped_lock lock(s_PoolLock);
	if (!s_Pool)
		s_Pool = std::make_unique<WorkerPool>(ResolveThreadCount(threadCount, std::thread::hardware_concurrency()), true);
}

void ThreadPool::Stop()
{
	std::unique_ptr<WorkerPool> pool;
	{
		std::scoped_lock lock(s_PoolLock);
		pool = std::move(s_Pool);
	}
	// Outside the lock: a draining job that submits more runs it inline.
	pool.reset();
}

void ThreadPool::Submit(Job job)
{
	{
		std::scoped_lock lock(s_PoolLock);
		if (s_Pool)
		{
			s_Pool->Submit(std::move(job));
			return;
		}
	}
	job();
}

namespace {
	// One ForEach: helpers still queued when it ends find no index left and touch nothing else.
	struct ForEachRun
	{
		ForEachRun(size_t count, const std::function<void(size_t)>& body) : Count(count), Body(body) {}

		// Runs indices until none is left.
		void Help()
		{
			for (size_t index = Next.fetch_add(1, std::memory_order_relaxed); index < Count; index = Next.fetch_add(1, std::memory_order_relaxed))
			{
				Body(index);
				if (Done.fetch_add(1, std::memory_order_acq_rel) + 1 == Count)
				{
					std::scoped_lock lock(Mutex);
					Finished.notify_all();
				}
			}
		}

		const size_t Count;
		const std::function<void(size_t)>& Body; // called only while the caller waits
		std::atomic<size_t> Next = 0;
		std::atomic<size_t> Done = 0;
		std::mutex Mutex;
		std::condition_variable Finished;
	};
}

void ThreadPool::ForEach(size_t count, const std::function<void(size_t)>& body)
{
	if (count == 0)
		return;
	const auto run = std::make_shared<ForEachRun>(count, body);
	const size_t helpers = std::min<size_t>(count - 1, GetWorkerCount());
	for (size_t i = 0; i < helpers; i++)
		Submit([run] { run->Help(); });
	run->Help();
	std::unique_lock lock(run->Mutex);
	run->Finished.wait(lock, [&] { return run->Done.load(std::memory_order_acquire) == count; });
}

bool ThreadPool::IsRunning()
{
	std::scoped_lock lock(s_PoolLock);
	return s_Pool != nullptr;
}

uint32_t ThreadPool::GetWorkerCount()
{
	std::scoped_lock lock(s_PoolLock);
	return s_Pool ? s_Pool->GetWorkerCount() : 0u;
}

}
