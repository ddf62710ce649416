#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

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
	// Runs body for every index below count, on the workers and on the caller, and returns when
	// all have run. Safe from a worker: the caller takes the indices no one has taken yet.
	static void ForEach(size_t count, const std::function<void(size_t)>& body);
	// Submits work and returns the future of its result.
	template<typename Work>
	static std::future<std::invoke_result_t<Work>> Async(Work work)
	{
		auto task = std::make_shared<std::packaged_task<std::invoke_result_t<Work>()>>(std::move(work));
		std::future<std::invoke_result_t<Work>> result = task->get_future();
		Submit([task] { (*task)(); });
		return result;
	}

	static bool IsRunning();
	static uint32_t GetWorkerCount();
	static uint32_t ResolveThreadCount(int32_t requested, uint32_t hardwareThreads);
};

}
