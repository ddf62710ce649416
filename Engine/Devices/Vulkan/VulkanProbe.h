#pragma once

#include "Devices/Vulkan/VulkanChoices.h"

#include <vulkan/vulkan.h>

#include <functional>
#include <vector>

namespace Zelvane {

// The instance's physical devices, in the loader's order.
std::vector<VkPhysicalDevice> EnumeratePhysicalDevices(VkInstance instance);

// A device as the context judges it; canPresent tells whether a queue family can present.
PhysicalDeviceDescription DescribePhysicalDevice(VkPhysicalDevice device, const std::function<bool(uint32_t family)>& canPresent);

// What the start-up probe asks of the loader and the driver, so that a test can answer instead.
class VulkanProbeQueries
{
public:
	virtual ~VulkanProbeQueries() = default;
	// An instance with the extensions window surfaces need; false when none can be made.
	virtual bool CreateInstance() = 0;
	// The instance's devices, presenting to this system's windows.
	virtual std::vector<PhysicalDeviceDescription> DescribeDevices() = 0;
	virtual void DestroyInstance() = 0;
};

enum class VulkanStart
{
	Unavailable,
	OnGpu,
	CpuOnly, // every device the context could use is a CPU rasteriser
};

// Whether the Vulkan context could start: an instance with the surface extensions and a device it
// would choose (graphics and presenting families, VK_KHR_swapchain, the 1.3 features), and on what
// kind of device. Nothing is kept.
VulkanStart ProbeVulkanStart(VulkanProbeQueries& queries);
// The same, asked of the machine's loader and driver.
VulkanStart ProbeVulkanStart();

}
