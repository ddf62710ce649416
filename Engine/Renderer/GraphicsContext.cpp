#include "Renderer/GraphicsContext.h"
#include "Renderer/RendererAPI.h"
#include "Platform/OpenGL/GLGraphicsContext.h"
#include "Platform/Vulkan/VulkanContext.h"

namespace Zelvane {

std::unique_ptr<GraphicsContext> GraphicsContext::Create(void* nativeWindow)
{
	switch (CurrentRendererAPI)
	{
		case RendererAPIType::OpenGL: return std::make_unique<GLGraphicsContext>(nativeWindow);
		case RendererAPIType::Vulkan: return std::make_unique<VulkanContext>(nativeWindow);
		// Direct3D 12 joins once its framebuffers, buffers, textures and command buffer exist.
		default: return nullptr;
	}
}

}
