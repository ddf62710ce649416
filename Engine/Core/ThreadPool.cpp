#include "Core/ThreadPool.h"

#include "Core/WorkerPool.h"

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
