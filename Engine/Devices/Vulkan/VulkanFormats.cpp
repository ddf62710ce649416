/*
 * Maps the engine's framebuffer formats to Vulkan's and answers questions about the results.
 */
#include "Devices/Vulkan/VulkanFormats.h"

namespace Zelvane {

VkFormat FramebufferImageFormat(FramebufferTextureFormat format)
{
	switch (format)
	{
		case FramebufferTextureFormat::RGBA8: return VK_FORMAT_R8G8B8A8_UNORM;
		case FramebufferTextureFormat::RED_INTEGER: return VK_FORMAT_R32_SINT;
		case FramebufferTextureFormat::DEPTH24STENCIL8: return VK_FORMAT_D24_UNORM_S8_UINT;
		case FramebufferTextureFormat::RGBA16F: return VK_FORMAT_R16G16B16A16_SFLOAT;
		case FramebufferTextureFormat::DEPTH32F: return VK_FORMAT_D32_SFLOAT;
		// Invalidate of the framebuffer skips attachments with this value.
		default: return VK_FORMAT_UNDEFINED;
	}
}

// Differs from FramebufferImageFormat only in the fallback, so a new format has to be added to
// both.
VkFormat PipelineColorFormat(FramebufferTextureFormat format)
{
	switch (format)
	{
		case FramebufferTextureFormat::RED_INTEGER: return VK_FORMAT_R32_SINT;
		case FramebufferTextureFormat::DEPTH24STENCIL8: return VK_FORMAT_D24_UNORM_S8_UINT;
		case FramebufferTextureFormat::RGBA16F: return VK_FORMAT_R16G16B16A16_SFLOAT;
		case FramebufferTextureFormat::DEPTH32F: return VK_FORMAT_D32_SFLOAT;
		default: return VK_FORMAT_R8G8B8A8_UNORM;
	}
}

VkFormat PipelineDepthFormat(FramebufferTextureFormat format)
{
	// For example, DEPTH32F gives D32_SFLOAT, while RGBA16F gives UNDEFINED.
	return IsDepthFormat(format) ? FramebufferImageFormat(format) : VK_FORMAT_UNDEFINED;
}

VkImageAspectFlags DepthAspect(VkFormat format)
{
	// A layout barrier on a combined image has to name both aspects, so the framebuffer passes
	// this to its depth barrier.
	if (format == VK_FORMAT_D24_UNORM_S8_UINT || format == VK_FORMAT_D32_SFLOAT_S8_UINT)
		return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
	return VK_IMAGE_ASPECT_DEPTH_BIT;
}

bool IsIntegerFormat(VkFormat format)
{
	// Covers the 32-bit single-channel formats; other integer formats give false.
	return format == VK_FORMAT_R32_SINT || format == VK_FORMAT_R32_UINT;
}

}
