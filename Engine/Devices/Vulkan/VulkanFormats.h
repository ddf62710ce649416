#pragma once

#include "Renderer/Framebuffer.h"

#include <vulkan/vulkan.h>

#include <cstdint>

namespace Zelvane {

// Framebuffer images: UNDEFINED for a value that names no format.
VkFormat FramebufferImageFormat(FramebufferTextureFormat format);
// Pipeline attachments: RGBA8 for every value that names no other format.
VkFormat PipelineColorFormat(FramebufferTextureFormat format);
// UNDEFINED (no depth attachment) for None and colour formats.
VkFormat PipelineDepthFormat(FramebufferTextureFormat format);
// Depth plus stencil for the formats that carry stencil, else depth alone.
VkImageAspectFlags DepthAspect(VkFormat format);
bool IsIntegerFormat(VkFormat format);

}
