#pragma once

#include "Renderer/GraphicsContext.h"

#include <vulkan/vulkan.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Zelvane {

class VulkanSwapchain;
class WorkerPool;

// Logs "[Vulkan] <what> failed (VkResult <n>)" on the core logger when result is an error. A lost
// device marks the context lost and is logged once; later results of the lost device are not.
bool VulkanCheck(VkResult result, const char* what);

// Names an object for debuggers; nothing when the handle is null or VK_EXT_debug_utils is off.
void SetVulkanObjectName(VkDevice device, VkObjectType type, uint64_t handle, const std::string& name);

// The single device of the Vulkan back end, owned by the window. It logs (and counts) every
// warning and error that a validation layer reports, whether it enabled the layer itself or the
// loader added it (VK_INSTANCE_LAYERS); the loader's general notices are logged at info level
// (errors among them as errors) and not counted.
class VulkanContext : public GraphicsContext
{
public:
	explicit VulkanContext(void* nativeWindow);
	~VulkanContext() override;

	static VulkanContext* Get();
	// Contexts initialised afterwards enable the Khronos validation layer, or fail without it.
	static void SetValidationEnabled(bool enabled);
	// Validation-type warnings and errors reported in this process.
	static uint32_t GetValidationMessageCount();

	bool Init() override;
	void SwapBuffers() override;
	void BeginFrame() override;
	void OnResize(uint32_t width, uint32_t height) override;
	uint32_t GetWidth() const override { return m_Width; }
	uint32_t GetHeight() const override { return m_Height; }
	uint32_t GetBackBufferCount() const override { return m_BackBufferCount; }
	bool IsDeviceLost() const override { return m_DeviceLost; }
	// Marks the device lost; true for the first report only.
	bool MarkDeviceLost() { return !m_DeviceLost.exchange(true); }

	// Records on a fresh command buffer, submits it and waits for the GPU; false when any step
	// failed. record runs under the queue mutex and must not call ImmediateSubmit.
	bool ImmediateSubmit(const std::function<void(VkCommandBuffer)>& record);
	// One allocation of its own per buffer or image; false (handles null) on failure.
	bool AllocateBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags properties, VkBuffer& buffer, VkDeviceMemory& memory);
	bool AllocateImage(uint32_t width, uint32_t height, VkFormat format, VkImageTiling tiling, VkImageUsageFlags usage,
		VkMemoryPropertyFlags properties, VkImage& image, VkDeviceMemory& memory);
	bool AllocateLayeredImage(uint32_t width, uint32_t height, uint32_t mipLevels, uint32_t arrayLayers, VkImageCreateFlags flags,
		VkFormat format, VkImageTiling tiling, VkImageUsageFlags usage, VkMemoryPropertyFlags properties, VkImage& image, VkDeviceMemory& memory);
	static uint32_t FindMemoryTypeIndex(VkPhysicalDevice physicalDevice, uint32_t typeBits, VkMemoryPropertyFlags properties);
	// The flags of the memory type an allocation with these bits and properties gets; 0 when none fits.
	VkMemoryPropertyFlags MemoryTypeFlags(uint32_t typeBits, VkMemoryPropertyFlags properties) const;
	// The device is a CPU rasteriser: its memory is the host's.
	bool IsCpuDevice() const { return m_CpuDevice; }
	// vkDeviceWaitIdle under the queue mutex, since worker threads submit under it.
	void WaitIdle();

	VkInstance GetInstance() const { return m_Instance; }
	VkPhysicalDevice GetPhysicalDevice() const { return m_PhysicalDevice; }
	VkDevice GetDevice() const { return m_Device; }
	VkQueue GetGraphicsQueue() const { return m_GraphicsQueue; }
	VkQueue GetPresentQueue() const { return m_PresentQueue; }
	uint32_t GetGraphicsQueueFamily() const { return m_GraphicsQueueFamily; }
	uint32_t GetPresentQueueFamily() const { return m_PresentQueueFamily; }
	VulkanSwapchain* GetSwapchain() const { return m_Swapchain.get(); }
	std::mutex& GetQueueMutex() { return m_QueueMutex; }
	bool SupportsWideLines() const { return m_WideLinesSupported; }
	// The threads that build pipelines; started on first use, joined (after the builds still
	// queued) before the device goes.
	WorkerPool& GetPipelineWorkers();
	// Test hook: pipelines built afterwards see the device without wide lines.
	void SetWideLinesSupported(bool supported) { m_WideLinesSupported = supported; }

private:
	bool CreateInstance();
	bool PickPhysicalDevice();
	bool CreateDevice();
	bool BindAllocation(VkMemoryRequirements requirements, VkMemoryPropertyFlags properties, VkDeviceMemory& memory);

	void* m_Window;
	VkInstance m_Instance = VK_NULL_HANDLE;
	VkDebugUtilsMessengerEXT m_DebugMessenger = VK_NULL_HANDLE;
	VkSurfaceKHR m_Surface = VK_NULL_HANDLE;
	VkPhysicalDevice m_PhysicalDevice = VK_NULL_HANDLE;
	VkDevice m_Device = VK_NULL_HANDLE;
	VkQueue m_GraphicsQueue = VK_NULL_HANDLE;
	VkQueue m_PresentQueue = VK_NULL_HANDLE;
	uint32_t m_GraphicsQueueFamily = 0;
	uint32_t m_PresentQueueFamily = 0;
	bool m_WideLinesSupported = false;
	bool m_CpuDevice = false;
	bool m_DebugUtilsEnabled = false;
	std::unique_ptr<VulkanSwapchain> m_Swapchain;
	std::once_flag m_PipelineWorkersStarted;
	std::unique_ptr<WorkerPool> m_PipelineWorkers;
	VkCommandPool m_CommandPool = VK_NULL_HANDLE;
	VkFence m_ImmediateFence = VK_NULL_HANDLE;
	std::mutex m_QueueMutex;
	std::atomic<bool> m_DeviceLost = false;
	uint32_t m_Width = 0;
	uint32_t m_Height = 0;
	uint32_t m_BackBufferCount = 0;

	friend class VulkanSwapchain;
	VkSurfaceKHR GetSurface() const { return m_Surface; }
};

}
