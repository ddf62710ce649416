#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Zelvane {

// A fixed set of threads taking queued jobs in the order they came.
class WorkerPool
{
public:
	using Job = std::function<void()>;

	explicit WorkerPool(uint32_t threadCount);
	// Runs the jobs still queued, then joins the workers in creation order.
	~WorkerPool();
	WorkerPool(const WorkerPool&) = delete;
	WorkerPool& operator=(const WorkerPool&) = delete;

	void Submit(Job job);
	uint32_t GetWorkerCount() const { return uint32_t(m_Workers.size()); }

private:
	void WorkerLoop();

	std::vector<std::thread> m_Workers;
	std::deque<Job> m_Jobs;
	std::mutex m_Lock;
	std::condition_variable m_Wake;
	bool m_Stopping = false;
};

}
