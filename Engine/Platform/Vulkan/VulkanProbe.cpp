/*
 * Tests for Vulkan by creating a temporary 1.3 instance without layers or extensions, counting its
 * physical devices and destroying it again.
 */
#include "Platform/Vulkan/VulkanProbe.h"

#include <vulkan/vulkan.h>

namespace Zelvane {

bool VulkanCanStart()
{
	VkApplicationInfo application{ VK_STRUCTURE_TYPE_APPLICATION_INFO };
	application.apiVersion = VK_API_VERSION_1_3;
	VkInstanceCreateInfo info{ VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO };
	info.pApplicationInfo = &application;
	VkInstance instance = VK_NULL_HANDLE;
	if (vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS)
		return false;
	uint32_t devices = 0;
	// The null list asks for the count alone.
	const bool found = vkEnumeratePhysicalDevices(instance, &devices, nullptr) == VK_SUCCESS && devices > 0;
	vkDestroyInstance(instance, nullptr);
	return found;
}

}
