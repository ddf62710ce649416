/*
 * Starts one Vulkan context on first use and lends it to every test, together with helpers that
 * write shaders, describe pipelines and drive a frame. VulkanTest wraps each test: it selects the
 * Vulkan API in a scratch folder, notes the validation message count, and compares it again once
 * the test's resources are freed.
 */
#include "support/VulkanTestSupport.h"

#include "Renderer/Renderer.h"
#include "Renderer/Shader.h"
#include "Files/VFS.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace Zelvane::Testing {

namespace {
	struct SharedContext
	{
		GLFWwindow* Window = nullptr;
		std::unique_ptr<VulkanContext> Context;
		std::vector<std::string> StartLog;
		bool HoldsGlfw = false;

		SharedContext()
		{
			// Set before the context exists, because Vulkan fixes its layers when the instance is
			// created. Each early return below leaves Context null, which is how callers learn
			// that there is no usable device.
			VulkanContext::SetValidationEnabled(true);
			HoldsGlfw = HoldGlfw();
			if (!HoldsGlfw)
				return;
			Window = CreateHiddenVulkanWindow(320, 240, "Zelvane Vulkan tests");
			if (!Window)
				return;
			LogCapture log(Log::GetCoreLogger());
			Context = std::make_unique<VulkanContext>(Window);
			if (!Context->Init())
				Context.reset();
			// Kept even when Init failed, so the log can show why.
			StartLog = log.Lines();
		}

		// The swap chain and surface go before the window, and the window library after both.
		~SharedContext()
		{
			Context.reset();
			if (Window)
				glfwDestroyWindow(Window);
			if (HoldsGlfw)
				ReleaseGlfw();
		}
	};

	SharedContext& GetShared()
	{
		// Built on the first call and destroyed at program exit; a failed start is not tried
		// again.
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

GLFWwindow* CreateHiddenVulkanWindow(int width, int height, const char* title)
{
	// GLFW keeps hints from one window to the next, so earlier ones are cleared first. A Vulkan
	// surface needs a window without a client API.
	glfwDefaultWindowHints();
	glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
	glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
	return glfwCreateWindow(width, height, title, nullptr, nullptr);
}

// Indices 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3), one triangle that covers the
// whole screen.
const char* const FullScreenTriangleVertex = R"(
#type vertex
#version 450
void main()
{
	const vec2 corner = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
	gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const std::string SolidColourShader = std::string(FullScreenTriangleVertex) + R"(
#type fragment
#version 450
layout(std140, binding = 0) uniform Colour { vec4 Value; } u_Colour;
layout(location = 0) out vec4 o_Colour;
void main() { o_Colour = u_Colour.Value; }
)";

Ref<Shader> WriteAndCreateShader(const std::string& fileName, const std::string& source)
{
	const std::filesystem::path path = std::filesystem::path("Shaders") / fileName;
	std::filesystem::create_directories(path.parent_path());
	// The temporary stream closes at the end of this statement, so the file is complete before
	// Shader::Create reads it.
	std::ofstream(path, std::ios::binary | std::ios::trunc) << source;
	return Shader::Create(path.string());
}

PipelineSpecification PlainPipeline(const Ref<Shader>& shader, std::vector<FramebufferTextureFormat> colorFormats)
{
	PipelineSpecification specification;
	specification.Shader = shader;
	specification.DepthTest = false;
	specification.DepthWrite = false;
	specification.Cull = CullMode::None;
	specification.Blend = BlendMode::None;
	specification.ColorFormats = std::move(colorFormats);
	return specification;
}

bool RunFrame(const std::function<void()>& record)
{
	// The shared context must exist; VulkanTest checks that in SetUp.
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
	// On failure m_API stays empty and the test body is skipped; TearDown copes with both.
	ASSERT_NE(m_Context, nullptr) << "no Vulkan device with validation under this DISPLAY";
	VFS::Initialize();
	m_API.emplace(RendererAPIType::Vulkan);
	m_MessagesBefore = VulkanContext::GetValidationMessageCount();
}

void VulkanTest::TearDown()
{
	if (m_Context)
	{
		// Objects the test released go now, so each test starts on a clean device.
		m_Context->WaitIdle();
		// Freeing waits for an idle device, and comes before the count so that messages raised by
		// destruction are included. The Vulkan API stays selected until this is done.
		Renderer::FlushResourceFreeQueues();
		EXPECT_EQ(VulkanContext::GetValidationMessageCount(), m_MessagesBefore) << "the validation layer reported messages (see the log)";
	}
	m_API.reset();
	ScratchFolderTest::TearDown();
}

}
