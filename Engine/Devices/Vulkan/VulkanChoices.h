#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace Zelvane {

// The decisions of the device and swap-chain set-up as pure functions over what the driver
// reports, so that every branch can be tested without the hardware it describes.

struct PhysicalDeviceDescription
{
	VkPhysicalDeviceType Type = VK_PHYSICAL_DEVICE_TYPE_OTHER;
	int GraphicsFamily = -1; // first family with the graphics bit; -1 when none
	int PresentFamily = -1;  // first family that can present to the surface; -1 when none
	bool HasSwapchainExtension = false;
	bool HasVulkan13Features = false; // Vulkan 1.3 with dynamic rendering and synchronization2
};

struct PhysicalDeviceChoice
{
	int Index = -1; // -1 when no device qualifies
	uint32_t GraphicsFamily = 0;
	uint32_t PresentFamily = 0;
};

// The first qualifying discrete GPU, else the first qualifying device of any type. A device
// qualifies with both families, the swap-chain extension and the 1.3 features.
PhysicalDeviceChoice ChoosePhysicalDevice(const std::vector<PhysicalDeviceDescription>& devices);

// The first type in typeBits that has every requested flag; 0 when none has.
uint32_t FindMemoryTypeIndex(const VkPhysicalDeviceMemoryProperties& memory, uint32_t typeBits, VkMemoryPropertyFlags properties);

// B8G8R8A8_UNORM with SRGB_NONLINEAR when offered, else the first format reported.
VkSurfaceFormatKHR ChooseSurfaceFormat(const std::vector<VkSurfaceFormatKHR>& formats);
// FIFO with vsync; without it MAILBOX when offered, else FIFO.
VkPresentModeKHR ChoosePresentMode(const std::vector<VkPresentModeKHR>& modes, bool vsync);
// The surface's fixed extent when it has one, else the request clamped to its limits.
VkExtent2D ChooseSwapchainExtent(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t width, uint32_t height);
// One more than the minimum, within the maximum (0: none).
uint32_t ChooseSwapchainImageCount(const VkSurfaceCapabilitiesKHR& capabilities);

}
