/*
 * Hands out descriptor sets as integer ids the GUI can carry as texture ids. SetPool must come
 * first: it creates the layout that Register allocates with, then registers a 1x1 image as the
 * null set. Register allocates and calls Update to write the image in, while Release queues the
 * free for later. One mutex guards the device, pool, layout and ids across these calls.
 */
#include "Devices/Vulkan/VulkanGuiTextures.h"

#include "Devices/Vulkan/VulkanContext.h"
#include "Devices/Vulkan/VulkanTexture.h"
#include "Renderer/Renderer.h"

#include <mutex>
#include <unordered_set>

namespace Zelvane::VulkanGuiTextures {

namespace {
	std::mutex s_Mutex;
	VkDevice s_Device = VK_NULL_HANDLE;
	VkDescriptorPool s_Pool = VK_NULL_HANDLE;
	VkDescriptorSetLayout s_Layout = VK_NULL_HANDLE;
	// Ids of the current pool: a release queued before the pool changed must not free into another.
	std::unordered_set<uint64_t> s_Live;
	// Held here so that the view the null set refers to stays alive.
	Ref<VulkanTexture2D> s_NullImage;
	uint64_t s_NullId = 0;
}

// Replaces all state. Ids from the earlier pool are forgotten, not freed one by one; their sets go
// when the pool's owner destroys it.
void SetPool(VkDevice device, VkDescriptorPool pool)
{
	{
		std::scoped_lock lock(s_Mutex);
		// Uses the old s_Device, so this must precede its replacement below.
		if (s_Layout)
			vkDestroyDescriptorSetLayout(s_Device, s_Layout, nullptr);
		s_Layout = VK_NULL_HANDLE;
		s_Device = device;
		s_Pool = pool;
		s_Live.clear();
		s_NullId = 0;
		if (device && pool)
		{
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
	}
	// Made outside the lock: its upload goes through the context, not through these ids.
	s_NullImage = nullptr;
	if (!s_Layout)
		return;
	s_NullImage = Ref<VulkanTexture2D>::Create(1, 1, TextureSpecification{}, TextureOptions{});
	s_NullImage->Fill(0);
	// Register takes the mutex itself, and it is not recursive, so it must not be held here.
	const uint64_t id = Register(s_NullImage->GetSampler(), s_NullImage->GetImageView());
	std::scoped_lock lock(s_Mutex);
	s_NullId = id;
}

VkDescriptorSetLayout GetLayout()
{
	std::scoped_lock lock(s_Mutex);
	return s_Layout;
}

VkDescriptorSet GetNullSet()
{
	std::scoped_lock lock(s_Mutex);
	return reinterpret_cast<VkDescriptorSet>(s_NullId);
}

uint64_t Register(VkSampler sampler, VkImageView view)
{
	// A unique_lock, because it has to be let go before Update locks the same mutex.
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
	// The id is the handle's own value, so it casts straight back to a set, and 0 can mean none.
	const uint64_t id = reinterpret_cast<uint64_t>(set);
	s_Live.insert(id);
	lock.unlock();
	Update(id, sampler, view);
	return id;
}

void Update(uint64_t id, VkSampler sampler, VkImageView view)
{
	std::scoped_lock lock(s_Mutex);
	if (!s_Device || id == 0 || !view)
		return;
	// The image must be in this layout whenever the GUI samples it.
	VkDescriptorImageInfo image{ sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL };
	VkWriteDescriptorSet write{ VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET };
	write.dstSet = reinterpret_cast<VkDescriptorSet>(id);
	write.dstBinding = 0;
	write.descriptorCount = 1;
	write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
	write.pImageInfo = &image;
	vkUpdateDescriptorSets(s_Device, 1, &write, 0, nullptr);
}

void Release(uint64_t id)
{
	if (id == 0)
		return;
	Renderer::SubmitResourceFree([id] {
		std::scoped_lock lock(s_Mutex);
		// Erasing nothing means the id was already freed or belonged to an earlier pool, so there
		// is nothing to free.
		if (s_Live.erase(id) == 0)
			return;
		const VkDescriptorSet set = reinterpret_cast<VkDescriptorSet>(id);
		VulkanCheck(vkFreeDescriptorSets(s_Device, s_Pool, 1, &set), "Freeing a GUI texture id");
	});
}

}
