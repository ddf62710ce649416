/*
 * Runs Dear ImGui over one of three renderers: OpenGL, Vulkan or DirectX 12. OnAttach creates the
 * context, fonts and theme, then starts the back end that CurrentRendererAPI selects and notes it
 * in s_Backend, on which Begin, End and OnDetach branch. Begin opens a GUI frame and End closes it
 * and draws the result. If no back end starts, s_BackendsReady stays false, Begin and End return
 * at once, and OnDetach only clears the fonts and destroys the context.
 */
#include "ImGui/ImGuiLayer.h"
#include "Application/Application.h"
#include "Core/Log.h"
#include "ImGui/EditorUI.h"
#include "Platform/DirectX12/D3D12Gui.h"
#include "Platform/Vulkan/VulkanContext.h"
#include "Platform/Vulkan/VulkanGuiImages.h"
#include "Platform/Vulkan/VulkanGuiTextures.h"
#include "Platform/Vulkan/VulkanSwapchain.h"
#include "Renderer/RendererAPI.h"

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_vulkan.h>
#include <imgui.h>

namespace Zelvane {

namespace {

	// Set while the window and renderer back ends run.
	bool s_BackendsReady = false;
	// The renderer back end that runs.
	RendererAPIType s_Backend = RendererAPIType::OpenGL;
	// Lives from InitVulkanBackend to ShutdownVulkanBackend; ImGui's back end and
	// VulkanGuiTextures share it.
	VkDescriptorPool s_VulkanDescriptorPool = VK_NULL_HANDLE;

	// First and last code point of the range, then a closing 0. ImGui reads ranges when it builds
	// the atlas, not when a font is added, so the array needs static storage.
	constexpr ImWchar s_IconGlyphRanges[] = { 0xF000, 0xF307, 0 };

	Window& AppWindow()
	{
		return Application::Get().GetWindow();
	}

	void AddInterfaceFonts()
	{
		const std::string roboto = "Assets/Fonts/Roboto/";
		EditorUI::AddFont({ "Bold", roboto + "Roboto-Bold.ttf", 18.0f });
		EditorUI::AddFont({ "Large", roboto + "Roboto-Regular.ttf", 24.0f });
		EditorUI::AddFont({ "Default", roboto + "Roboto-SemiMedium.ttf", 15.0f }, true);
		EditorUI::AddFont({ "FontAwesome", "Assets/Fonts/FontAwesome/fontawesome-webfont.ttf", 16.0f, s_IconGlyphRanges, true });
		EditorUI::AddFont({ "Small", roboto + "Roboto-SemiMedium.ttf", 12.0f });
		EditorUI::AddFont({ "ExtraSmall", roboto + "Roboto-SemiMedium.ttf", 10.0f });
	}

	// ImGui's Vulkan back end reports its results here. Positive codes such as VK_SUBOPTIMAL_KHR
	// are logged too, and execution goes on.
	void ImGuiVulkanCheckResult(VkResult result)
	{
		if (result != VK_SUCCESS)
			ZV_CORE_ERROR("[ImGui-Vulkan] VkResult = {0}", static_cast<int>(result));
	}

	// The GUI's renderer back end on the window's Vulkan device; false (logged) when it cannot run.
	bool InitVulkanBackend(GLFWwindow* window)
	{
		VulkanContext* context = VulkanContext::Get();
		VulkanSwapchain* swapchain = context ? context->GetSwapchain() : nullptr;
		if (!swapchain)
		{
			ZV_CORE_ERROR("[ImGui] The window has no Vulkan swap chain; the GUI is not drawn");
			return false;
		}
		// True installs ImGui's GLFW callbacks, so input reaches the GUI without passing through
		// OnEvent.
		ImGui_ImplGlfw_InitForVulkan(window, true);
		// Applies to windows made later, such as the GUI's own platform windows.
		glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);

		const VkDescriptorPoolSize size{ VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1000 };
		VkDescriptorPoolCreateInfo poolInfo{};
		poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
		// Lets single sets be returned; without it they could be freed only by resetting or
		// destroying the whole pool.
		poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
		poolInfo.maxSets = 1000;
		poolInfo.poolSizeCount = 1;
		poolInfo.pPoolSizes = &size;
		if (!VulkanCheck(vkCreateDescriptorPool(context->GetDevice(), &poolInfo, nullptr, &s_VulkanDescriptorPool), "Creating the GUI descriptor pool"))
		{
			// Undoes the GLFW start above, because OnDetach stops no back end after a false
			// result.
			ImGui_ImplGlfw_Shutdown();
			return false;
		}

		ImGui_ImplVulkan_InitInfo info{};
		info.Instance = context->GetInstance();
		info.PhysicalDevice = context->GetPhysicalDevice();
		info.Device = context->GetDevice();
		info.QueueFamily = context->GetGraphicsQueueFamily();
		info.Queue = context->GetGraphicsQueue();
		info.DescriptorPool = s_VulkanDescriptorPool;
		info.Subpass = 0;
		// ImGui asserts at least 2 here and an ImageCount no smaller; ImageCount sizes its ring of
		// per-frame vertex and index buffers.
		info.MinImageCount = 2;
		info.ImageCount = swapchain->GetImageCount();
		info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
		info.CheckVkResultFn = ImGuiVulkanCheckResult;
		ImGui_ImplVulkan_Init(&info, swapchain->GetRenderPass());

		// This library version leaves the font upload to the caller.
		context->ImmediateSubmit([](VkCommandBuffer commandBuffer) { ImGui_ImplVulkan_CreateFontsTexture(commandBuffer); });
		// Frees the staging buffer, which the GPU must have finished reading, so ImmediateSubmit
		// has to return only once the copy is complete.
		ImGui_ImplVulkan_DestroyFontUploadObjects();
		VulkanGuiTextures::SetPool(context->GetDevice(), s_VulkanDescriptorPool);
		// Without it the GUI still draws; only its images are left out.
		VulkanGuiImages::Init(swapchain->GetRenderPass());
		return true;
	}

	void ShutdownVulkanBackend()
	{
		VulkanContext* context = VulkanContext::Get();
		// Frames still on the GPU may use the buffers and descriptor sets destroyed below.
		context->WaitIdle();
		VulkanGuiImages::Shutdown();
		VulkanGuiTextures::SetPool(VK_NULL_HANDLE, VK_NULL_HANDLE);
		ImGui_ImplVulkan_Shutdown();
		ImGui_ImplGlfw_Shutdown();
		// The pool goes last, since destroying it frees the sets that the parts stopped above took
		// from it.
		vkDestroyDescriptorPool(context->GetDevice(), s_VulkanDescriptorPool, nullptr);
		s_VulkanDescriptorPool = VK_NULL_HANDLE;
	}

	// The GUI's pass is the frame's last on the acquired image and leaves it ready to present.
	void RecordVulkanDrawData(ImDrawData* drawData)
	{
		VulkanSwapchain* swapchain = VulkanContext::Get()->GetSwapchain();
		// Without a begun frame there is no command buffer to record into, so this frame's GUI is
		// dropped.
		if (!swapchain || !swapchain->IsFrameBegun())
			return;
		const VkCommandBuffer commandBuffer = swapchain->GetCurrentCommandBuffer();
		VkClearValue clear{};
		// The same colour as WindowBg in SetThemeColors; it counts only if the render pass clears
		// its attachment on load.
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
		// Ending the pass moves the image to the pass's final layout without a barrier here; the
		// swap chain is told so that its record matches.
		swapchain->SetBackBufferLayout(VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
	}

}

ImGuiLayer::ImGuiLayer() : Layer("ImGuiLayer") {}
ImGuiLayer::~ImGuiLayer() = default;

void ImGuiLayer::OnAttach()
{
	IMGUI_CHECKVERSION();
	ImGui::CreateContext();

	// This GUI library version has no docking or multi-viewport support.
	ImGuiIO& io = ImGui::GetIO();
	io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
	// Otherwise dragging an empty spot inside a window would move the window.
	io.ConfigWindowsMoveFromTitleBarOnly = true;

	AddInterfaceFonts();

	ImGui::StyleColorsDark();
	SetThemeColors();

	auto* window = static_cast<GLFWwindow*>(AppWindow().GetNativeWindow());
	if (!window)
	{
		ZV_CORE_ERROR("[ImGui] The application has no native window; the GUI is not drawn");
		// The context, fonts and style already exist; OnDetach still destroys them.
		return;
	}
	switch (CurrentRendererAPI)
	{
		case RendererAPIType::Vulkan:
			s_BackendsReady = InitVulkanBackend(window);
			break;
		case RendererAPIType::DirectX12:
			s_BackendsReady = D3D12Gui::Init(window);
			break;
		default:
			ImGui_ImplGlfw_InitForOpenGL(window, true);
			// The string heads ImGui's shaders and needs an OpenGL 4.1 context or later.
			ImGui_ImplOpenGL3_Init("#version 410");
			s_BackendsReady = true;
			break;
	}
	// Kept apart from CurrentRendererAPI, so a later change of that value cannot send a frame or
	// the shutdown to a back end that was not started. Other values become OpenGL, as in the
	// default case above.
	s_Backend = CurrentRendererAPI == RendererAPIType::Vulkan || CurrentRendererAPI == RendererAPIType::DirectX12 ? CurrentRendererAPI : RendererAPIType::OpenGL;
}

void ImGuiLayer::OnDetach()
{
	if (s_BackendsReady)
	{
		switch (s_Backend)
		{
			case RendererAPIType::Vulkan: ShutdownVulkanBackend(); break;
			case RendererAPIType::DirectX12: D3D12Gui::Shutdown(); break;
			default:
				// The renderer stops before GLFW, the reverse of the start order.
				ImGui_ImplOpenGL3_Shutdown();
				ImGui_ImplGlfw_Shutdown();
				break;
		}
	}
	s_BackendsReady = false;
	// The fonts belong to the context's atlas.
	EditorUI::ClearFonts();
	// Must follow the back ends' shutdown, because they keep their state in this context.
	ImGui::DestroyContext();
}

void ImGuiLayer::OnEvent(Event& event) {}

void ImGuiLayer::Begin()
{
	if (!s_BackendsReady)
		return;
	switch (s_Backend)
	{
		case RendererAPIType::Vulkan: ImGui_ImplVulkan_NewFrame(); break;
		case RendererAPIType::DirectX12: D3D12Gui::NewFrame(); break;
		default: ImGui_ImplOpenGL3_NewFrame(); break;
	}
	// Used with all three renderers, and before ImGui::NewFrame, which reads the display size and
	// time step set here.
	ImGui_ImplGlfw_NewFrame();
	ImGui::NewFrame();
}

void ImGuiLayer::End()
{
	if (!s_BackendsReady)
		return;
	const Window& window = AppWindow();
	// Replaces the size that the GLFW back end set in Begin with the engine window's own.
	ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(window.GetWidth()), static_cast<float>(window.GetHeight()));
	// Also ends the frame opened in Begin; the draw data stays valid until the next
	// ImGui::NewFrame.
	ImGui::Render();
	switch (s_Backend)
	{
		case RendererAPIType::Vulkan: RecordVulkanDrawData(ImGui::GetDrawData()); break;
		case RendererAPIType::DirectX12: D3D12Gui::Render(ImGui::GetDrawData()); break;
		default: ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData()); break;
	}
}

// Changes only some colours of the current context's style, so it has to run after
// StyleColorsDark, which would overwrite them.
void ImGuiLayer::SetThemeColors()
{
	ImVec4* colors = ImGui::GetStyle().Colors;
	// Controls lighten from 0.2 to 0.3 under the mouse and darken to 0.15 while pressed.
	const ImVec4 base(0.2f, 0.205f, 0.21f, 1.0f);
	const ImVec4 hovered(0.3f, 0.305f, 0.31f, 1.0f);
	const ImVec4 active(0.15f, 0.1505f, 0.151f, 1.0f);

	colors[ImGuiCol_WindowBg] = ImVec4(0.1f, 0.105f, 0.11f, 1.0f);

	colors[ImGuiCol_Header] = base;
	colors[ImGuiCol_HeaderHovered] = hovered;
	colors[ImGuiCol_HeaderActive] = active;

	colors[ImGuiCol_Button] = base;
	colors[ImGuiCol_ButtonHovered] = hovered;
	colors[ImGuiCol_ButtonActive] = active;

	colors[ImGuiCol_FrameBg] = base;
	colors[ImGuiCol_FrameBgHovered] = hovered;
	colors[ImGuiCol_FrameBgActive] = active;

	// This library version names the selected tab "active" and the dimmed tabs "unfocused".
	colors[ImGuiCol_Tab] = active;
	colors[ImGuiCol_TabHovered] = ImVec4(0.38f, 0.3805f, 0.381f, 1.0f);
	colors[ImGuiCol_TabActive] = ImVec4(0.28f, 0.2805f, 0.281f, 1.0f);
	colors[ImGuiCol_TabUnfocused] = active;
	// The selected tab of an unfocused window gets 0.2, between the 0.15 of its neighbours and the
	// 0.28 of a focused one.
	colors[ImGuiCol_TabUnfocusedActive] = base;

	colors[ImGuiCol_TitleBg] = active;
	colors[ImGuiCol_TitleBgActive] = active;
	colors[ImGuiCol_TitleBgCollapsed] = active;
}

}
