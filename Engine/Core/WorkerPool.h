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

	// spreadOverCpus: a pool as wide as the machine keeps one worker on each CPU but the first
	// (for the process-wide pool only, so that two pools do not share the same CPUs).
	explicit WorkerPool(uint32_t threadCount, bool spreadOverCpus = false);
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
