#include "support/VulkanTestSupport.h"

#include "Renderer/Shaders/ShaderTestSupport.h"
#include "Devices/Vulkan/VulkanTexture.h"
#include "support/LogCapture.h"
#include "Renderer/Texture.h"

#include <GLFW/glfw3.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace Zelvane::Testing {

// The gate of every other test only means something while the layer really reports.
TEST(VulkanValidation, TheLayerReportsMisuse)
{
	VulkanContext* context = SharedVulkanContext();
	ASSERT_NE(context, nullptr);
	const uint32_t before = VulkanContext::GetValidationMessageCount();
	VkBufferCreateInfo info{ VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO };
	info.size = 0; // not allowed
	info.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
	VkBuffer buffer = VK_NULL_HANDLE;
	vkCreateBuffer(context->GetDevice(), &info, nullptr, &buffer);
	EXPECT_GT(VulkanContext::GetValidationMessageCount(), before);
	vkDestroyBuffer(context->GetDevice(), buffer, nullptr);
}

// With the layer also added by the loader (VK_INSTANCE_LAYERS, as the README says), the loader's
// notice of it is logged at info level and is no validation message. In a process of its own: the
// loader reads the variable when the instance is made.
TEST(VulkanValidation, LoaderNoticesAreLoggedAtInfoAndNotCounted)
{
	setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
	const int status = RunChildTest("VulkanValidationChild.DISABLED_LoaderNoticesAreLoggedAtInfoAndNotCounted", "loader-child");
	unsetenv("VK_INSTANCE_LAYERS");
	EXPECT_EQ(status, 0);
}

TEST(VulkanValidationChild, DISABLED_LoaderNoticesAreLoggedAtInfoAndNotCounted)
{
	ASSERT_TRUE(EnterChildWorkDir());
	LogCapture log(Log::GetCoreLogger());
	ASSERT_NE(SharedVulkanContext(), nullptr);
	EXPECT_EQ(VulkanContext::GetValidationMessageCount(), 0u);
	bool announced = false;
	for (const LogCapture::Message& message : log.Messages())
		if (message.Text.starts_with("[Vulkan]"))
		{
			EXPECT_EQ(message.Level, spdlog::level::info) << message.Text;
			announced = announced || message.Text.find("VK_INSTANCE_LAYERS") != std::string::npos;
		}
	EXPECT_TRUE(announced) << "the loader did not announce the layer";
}

class VulkanContextTest : public VulkanTest {};

TEST_F(VulkanContextTest, ObjectNamesSkipNullHandles)
{
	SetVulkanObjectName(Context().GetDevice(), VK_OBJECT_TYPE_BUFFER, 0, "nothing");
	SetVulkanObjectName(VK_NULL_HANDLE, VK_OBJECT_TYPE_BUFFER, 1, "no device");
}

// Workers create and upload textures while the main thread runs frames: every submission to the
// queue takes the queue mutex.
TEST_F(VulkanContextTest, ConcurrentImmediateSubmitFromWorkers)
{
	std::atomic<int> uploads = 0;
	std::atomic<bool> done = false;
	std::vector<Ref<Texture2D>> textures(32);
	std::vector<std::thread> workers;
	for (int w = 0; w < 4; w++)
		workers.emplace_back([&, w] {
			for (int i = 0; i < 8; i++)
			{
				Ref<Texture2D> texture = Texture2D::Create(16, 16, TextureSpecification{}, TextureOptions{});
				texture->Fill(0xFF000000u | uint32_t(w * 8 + i));
				textures[size_t(w * 8 + i)] = texture;
				uploads++;
			}
		});
	int frames = 0;
	while (uploads < 32 && frames < 2000)
		frames += RunFrame([] {}) ? 1 : 0;
	for (std::thread& worker : workers)
		worker.join();
	EXPECT_EQ(uploads, 32);
	for (const Ref<Texture2D>& texture : textures)
		ASSERT_NE(texture.As<VulkanTexture2D>()->GetImageView(), VK_NULL_HANDLE);
	textures.clear();
}

// In a process of its own, since the context it loses is the process's one: the first report of
// a lost device is logged, later frames begin nothing and log nothing.
TEST(VulkanDeviceLoss, IsReportedOnceAndLaterFramesAreQuiet)
{
	EXPECT_EQ(RunChildTest("VulkanDeviceLossChild.DISABLED_IsReportedOnceAndLaterFramesAreQuiet", "device-loss-child"), 0);
}

TEST(VulkanDeviceLossChild, DISABLED_IsReportedOnceAndLaterFramesAreQuiet)
{
	ASSERT_TRUE(EnterChildWorkDir());
	ASSERT_TRUE(glfwInit());
	GLFWwindow* window = CreateHiddenVulkanWindow(64, 64, "Zelvane device loss");
	ASSERT_NE(window, nullptr);
	{
		VulkanContext context(window);
		ASSERT_TRUE(context.Init());
		context.BeginFrame();
		EXPECT_TRUE(context.GetSwapchain()->IsFrameBegun());
		context.SwapBuffers();

		LogCapture log(Log::GetCoreLogger());
		// What a submission, a fence wait or an acquire answers once the device is gone.
		EXPECT_FALSE(VulkanCheck(VK_ERROR_DEVICE_LOST, "Submitting the frame"));
		EXPECT_TRUE(context.IsDeviceLost());
		for (int frame = 0; frame < 5; frame++)
		{
			context.BeginFrame();
			EXPECT_FALSE(context.GetSwapchain()->IsFrameBegun());
			context.SwapBuffers();
			EXPECT_FALSE(VulkanCheck(VK_ERROR_DEVICE_LOST, "Waiting for a frame slot"));
		}
		EXPECT_FALSE(context.ImmediateSubmit([](VkCommandBuffer) {}));
		EXPECT_EQ(log.Lines(), std::vector<std::string>{ "[Vulkan] Submitting the frame failed: the device was lost; nothing more is drawn" });
		EXPECT_TRUE(log.Contains(spdlog::level::err, "[Vulkan] Submitting the frame failed: the device was lost; nothing more is drawn"));
	}
	glfwDestroyWindow(window);
}

}
