/*
 * Creates one window and Vulkan context on first use, keeps them until the program exits and runs
 * single frames on them. Each test compares the validation message count at its end with the count
 * from its start.
 */
#include "VulkanTestSupport.h"

#include "Renderer/Renderer.h"
#include "System/File/VFS.h"
#include "support/LogCapture.h"

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <memory>

namespace Zelvane::Testing {

namespace {
	struct SharedContext
	{
		GLFWwindow* Window = nullptr;
		std::unique_ptr<VulkanContext> Context;
		std::vector<std::string> StartLog;

		SharedContext()
		{
			// Set before the context exists, so its start already sees the variable.
			setenv("ZELVANE_VULKAN_VALIDATION", "1", 1);
			if (!glfwInit())
				return;
			glfwDefaultWindowHints();
			glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
			glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
			Window = glfwCreateWindow(320, 240, "Zelvane Vulkan tests", nullptr, nullptr);
			if (!Window)
				return;
			LogCapture log(Log::GetCoreLogger());
			Context = std::make_unique<VulkanContext>(Window);
			if (!Context->Init())
				Context.reset();
			StartLog = log.Lines();
		}

		~SharedContext()
		{
			// The context was built on the window, so it goes first, and GLFW ends last.
			Context.reset();
			if (Window)
				glfwDestroyWindow(Window);
			glfwTerminate();
		}
	};

	SharedContext& GetShared()
	{
		// Built once, on the first call; a failed start is kept too and not tried again.
		static SharedContext shared;
		return shared;
	}
}

VulkanContext* SharedVulkanContext()
{
	return GetShared().Context.get();
}

GLFWwindow* SharedVulkanWindow()
{
	return GetShared().Window;
}

const std::vector<std::string>& SharedContextStartLog()
{
	return GetShared().StartLog;
}

bool RunFrame(const std::function<void()>& record)
{
	VulkanContext& context = *SharedVulkanContext();
	Renderer::BeginFrame();
	context.BeginFrame();
	if (!context.GetSwapchain()->IsFrameBegun())
		return false;
	record();
	context.SwapBuffers();
	return true;
}

void VulkanTest::SetUp()
{
	ScratchFolderTest::SetUp();
	m_Context = SharedVulkanContext();
	ASSERT_NE(m_Context, nullptr) << "no Vulkan device with validation under this DISPLAY";
	VFS::Initialize();
	m_API.emplace(RendererAPIType::Vulkan);
	m_MessagesBefore = VulkanContext::GetValidationMessageCount();
}

void VulkanTest::TearDown()
{
	// GoogleTest runs TearDown even after a fatal failure in SetUp, when the context may be null.
	if (m_Context)
	{
		// Objects the test released go now, so each test starts on a clean device.
		m_Context->WaitIdle();
		// Freed before the count is compared, so messages caused by the freeing also fail the
		// test.
		Renderer::FlushResourceFreeQueues();
		EXPECT_EQ(VulkanContext::GetValidationMessageCount(), m_MessagesBefore) << "the validation layer reported messages (see the log)";
	}
	m_API.reset();
	ScratchFolderTest::TearDown();
}

}
