/*
 * Finds out, before a real context exists, whether Vulkan could start on this machine and whether
 * that would be on a GPU or a CPU rasteriser. ProbeVulkanStart makes a throwaway instance through
 * a VulkanProbeQueries, collects plain descriptions of its devices, destroys the instance and lets
 * ChoosePhysicalDevice judge the descriptions. LoaderQueries answers with the real loader and
 * GLFW. The calls have to run in the order create, describe, destroy, as the middle one uses the
 * instance.
 */
#include "Devices/Vulkan/VulkanProbe.h"

#include <GLFW/glfw3.h>

#include <cstring>
#include <vector>

namespace Zelvane {

namespace {
	class LoaderQueries : public VulkanProbeQueries
	{
	public:
		bool CreateInstance() override
		{
			// GLFW stays initialised for the window that follows; it ends with the last window.
			uint32_t count = 0;
			// When glfwInit fails the extension query is skipped, and the null then reports Vulkan
			// as unavailable.
			const char** extensions = glfwInit() ? glfwGetRequiredInstanceExtensions(&count) : nullptr;
			if (!extensions)
				return false;
			VkApplicationInfo application{ VK_STRUCTURE_TYPE_APPLICATION_INFO };
			application.apiVersion = VK_API_VERSION_1_3;
			VkInstanceCreateInfo info{ VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO };
			info.pApplicationInfo = &application;
			info.enabledExtensionCount = count;
			info.ppEnabledExtensionNames = extensions;
			return vkCreateInstance(&info, nullptr, &m_Instance) == VK_SUCCESS;
		}
		std::vector<PhysicalDeviceDescription> DescribeDevices() override
		{
			std::vector<PhysicalDeviceDescription> descriptions;
			for (VkPhysicalDevice device : EnumeratePhysicalDevices(m_Instance))
				descriptions.push_back(DescribePhysicalDevice(device, [&](uint32_t family) {
					return glfwGetPhysicalDevicePresentationSupport(m_Instance, device, family) == GLFW_TRUE;
				}));
			return descriptions;
		}
		void DestroyInstance() override
		{
			vkDestroyInstance(m_Instance, nullptr);
			m_Instance = VK_NULL_HANDLE;
		}

	private:
		VkInstance m_Instance = VK_NULL_HANDLE;
	};
}

std::vector<VkPhysicalDevice> EnumeratePhysicalDevices(VkInstance instance)
{
	uint32_t count = 0;
	vkEnumeratePhysicalDevices(instance, &count, nullptr);
	std::vector<VkPhysicalDevice> devices(count);
	vkEnumeratePhysicalDevices(instance, &count, devices.data());
	// The second call may write fewer handles than the first one counted, so the vector is cut to
	// the count it returned.
	devices.resize(count);
	return devices;
}

PhysicalDeviceDescription DescribePhysicalDevice(VkPhysicalDevice device, const std::function<bool(uint32_t family)>& canPresent)
{
	PhysicalDeviceDescription description;
	VkPhysicalDeviceProperties properties;
	vkGetPhysicalDeviceProperties(device, &properties);
	description.Type = properties.deviceType;

	uint32_t familyCount = 0;
	vkGetPhysicalDeviceQueueFamilyProperties(device, &familyCount, nullptr);
	std::vector<VkQueueFamilyProperties> families(familyCount);
	vkGetPhysicalDeviceQueueFamilyProperties(device, &familyCount, families.data());
	// A negative index means not found yet, so the first match of each kind stays. With graphics
	// on families 0 and 2 and presenting on 1 and 2, the result is 0 and 1; the swapchain handles
	// such a split with concurrent sharing.
	for (uint32_t i = 0; i < familyCount; i++)
	{
		if (description.GraphicsFamily < 0 && (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT))
			description.GraphicsFamily = static_cast<int>(i);
		if (description.PresentFamily < 0 && canPresent(i))
			description.PresentFamily = static_cast<int>(i);
	}

	uint32_t extensionCount = 0;
	vkEnumerateDeviceExtensionProperties(device, nullptr, &extensionCount, nullptr);
	std::vector<VkExtensionProperties> extensions(extensionCount);
	vkEnumerateDeviceExtensionProperties(device, nullptr, &extensionCount, extensions.data());
	for (const VkExtensionProperties& extension : extensions)
		if (std::strcmp(extension.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0)
			description.HasSwapchainExtension = true;

	// The 1.3 feature structure may be chained only for a device that reports at least that
	// version. For an older one HasVulkan13Features keeps its initial value.
	if (properties.apiVersion >= VK_API_VERSION_1_3)
	{
		VkPhysicalDeviceVulkan13Features features13{ VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES };
		VkPhysicalDeviceFeatures2 features{ VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2 };
		features.pNext = &features13;
		vkGetPhysicalDeviceFeatures2(device, &features);
		description.HasVulkan13Features = features13.dynamicRendering && features13.synchronization2;
	}
	return description;
}

VulkanStart ProbeVulkanStart(VulkanProbeQueries& queries)
{
	if (!queries.CreateInstance())
		return VulkanStart::Unavailable;
	std::vector<PhysicalDeviceDescription> devices = queries.DescribeDevices();
	// The descriptions hold no use of the instance any more, so it can go before they are judged.
	queries.DestroyInstance();
	// The full list is judged first. If it holds a GPU that does not qualify and a CPU rasteriser
	// that does, this test passes, the second choice below finds nothing, and the answer is
	// CpuOnly.
	if (ChoosePhysicalDevice(devices).Index < 0)
		return VulkanStart::Unavailable;
	// A GPU that qualifies, once the CPU rasterisers are set aside?
	std::erase_if(devices, [](const PhysicalDeviceDescription& device) { return device.Type == VK_PHYSICAL_DEVICE_TYPE_CPU; });
	return ChoosePhysicalDevice(devices).Index >= 0 ? VulkanStart::OnGpu : VulkanStart::CpuOnly;
}

VulkanStart ProbeVulkanStart()
{
	LoaderQueries queries;
	return ProbeVulkanStart(queries);
}

}
