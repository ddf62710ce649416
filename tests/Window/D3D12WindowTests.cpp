#include "support/D3D12TestSupport.h"
#include "support/LogCapture.h"

#include "Window/Window.h"
#include "Devices/DirectX12/D3D12Context.h"
#include "Devices/DirectX12/D3D12Gui.h"
#include "Devices/DirectX12/D3D12Texture.h"
#include "D3D12StandIn/StandInControl.h"
#include "Renderer/RendererAPI.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "GlfwTestSupport.h"

#include <fmt/format.h>

#include <functional>

using namespace Zelvane;
using Zelvane::Testing::LogCapture;

namespace {

class D3D12WindowTest : public Testing::StandInTest
{
protected:
	D3D12WindowTest() : StandInTest(RendererAPIType::DirectX12) {}

	void TearDown() override
	{
		EXPECT_EQ(D3D12StandIn::TakeMessages(), std::vector<std::string>{});
		StandInTest::TearDown();
	}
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

namespace {

// A GUI context on a Direct3D 12 window; each frame is the GUI layer's Begin, the given content
// and its End.
class D3D12GuiTest : public D3D12WindowTest
{
protected:
	void SetUp() override
	{
		D3D12WindowTest::SetUp();
		Window = Window::Create({ "Zelvane Test", 640, 480, false, false });
		ASSERT_NE(Window, nullptr);
		ImGui::CreateContext();
		ImGui::GetIO().Fonts->AddFontDefault();
	}
	void TearDown() override
	{
		D3D12Gui::Shutdown();
		ImGui::DestroyContext();
		Window.reset();
		D3D12WindowTest::TearDown();
	}
	void Frame(const std::function<void()>& content)
	{
		Window->BeginFrame();
		D3D12Gui::NewFrame();
		ImGui_ImplGlfw_NewFrame();
		ImGui::NewFrame();
		ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
		ImGui::Begin("view");
		content();
		ImGui::End();
		ImGui::GetIO().DisplaySize = ImVec2(float(Window->GetWidth()), float(Window->GetHeight()));
		ImGui::Render();
		D3D12Gui::Render(ImGui::GetDrawData());
		Window->OnUpdate();
	}
	// The draws the GPU ran into a back buffer.
	static std::vector<D3D12StandIn::DrawRecord> BackBufferDraws()
	{
		D3D12StandIn::WaitGpuIdle();
		std::vector<D3D12StandIn::DrawRecord> draws;
		for (auto& draw : D3D12StandIn::TakeDrawLog())
			if (draw.Targets.size() == 1 && draw.Targets[0].starts_with("resource 'back buffer"))
				draws.push_back(std::move(draw));
		return draws;
	}

	std::unique_ptr<Zelvane::Window> Window;
};

}

// The library's back end compiles its shaders with the stand-in, uploads its font into the one
// descriptor it was given and records its draws on the frame list, into the back buffer.
TEST_F(D3D12GuiTest, DrawsTextAndImagesIntoTheBackBuffer)
{
	LogCapture log(Log::GetCoreLogger());
	ASSERT_TRUE(D3D12Gui::Init(static_cast<GLFWwindow*>(Window->GetNativeWindow())));
	const uint32_t texels[4] = { 0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xffffffffu };
	Ref<Texture2D> image = Texture2D::Create(2, 2, {}, {});
	ASSERT_TRUE(image);
	image->SetData(texels, sizeof(texels));
	image.As<D3D12Texture2D>()->GetResource()->SetName(L"image");

	for (int i = 0; i < 4; ++i)
		Frame([&] {
			ImGui::Text("frame %d", i);
			ImGui::Image(reinterpret_cast<ImTextureID>(image->GetRendererID()), ImVec2(64.0f, 64.0f));
			ImGui::Image(nullptr, ImVec2(8.0f, 8.0f));
		});

	const auto draws = BackBufferDraws();
	ASSERT_GE(draws.size(), 4u * 3u);
	size_t imageDraws = 0, nullDraws = 0, fontDraws = 0;
	for (const auto& draw : draws)
	{
		EXPECT_EQ(draw.Type, D3D12StandIn::DrawRecord::Kind::DrawIndexed);
		EXPECT_EQ(draw.TargetFormats, std::vector<DXGI_FORMAT>{ DXGI_FORMAT_R8G8B8A8_UNORM });
		ASSERT_EQ(draw.RootArguments.size(), 2u);
		EXPECT_EQ(draw.RootArguments[0].Constants.size(), 16u) << "the projection";
		ASSERT_EQ(draw.RootArguments[1].Table.size(), 1u);
		const auto& view = draw.RootArguments[1].Table[0];
		EXPECT_EQ(view.Type, D3D12StandIn::DescriptorRecord::Kind::ShaderResource);
		if (view.Resource == "image")
			++imageDraws;
		else if (view.Null)
			++nullDraws;
		else
			++fontDraws;
	}
	// A new GUI window measures itself in its first frame and shows from the second.
	EXPECT_EQ(imageDraws, 3u);
	EXPECT_EQ(nullDraws, 3u) << "an image without a texture samples the null view";
	EXPECT_GE(fontDraws, 3u);
	EXPECT_NE(D3D12Gui::NullView().ptr, 0u);
	for (const auto& message : log.Messages())
		EXPECT_LT(message.Level, spdlog::level::err) << message.Text;
}

// Without its shaders the back end has no pipeline; the GUI then records nothing at all.
TEST_F(D3D12GuiTest, DrawsNothingWhenItsShadersCannotBeCompiled)
{
	LogCapture log(Log::GetCoreLogger());
	D3D12StandIn::InjectFailure("D3DCompile", E_FAIL, 100);
	ASSERT_TRUE(D3D12Gui::Init(static_cast<GLFWwindow*>(Window->GetNativeWindow())));
	for (int i = 0; i < 3; ++i)
		Frame([] { ImGui::Text("text"); });
	EXPECT_TRUE(BackBufferDraws().empty());
	EXPECT_EQ(log.Count("[ImGui] The GUI's Direct3D 12 pipeline could not be made; the GUI is not drawn"), 1u);
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[ImGui] The GUI's Direct3D 12 pipeline could not be made; the GUI is not drawn"));
	EXPECT_EQ(D3D12StandIn::PresentCount(), 3u) << "the frames still run";
}
