/*
 * Maps CurrentRendererAPI to the back end's renderer object and to its capabilities. The two
 * switches must stay in step, so that a new API gets a case in both.
 */
#include "Renderer/RendererAPI.h"
#include "Renderer/RendererCapabilities.h"
#include "Devices/DirectX12/D3D12RendererAPI.h"
#include "Devices/OpenGL/GLRendererAPI.h"
#include "Devices/Vulkan/VulkanRendererAPI.h"

namespace Zelvane {

std::unique_ptr<RendererAPI> RendererAPI::Create()
{
	switch (CurrentRendererAPI)
	{
		case RendererAPIType::OpenGL: return std::make_unique<GLRendererAPI>();
		case RendererAPIType::Vulkan: return std::make_unique<VulkanRendererAPI>();
		case RendererAPIType::DirectX12: return std::make_unique<D3D12RendererAPI>();
		// Without a known API there is no renderer, so callers have to expect null.
		default: return nullptr;
	}
}

// Returns a reference to static data, which needs no renderer object to exist.
const RendererCapabilities& GetRendererCapabilities()
{
	// No device: nothing is drawn or made, and workers may finish what they decode.
	static const RendererCapabilities none{};
	switch (CurrentRendererAPI)
	{
		case RendererAPIType::OpenGL: return GLRendererAPI::Capabilities;
		case RendererAPIType::Vulkan: return VulkanRendererAPI::Capabilities;
		case RendererAPIType::DirectX12: return D3D12RendererAPI::Capabilities;
		default: return none;
	}
}

}
