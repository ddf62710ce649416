// Vulkan's constructors of the device objects, installed by the context as it is made.
#include "Devices/Vulkan/VulkanDeviceConstructors.h"

#include "Devices/Vulkan/VulkanBuffer.h"
#include "Devices/Vulkan/VulkanCommandBuffer.h"
#include "Devices/Vulkan/VulkanContext.h"
#include "Devices/Vulkan/VulkanFramebuffer.h"
#include "Devices/Vulkan/VulkanPipeline.h"
#include "Devices/Vulkan/VulkanRenderPass.h"
#include "Devices/Vulkan/VulkanShader.h"
#include "Devices/Vulkan/VulkanTexture.h"
#include "Renderer/DeviceConstructors.h"

#include <utility>

namespace Zelvane {

namespace {
	// Vulkan objects live on the window's device: none while no context exists.
	template<typename Type, typename Base, typename... Args>
	Ref<Base> Make(Args... args)
	{
		// Checked on each call and not at installation, because the table stays installed after a
		// context has gone.
		if (!VulkanContext::Get())
			return nullptr;
		return Ref<Base>(new Type(std::forward<Args>(args)...));
	}

	// Each entry names only the Vulkan type; the compiler deduces Base and the arguments from the
	// member's function-pointer type. That is how one Make<VulkanTexture2D> fills four entries
	// with different parameters. A new constructor overload needs a matching entry here to be
	// reachable through the table.
	constexpr DeviceConstructors Constructors = {
		.MakeFramebuffer = Make<VulkanFramebuffer>,
		.MakeRenderPass = Make<VulkanRenderPass>,
		.MakeCommandBuffer = Make<VulkanCommandBuffer>,
		.MakePipeline = Make<VulkanPipeline>,
		.MakeShader = Make<VulkanShader>,
		.MakeVertexBuffer = Make<VulkanVertexBuffer>,
		.MakeFilledVertexBuffer = Make<VulkanVertexBuffer>,
		.MakeIndexBuffer = Make<VulkanIndexBuffer>,
		.MakeUniformBuffer = Make<VulkanUniformBuffer>,
		.MakeStorageBuffer = Make<VulkanStorageBuffer>,
		.MakeTextureCube = Make<VulkanTextureCube>,
		.MakeTexture2D = Make<VulkanTexture2D>,
		.MakeAttachmentTexture2D = Make<VulkanTexture2D>,
		.MakeImageTexture2D = Make<VulkanTexture2D>,
		.MakeFloatTexture2D = Make<VulkanTexture2D>,
	};
}

// Registers the table under the Vulkan API only. The table is constant, so installing it again for
// a second context hands over the same functions.
void InstallVulkanDeviceConstructors()
{
	InstallDeviceConstructors(RendererAPIType::Vulkan, Constructors);
}

}
