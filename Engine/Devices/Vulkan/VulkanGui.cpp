#include "Devices/Vulkan/VulkanGui.h"
#include "Core/Log.h"
#include "Devices/Vulkan/VulkanContext.h"
#include "Devices/Vulkan/VulkanGuiImages.h"
#include "Devices/Vulkan/VulkanGuiTextures.h"
#include "Devices/Vulkan/VulkanSwapchain.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_vulkan.h>
#include <imgui.h>

namespace Zelvane {

namespace {

	VkDescriptorPool s_DescriptorPool = VK_NULL_HANDLE;
	bool s_FontsUploaded = false;

	void ImGuiVulkanCheckResult(VkResult result)
	{
		if (result != VK_SUCCESS)
			ZV_CORE_ERROR("[ImGui-Vulkan] VkResult = {0}", static_cast<int>(result));
	}

	// The GUI's renderer back end on the window's Vulkan device; false (logged) when it cannot run.
	bool Init(GLFWwindow* window)
	{
		VulkanContext* context = VulkanContext::Get();
		VulkanSwapchain* swapchain = context ? context->GetSwapchain() : nullptr;
		if (!swapchain)
		{
			ZV_CORE_ERROR("[ImGui] The window has no Vulkan swap chain; the GUI is not drawn");
			return false;
		}
		ImGui_ImplGlfw_InitForVulkan(window, true);
		// Applies to windows made later, such as the GUI's own platform windows.
		glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);

		const VkDescriptorPoolSize size{ VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1000 };
		VkDescriptorPoolCreateInfo poolInfo{};
		poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
		poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
		poolInfo.maxSets = 1000;
		poolInfo.poolSizeCount = 1;
		poolInfo.pPoolSizes = &size;
		if (!VulkanCheck(vkCreateDescriptorPool(context->GetDevice(), &poolInfo, nullptr, &s_DescriptorPool), "Creating the GUI descriptor pool"))
		{
			ImGui_ImplGlfw_Shutdown();
			return false;
		}

		ImGui_ImplVulkan_InitInfo info{};
		info.Instance = context->GetInstance();
		info.PhysicalDevice = context->GetPhysicalDevice();
		info.Device = context->GetDevice();
		info.QueueFamily = context->GetGraphicsQueueFamily();
		info.Queue = context->GetGraphicsQueue();
		info.DescriptorPool = s_DescriptorPool;
		info.Subpass = 0;
		info.MinImageCount = 2;
		info.ImageCount = swapchain->GetImageCount();
		info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
		info.CheckVkResultFn = ImGuiVulkanCheckResult;
		ImGui_ImplVulkan_Init(&info, swapchain->GetRenderPass());
		s_FontsUploaded = false;
		VulkanGuiTextures::SetPool(context->GetDevice(), s_DescriptorPool);
		// Without it the GUI still draws; only its images are left out.
		VulkanGuiImages::Init(swapchain->GetRenderPass());
		return true;
	}

	// This library version leaves the font upload to the caller. It is made for the first GUI
	// frame, so that the atlas can be baked while the application starts.
	void NewFrame()
	{
		if (!s_FontsUploaded)
		{
			s_FontsUploaded = true;
			VulkanContext::Get()->ImmediateSubmit([](VkCommandBuffer commandBuffer) { ImGui_ImplVulkan_CreateFontsTexture(commandBuffer); });
			ImGui_ImplVulkan_DestroyFontUploadObjects();
		}
		ImGui_ImplVulkan_NewFrame();
	}

	void Shutdown()
	{
		VulkanContext* context = VulkanContext::Get();
		context->WaitIdle();
		VulkanGuiImages::Shutdown();
		VulkanGuiTextures::SetPool(VK_NULL_HANDLE, VK_NULL_HANDLE);
		ImGui_ImplVulkan_Shutdown();
		ImGui_ImplGlfw_Shutdown();
		vkDestroyDescriptorPool(context->GetDevice(), s_DescriptorPool, nullptr);
		s_DescriptorPool = VK_NULL_HANDLE;
	}

	// The GUI's pass is the frame's last on the acquired image and leaves it ready to present.
	void Render(ImDrawData* drawData)
	{
		VulkanSwapchain* swapchain = VulkanContext::Get()->GetSwapchain();
		if (!swapchain || !swapchain->IsFrameBegun())
			return;
		const VkCommandBuffer commandBuffer = swapchain->GetCurrentCommandBuffer();
		VkClearValue clear{};
		clear.color = { { 0.1f, 0.105f, 0.11f, 1.0f } };
		VkRenderPassBeginInfo info{};
		info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
		info.renderPass = swapchain->GetRenderPass();
		info.framebuffer = swapchain->GetCurrentFramebuffer();
		info.renderArea.extent = swapchain->GetExtent();
		info.clearValueCount = 1;
		info.pClearValues = &clear;
		vkCmdBeginRenderPass(commandBuffer, &info, VK_SUBPASS_CONTENTS_INLINE);
		VulkanGuiImages::Prepare(drawData, commandBuffer, ImGui::GetIO().Fonts->TexID);
		ImGui_ImplVulkan_RenderDrawData(drawData, commandBuffer);
		vkCmdEndRenderPass(commandBuffer);
		swapchain->SetBackBufferLayout(VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
	}

}

const GuiBackend VulkanGuiBackend = { Init, NewFrame, Render, Shutdown };

}
