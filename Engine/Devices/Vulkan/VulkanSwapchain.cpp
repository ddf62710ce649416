/*
 * Runs the window's frame loop on Vulkan: it owns the swap chain, its views, framebuffers and GUI
 * render pass, and a ring of frame slots with their command buffers. BeginFrame waits for the
 * current slot, acquires an image and opens the command buffer; Present closes it, submits,
 * presents and moves to the next slot. Present does nothing unless BeginFrame returned true.
 * SubmitAhead sends separate work between frames. Recreate replaces whatever depends on the window
 * size, and a width or height of 0 makes BeginFrame skip frames.
 */
#include "Devices/Vulkan/VulkanSwapchain.h"

#include "Core/Log.h"
#include "Devices/Vulkan/VulkanBarrier.h"
#include "Devices/Vulkan/VulkanChoices.h"
#include "Devices/Vulkan/VulkanContext.h"
#include "Renderer/Renderer.h"

#include <array>
#include <memory>
#include <mutex>

namespace Zelvane {

namespace {
	// In nanoseconds, so a quarter of a second. A bounded wait lets BeginFrame skip a frame when
	// no image comes free, instead of hanging.
	constexpr uint64_t AcquireTimeoutNs = 250'000'000;

	VkSemaphore CreateSemaphore(VkDevice device)
	{
		VkSemaphoreCreateInfo info{ VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO };
		VkSemaphore semaphore = VK_NULL_HANDLE;
		if (!VulkanCheck(vkCreateSemaphore(device, &info, nullptr, &semaphore), "Creating a semaphore"))
			return VK_NULL_HANDLE;
		return semaphore;
	}

	// Starts signalled because BeginFrame waits on a slot's fence before that slot has ever been
	// submitted; an unsignalled one would block the first frame for good.
	VkFence CreateSignalledFence(VkDevice device)
	{
		VkFenceCreateInfo info{ VK_STRUCTURE_TYPE_FENCE_CREATE_INFO };
		info.flags = VK_FENCE_CREATE_SIGNALED_BIT;
		VkFence fence = VK_NULL_HANDLE;
		if (!VulkanCheck(vkCreateFence(device, &info, nullptr, &fence), "Creating a frame fence"))
			return VK_NULL_HANDLE;
		return fence;
	}
}

VulkanSwapchain::VulkanSwapchain(VulkanContext* context) : m_Context(context) {}

VulkanSwapchain::~VulkanSwapchain()
{
	Destroy();
}

// The order follows what each step needs: the swap chain fixes the format and the images, the
// views and the render pass use that format, and the framebuffers join both. Objects made before a
// failure stay in their members until Destroy.
bool VulkanSwapchain::Create(uint32_t width, uint32_t height, bool vsync)
{
	m_VSync = vsync;
	m_Frames.resize(FramesInFlight);
	for (FrameContext& frame : m_Frames)
		if (!CreateFrame(frame))
			return false;
	return CreateSwapchain(width, height, vsync) && CreateImageViews() && CreateRenderPass() && CreateFramebuffers();
}

bool VulkanSwapchain::CreateFrame(FrameContext& frame)
{
	const VkDevice device = m_Context->GetDevice();
	VkCommandPoolCreateInfo poolInfo{ VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO };
	// Command buffers are short-lived here, and BeginFrame resets the whole pool, so the flag for
	// resetting single buffers is not needed.
	poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
	poolInfo.queueFamilyIndex = m_Context->GetGraphicsQueueFamily();
	if (!VulkanCheck(vkCreateCommandPool(device, &poolInfo, nullptr, &frame.CommandPool), "Creating a frame command pool"))
	{
		frame.CommandPool = VK_NULL_HANDLE;
		return false;
	}
	VkCommandBufferAllocateInfo allocInfo{ VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO };
	allocInfo.commandPool = frame.CommandPool;
	allocInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
	allocInfo.commandBufferCount = 1;
	if (!VulkanCheck(vkAllocateCommandBuffers(device, &allocInfo, &frame.CommandBuffer), "Allocating a frame command buffer"))
		return false;
	frame.ImageAvailable = CreateSemaphore(device);
	frame.InFlight = CreateSignalledFence(device);
	return frame.ImageAvailable && frame.InFlight;
}

bool VulkanSwapchain::CreateSwapchain(uint32_t width, uint32_t height, bool vsync)
{
	const VkPhysicalDevice physicalDevice = m_Context->GetPhysicalDevice();
	const VkSurfaceKHR surface = m_Context->GetSurface();

	VkSurfaceCapabilitiesKHR capabilities;
	if (!VulkanCheck(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice, surface, &capabilities), "Reading the surface capabilities"))
		return false;
	uint32_t count = 0;
	vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface, &count, nullptr);
	std::vector<VkSurfaceFormatKHR> formats(count);
	vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface, &count, formats.data());
	// Stays empty with vsync, where the present modes are not queried.
	std::vector<VkPresentModeKHR> modes;
	if (!vsync)
	{
		vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, surface, &count, nullptr);
		modes.resize(count);
		vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, surface, &count, modes.data());
	}

	const VkSurfaceFormatKHR format = ChooseSurfaceFormat(formats);
	m_SurfaceFormat = format.format;
	m_ColorSpace = format.colorSpace;
	const VkExtent2D extent = ChooseSwapchainExtent(capabilities, width, height);
	// The chosen extent may differ from the requested size, and the framebuffers must match the
	// images, so the chosen one is kept.
	m_Width = extent.width;
	m_Height = extent.height;

	VkSwapchainCreateInfoKHR info{ VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR };
	info.surface = surface;
	info.minImageCount = ChooseSwapchainImageCount(capabilities);
	info.imageFormat = m_SurfaceFormat;
	info.imageColorSpace = m_ColorSpace;
	info.imageExtent = extent;
	info.imageArrayLayers = 1;
	info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
	// When graphics and presenting use different families, concurrent sharing lets both use the
	// images without ownership transfers. The array must live until vkCreateSwapchainKHR below.
	const uint32_t families[] = { m_Context->GetGraphicsQueueFamily(), m_Context->GetPresentQueueFamily() };
	if (families[0] == families[1])
		info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
	else
	{
		info.imageSharingMode = VK_SHARING_MODE_CONCURRENT;
		info.queueFamilyIndexCount = 2;
		info.pQueueFamilyIndices = families;
	}
	info.preTransform = capabilities.currentTransform;
	info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
	info.presentMode = ChoosePresentMode(modes, vsync);
	info.clipped = VK_TRUE;
	if (!VulkanCheck(vkCreateSwapchainKHR(m_Context->GetDevice(), &info, nullptr, &m_Swapchain), "Creating the swap chain"))
	{
		m_Swapchain = VK_NULL_HANDLE;
		return false;
	}

	// The driver may create more images than minImageCount asks for, so the real count is read
	// back. The images belong to the swap chain and are not destroyed one by one.
	vkGetSwapchainImagesKHR(m_Context->GetDevice(), m_Swapchain, &count, nullptr);
	m_Images.resize(count);
	vkGetSwapchainImagesKHR(m_Context->GetDevice(), m_Swapchain, &count, m_Images.data());
	return true;
}

bool VulkanSwapchain::CreateImageViews()
{
	const VkDevice device = m_Context->GetDevice();
	// Filling with null first means that a failure halfway leaves handles that
	// DestroySwapchainResources can pass on, since destroying null does nothing.
	m_ImageViews.assign(m_Images.size(), VK_NULL_HANDLE);
	for (size_t i = 0; i < m_Images.size(); i++)
	{
		VkImageViewCreateInfo info{ VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO };
		info.image = m_Images[i];
		info.viewType = VK_IMAGE_VIEW_TYPE_2D;
		info.format = m_SurfaceFormat;
		info.subresourceRange = { VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1 };
		if (!VulkanCheck(vkCreateImageView(device, &info, nullptr, &m_ImageViews[i]), "Creating a swap-chain image view"))
			return false;
	}
	// One semaphore per image, not per frame slot: the presentation waits on it, and no fence
	// tells when that wait is over. Getting the same image from a later acquire does show it, so
	// image 2 always goes with m_RenderFinished[2].
	m_RenderFinished.assign(m_Images.size(), VK_NULL_HANDLE);
	for (VkSemaphore& semaphore : m_RenderFinished)
		if (!(semaphore = CreateSemaphore(device)))
			return false;
	return true;
}

bool VulkanSwapchain::CreateRenderPass()
{
	VkAttachmentDescription attachment{};
	attachment.format = m_SurfaceFormat;
	attachment.samples = VK_SAMPLE_COUNT_1_BIT;
	attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
	attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
	attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
	attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
	// UNDEFINED together with the clear means that the pass does not keep what was in the image
	// before it.
	attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
	// The pass itself moves the image to the present layout, in which case Present needs no
	// barrier of its own.
	attachment.finalLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;

	VkAttachmentReference colour{ 0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL };
	VkSubpassDescription subpass{};
	subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
	subpass.colorAttachmentCount = 1;
	subpass.pColorAttachments = &colour;

	// Holds the layout change at the start of the pass back to the colour output stage. Present's
	// submission waits for the acquired image at that same stage; without this dependency the
	// change could happen before the image is available.
	VkSubpassDependency dependency{};
	dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
	dependency.dstSubpass = 0;
	dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
	dependency.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
	dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;

	VkRenderPassCreateInfo info{ VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO };
	info.attachmentCount = 1;
	info.pAttachments = &attachment;
	info.subpassCount = 1;
	info.pSubpasses = &subpass;
	info.dependencyCount = 1;
	info.pDependencies = &dependency;
	if (!VulkanCheck(vkCreateRenderPass(m_Context->GetDevice(), &info, nullptr, &m_RenderPass), "Creating the GUI render pass"))
	{
		m_RenderPass = VK_NULL_HANDLE;
		return false;
	}
	return true;
}

bool VulkanSwapchain::CreateFramebuffers()
{
	m_Framebuffers.assign(m_ImageViews.size(), VK_NULL_HANDLE);
	for (size_t i = 0; i < m_ImageViews.size(); i++)
	{
		VkFramebufferCreateInfo info{ VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO };
		info.renderPass = m_RenderPass;
		info.attachmentCount = 1;
		info.pAttachments = &m_ImageViews[i];
		info.width = m_Width;
		info.height = m_Height;
		info.layers = 1;
		if (!VulkanCheck(vkCreateFramebuffer(m_Context->GetDevice(), &info, nullptr, &m_Framebuffers[i]), "Creating a swap-chain framebuffer"))
			return false;
	}
	return true;
}

VkResult VulkanSwapchain::Acquire()
{
	// The semaphore comes from the frame slot because the image index is not known until the call
	// returns.
	return vkAcquireNextImageKHR(m_Context->GetDevice(), m_Swapchain, AcquireTimeoutNs, m_Frames[m_CurrentFrame].ImageAvailable,
		VK_NULL_HANDLE, &m_ImageIndex);
}

// Polls the fences without waiting. With no frame slots it answers true.
bool VulkanSwapchain::AreFramesFinished() const
{
	for (const FrameContext& frame : m_Frames)
		if (vkGetFenceStatus(m_Context->GetDevice(), frame.InFlight) != VK_SUCCESS)
			return false;
	return true;
}

// Waits until the frames in flight have finished, then returns false so that BeginFrame can return
// the result directly. It relies on fences that are signalled or submitted; BeginFrame therefore
// calls it before resetting the slot's fence. A lost device or a missing fence skips the wait.
bool VulkanSwapchain::SkipFrame()
{
	if (m_Context->IsDeviceLost() || m_Frames.size() != FramesInFlight)
		return false;
	std::array<VkFence, FramesInFlight> fences{};
	for (uint32_t i = 0; i < FramesInFlight; i++)
		if (!(fences[i] = m_Frames[i].InFlight))
			return false;
	VulkanCheck(vkWaitForFences(m_Context->GetDevice(), FramesInFlight, fences.data(), VK_TRUE, UINT64_MAX), "Waiting for the frames in flight");
	return false;
}

bool VulkanSwapchain::BeginFrame()
{
	// Cleared first, so that Present does nothing after any of the early returns below.
	m_FrameBegun = false;
	if (m_Width == 0 || m_Height == 0 || !m_Swapchain || m_Context->IsDeviceLost())
		return SkipFrame();

	const VkDevice device = m_Context->GetDevice();
	// The slot's command buffer and acquire semaphore may still be in use by its last submission,
	// so this wait must come before either is used again.
	if (!VulkanCheck(vkWaitForFences(device, 1, &m_Frames[m_CurrentFrame].InFlight, VK_TRUE, UINT64_MAX), "Waiting for a frame slot"))
		return false;

	VkResult result = Acquire();
	if (result == VK_ERROR_OUT_OF_DATE_KHR)
	{
		Recreate(m_Context->GetWidth(), m_Context->GetHeight());
		// Recreate leaves a zero size for an empty window or a failed rebuild. Otherwise the slots
		// have fresh signalled fences, so the second acquire needs no further wait.
		if (m_Width == 0 || m_Height == 0 || !m_Swapchain)
			return SkipFrame();
		result = Acquire();
	}
	if (result == VK_ERROR_DEVICE_LOST)
		VulkanCheck(result, "Acquiring a swap-chain image");
	// A suboptimal image has still been acquired and its semaphore will be signalled, so the frame
	// goes on with it; Present then checks the result again. A timeout ends up here and skips the
	// frame.
	if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR)
		return SkipFrame();

	// Taken after the acquire because Recreate sets m_CurrentFrame back to 0; an earlier reference
	// could name another slot.
	FrameContext& frame = m_Frames[m_CurrentFrame];
	// The fence is reset only now that a submission is sure to follow. Resetting it before the
	// acquire would leave it unsignalled on a skipped frame, and the next wait on it would not
	// end.
	vkResetFences(device, 1, &frame.InFlight);
	vkResetCommandPool(device, frame.CommandPool, 0);
	VkCommandBufferBeginInfo beginInfo{ VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO };
	beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
	if (!VulkanCheck(vkBeginCommandBuffer(frame.CommandBuffer, &beginInfo), "Beginning the frame command buffer"))
	{
		// The acquire's semaphore still waits for a submission; give it an empty one.
		VkSubmitInfo submit{ VK_STRUCTURE_TYPE_SUBMIT_INFO };
		const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
		submit.waitSemaphoreCount = 1;
		submit.pWaitSemaphores = &frame.ImageAvailable;
		submit.pWaitDstStageMask = &waitStage;
		std::scoped_lock lock(m_Context->GetQueueMutex());
		// The fence goes along too: it was reset above, and the next BeginFrame waits on this same
		// slot because m_CurrentFrame has not moved.
		vkQueueSubmit(m_Context->GetGraphicsQueue(), 1, &submit, frame.InFlight);
		return false;
	}
	// A newly acquired image is treated as having no contents worth keeping.
	m_BackBufferLayout = VK_IMAGE_LAYOUT_UNDEFINED;
	m_FrameBegun = true;
	return true;
}

void VulkanSwapchain::Present()
{
	if (!m_FrameBegun)
		return;
	m_FrameBegun = false;

	FrameContext& frame = m_Frames[m_CurrentFrame];
	if (m_BackBufferLayout != VK_IMAGE_LAYOUT_PRESENT_SRC_KHR)
	{
		// No GUI pass took the image to the present layout this frame.
		RecordImageBarrier(frame.CommandBuffer, m_Images[m_ImageIndex],
			{ m_BackBufferLayout, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_2_NONE,
				VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_2_NONE });
		m_BackBufferLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
	}
	VulkanCheck(vkEndCommandBuffer(frame.CommandBuffer), "Recording the frame");

	// Work before the colour output stage may start while the image is still on its way; writing
	// to it waits for the semaphore. The barrier above starts from the same stage, so it falls
	// behind that wait as well.
	const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
	VkSubmitInfo submit{ VK_STRUCTURE_TYPE_SUBMIT_INFO };
	submit.waitSemaphoreCount = 1;
	submit.pWaitSemaphores = &frame.ImageAvailable;
	submit.pWaitDstStageMask = &waitStage;
	submit.commandBufferCount = 1;
	submit.pCommandBuffers = &frame.CommandBuffer;
	submit.signalSemaphoreCount = 1;
	submit.pSignalSemaphores = &m_RenderFinished[m_ImageIndex];
	{
		// Vulkan requires access to a queue to be serialised, so submitting and presenting both
		// take the queue mutex.
		std::scoped_lock lock(m_Context->GetQueueMutex());
		VulkanCheck(vkQueueSubmit(m_Context->GetGraphicsQueue(), 1, &submit, frame.InFlight), "Submitting the frame");
	}

	VkPresentInfoKHR present{ VK_STRUCTURE_TYPE_PRESENT_INFO_KHR };
	present.waitSemaphoreCount = 1;
	present.pWaitSemaphores = &m_RenderFinished[m_ImageIndex];
	present.swapchainCount = 1;
	present.pSwapchains = &m_Swapchain;
	present.pImageIndices = &m_ImageIndex;
	VkResult result;
	{
		std::scoped_lock lock(m_Context->GetQueueMutex());
		result = vkQueuePresentKHR(m_Context->GetPresentQueue(), &present);
	}
	// A pending resize rebuilds the swap chain even when presenting went well.
	if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR || m_ResizePending)
		Recreate(m_Context->GetWidth(), m_Context->GetHeight());
	else
		VulkanCheck(result, "Presenting");
	// The slots are used in a ring: with three of them, 0, 1 and 2 are followed by 0. After a
	// re-creation the count goes on from 0, and the new fences let whichever slot comes next start
	// at once.
	m_CurrentFrame = (m_CurrentFrame + 1) % FramesInFlight;
}

// Records and submits work outside a frame, using a pool, command buffer and fence made for this
// one call. It refuses while a frame is open. The callback runs before the function returns, so
// its context need not live longer than the call.
bool VulkanSwapchain::SubmitAhead(void (*record)(void* context), void* context)
{
	if (m_FrameBegun || m_Context->IsDeviceLost())
		return false;
	const VkDevice device = m_Context->GetDevice();
	VkCommandPoolCreateInfo poolInfo{ VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO };
	poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
	poolInfo.queueFamilyIndex = m_Context->GetGraphicsQueueFamily();
	VkCommandPool pool = VK_NULL_HANDLE;
	if (!VulkanCheck(vkCreateCommandPool(device, &poolInfo, nullptr, &pool), "Creating an early command pool"))
		return false;
	VkFence fence = VK_NULL_HANDLE;
	// Starts unsignalled, unlike the frame fences, because it is waited on only after a successful
	// submission.
	VkFenceCreateInfo fenceInfo{ VK_STRUCTURE_TYPE_FENCE_CREATE_INFO };
	VkCommandBufferAllocateInfo allocInfo{ VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO };
	allocInfo.commandPool = pool;
	allocInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
	allocInfo.commandBufferCount = 1;
	VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
	VkCommandBufferBeginInfo beginInfo{ VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO };
	beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
	if (!VulkanCheck(vkCreateFence(device, &fenceInfo, nullptr, &fence), "Creating an early fence")
		|| !VulkanCheck(vkAllocateCommandBuffers(device, &allocInfo, &commandBuffer), "Allocating an early command buffer")
		|| !VulkanCheck(vkBeginCommandBuffer(commandBuffer, &beginInfo), "Beginning an early command buffer"))
	{
		// Fence creation is tried first, so the handle may still be null here, which the destroy
		// call accepts. Destroying the pool also frees its command buffer.
		vkDestroyFence(device, fence, nullptr);
		vkDestroyCommandPool(device, pool, nullptr);
		return false;
	}
	// Queued before the recording's own releases, into the slot of the renderer's frame index that
	// the recording's descriptor sets and buffer copies use: when that index comes round again, the
	// work has finished before anything of it is reused or released.
	const auto submitted = std::make_shared<bool>(false);
	Renderer::SubmitResourceFree([device, pool, fence, submitted] {
		if (*submitted)
			vkWaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX);
		vkDestroyFence(device, fence, nullptr);
		vkDestroyCommandPool(device, pool, nullptr);
	});

	// Set just for the duration of the callback, so that code recording through the swapchain can
	// find this command buffer.
	m_AheadCommandBuffer = commandBuffer;
	record(context);
	m_AheadCommandBuffer = VK_NULL_HANDLE;

	if (!VulkanCheck(vkEndCommandBuffer(commandBuffer), "Recording an early command buffer"))
		return false;
	VkSubmitInfo submit{ VK_STRUCTURE_TYPE_SUBMIT_INFO };
	submit.commandBufferCount = 1;
	submit.pCommandBuffers = &commandBuffer;
	std::scoped_lock lock(m_Context->GetQueueMutex());
	*submitted = VulkanCheck(vkQueueSubmit(m_Context->GetGraphicsQueue(), 1, &submit, fence), "Submitting an early command buffer");
	return *submitted;
}

VkResult VulkanSwapchain::Recreate(uint32_t width, uint32_t height)
{
	// An empty window cannot have a swap chain. The old one is kept, and the zero size alone stops
	// BeginFrame until a later call brings a real size.
	if (width == 0 || height == 0)
	{
		m_Width = m_Height = 0;
		m_ResizePending = true;
		return VK_SUCCESS;
	}
	// The GPU must be done with the images, views and semaphores before they are destroyed.
	m_Context->WaitIdle();
	DestroySwapchainResources();
	if (!CreateSwapchain(width, height, m_VSync) || !CreateImageViews() || !CreateFramebuffers())
	{
		// BeginFrame refuses frames until a later re-creation succeeds.
		DestroySwapchainResources();
		m_Width = m_Height = 0;
	}
	m_FrameBegun = false;
	m_CurrentFrame = 0;

	const VkDevice device = m_Context->GetDevice();
	VkResult result = VK_SUCCESS;
	// When this runs between BeginFrame and Present, the slot's semaphore has a signal that
	// nothing will consume and its fence was reset without a submission. New objects clear both
	// states; with the old fence the next BeginFrame would wait without end.
	for (FrameContext& frame : m_Frames)
	{
		vkDestroySemaphore(device, frame.ImageAvailable, nullptr);
		frame.ImageAvailable = CreateSemaphore(device);
		vkDestroyFence(device, frame.InFlight, nullptr);
		frame.InFlight = CreateSignalledFence(device);
		result = vkResetCommandPool(device, frame.CommandPool, 0);
	}
	m_ResizePending = false;
	return result;
}

// Callers wait for the device to be idle first. Dependants go before what they refer to:
// framebuffers before views, views before the swap chain that owns the images. Null handles and
// emptied lists make a repeated call harmless, which Recreate relies on after a failed rebuild.
void VulkanSwapchain::DestroySwapchainResources()
{
	const VkDevice device = m_Context->GetDevice();
	for (VkFramebuffer framebuffer : m_Framebuffers)
		vkDestroyFramebuffer(device, framebuffer, nullptr);
	for (VkSemaphore semaphore : m_RenderFinished)
		vkDestroySemaphore(device, semaphore, nullptr);
	for (VkImageView view : m_ImageViews)
		vkDestroyImageView(device, view, nullptr);
	vkDestroySwapchainKHR(device, m_Swapchain, nullptr);
	m_Swapchain = VK_NULL_HANDLE;
	m_Framebuffers.clear();
	m_RenderFinished.clear();
	m_ImageViews.clear();
	m_Images.clear();
}

// Needs the context's device to be alive still, so the swapchain has to be destroyed before it.
// Handles are nulled and lists cleared, so the destructor can run this again after an explicit
// call.
void VulkanSwapchain::Destroy()
{
	const VkDevice device = m_Context->GetDevice();
	if (!device)
		return;
	m_Context->WaitIdle();
	DestroySwapchainResources();
	vkDestroyRenderPass(device, m_RenderPass, nullptr);
	m_RenderPass = VK_NULL_HANDLE;
	for (FrameContext& frame : m_Frames)
	{
		vkDestroySemaphore(device, frame.ImageAvailable, nullptr);
		vkDestroyFence(device, frame.InFlight, nullptr);
		// Frees the slot's command buffer as well.
		vkDestroyCommandPool(device, frame.CommandPool, nullptr);
	}
	m_Frames.clear();
	m_FrameBegun = false;
}

}
