/*
 * Builds the back end that CurrentRendererAPI selects at the time of the call; the caller owns the
 * result.
 */
#include "Renderer/RendererAPI.h"
#include "Platform/OpenGL/GLRendererAPI.h"
#include "Platform/Vulkan/VulkanRendererAPI.h"

namespace Zelvane {

std::unique_ptr<RendererAPI> RendererAPI::Create()
{
	switch (CurrentRendererAPI)
	{
		case RendererAPIType::OpenGL: return std::make_unique<GLRendererAPI>();
		case RendererAPIType::Vulkan: return std::make_unique<VulkanRendererAPI>();
		// None and DirectX12 both end here.
		default: return nullptr;
	}
}

}
