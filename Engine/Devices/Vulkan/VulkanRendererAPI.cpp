#include "Devices/Vulkan/VulkanRendererAPI.h"
#include "Devices/Vulkan/VulkanGui.h"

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
};

}
