#pragma once

#include <cstdint>
#include <functional>

namespace Zelvane {

// The process-wide worker pool for background jobs (image decoding of the asset loader).
class ThreadPool
{
public:
	using Job = std::function<void()>;

	// A negative count means hardware threads minus one; the result is at least one.
	static void Start(int32_t threadCount);
	// Runs the jobs still queued, then joins the workers in creation order.
	static void Stop();
	// Queues the job while running; otherwise runs it at once on the caller.
	static void Submit(Job job);

	static bool IsRunning();
	static uint32_t GetWorkerCount();
	static uint32_t ResolveThreadCount(int32_t requested, uint32_t hardwareThreads);
};

}
