/*
 * Hands out GUI texture ids that are really Vulkan descriptor sets, each holding one combined
 * image and sampler. SetPool must supply a device and pool before Register can succeed, and Update
 * points an existing id at another image. One mutex guards the shared device, pool and layout.
 */
#include "Platform/Vulkan/VulkanGuiTextures.h"

#include "Platform/Vulkan/VulkanContext.h"

#include <mutex>

namespace Zelvane::VulkanGuiTextures {

namespace {
	std::mutex s_Mutex;
	VkDevice s_Device = VK_NULL_HANDLE;
	VkDescriptorPool s_Pool = VK_NULL_HANDLE;
	VkDescriptorSetLayout s_Layout = VK_NULL_HANDLE;
}

void SetPool(VkDevice device, VkDescriptorPool pool)
{
	std::scoped_lock lock(s_Mutex);
	// The old layout has to be destroyed on the device that made it, so this comes before s_Device
	// is replaced, and that device must still be alive.
	if (s_Layout)
		vkDestroyDescriptorSetLayout(s_Device, s_Layout, nullptr);
	s_Layout = VK_NULL_HANDLE;
	s_Device = device;
	s_Pool = pool;
	// Passing null for either one shuts registration down: with no layout, Register returns 0.
	if (!device || !pool)
		return;
	VkDescriptorSetLayoutBinding binding{};
	binding.binding = 0;
	binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
	binding.descriptorCount = 1;
	binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
	VkDescriptorSetLayoutCreateInfo info{ VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO };
	info.bindingCount = 1;
	info.pBindings = &binding;
	if (!VulkanCheck(vkCreateDescriptorSetLayout(device, &info, nullptr, &s_Layout), "Creating the GUI texture layout"))
		s_Layout = VK_NULL_HANDLE;
}

VkDescriptorSetLayout GetLayout()
{
	std::scoped_lock lock(s_Mutex);
	return s_Layout;
}

uint64_t Register(VkSampler sampler, VkImageView view)
{
	std::unique_lock lock(s_Mutex);
	if (!s_Layout || !view)
		return 0;
	VkDescriptorSetAllocateInfo info{ VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO };
	info.descriptorPool = s_Pool;
	info.descriptorSetCount = 1;
	info.pSetLayouts = &s_Layout;
	VkDescriptorSet set = VK_NULL_HANDLE;
	if (!VulkanCheck(vkAllocateDescriptorSets(s_Device, &info, &set), "Allocating a GUI texture id"))
		return 0;
	// Update takes the same non-recursive mutex, so holding it here would deadlock.
	lock.unlock();
	const uint64_t id = reinterpret_cast<uint64_t>(set);
	Update(id, sampler, view);
	return id;
}

void Update(uint64_t id, VkSampler sampler, VkImageView view)
{
	std::scoped_lock lock(s_Mutex);
	if (!s_Device || id == 0 || !view)
		return;
	// The image has to be in this layout by the time the GUI samples it.
	VkDescriptorImageInfo image{ sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL };
	VkWriteDescriptorSet write{ VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET };
	write.dstSet = reinterpret_cast<VkDescriptorSet>(id);
	write.dstBinding = 0;
	write.descriptorCount = 1;
	write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
	write.pImageInfo = &image;
	vkUpdateDescriptorSets(s_Device, 1, &write, 0, nullptr);
}

}
