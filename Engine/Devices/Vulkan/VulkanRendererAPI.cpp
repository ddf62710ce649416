#include "Devices/Vulkan/VulkanRendererAPI.h"
#include "Devices/Vulkan/VulkanContext.h"
#include "Devices/Vulkan/VulkanGui.h"
#include "Devices/Vulkan/VulkanSwapchain.h"

namespace Zelvane {

// Clip space has y pointing down, which flips the winding of the engine's meshes on screen.
const RendererCapabilities VulkanRendererAPI::Capabilities = {
	.HasDevice = true,
	.MeshFrontFace = FrontFace::Clockwise,
	.DepthRangeMinusOneToOne = false,
	.RemapsClipSpace = true,
	.TargetRowZeroIsTop = false,
	.CreatesTexturesOnWorkers = true,
	.RebuildSamplers = nullptr,
	.Gui = &VulkanGuiBackend,
	.SubmitAhead = [](void (*record)(void* context), void* context) {
		VulkanContext* vulkan = VulkanContext::Get();
		VulkanSwapchain* swapchain = vulkan ? vulkan->GetSwapchain() : nullptr;
		return swapchain && swapchain->SubmitAhead(record, context);
	},
};

}
