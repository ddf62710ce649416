#include "SamplePack.h"
#include "support/X11Support.h"
#include "support/D3D12TestSupport.h"
#include "support/LogCapture.h"

#include "Runtime.h"
#include "RuntimeLayer.h"

#include "Scene/Scene.h"
#include "Devices/DirectX12/D3D12Framebuffer.h"
#include "Devices/Vulkan/VulkanProbe.h"
#include "D3D12StandIn/StandInControl.h"
#include "Renderer/RendererAPI.h"

#include <GLFW/glfw3.h>

using namespace Zelvane;
using Zelvane::Testing::FrameDriver;
using Zelvane::Testing::LogCapture;

namespace {

namespace SI = D3D12StandIn;

using D3D12Sample = Zelvane::Testing::StandInTest;

const char* const StandInWarning = "[D3D12] The stand-in device draws nothing to the window; start with -OpenGL or -Vulkan to see the game.";

}

// -DirectX12 plays the packed sample on the stand-in device for a few hundred frames, on a screen
// of the window's size: the device starts with the window's size, the GUI's draws into the back
// buffer sample the post target, two resizes go unreported, a message planted in the device's
// queue reaches the log with its id, and the player stops cleanly.
TEST_F(D3D12Sample, PlaysThePackedSampleWithItsGuiShowingThePostTarget)
{
	PrivateXServer server(1600, 900);
	ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
	LogCapture log;
	std::unique_ptr<Application> application = Zelvane::Testing::StartPackedSample("-DirectX12");
	ASSERT_TRUE(application);
	auto* runtime = static_cast<Runtime*>(application.get());
	ASSERT_TRUE(runtime->IsRunning());
	ASSERT_NE(runtime->GetRuntimeLayer(), nullptr);
	RuntimeLayer& layer = *runtime->GetRuntimeLayer();
	ASSERT_TRUE(layer.GetActiveScene());

	GLFWwindow* window = static_cast<GLFWwindow*>(application->GetWindow().GetNativeWindow());
	int frames = 0;
	size_t guiDraws = 0, guiDrawsOfPost = 0;
	std::vector<std::string> messages;
	// The post target is named once its size has settled, and again after each resize makes it
	// anew; the draw log is emptied every frame.
	application->PushLayer(new FrameDriver([&](int frame) {
		frames = frame;
		if (frame >= 20)
			layer.GetPostFramebuffer().As<D3D12Framebuffer>()->GetColorAttachments()[0].Resource->SetName(L"post colour");
		if (frame == 40 || frame == 80)
			glfwSetWindowSize(window, frame == 40 ? 1280 : 1600, frame == 40 ? 720 : 900);
		if (frame == 120)
		{
			ComPtr<ID3D12InfoQueue> queue;
			ASSERT_EQ(D3D12Context::Get()->GetDevice()->QueryInterface(IID_ID3D12InfoQueue, &queue), S_OK);
			queue->AddMessage(D3D12_MESSAGE_CATEGORY_EXECUTION, D3D12_MESSAGE_SEVERITY_WARNING, D3D12_MESSAGE_ID_COMMAND_ALLOCATOR_SYNC, "planted");
		}
		for (const auto& draw : SI::TakeDrawLog())
		{
			if (draw.Targets.size() != 1 || !draw.Targets[0].starts_with("resource 'back buffer") || draw.RootArguments.size() != 2)
				continue;
			++guiDraws;
			const auto& table = draw.RootArguments[1].Table;
			if (!table.empty() && table[0].Resource == "post colour")
				++guiDrawsOfPost;
		}
		for (auto& message : SI::TakeMessages())
			messages.push_back(std::move(message));
		if (frame == 300)
			application->Close();
	}));
	application->Run();
	application.reset();

	EXPECT_EQ(frames, 300);
	EXPECT_GT(guiDraws, 300u);
	EXPECT_GE(guiDrawsOfPost, 250u) << "the GUI's game view samples the post target's view";
	EXPECT_EQ(messages, std::vector<std::string>{ "planted" });
	EXPECT_TRUE(log.Contains(spdlog::level::info, "Renderer API: DirectX12"));
	EXPECT_EQ(log.Count(StandInWarning), 1u);
	EXPECT_TRUE(log.Contains(spdlog::level::warn, StandInWarning));
	EXPECT_TRUE(log.Contains(spdlog::level::info, "[D3D12] Device initialised (1600x900, 3 backbuffers, tearing=false)"));
	EXPECT_TRUE(log.Contains(spdlog::level::info, "ZPK GamePack.zpk mounted."));
	EXPECT_EQ(log.Count("[D3D12] HRESULT"), 0u);
	EXPECT_EQ(log.Count("[D3D12 debug]"), 1u);
	EXPECT_TRUE(log.Contains(spdlog::level::warn, "[D3D12 debug] message 552: planted"));
	for (const auto& message : log.Messages())
		EXPECT_LT(message.Level, spdlog::level::err) << message.Text;
}

// Without a switch the default API cannot present here: the player says so once and the game's
// view shows the sample on Vulkan.
// On Vulkan, or on OpenGL where Vulkan has only a CPU rasteriser.
TEST_F(D3D12Sample, WithoutASwitchThePackedSampleShowsOnAnAPIThatPresents)
{
	const bool onGpu = ProbeVulkanStart() == VulkanStart::OnGpu;
	const std::string announced = std::string("[D3D12] Direct3D 12 cannot present on this platform; using ") + (onGpu ? "Vulkan." : "OpenGL.");
	LogCapture log;
	std::unique_ptr<Application> application = Zelvane::Testing::StartPackedSample(nullptr);
	ASSERT_TRUE(application);
	auto* runtime = static_cast<Runtime*>(application.get());
	ASSERT_TRUE(runtime->IsRunning() && runtime->GetRuntimeLayer());
	EXPECT_EQ(CurrentRendererAPI, onGpu ? RendererAPIType::Vulkan : RendererAPIType::OpenGL);
	RuntimeLayer& layer = *runtime->GetRuntimeLayer();
	glfwSetWindowSize(static_cast<GLFWwindow*>(application->GetWindow().GetNativeWindow()), 480, 270);

	std::optional<float> player;
	application->PushLayer(new FrameDriver([&](int frame) {
		if (frame >= 20)
			player = Zelvane::Testing::PlayerColumn(*layer.GetViewportFramebuffer());
		if (player || frame == 200)
			application->Close();
	}));
	application->Run();
	application.reset();

	EXPECT_TRUE(player) << "the player's sprite is in the game view";
	EXPECT_TRUE(log.Contains(spdlog::level::info, "Renderer API: DirectX12"));
	EXPECT_EQ(log.Count(announced), 1u);
	EXPECT_TRUE(log.Contains(spdlog::level::info, announced));
	EXPECT_EQ(log.Count(StandInWarning), 0u);
}
