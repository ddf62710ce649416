#include "Renderer/Renderer.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer/RendererAPI.h"

#include <array>
#include <atomic>
#include <memory>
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
	std::unique_ptr<RendererAPI> s_RendererAPI;

	// Outside the lock, so a task may submit further releases.
	void RunTasks(TaskList& tasks)
	{
		for (auto& task : tasks)
			task();
		tasks.clear();
	}
}

void Renderer::Init()
{
	s_RendererAPI = RendererAPI::Create();
	if (s_RendererAPI)
		s_RendererAPI->Init();
	Renderer2D::Init();
	Renderer3D::Init();
}

void Renderer::Shutdown()
{
	Renderer3D::Shutdown();
	Renderer2D::Shutdown();
	FlushResourceFreeQueues();
}

void Renderer::BeginFrame()
{
	TaskList tasks;
	{
		std::scoped_lock lock(s_ReleaseMutex);
		const uint32_t index = (s_FrameIndex.load(std::memory_order_relaxed) + 1) % FramesInFlight;
		s_FrameIndex.store(index, std::memory_order_relaxed);
		s_FrameNumber.fetch_add(1, std::memory_order_relaxed);
		tasks = std::exchange(s_ReleaseQueues[index], {});
	}
	RunTasks(tasks);
}

void Renderer::FlushResourceFreeQueues()
{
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

void Renderer::OnWindowResize(uint32_t width, uint32_t height)
{
	if (s_RendererAPI)
		s_RendererAPI->SetViewport(0, 0, width, height);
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
