/*
 * Builds the window's graphics context for the API selected in CurrentRendererAPI, passing on the
 * native window handle; the caller owns the result, which is null for an API without a case.
 */
#include "Renderer/GraphicsContext.h"
#include "Renderer/RendererAPI.h"
#include "Platform/DirectX12/D3D12Context.h"
#include "Platform/OpenGL/GLGraphicsContext.h"
#include "Platform/Vulkan/VulkanContext.h"

namespace Zelvane {

std::unique_ptr<GraphicsContext> GraphicsContext::Create(void* nativeWindow)
{
	switch (CurrentRendererAPI)
	{
		case RendererAPIType::OpenGL: return std::make_unique<GLGraphicsContext>(nativeWindow);
		case RendererAPIType::Vulkan: return std::make_unique<VulkanContext>(nativeWindow);
		case RendererAPIType::DirectX12: return std::make_unique<D3D12Context>(nativeWindow);
		default: return nullptr;
	}
}

}
