/*
 * Records Vulkan image layout changes. A caller picks a VulkanImageTransition, often one of the
 * shared constants, adds a subresource range if the default does not fit, and RecordImageBarrier
 * writes the barrier into the command buffer.
 */
#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>

namespace Zelvane {

// The constants below fill this by position: old and new layout, then source and destination
// access, then source and destination stage. Reordering fields would silently break them where
// types match.
struct VulkanImageTransition
{
	VkImageLayout OldLayout;
	VkImageLayout NewLayout;
	VkAccessFlags2 SourceAccess;
	VkAccessFlags2 DestinationAccess;
	VkPipelineStageFlags2 SourceStage;
	VkPipelineStageFlags2 DestinationStage;
};

// The defaults cover the first mip and layer of a colour image. Depth images, mip chains and cube
// faces need their own values.
struct VulkanSubresource
{
	VkImageAspectFlags Aspect = VK_IMAGE_ASPECT_COLOR_BIT;
	uint32_t BaseMip = 0;
	uint32_t MipCount = 1;
	uint32_t BaseLayer = 0;
	uint32_t LayerCount = 1;
};

// One image layout barrier (synchronization2), queue families ignored.
inline void RecordImageBarrier(VkCommandBuffer commandBuffer, VkImage image, const VulkanImageTransition& transition,
	const VulkanSubresource& subresource = {})
{
	VkImageMemoryBarrier2 barrier{ VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2 };
	barrier.srcStageMask = transition.SourceStage;
	barrier.srcAccessMask = transition.SourceAccess;
	barrier.dstStageMask = transition.DestinationStage;
	barrier.dstAccessMask = transition.DestinationAccess;
	barrier.oldLayout = transition.OldLayout;
	barrier.newLayout = transition.NewLayout;
	// Ignoring both families means that no queue ownership is transferred.
	barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
	barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
	barrier.image = image;
	barrier.subresourceRange = { subresource.Aspect, subresource.BaseMip, subresource.MipCount, subresource.BaseLayer, subresource.LayerCount };
	VkDependencyInfo dependency{ VK_STRUCTURE_TYPE_DEPENDENCY_INFO };
	dependency.imageMemoryBarrierCount = 1;
	dependency.pImageMemoryBarriers = &barrier;
	// The barrier is read during this call, so the local structs may go out of scope afterwards.
	// The device must have synchronization2 enabled.
	vkCmdPipelineBarrier2(commandBuffer, &dependency);
}

// The transitions that the back end uses in more than one place.
namespace VulkanTransitions {
	// An undefined old layout lets the driver discard the contents, so this suits only images
	// whose contents are not needed. There is no earlier work to wait for.
	inline constexpr VulkanImageTransition UndefinedToShaderRead{ VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
		VK_ACCESS_2_NONE, VK_ACCESS_2_SHADER_READ_BIT, VK_PIPELINE_STAGE_2_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT };
	inline constexpr VulkanImageTransition ShaderReadToTransferSource{ VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
		VK_ACCESS_2_SHADER_READ_BIT, VK_ACCESS_2_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_PIPELINE_STAGE_2_TRANSFER_BIT };
	inline constexpr VulkanImageTransition TransferSourceToShaderRead{ VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
		VK_ACCESS_2_TRANSFER_READ_BIT, VK_ACCESS_2_SHADER_READ_BIT, VK_PIPELINE_STAGE_2_TRANSFER_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT };
	// Waits for fragment shaders that still read the image before a transfer may overwrite it.
	inline constexpr VulkanImageTransition ShaderReadToTransferDestination{ VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
		VK_ACCESS_2_SHADER_READ_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_PIPELINE_STAGE_2_TRANSFER_BIT };
	// Makes the transfer's writes visible to fragment shaders only; reads in other stages need a
	// different transition.
	inline constexpr VulkanImageTransition TransferDestinationToShaderRead{ VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
		VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_ACCESS_2_SHADER_READ_BIT, VK_PIPELINE_STAGE_2_TRANSFER_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT };
}

}
