#include "support/LogCapture.h"
#include "support/ScopedRendererAPI.h"

#include "Application/Window.h"
#include "Platform/DirectX12/D3D12Context.h"
#include "Platform/DirectX12/StandIn/StandInControl.h"
#include "Renderer/RendererAPI.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "GlfwTestSupport.h"

#include <fmt/format.h>

using namespace Zelvane;
using Zelvane::Testing::LogCapture;

namespace {

class D3D12WindowTest : public testing::Test
{
protected:
	void SetUp() override { D3D12StandIn::ResetControl(); }
	void TearDown() override
	{
		EXPECT_EQ(D3D12StandIn::TakeMessages(), std::vector<std::string>{});
		D3D12StandIn::ResetControl();
	}

	Testing::ScopedRendererAPI m_API{ RendererAPIType::DirectX12 };
};

}

// The window takes no client API and hands its handle and framebuffer size to the stand-in
// device; its size callback resizes the swap chain.
TEST_F(D3D12WindowTest, OpensOnTheStandInDeviceAndResizesItsSwapChain)
{
	LogCapture log(Log::GetCoreLogger());
	auto window = Window::Create({ "Zelvane Test", 640, 480, false, false });
	ASSERT_NE(window, nullptr);
	auto* native = static_cast<GLFWwindow*>(window->GetNativeWindow());
	EXPECT_EQ(glfwGetWindowAttrib(native, GLFW_CLIENT_API), GLFW_NO_API);
	EXPECT_EQ(glfwGetCurrentContext(), nullptr);

	D3D12Context* context = D3D12Context::Get();
	ASSERT_NE(context, nullptr);
	int width = 0, height = 0;
	glfwGetFramebufferSize(native, &width, &height);
	EXPECT_EQ(context->GetWidth(), uint32_t(width));
	EXPECT_EQ(context->GetHeight(), uint32_t(height));
	EXPECT_TRUE(log.Contains(spdlog::level::info, fmt::format("[D3D12] Device initialised ({0}x{1}, 3 backbuffers, tearing=false)", width, height)));

	FireInstalledCallback(native, glfwSetWindowSizeCallback, 800, 600);
	EXPECT_EQ(context->GetWidth(), 800u);
	EXPECT_EQ(context->GetHeight(), 600u);
	window->BeginFrame();
	window->OnUpdate();
	EXPECT_EQ(D3D12StandIn::PresentCount(), 1u);

	window.reset();
	EXPECT_EQ(D3D12Context::Get(), nullptr);
}

// A device that cannot start stops the window with the reason; a later window still opens.
TEST_F(D3D12WindowTest, ADeviceThatCannotStartLeavesNoWindow)
{
	LogCapture log(Log::GetCoreLogger());
	D3D12StandIn::InjectFailure("D3D12CreateDevice", E_FAIL, 8);
	EXPECT_EQ(Window::Create({ "Zelvane Test", 640, 480, false, false }), nullptr);
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[D3D12] The device could not be initialised."));
	EXPECT_TRUE(log.Contains(spdlog::level::err, "Could not create the graphics context of the window"));
	EXPECT_EQ(D3D12Context::Get(), nullptr);

	D3D12StandIn::ClearInjectedFailures();
	auto window = Window::Create({ "Zelvane Test", 640, 480, false, false });
	ASSERT_NE(window, nullptr);
	EXPECT_NE(D3D12Context::Get(), nullptr);
}
