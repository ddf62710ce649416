/*
 * Delays the release of GPU objects by one full turn of the frame slots. SubmitResourceFree adds a
 * task to the current slot's queue; BeginFrame steps to the next slot and runs what was left
 * there, while FlushResourceFreeQueues empties the slots without waiting. One mutex guards the
 * queues and the slot change, and tasks run after it is let go.
 */
#include "Renderer/Renderer.h"
#include "Renderer/RendererAPI.h"

#include <array>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace Zelvane {

RendererAPIType CurrentRendererAPI = RendererAPIType::DirectX12;
int32_t GlobalTextureFilter = 1;

namespace {
	using TaskList = std::vector<std::function<void()>>;

	std::mutex s_ReleaseMutex;
	std::array<TaskList, Renderer::FramesInFlight> s_ReleaseQueues;
	std::atomic<uint64_t> s_FrameNumber = 0;

	// Outside the lock, so a task may submit further releases.
	void RunTasks(TaskList& tasks)
	{
		for (auto& task : tasks)
			task();
		tasks.clear();
	}
}

void Renderer::BeginFrame()
{
	TaskList tasks;
	{
		std::scoped_lock lock(s_ReleaseMutex);
		// With three slots, a task queued at index 1 waits while the index goes to 2 and 0, and
		// runs when it returns to 1.
		const uint32_t index = (s_FrameIndex.load(std::memory_order_relaxed) + 1) % FramesInFlight;
		s_FrameIndex.store(index, std::memory_order_relaxed);
		s_FrameNumber.fetch_add(1, std::memory_order_relaxed);
		tasks = std::exchange(s_ReleaseQueues[index], {});
	}
	RunTasks(tasks);
}

void Renderer::FlushResourceFreeQueues()
{
	// A task that submits another release during the flush leaves it queued for a later BeginFrame
	// or flush.
	TaskList tasks;
	{
		std::scoped_lock lock(s_ReleaseMutex);
		for (auto& slot : s_ReleaseQueues)
		{
			for (auto& task : slot)
				tasks.push_back(std::move(task));
			slot.clear();
		}
	}
	RunTasks(tasks);
}

std::string Renderer::GetAPIName()
{
	switch (CurrentRendererAPI)
	{
		case RendererAPIType::None: return "None";
		case RendererAPIType::OpenGL: return "OpenGL";
		case RendererAPIType::Vulkan: return "Vulkan";
		case RendererAPIType::DirectX12: return "DirectX12";
	}
	return {};
}

void Renderer::SubmitResourceFree(std::function<void()>&& task)
{
	std::scoped_lock lock(s_ReleaseMutex);
	s_ReleaseQueues[s_FrameIndex.load(std::memory_order_relaxed)].push_back(std::move(task));
}

uint64_t Renderer::GetFrameNumber()
{
	return s_FrameNumber.load(std::memory_order_relaxed);
}

}
