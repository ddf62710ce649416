/*
 * Replaces a Direct3D 12 selection by an API that can show a picture, unless a switch asked for
 * it. Both public overloads run the same Choose and differ only in how the Vulkan probe gets its
 * answers, which they pass in as a callable.
 */
#include "Devices/PresentableAPI.h"

#include "Core/Log.h"
#include "Devices/Vulkan/VulkanProbe.h"

#include <functional>

namespace Zelvane {

namespace {
	RendererAPIType Choose(RendererAPIType selected, bool askedBySwitch, const std::function<VulkanStart()>& probeVulkan)
	{
		if (selected != RendererAPIType::DirectX12)
			return selected;
		if (askedBySwitch)
		{
			ZV_CORE_WARN("[D3D12] The stand-in device draws nothing to the window; start with -OpenGL or -Vulkan to see the game.");
			return RendererAPIType::DirectX12;
		}
		// The probe runs only once a substitute is needed, so the early returns above never pay
		// for it.
		const VulkanStart start = probeVulkan();
		// On a CPU rasteriser the OpenGL frame takes about half the time of the Vulkan one.
		if (start == VulkanStart::CpuOnly)
			ZV_CORE_INFO("[Renderer] The only Vulkan device is a CPU rasteriser, where OpenGL draws faster; pass -Vulkan to use it anyway.");
		// Only a start on a GPU selects Vulkan; every other probe result leads to OpenGL.
		const bool vulkan = start == VulkanStart::OnGpu;
		ZV_CORE_INFO("[D3D12] Direct3D 12 cannot present on this platform; using {0}.", vulkan ? "Vulkan" : "OpenGL");
		return vulkan ? RendererAPIType::Vulkan : RendererAPIType::OpenGL;
	}
}

RendererAPIType PresentableAPI(RendererAPIType selected, bool askedBySwitch)
{
	return Choose(selected, askedBySwitch, [] { return ProbeVulkanStart(); });
}

RendererAPIType PresentableAPI(RendererAPIType selected, bool askedBySwitch, VulkanProbeQueries& queries)
{
	return Choose(selected, askedBySwitch, [&] { return ProbeVulkanStart(queries); });
}

}
