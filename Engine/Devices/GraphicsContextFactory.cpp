/*
 * Picks the graphics context class and the window hints that match CurrentRendererAPI. The window
 * comes first: its creator works through the attempts in order, then hands the native window to
 * Create. Both read the same global, so it must not change in between.
 */
#include "Renderer/GraphicsContext.h"
#include "Renderer/RendererAPI.h"
#include "Devices/DirectX12/D3D12Context.h"
#include "Devices/OpenGL/GLGraphicsContext.h"
#include "Devices/Vulkan/VulkanContext.h"

#include <GLFW/glfw3.h>

namespace Zelvane {

std::unique_ptr<GraphicsContext> GraphicsContext::Create(void* nativeWindow)
{
	switch (CurrentRendererAPI)
	{
		case RendererAPIType::OpenGL: return std::make_unique<GLGraphicsContext>(nativeWindow);
		case RendererAPIType::Vulkan: return std::make_unique<VulkanContext>(nativeWindow);
		case RendererAPIType::DirectX12: return std::make_unique<D3D12Context>(nativeWindow);
		// An API without a case here yields null, which the caller has to handle.
		default: return nullptr;
	}
}

std::vector<WindowAttempt> GraphicsContext::WindowAttempts()
{
	// GLFW makes an OpenGL context by default, so the other back ends must ask for none.
	if (CurrentRendererAPI != RendererAPIType::OpenGL)
		return { { [] { glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API); }, {} } };
	// Drivers that cannot give 4.6 (Mesa's software renderer) refuse the window; try the next version.
	std::vector<WindowAttempt> attempts;
	// Each lambda copies its version, so it can run after the loop has ended.
	for (const GLContextVersion& version : GLGraphicsContext::ContextVersions)
		attempts.push_back({ [version] { GLGraphicsContext::ApplyWindowHints(version.Major, version.Minor); },
			"No OpenGL " + std::to_string(version.Major) + "." + std::to_string(version.Minor) + " context for the window" });
	return attempts;
}

}
