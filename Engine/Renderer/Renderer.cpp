#include "Renderer/Renderer.h"
#include "Renderer/RendererAPI.h"

#include <array>
#include <mutex>
#include <utility>
#include <vector>

namespace Zelvane {

RendererAPIType CurrentRendererAPI = RendererAPIType::DirectX12;
int32_t GlobalTextureFilter = 1;

namespace {
	std::mutex s_ReleaseMutex;
	std::array<std::vector<std::function<void()>>, Renderer::FramesInFlight> s_ReleaseQueues;
	uint32_t s_FrameIndex = 0;

	void RunTasks(std::vector<std::function<void()>>& tasks)
	{
		for (auto& task : tasks)
			task();
	}

	std::vector<std::function<void()>> TakeSlot(uint32_t slot)
	{
		std::scoped_lock lock(s_ReleaseMutex);
		return std::exchange(s_ReleaseQueues[slot], {});
	}
}

void Renderer::Init()
{
}

void Renderer::Shutdown()
{
	for (uint32_t slot = 0; slot < FramesInFlight; slot++)
	{
		auto tasks = TakeSlot(slot);
		RunTasks(tasks);
	}
}

void Renderer::BeginFrame()
{
	std::vector<std::function<void()>> tasks;
	{
		std::scoped_lock lock(s_ReleaseMutex);
		s_FrameIndex = (s_FrameIndex + 1) % FramesInFlight;
		tasks = std::exchange(s_ReleaseQueues[s_FrameIndex], {});
	}
	RunTasks(tasks);
}

void Renderer::OnWindowResize(uint32_t width, uint32_t height)
{
}

const char* Renderer::GetAPIName()
{
	switch (CurrentRendererAPI)
	{
		case RendererAPIType::None: return "None";
		case RendererAPIType::OpenGL: return "OpenGL";
		case RendererAPIType::Vulkan: return "Vulkan";
		case RendererAPIType::DirectX12: return "DirectX12";
	}
	return "None";
}

void Renderer::SubmitResourceFree(std::function<void()> task)
{
	std::scoped_lock lock(s_ReleaseMutex);
	s_ReleaseQueues[s_FrameIndex].push_back(std::move(task));
}

uint32_t Renderer::GetCurrentFrameIndex()
{
	std::scoped_lock lock(s_ReleaseMutex);
	return s_FrameIndex;
}

}
