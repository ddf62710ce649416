#include "Core/ThreadPool.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Zelvane {

namespace {
	std::atomic<bool> s_Running{false};
	std::vector<std::thread> s_Workers;
	std::deque<ThreadPool::Job> s_Jobs;
	std::mutex s_Lock;
	std::condition_variable s_Wake;
}

uint32_t ThreadPool::ResolveThreadCount(int32_t requested, uint32_t hardwareThreads)
{
	int64_t count = requested < 0 ? int64_t(hardwareThreads) - 1 : requested;
	return count <= 0 ? 1u : uint32_t(count);
}

void ThreadPool::Start(int32_t threadCount)
{
	if (s_Running)
		return;
	const uint32_t count = ResolveThreadCount(threadCount, std::thread::hardware_concurrency());
	{
		std::scoped_lock lock(s_Lock);
		s_Running = true;
	}
	s_Workers.reserve(count);
	for (uint32_t i = 0; i < count; i++)
		s_Workers.emplace_back(WorkerLoop);
}

void ThreadPool::Stop()
{
	if (!s_Running)
		return;
	{
		std::scoped_lock lock(s_Lock);
		s_Running = false;
	}
	s_Wake.notify_all();
	for (std::thread& worker : s_Workers)
		worker.join();
	s_Workers.clear();
	std::scoped_lock lock(s_Lock);
	s_Jobs = {};
}

void ThreadPool::Submit(Job job)
{
	if (!s_Running)
	{
		job();
		return;
	}
	{
		std::scoped_lock lock(s_Lock);
		s_Jobs.push_back(std::move(job));
	}
	s_Wake.notify_one();
}

bool ThreadPool::IsRunning()
{
	return s_Running;
}

uint32_t ThreadPool::GetWorkerCount()
{
	return uint32_t(s_Workers.size());
}

void ThreadPool::WorkerLoop()
{
	while (true)
	{
		std::unique_lock lock(s_Lock);
		s_Wake.wait(lock, [] { return !s_Running || !s_Jobs.empty(); });
		if (!s_Running && s_Jobs.empty())
			return;
		Job job = std::move(s_Jobs.front());
		s_Jobs.pop_front();
		lock.unlock();
		job();
	}
}

}
