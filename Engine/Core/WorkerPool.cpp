#include "Core/WorkerPool.h"

#include <pthread.h>
#include <sched.h>

namespace Zelvane {

namespace {
	// The CPUs the calling thread may run on, lowest first; empty when they cannot be read.
	std::vector<int> AllowedCpus()
	{
		cpu_set_t set;
		CPU_ZERO(&set);
		std::vector<int> cpus;
		if (sched_getaffinity(0, sizeof(set), &set) != 0)
			return cpus;
		for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
			if (CPU_ISSET(cpu, &set))
				cpus.push_back(cpu);
		return cpus;
	}

	void KeepOnCpu(std::thread& thread, int cpu)
	{
		cpu_set_t set;
		CPU_ZERO(&set);
		CPU_SET(cpu, &set);
		pthread_setaffinity_np(thread.native_handle(), sizeof(set), &set);
	}
}

WorkerPool::WorkerPool(uint32_t threadCount, bool spreadOverCpus)
{
	m_Workers.reserve(threadCount);
	for (uint32_t i = 0; i < threadCount; i++)
		m_Workers.emplace_back([this] { WorkerLoop(); });
	// A pool as wide as the machine keeps one worker on each CPU but the first (left to the thread
	// that hands out the work). Woken together, free workers were often put on a CPU another
	// worker held and started milliseconds late. A narrower pool stays free to move, so that the
	// pools of several processes do not crowd the same CPUs.
	const std::vector<int> cpus = spreadOverCpus ? AllowedCpus() : std::vector<int>();
	if (cpus.size() == size_t(threadCount) + 1)
		for (uint32_t i = 0; i < threadCount; i++)
			KeepOnCpu(m_Workers[i], cpus[i + 1]);
}

WorkerPool::~WorkerPool()
{
	{
		std::scoped_lock lock(m_Lock);
		m_Stopping = true;
	}
	m_Wake.notify_all();
	for (std::thread& worker : m_Workers)
		worker.join();
}

void WorkerPool::Submit(Job job)
{
	{
		std::scoped_lock lock(m_Lock);
		m_Jobs.push_back(std::move(job));
	}
	m_Wake.notify_one();
}

void WorkerPool::WorkerLoop()
{
	while (true)
	{
		std::unique_lock lock(m_Lock);
		m_Wake.wait(lock, [this] { return m_Stopping || !m_Jobs.empty(); });
		if (m_Jobs.empty())
			return;
		Job job = std::move(m_Jobs.front());
		m_Jobs.pop_front();
		lock.unlock();
		job();
	}
}

}
