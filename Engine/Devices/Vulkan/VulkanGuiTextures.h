#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>

namespace Zelvane {

// Texture ids for the GUI's Vulkan back end: one descriptor set (binding 0, a combined image
// sampler) per shown image, from the pool the GUI layer set up. This GUI library version has no
// call that makes such sets itself.
namespace VulkanGuiTextures {
	// Called by the GUI layer with its pool, and with null handles when it shuts down. The pool
	// must allow freeing single sets.
	void SetPool(VkDevice device, VkDescriptorPool pool);
	// 0 while the GUI runs no Vulkan back end or the set cannot be made.
	uint64_t Register(VkSampler sampler, VkImageView view);
	// Points an existing id at another image, keeping the id.
	void Update(uint64_t id, VkSampler sampler, VkImageView view);
	// Gives the id back once no frame in flight can still draw it (through the release queue).
	void Release(uint64_t id);
	// The set that id 0 draws: a transparent black image, as Direct3D 12's null view samples.
	// Null while no pool is set.
	VkDescriptorSet GetNullSet();
	// The layout of every id's set; null while no pool is set.
	VkDescriptorSetLayout GetLayout();
}

}
