#include "Core/WorkerPool.h"

namespace Zelvane {

WorkerPool::WorkerPool(uint32_t threadCount)
{
	m_Workers.reserve(threadCount);
	for (uint32_t i = 0; i < threadCount; i++)
		m_Workers.emplace_back([this] { WorkerLoop(); });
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
