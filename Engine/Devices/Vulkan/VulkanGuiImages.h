#pragma once

#include <vulkan/vulkan.h>

struct ImDrawData;

namespace Zelvane {

// Draws the GUI's images (texture ids of VulkanGuiTextures) inside the GUI's render pass. This
// GUI library version's Vulkan back end binds its font texture once for the whole frame, so each
// image command is taken out of its list, drawn here with a pipeline of the same kind, and the
// back end's state is restored after it.
namespace VulkanGuiImages {
	// After VulkanGuiTextures::SetPool; false (logged) when the pipeline cannot be built.
	bool Init(VkRenderPass renderPass);
	void Shutdown();
	// Before the back end records drawData into commandBuffer; fontTexture is the font atlas id.
	void Prepare(ImDrawData* drawData, VkCommandBuffer commandBuffer, void* fontTexture);
	// Image commands drawn since Init, for tests.
	unsigned long long GetDrawCount();
}

}
