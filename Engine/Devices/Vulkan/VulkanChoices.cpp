/*
 * Turns what the driver reports into the choices needed to set up a device and swapchain. The
 * functions make no Vulkan calls and keep no state, so equal input gives equal results and they
 * can be called in any order.
 */
#include "Devices/Vulkan/VulkanChoices.h"

#include <algorithm>

namespace Zelvane {

PhysicalDeviceChoice ChoosePhysicalDevice(const std::vector<PhysicalDeviceDescription>& devices)
{
	PhysicalDeviceChoice choice;
	for (size_t i = 0; i < devices.size(); i++)
	{
		const PhysicalDeviceDescription& device = devices[i];
		if (device.GraphicsFamily < 0 || device.PresentFamily < 0 || !device.HasSwapchainExtension || !device.HasVulkan13Features)
			continue;
		const bool discrete = device.Type == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
		// A negative Index means nothing has been picked yet. With a qualifying integrated GPU at
		// 0 and a discrete one at 2, Index goes from 0 to 2 and the loop ends.
		if (choice.Index < 0 || discrete)
			choice = { static_cast<int>(i), static_cast<uint32_t>(device.GraphicsFamily), static_cast<uint32_t>(device.PresentFamily) };
		if (discrete)
			break;
	}
	return choice;
}

uint32_t FindMemoryTypeIndex(const VkPhysicalDeviceMemoryProperties& memory, uint32_t typeBits, VkMemoryPropertyFlags properties)
{
	for (uint32_t i = 0; i < memory.memoryTypeCount; i++)
	{
		if ((typeBits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & properties) == properties)
			return i;
	}
	return 0;
}

VkSurfaceFormatKHR ChooseSurfaceFormat(const std::vector<VkSurfaceFormatKHR>& formats)
{
	for (const VkSurfaceFormatKHR& format : formats)
	{
		if (format.format == VK_FORMAT_B8G8R8A8_UNORM && format.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
			return format;
	}
	return formats.empty() ? VkSurfaceFormatKHR{ VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR } : formats.front();
}

VkPresentModeKHR ChoosePresentMode(const std::vector<VkPresentModeKHR>& modes, bool vsync)
{
	if (!vsync && std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_MAILBOX_KHR) != modes.end())
		return VK_PRESENT_MODE_MAILBOX_KHR;
	// Vulkan requires every surface to support FIFO, so it needs no search.
	return VK_PRESENT_MODE_FIFO_KHR;
}

VkExtent2D ChooseSwapchainExtent(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t width, uint32_t height)
{
	// A width of UINT32_MAX is how Vulkan says that the swapchain decides the surface's size.
	if (capabilities.currentExtent.width != UINT32_MAX)
		return capabilities.currentExtent;
	return { std::clamp(width, capabilities.minImageExtent.width, capabilities.maxImageExtent.width),
		std::clamp(height, capabilities.minImageExtent.height, capabilities.maxImageExtent.height) };
}

uint32_t ChooseSwapchainImageCount(const VkSurfaceCapabilitiesKHR& capabilities)
{
	// With a minimum of 2, a maximum of 3 gives 3, a maximum of 2 gives 2, and 0 gives 3.
	const uint32_t count = capabilities.minImageCount + 1;
	return capabilities.maxImageCount != 0 ? std::min(count, capabilities.maxImageCount) : count;
}

}
