#include "Devices/PresentableAPI.h"

#include "Core/Log.h"
#include "Devices/Vulkan/VulkanProbe.h"

#include <functional>

namespace Zelvane {

namespace {
	RendererAPIType Choose(RendererAPIType selected, bool askedBySwitch, const std::function<bool()>& vulkanCanStart)
	{
		if (selected != RendererAPIType::DirectX12)
			return selected;
		if (askedBySwitch)
		{
			ZV_CORE_WARN("[D3D12] The stand-in device draws nothing to the window; start with -OpenGL or -Vulkan to see the game.");
			return RendererAPIType::DirectX12;
		}
		const bool vulkan = vulkanCanStart();
		ZV_CORE_INFO("[D3D12] Direct3D 12 cannot present on this platform; using {0}.", vulkan ? "Vulkan" : "OpenGL");
		return vulkan ? RendererAPIType::Vulkan : RendererAPIType::OpenGL;
	}
}

RendererAPIType PresentableAPI(RendererAPIType selected, bool askedBySwitch)
{
	return Choose(selected, askedBySwitch, [] { return VulkanCanStart(); });
}

RendererAPIType PresentableAPI(RendererAPIType selected, bool askedBySwitch, VulkanProbeQueries& queries)
{
	return Choose(selected, askedBySwitch, [&] { return VulkanCanStart(queries); });
}

}
