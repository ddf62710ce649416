#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace Zelvane {

class VulkanContext;

// The window's swap chain and the three frame slots; every recording of a frame goes into the
// current slot's one command buffer, which Present submits.
class VulkanSwapchain
{
public:
	static constexpr uint32_t FramesInFlight = 3;

	struct FrameContext
	{
		VkCommandPool CommandPool = VK_NULL_HANDLE;
		VkCommandBuffer CommandBuffer = VK_NULL_HANDLE;
		VkSemaphore ImageAvailable = VK_NULL_HANDLE;
		VkFence InFlight = VK_NULL_HANDLE;
	};

	explicit VulkanSwapchain(VulkanContext* context);
	~VulkanSwapchain();
	VulkanSwapchain(const VulkanSwapchain&) = delete;
	VulkanSwapchain& operator=(const VulkanSwapchain&) = delete;

	bool Create(uint32_t width, uint32_t height, bool vsync);
	// False when the frame cannot be recorded; every recording operation then does nothing. A frame
	// that cannot begin first waits for every frame in flight: the renderer still runs the
	// releases of its slot, which only a waited fence makes safe.
	bool BeginFrame();
	void Present();
	// Between frames: runs the recording into a command buffer of its own and submits it without
	// waiting, so that the queue runs it ahead of the next frames. False, with nothing run, while a
	// frame is begun or the device is lost.
	bool SubmitAhead(void (*record)(void* context), void* context);
	VkResult Recreate(uint32_t width, uint32_t height);
	void Destroy();

	// Null while no frame is begun (and no SubmitAhead records), so that nothing is recorded into a
	// frame that will not run.
	VkCommandBuffer GetCurrentCommandBuffer() const
	{
		return m_AheadCommandBuffer ? m_AheadCommandBuffer : m_FrameBegun ? m_Frames[m_CurrentFrame].CommandBuffer : VK_NULL_HANDLE;
	}
	VkImageView GetCurrentImageView() const { return m_ImageViews[m_ImageIndex]; }
	VkExtent2D GetExtent() const { return { m_Width, m_Height }; }
	VkFormat GetSurfaceFormat() const { return m_SurfaceFormat; }
	VkRenderPass GetRenderPass() const { return m_RenderPass; }
	VkFramebuffer GetCurrentFramebuffer() const { return m_Framebuffers[m_ImageIndex]; }
	uint32_t GetImageCount() const { return static_cast<uint32_t>(m_Images.size()); }
	uint32_t GetCurrentFrame() const { return m_CurrentFrame; }
	uint32_t GetImageIndex() const { return m_ImageIndex; }
	bool IsFrameBegun() const { return m_FrameBegun; }
	bool IsResizePending() const { return m_ResizePending; }
	// Every submitted frame has finished on the GPU.
	bool AreFramesFinished() const;

	// The layout the acquired image was last left in by this frame's recording. Back-buffer
	// passes move it to the attachment layout, the GUI pass to the present layout; Present
	// adds the transition when nothing did.
	VkImageLayout GetBackBufferLayout() const { return m_BackBufferLayout; }
	void SetBackBufferLayout(VkImageLayout layout) { m_BackBufferLayout = layout; }
	VkImage GetCurrentImage() const { return m_Images[m_ImageIndex]; }

private:
	bool CreateFrame(FrameContext& frame);
	bool CreateSwapchain(uint32_t width, uint32_t height, bool vsync);
	bool CreateImageViews();
	bool CreateRenderPass();
	bool CreateFramebuffers();
	void DestroySwapchainResources();
	VkResult Acquire();
	// For a frame that does not begin; false, so that BeginFrame can return it.
	bool SkipFrame();

	VulkanContext* m_Context;
	VkSwapchainKHR m_Swapchain = VK_NULL_HANDLE;
	std::vector<VkImage> m_Images;
	std::vector<VkImageView> m_ImageViews;
	std::vector<VkFramebuffer> m_Framebuffers;
	VkRenderPass m_RenderPass = VK_NULL_HANDLE;
	VkFormat m_SurfaceFormat = VK_FORMAT_UNDEFINED;
	VkColorSpaceKHR m_ColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
	uint32_t m_Width = 0;
	uint32_t m_Height = 0;
	bool m_VSync = true;
	std::vector<FrameContext> m_Frames;
	std::vector<VkSemaphore> m_RenderFinished;
	uint32_t m_CurrentFrame = 0;
	uint32_t m_ImageIndex = 0;
	bool m_ResizePending = false;
	bool m_FrameBegun = false;
	VkCommandBuffer m_AheadCommandBuffer = VK_NULL_HANDLE; // while SubmitAhead records
	VkImageLayout m_BackBufferLayout = VK_IMAGE_LAYOUT_UNDEFINED;
};

}
