/*
 * Builds the RendererAPI implementation that matches CurrentRendererAPI and gives the caller sole
 * ownership, or null when the selected API has no case here.
 */
#include "Renderer/RendererAPI.h"
#include "Platform/DirectX12/D3D12RendererAPI.h"
#include "Platform/OpenGL/GLRendererAPI.h"
#include "Platform/Vulkan/VulkanRendererAPI.h"

namespace Zelvane {

std::unique_ptr<RendererAPI> RendererAPI::Create()
{
	switch (CurrentRendererAPI)
	{
		case RendererAPIType::OpenGL: return std::make_unique<GLRendererAPI>();
		case RendererAPIType::Vulkan: return std::make_unique<VulkanRendererAPI>();
		case RendererAPIType::DirectX12: return std::make_unique<D3D12RendererAPI>();
		default: return nullptr;
	}
}

}
