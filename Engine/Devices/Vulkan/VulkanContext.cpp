/*
 * Brings up the Vulkan instance, window surface, device and swapchain, and hands out the memory,
 * uploads and pipeline threads built on them. Init runs the creation steps in dependency order and
 * stops at the first failure; the destructor takes down whatever was made. Nearly every Vulkan
 * result goes through VulkanCheck, which finds the live context through s_Context to log a lost
 * device once. Uploads and idle waits share m_QueueMutex, so worker threads and the main thread
 * don't touch the queues at the same time. Buffer and image allocation ends in BindAllocation,
 * which picks the memory type.
 */
#include "Devices/Vulkan/VulkanContext.h"

#include "Core/Log.h"
#include "Core/ThreadPool.h"
#include "Core/WorkerPool.h"
#include "Devices/Vulkan/VulkanChoices.h"
#include "Devices/Vulkan/VulkanDeviceConstructors.h"
#include "Devices/Vulkan/VulkanProbe.h"
#include "Devices/Vulkan/VulkanSwapchain.h"
#include "Renderer/Renderer.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <vector>

namespace Zelvane {

namespace {
	constexpr const char* DeviceExtensions[] = { VK_KHR_SWAPCHAIN_EXTENSION_NAME };
	constexpr const char* ValidationLayers[] = { "VK_LAYER_KHRONOS_validation" };

	// Lets free functions such as VulkanCheck and the device constructors reach the context. The
	// context made last owns it.
	VulkanContext* s_Context = nullptr;
	// A tally for the whole process: it is not reset when a context goes. It is atomic because the
	// callback runs on whichever thread made the Vulkan call.
	std::atomic<uint32_t> s_ValidationMessages = 0;
	// Set only while a device with VK_EXT_debug_utils exists.
	std::atomic<PFN_vkSetDebugUtilsObjectNameEXT> s_SetObjectName = nullptr;

	// Read once, in CreateInstance, so a change does not reach a context that is already
	// initialised.
	std::atomic<bool> s_ValidationRequested = false;

	// Logs what the layers and the loader report. Only validation messages reach the counter,
	// since general ones return before it.
	VKAPI_ATTR VkBool32 VKAPI_CALL OnDebugMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
		VkDebugUtilsMessageTypeFlagsEXT types, const VkDebugUtilsMessengerCallbackDataEXT* data, void*)
	{
		const bool error = severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
		// General messages are the loader's and the layers' notices (a layer added through
		// VK_INSTANCE_LAYERS, say), not findings about the engine's calls.
		if (!(types & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT))
		{
			if (error)
				ZV_CORE_ERROR("[Vulkan] {0}", data->pMessage);
			else
				ZV_CORE_INFO("[Vulkan] {0}", data->pMessage);
			// VK_FALSE lets the Vulkan call that caused the message carry on; VK_TRUE would abort
			// it.
			return VK_FALSE;
		}
		// Relaxed order is enough, as no other data is published through the counter.
		s_ValidationMessages.fetch_add(1, std::memory_order_relaxed);
		if (error)
			ZV_CORE_ERROR("[Vulkan] {0}", data->pMessage);
		else
			ZV_CORE_WARN("[Vulkan] {0}", data->pMessage);
		return VK_FALSE;
	}

	// CreateInstance uses this one description twice: chained to the instance creation and for the
	// lasting messenger. Both therefore report the same messages.
	VkDebugUtilsMessengerCreateInfoEXT MessengerInfo()
	{
		VkDebugUtilsMessengerCreateInfoEXT info{ VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT };
		info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
		// Performance advice (such as vertex attributes a shader leaves unread) is not a misuse.
		info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
		info.pfnUserCallback = OnDebugMessage;
		return info;
	}

	// Asks first for the count and then for the entries, the usual two-call pattern. The null
	// layer name limits the search to what the loader and its implicit layers offer.
	bool HasInstanceExtension(const char* name)
	{
		uint32_t count = 0;
		vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
		std::vector<VkExtensionProperties> extensions(count);
		vkEnumerateInstanceExtensionProperties(nullptr, &count, extensions.data());
		for (const VkExtensionProperties& extension : extensions)
			if (std::strcmp(extension.extensionName, name) == 0)
				return true;
		return false;
	}

	// The same two-call search over the installed layers. CreateInstance needs it because naming a
	// missing layer makes vkCreateInstance fail.
	bool HasLayer(const char* name)
	{
		uint32_t count = 0;
		vkEnumerateInstanceLayerProperties(&count, nullptr);
		std::vector<VkLayerProperties> layers(count);
		vkEnumerateInstanceLayerProperties(&count, layers.data());
		for (const VkLayerProperties& layer : layers)
			if (std::strcmp(layer.layerName, name) == 0)
				return true;
		return false;
	}
}

// Turns a VkResult into a bool, so callers can chain steps with && and ||. It only reports:
// cleaning up after a failure is the caller's job.
bool VulkanCheck(VkResult result, const char* what)
{
	// Vulkan's errors are negative and its success codes are not. VK_TIMEOUT (2) and
	// VK_SUBOPTIMAL_KHR therefore count as success here, while VK_ERROR_OUT_OF_DATE_KHR is logged
	// as a failure.
	if (result >= 0)
		return true;
	if (result == VK_ERROR_DEVICE_LOST)
	{
		// MarkDeviceLost answers true to the first caller only, which keeps the log to one line
		// however many threads see the loss. With no context there is no flag to ask, so each loss
		// is logged.
		if (!s_Context || s_Context->MarkDeviceLost())
			ZV_CORE_ERROR("[Vulkan] {0} failed: the device was lost; nothing more is drawn", what);
		return false;
	}
	ZV_CORE_ERROR("[Vulkan] {0} failed (VkResult {1})", what, static_cast<int>(result));
	return false;
}

void SetVulkanObjectName(VkDevice device, VkObjectType type, uint64_t handle, const std::string& name)
{
	// Acquire pairs with the release store in CreateDevice. The pointer is loaded once, so the
	// test and the call below use the same value even if the destructor clears it in between.
	const PFN_vkSetDebugUtilsObjectNameEXT setName = s_SetObjectName.load(std::memory_order_acquire);
	if (!setName || !device || handle == 0)
		return;
	VkDebugUtilsObjectNameInfoEXT info{ VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT };
	info.objectType = type;
	info.objectHandle = handle;
	info.pObjectName = name.c_str();
	setName(device, &info);
}

// Only publishes the context and installs the constructors; no Vulkan call is made until Init.
// s_Context is set this early so that failures during Init can already mark the device lost.
VulkanContext::VulkanContext(void* nativeWindow) : m_Window(nativeWindow)
{
	s_Context = this;
	InstallVulkanDeviceConstructors();
}

// Also runs after a failed Init, so each stage is guarded by the handle it needs. Destroying a
// null fence, pool or surface is allowed and does nothing.
VulkanContext::~VulkanContext()
{
	// Pending pipeline builds end before anything they use goes.
	m_PipelineWorkers.reset();
	// Reset by hand, because members are destroyed after this body, when the device would already
	// be gone.
	m_Swapchain.reset();
	// Queued GPU objects go while the device that made them still exists.
	Renderer::FlushResourceFreeQueues();
	if (m_Device)
	{
		// The GPU must be done with the pool's command buffers and the fence before they are
		// destroyed.
		WaitIdle();
		// The function belongs to this device, so it is withdrawn first. From here on
		// SetVulkanObjectName returns without a call.
		s_SetObjectName.store(nullptr, std::memory_order_release);
		vkDestroyFence(m_Device, m_ImmediateFence, nullptr);
		vkDestroyCommandPool(m_Device, m_CommandPool, nullptr);
		vkDestroyDevice(m_Device, nullptr);
	}
	// The surface and the messenger are children of the instance and have to go before it.
	if (m_Instance)
	{
		vkDestroySurfaceKHR(m_Instance, m_Surface, nullptr);
		if (m_DebugMessenger)
		{
			// Extension functions have to be fetched by name from the instance; CreateInstance
			// does the same for the creating call.
			auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(vkGetInstanceProcAddr(m_Instance, "vkDestroyDebugUtilsMessengerEXT"));
			if (destroy)
				destroy(m_Instance, m_DebugMessenger, nullptr);
		}
		vkDestroyInstance(m_Instance, nullptr);
	}
	// A context made later may have taken the pointer over, and must keep it.
	if (s_Context == this)
		s_Context = nullptr;
}

VulkanContext* VulkanContext::Get()
{
	return s_Context;
}

void VulkanContext::SetValidationEnabled(bool enabled)
{
	s_ValidationRequested.store(enabled);
}

uint32_t VulkanContext::GetValidationMessageCount()
{
	return s_ValidationMessages.load(std::memory_order_relaxed);
}

// The order matters: the surface comes before the device choice, which tests whether a queue
// family can present to it, and the swapchain comes last because it needs the device and the
// surface. A false return leaves the finished parts for the destructor.
bool VulkanContext::Init()
{
	auto* window = static_cast<GLFWwindow*>(m_Window);
	int width = 0, height = 0;
	// The size in pixels, which on a scaled display can differ from the window's size in screen
	// coordinates.
	glfwGetFramebufferSize(window, &width, &height);
	m_Width = static_cast<uint32_t>(width);
	m_Height = static_cast<uint32_t>(height);

	if (!CreateInstance())
		return false;
	if (!VulkanCheck(glfwCreateWindowSurface(m_Instance, window, nullptr, &m_Surface), "Creating the window surface"))
		return false;
	if (!PickPhysicalDevice() || !CreateDevice())
		return false;

	VkCommandPoolCreateInfo poolInfo{ VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO };
	poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
	poolInfo.queueFamilyIndex = m_GraphicsQueueFamily;
	// No signalled flag: the fence has to start unsignalled, because ImmediateSubmit passes it
	// straight to vkQueueSubmit.
	VkFenceCreateInfo fenceInfo{ VK_STRUCTURE_TYPE_FENCE_CREATE_INFO };
	if (!VulkanCheck(vkCreateCommandPool(m_Device, &poolInfo, nullptr, &m_CommandPool), "Creating the command pool")
		|| !VulkanCheck(vkCreateFence(m_Device, &fenceInfo, nullptr, &m_ImmediateFence), "Creating the upload fence"))
		return false;

	m_Swapchain = std::make_unique<VulkanSwapchain>(this);
	if (!m_Swapchain->Create(m_Width, m_Height, true))
		return false;
	m_BackBufferCount = m_Swapchain->GetImageCount();

	VkPhysicalDeviceProperties properties;
	vkGetPhysicalDeviceProperties(m_PhysicalDevice, &properties);
	ZV_CORE_INFO("----------------------------------");
	ZV_CORE_INFO(" Vulkan:");
	ZV_CORE_INFO("    Device: {0}", properties.deviceName);
	ZV_CORE_INFO("    API: {0}.{1}.{2}", VK_API_VERSION_MAJOR(properties.apiVersion), VK_API_VERSION_MINOR(properties.apiVersion),
		VK_API_VERSION_PATCH(properties.apiVersion));
	ZV_CORE_INFO("----------------------------------");
	return true;
}

// Fails when window-surface support is missing, or when validation was asked for and cannot be
// had. Debug utils alone are optional: without them there are no messages and no object names.
bool VulkanContext::CreateInstance()
{
	VkApplicationInfo appInfo{ VK_STRUCTURE_TYPE_APPLICATION_INFO };
	appInfo.pApplicationName = "Zelvane";
	appInfo.applicationVersion = VK_MAKE_VERSION(1, 0, 0);
	appInfo.pEngineName = "ZelvaneEngine";
	appInfo.engineVersion = VK_MAKE_VERSION(1, 0, 0);
	// Dynamic rendering and synchronization2 are core in 1.3, which is why no device extension is
	// listed for them.
	appInfo.apiVersion = VK_API_VERSION_1_3;

	uint32_t glfwCount = 0;
	// GLFW owns this array, so its entries are copied to a vector that can take one more name.
	const char** glfwExtensions = glfwGetRequiredInstanceExtensions(&glfwCount);
	if (!glfwExtensions)
	{
		ZV_CORE_ERROR("[Vulkan] No Vulkan loader or window-surface support on this system");
		return false;
	}
	std::vector<const char*> extensions(glfwExtensions, glfwExtensions + glfwCount);
	m_DebugUtilsEnabled = HasInstanceExtension(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
	if (m_DebugUtilsEnabled)
		extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);

	const bool validate = s_ValidationRequested.load();
	// Stops here instead of running unchecked, so a message count of zero cannot come from a
	// missing layer.
	if (validate && (!m_DebugUtilsEnabled || !HasLayer(ValidationLayers[0])))
	{
		ZV_CORE_ERROR("[Vulkan] Validation was requested, but the validation layer is not installed");
		return false;
	}

	VkInstanceCreateInfo info{ VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO };
	info.pApplicationInfo = &appInfo;
	info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
	info.ppEnabledExtensionNames = extensions.data();
	// Has to outlive vkCreateInstance, which reads it through pNext, and is used again for the
	// messenger below.
	const VkDebugUtilsMessengerCreateInfoEXT messengerInfo = MessengerInfo();
	if (validate)
	{
		info.enabledLayerCount = 1;
		info.ppEnabledLayerNames = ValidationLayers;
	}
	// Listening costs nothing without a layer, and catches layers the loader was told to add.
	if (m_DebugUtilsEnabled)
		info.pNext = &messengerInfo; // also covers instance creation and destruction
	if (!VulkanCheck(vkCreateInstance(&info, nullptr, &m_Instance), "Creating the Vulkan 1.3 instance"))
	{
		// The output of a failed call is not to be relied on. Null makes the destructor skip the
		// instance.
		m_Instance = VK_NULL_HANDLE;
		return false;
	}

	// The chained description covers only the instance's creation and destruction; this messenger
	// covers the calls in between.
	if (m_DebugUtilsEnabled)
	{
		auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(vkGetInstanceProcAddr(m_Instance, "vkCreateDebugUtilsMessengerEXT"));
		if (!create || !VulkanCheck(create(m_Instance, &messengerInfo, nullptr, &m_DebugMessenger), "Creating the validation messenger"))
			return false;
	}
	return true;
}

// Describes each device, leaves the choice to ChoosePhysicalDevice and stores the device with its
// two queue families.
bool VulkanContext::PickPhysicalDevice()
{
	const std::vector<VkPhysicalDevice> devices = EnumeratePhysicalDevices(m_Instance);

	std::vector<PhysicalDeviceDescription> descriptions;
	for (VkPhysicalDevice device : devices)
		descriptions.push_back(DescribePhysicalDevice(device, [&](uint32_t family) {
			VkBool32 present = VK_FALSE;
			// A failed query counts as unable to present.
			return vkGetPhysicalDeviceSurfaceSupportKHR(device, family, m_Surface, &present) == VK_SUCCESS && present;
		}));
	const PhysicalDeviceChoice choice = ChoosePhysicalDevice(descriptions);
	if (choice.Index < 0)
	{
		ZV_CORE_ERROR("[Vulkan] No graphics device can draw and present to this window");
		return false;
	}
	// The descriptions were pushed in the order of the devices, so one index fits both lists. The
	// cast is sound because negative indices returned above.
	m_PhysicalDevice = devices[static_cast<size_t>(choice.Index)];
	m_CpuDevice = descriptions[static_cast<size_t>(choice.Index)].Type == VK_PHYSICAL_DEVICE_TYPE_CPU;
	m_GraphicsQueueFamily = choice.GraphicsFamily;
	m_PresentQueueFamily = choice.PresentFamily;
	return true;
}

bool VulkanContext::CreateDevice()
{
	const float priority = 1.0f;
	std::vector<VkDeviceQueueCreateInfo> queues;
	// Vulkan wants each family listed once, and the set drops the duplicate: families 0 and 0 give
	// one queue, 0 and 2 give two.
	for (uint32_t family : std::set<uint32_t>{ m_GraphicsQueueFamily, m_PresentQueueFamily })
	{
		VkDeviceQueueCreateInfo queue{ VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO };
		queue.queueFamilyIndex = family;
		queue.queueCount = 1;
		// Only the address is stored, so priority is declared outside the loop to live until
		// vkCreateDevice.
		queue.pQueuePriorities = &priority;
		queues.push_back(queue);
	}

	VkPhysicalDeviceFeatures supported;
	vkGetPhysicalDeviceFeatures(m_PhysicalDevice, &supported);
	VkPhysicalDeviceFeatures enabled{};
	// Asking for a feature the device lacks makes vkCreateDevice fail, so the optional ones copy
	// the supported value. The two 1.3 features below are required and asked for outright.
	enabled.independentBlend = supported.independentBlend;
	enabled.wideLines = supported.wideLines;
	m_WideLinesSupported = supported.wideLines == VK_TRUE;

	VkPhysicalDeviceVulkan13Features features13{ VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES };
	features13.dynamicRendering = VK_TRUE;
	features13.synchronization2 = VK_TRUE;

	VkDeviceCreateInfo info{ VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO };
	info.pNext = &features13;
	info.queueCreateInfoCount = static_cast<uint32_t>(queues.size());
	info.pQueueCreateInfos = queues.data();
	info.pEnabledFeatures = &enabled;
	info.enabledExtensionCount = static_cast<uint32_t>(std::size(DeviceExtensions));
	info.ppEnabledExtensionNames = DeviceExtensions;
	if (!VulkanCheck(vkCreateDevice(m_PhysicalDevice, &info, nullptr, &m_Device), "Creating the Vulkan 1.3 device (dynamic rendering, synchronization2)"))
	{
		m_Device = VK_NULL_HANDLE;
		return false;
	}
	// When both families are the same, these two calls return the same queue.
	vkGetDeviceQueue(m_Device, m_GraphicsQueueFamily, 0, &m_GraphicsQueue);
	vkGetDeviceQueue(m_Device, m_PresentQueueFamily, 0, &m_PresentQueue);
	// Stored only once the device exists. Release makes the pointer visible to threads that load
	// it with acquire.
	if (m_DebugUtilsEnabled)
		s_SetObjectName.store(reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(vkGetDeviceProcAddr(m_Device, "vkSetDebugUtilsObjectNameEXT")),
			std::memory_order_release);
	return true;
}

void VulkanContext::SwapBuffers()
{
	if (m_Swapchain)
		m_Swapchain->Present();
}

void VulkanContext::BeginFrame()
{
	if (m_Swapchain)
		m_Swapchain->BeginFrame();
}

// The size is kept even without a swapchain, so GetWidth and GetHeight follow the window.
void VulkanContext::OnResize(uint32_t width, uint32_t height)
{
	m_Width = width;
	m_Height = height;
	if (m_Swapchain)
		m_Swapchain->Recreate(width, height);
}

WorkerPool& VulkanContext::GetPipelineWorkers()
{
	// More threads than this gain little: the main thread goes on with its own start-up work.
	static constexpr uint32_t MaxPipelineWorkers = 4;
	// Several threads may ask at once: one builds the pool, the others wait for it, and later
	// calls skip straight to the return.
	std::call_once(m_PipelineWorkersStarted, [this] {
		// The cap works as a minimum: a resolved count of 7 starts 4 threads, a count of 2 starts
		// 2.
		const uint32_t count = std::min(ThreadPool::ResolveThreadCount(-1, std::thread::hardware_concurrency()), MaxPipelineWorkers);
		m_PipelineWorkers = std::make_unique<WorkerPool>(count);
	});
	return *m_PipelineWorkers;
}

// The mutex is not recursive, so this must not be called while holding it, nor from a record
// callback of ImmediateSubmit.
void VulkanContext::WaitIdle()
{
	if (!m_Device)
		return;
	std::scoped_lock lock(m_QueueMutex);
	VulkanCheck(vkDeviceWaitIdle(m_Device), "Waiting for the device");
}

// The lock is held from the allocation to the free, GPU wait included. All uploads share one pool
// and one fence, so they run strictly one after another and each caller blocks until its own is
// done.
bool VulkanContext::ImmediateSubmit(const std::function<void(VkCommandBuffer)>& record)
{
	std::scoped_lock lock(m_QueueMutex);
	// After a loss this returns at once and logs nothing, since VulkanCheck has already reported
	// it.
	if (m_DeviceLost)
		return false;
	VkCommandBufferAllocateInfo allocInfo{ VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO };
	allocInfo.commandPool = m_CommandPool;
	allocInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
	allocInfo.commandBufferCount = 1;
	VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
	if (!VulkanCheck(vkAllocateCommandBuffers(m_Device, &allocInfo, &commandBuffer), "Allocating an upload command buffer"))
		return false;

	VkCommandBufferBeginInfo beginInfo{ VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO };
	beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
	bool ok = VulkanCheck(vkBeginCommandBuffer(commandBuffer, &beginInfo), "Beginning an upload command buffer");
	if (ok)
	{
		record(commandBuffer);
		ok = VulkanCheck(vkEndCommandBuffer(commandBuffer), "Recording an upload command buffer");
	}
	if (ok)
	{
		VkSubmitInfo submit{ VK_STRUCTURE_TYPE_SUBMIT_INFO };
		submit.commandBufferCount = 1;
		submit.pCommandBuffers = &commandBuffer;
		// The && matters: after a failed submit nothing would signal the fence, and the wait has
		// no time limit.
		ok = VulkanCheck(vkQueueSubmit(m_GraphicsQueue, 1, &submit, m_ImmediateFence), "Submitting an upload")
			&& VulkanCheck(vkWaitForFences(m_Device, 1, &m_ImmediateFence, VK_TRUE, UINT64_MAX), "Waiting for an upload");
		// The next submit needs the fence unsignalled again.
		vkResetFences(m_Device, 1, &m_ImmediateFence);
	}
	// Reached on failed steps too, so the command buffer goes back to the pool either way.
	vkFreeCommandBuffers(m_Device, m_CommandPool, 1, &commandBuffer);
	return ok;
}

VkMemoryPropertyFlags VulkanContext::MemoryTypeFlags(uint32_t typeBits, VkMemoryPropertyFlags properties) const
{
	VkPhysicalDeviceMemoryProperties memory;
	vkGetPhysicalDeviceMemoryProperties(m_PhysicalDevice, &memory);
	// The qualified name reaches the free function; inside the class the member of the same name
	// would hide it.
	const uint32_t index = Zelvane::FindMemoryTypeIndex(memory, typeBits, properties);
	// An index outside the device's list means that no type fits.
	return index < memory.memoryTypeCount ? memory.memoryTypes[index].propertyFlags : 0;
}

uint32_t VulkanContext::FindMemoryTypeIndex(VkPhysicalDevice physicalDevice, uint32_t typeBits, VkMemoryPropertyFlags properties)
{
	VkPhysicalDeviceMemoryProperties memory;
	vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memory);
	return Zelvane::FindMemoryTypeIndex(memory, typeBits, properties);
}

// Only picks a memory type and allocates. Binding is left to the callers, since buffers and images
// use different calls for it.
bool VulkanContext::BindAllocation(VkMemoryRequirements requirements, VkMemoryPropertyFlags properties, VkDeviceMemory& memory)
{
	VkMemoryAllocateInfo info{ VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO };
	// The driver's size, not the caller's: alignment can make it larger than what was asked for.
	info.allocationSize = requirements.size;
	info.memoryTypeIndex = FindMemoryTypeIndex(m_PhysicalDevice, requirements.memoryTypeBits, properties);
	if (!VulkanCheck(vkAllocateMemory(m_Device, &info, nullptr, &memory), "Allocating device memory"))
	{
		memory = VK_NULL_HANDLE;
		return false;
	}
	return true;
}

// Creates the buffer, asks what memory it needs, allocates and binds at offset 0. The caller owns
// both handles and destroys them.
bool VulkanContext::AllocateBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags properties, VkBuffer& buffer, VkDeviceMemory& memory)
{
	buffer = VK_NULL_HANDLE;
	memory = VK_NULL_HANDLE;
	VkBufferCreateInfo info{ VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO };
	info.size = size;
	info.usage = usage;
	info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
	if (!VulkanCheck(vkCreateBuffer(m_Device, &info, nullptr, &buffer), "Creating a buffer"))
	{
		buffer = VK_NULL_HANDLE;
		return false;
	}
	VkMemoryRequirements requirements;
	vkGetBufferMemoryRequirements(m_Device, buffer, &requirements);
	// One clean-up serves both failures: if the allocation failed, memory is null and vkFreeMemory
	// ignores it.
	if (!BindAllocation(requirements, properties, memory) || !VulkanCheck(vkBindBufferMemory(m_Device, buffer, memory, 0), "Binding buffer memory"))
	{
		vkDestroyBuffer(m_Device, buffer, nullptr);
		vkFreeMemory(m_Device, memory, nullptr);
		buffer = VK_NULL_HANDLE;
		memory = VK_NULL_HANDLE;
		return false;
	}
	return true;
}

bool VulkanContext::AllocateImage(uint32_t width, uint32_t height, VkFormat format, VkImageTiling tiling, VkImageUsageFlags usage,
	VkMemoryPropertyFlags properties, VkImage& image, VkDeviceMemory& memory)
{
	// One mip level, one layer and no creation flags: a plain 2D image.
	return AllocateLayeredImage(width, height, 1, 1, 0, format, tiling, usage, properties, image, memory);
}

// The same steps as AllocateBuffer. Layers and flags have to agree: a cube-compatible image, for
// example, needs at least 6 layers and equal width and height.
bool VulkanContext::AllocateLayeredImage(uint32_t width, uint32_t height, uint32_t mipLevels, uint32_t arrayLayers, VkImageCreateFlags flags,
	VkFormat format, VkImageTiling tiling, VkImageUsageFlags usage, VkMemoryPropertyFlags properties, VkImage& image, VkDeviceMemory& memory)
{
	image = VK_NULL_HANDLE;
	memory = VK_NULL_HANDLE;
	VkImageCreateInfo info{ VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO };
	info.flags = flags;
	info.imageType = VK_IMAGE_TYPE_2D;
	info.format = format;
	info.extent = { width, height, 1 };
	info.mipLevels = mipLevels;
	info.arrayLayers = arrayLayers;
	info.samples = VK_SAMPLE_COUNT_1_BIT;
	info.tiling = tiling;
	info.usage = usage;
	info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
	// The contents start undefined, so the caller has to move the image to a usable layout with a
	// barrier before its first use.
	info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
	if (!VulkanCheck(vkCreateImage(m_Device, &info, nullptr, &image), "Creating an image"))
	{
		image = VK_NULL_HANDLE;
		return false;
	}
	VkMemoryRequirements requirements;
	vkGetImageMemoryRequirements(m_Device, image, &requirements);
	if (!BindAllocation(requirements, properties, memory) || !VulkanCheck(vkBindImageMemory(m_Device, image, memory, 0), "Binding image memory"))
	{
		vkDestroyImage(m_Device, image, nullptr);
		vkFreeMemory(m_Device, memory, nullptr);
		image = VK_NULL_HANDLE;
		memory = VK_NULL_HANDLE;
		return false;
	}
	return true;
}

}
