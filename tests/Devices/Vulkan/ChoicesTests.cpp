/*
 * Checks the choices made while a Vulkan device and swap chain are set up: which physical device,
 * memory type, surface format, present mode, extent and image count come out of given properties.
 * The inputs are plain structs filled in by hand, so no instance, window or driver is involved.
 * Each test passes its values to one or two choosing functions and compares what they return,
 * fallbacks included.
 */
#include "Devices/Vulkan/VulkanChoices.h"

#include <gtest/gtest.h>

using namespace Zelvane;

namespace {
	constexpr auto Discrete = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
	constexpr auto Integrated = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
	constexpr auto Cpu = VK_PHYSICAL_DEVICE_TYPE_CPU;

	// The defaults describe a device that qualifies, so a case spells out just what it spoils. A
	// family of -1 means that the device has none.
	PhysicalDeviceDescription Device(VkPhysicalDeviceType type, int graphics = 0, int present = 0, bool swapchain = true, bool features13 = true)
	{
		return { type, graphics, present, swapchain, features13 };
	}
}

TEST(VulkanDeviceChoice, FirstQualifyingDiscreteElseFirstQualifying)
{
	struct Case
	{
		const char* Name;
		std::vector<PhysicalDeviceDescription> Devices;
		// Index into Devices, or -1 when none qualifies.
		int Expected;
	};
	const Case cases[] = {
		{ "integrated then discrete", { Device(Integrated), Device(Discrete) }, 1 },
		{ "two integrated", { Device(Integrated), Device(Integrated) }, 0 },
		{ "discrete without swap chain", { Device(Integrated), Device(Discrete, 0, 0, false) }, 0 },
		{ "discrete without presenting family", { Device(Cpu), Device(Discrete, 0, -1) }, 0 },
		{ "discrete without the 1.3 features", { Device(Cpu), Device(Discrete, 0, 0, true, false) }, 0 },
		{ "discrete without graphics family", { Device(Discrete, -1, 0), Device(Cpu) }, 1 },
		{ "two discrete", { Device(Discrete), Device(Discrete) }, 0 },
		{ "later integrated never replaces", { Device(Cpu), Device(Integrated) }, 0 },
		{ "none qualifies", { Device(Discrete, -1, -1) }, -1 },
		{ "no devices", {}, -1 },
	};
	for (const Case& c : cases)
		EXPECT_EQ(ChoosePhysicalDevice(c.Devices).Index, c.Expected) << c.Name;
}

TEST(VulkanDeviceChoice, KeepsTheChosenDevicesFamilies)
{
	// The integrated device comes first with families 0 and 0, so 2 and 3 can only come from the
	// discrete one.
	const PhysicalDeviceChoice choice = ChoosePhysicalDevice({ Device(Integrated, 0, 0), Device(Discrete, 2, 3) });
	EXPECT_EQ(choice.Index, 1);
	EXPECT_EQ(choice.GraphicsFamily, 2u);
	EXPECT_EQ(choice.PresentFamily, 3u);
	// The rejected device's graphics family 2 must not leak into the result. Since 0 is also a
	// valid family index, it is Index that tells that nothing was chosen.
	const PhysicalDeviceChoice none = ChoosePhysicalDevice({ Device(Discrete, 2, -1) });
	EXPECT_EQ(none.GraphicsFamily, 0u);
	EXPECT_EQ(none.PresentFamily, 0u);
}

TEST(VulkanMemoryType, FirstTypeInTheMaskWithEveryFlag)
{
	VkPhysicalDeviceMemoryProperties memory{};
	memory.memoryTypeCount = 3;
	memory.memoryTypes[0].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
	memory.memoryTypes[1].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
	memory.memoryTypes[2].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
	const VkMemoryPropertyFlags host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
	EXPECT_EQ(FindMemoryTypeIndex(memory, 0b111, host), 2u);
	EXPECT_EQ(FindMemoryTypeIndex(memory, 0b111, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT), 1u);
	EXPECT_EQ(FindMemoryTypeIndex(memory, 0b110, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT), 0u) << "no match gives 0";
	EXPECT_EQ(FindMemoryTypeIndex(memory, 0b011, host), 0u) << "type 2 is outside the mask";
	// Required flags of 0 match any type, so bit 3 is turned away by the type count of 3 alone.
	EXPECT_EQ(FindMemoryTypeIndex(memory, 0b1000, 0), 0u) << "bits past the type count are not types";
}

TEST(VulkanSwapchainChoice, SurfaceFormat)
{
	const VkSurfaceFormatKHR srgb{ VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR };
	const VkSurfaceFormatKHR unorm{ VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR };
	const VkSurfaceFormatKHR rgba{ VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR };
	EXPECT_EQ(ChooseSurfaceFormat({ srgb, unorm }).format, VK_FORMAT_B8G8R8A8_UNORM);
	EXPECT_EQ(ChooseSurfaceFormat({ rgba, srgb }).format, VK_FORMAT_R8G8B8A8_UNORM) << "no preferred pair: the first";
	// Format and colour space must match as a pair: the right format in another space does not
	// count, and the first entry is taken.
	const VkSurfaceFormatKHR unormOtherSpace{ VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT };
	EXPECT_EQ(ChooseSurfaceFormat({ srgb, unormOtherSpace }).format, VK_FORMAT_B8G8R8A8_SRGB);
}

TEST(VulkanSwapchainChoice, PresentMode)
{
	const std::vector<VkPresentModeKHR> all = { VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR };
	const std::vector<VkPresentModeKHR> noMailbox = { VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_FIFO_KHR };
	EXPECT_EQ(ChoosePresentMode(all, true), VK_PRESENT_MODE_FIFO_KHR);
	EXPECT_EQ(ChoosePresentMode(all, false), VK_PRESENT_MODE_MAILBOX_KHR);
	EXPECT_EQ(ChoosePresentMode(noMailbox, false), VK_PRESENT_MODE_FIFO_KHR) << "immediate is never chosen";
}

TEST(VulkanSwapchainChoice, ExtentAndImageCount)
{
	VkSurfaceCapabilitiesKHR capabilities{};
	capabilities.minImageExtent = { 16, 16 };
	capabilities.maxImageExtent = { 4096, 2048 };
	capabilities.currentExtent = { 800, 600 };
	EXPECT_EQ(ChooseSwapchainExtent(capabilities, 1280, 720).width, 800u) << "a fixed extent wins";
	// Vulkan reports this value when the surface takes its size from the swap chain. The requested
	// 8000 x 4 is then clamped per axis, to 4096 x 16.
	capabilities.currentExtent = { UINT32_MAX, UINT32_MAX };
	const VkExtent2D clamped = ChooseSwapchainExtent(capabilities, 8000, 4);
	EXPECT_EQ(clamped.width, 4096u);
	EXPECT_EQ(clamped.height, 16u);

	capabilities.minImageCount = 2;
	// A maximum of 0 means no limit in Vulkan, so the count is the minimum plus one, 2 + 1 = 3. In
	// the next case 3 + 1 is cut to the maximum of 3.
	capabilities.maxImageCount = 0;
	EXPECT_EQ(ChooseSwapchainImageCount(capabilities), 3u);
	capabilities.minImageCount = 3;
	capabilities.maxImageCount = 3;
	EXPECT_EQ(ChooseSwapchainImageCount(capabilities), 3u);
}
