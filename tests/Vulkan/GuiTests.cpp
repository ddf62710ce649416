/*
 * Checks that a framebuffer drawn through ImGui really reaches the screen. The outer test starts
 * the disabled one in a child process, which runs a whole application on a private X server. There
 * a layer clears its framebuffer to green and shows it in a GUI window, while a task on the main
 * thread reads two screen pixels and closes the application.
 */
#include "support/VulkanTestSupport.h"
#include "support/X11Windows.h"
#include "support/X11Support.h"

#include "../Shaders/ShaderTestSupport.h"
#include "Application/Application.h"
#include "Window/Layer.h"
#include "Platform/Vulkan/VulkanGuiImages.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/RenderPass.h"

#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace Zelvane::Testing {

namespace {
	constexpr char Title[] = "Zelvane Vulkan GUI";

	// A GUI window at the top left showing a framebuffer that each frame clears to green.
	class ImageLayer : public Layer
	{
	public:
		void OnAttach() override
		{
			m_Target = Framebuffer::Create({ 64, 64, { FramebufferTextureFormat::RGBA8 } });
			RenderPassSpecification specification;
			specification.TargetFramebuffer = m_Target;
			specification.ClearColor = { 0.0f, 1.0f, 0.0f, 1.0f };
			m_Pass = RenderPass::Create(specification);
			m_Commands = CommandBuffer::Create();
		}
		void OnDetach() override
		{
			// Released in the reverse order of creation: the pass was made from the framebuffer.
			m_Commands = nullptr;
			m_Pass = nullptr;
			m_Target = nullptr;
		}
		void OnUpdate(Timestep) override
		{
			// The pass draws nothing; beginning it applies the clear colour, and that alone makes
			// the image green.
			m_Commands->BeginRenderPass(m_Pass);
			m_Commands->EndRenderPass();
		}
		void OnImGuiRender() override
		{
			// Fixed position and sizes make the sampled pixels predictable: (100, 100) falls on
			// the 200 x 200 image, (250, 250) on the 300 x 300 window beyond it.
			ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
			ImGui::SetNextWindowSize(ImVec2(300.0f, 300.0f));
			ImGui::Begin("view", nullptr, ImGuiWindowFlags_NoDecoration);
			ImGui::Image(reinterpret_cast<ImTextureID>(m_Target->GetColorAttachmentRendererID(0)), ImVec2(200.0f, 200.0f));
			ImGui::End();
		}

	private:
		Ref<Framebuffer> m_Target;
		Ref<RenderPass> m_Pass;
		Ref<CommandBuffer> m_Commands;
	};
}

// In a process of its own: the application makes its own Vulkan context for its window.
TEST(VulkanGui, ImagesShowTheirTexture)
{
	const std::filesystem::path folder = std::filesystem::absolute("gui-child");
	std::filesystem::create_directories(folder);
	EXPECT_EQ(RunChildTest("VulkanGuiChild.DISABLED_ImagesShowTheirTexture", folder), 0);
}

// GoogleTest skips names that start with DISABLED_ in a normal run, so this body runs only when
// asked for, as the test above does.
TEST(VulkanGuiChild, DISABLED_ImagesShowTheirTexture)
{
	ASSERT_TRUE(EnterChildWorkDir());
	// A screen of its own: the pixels are read from the screen, where other tests' windows may lie.
	PrivateXServer server(1920, 1080);
	ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
	const std::filesystem::path assets = std::filesystem::path(ZELVANE_RUNTIME_PATH).parent_path() / "Assets";
	if (std::filesystem::exists(assets) && !std::filesystem::exists("Assets"))
		std::filesystem::create_directory_symlink(assets, "Assets");
	// Set before the application makes its context, so that the zero message count at the end says
	// something.
	VulkanContext::SetValidationEnabled(true);

	static char program[] = "VulkanTests";
	static char vulkan[] = "-Vulkan";
	static char* arguments[] = { program, vulkan };
	ApplicationSpecification specification;
	specification.Name = Title;
	specification.CommandLineArgs = { 2, arguments };
	Application app(specification);
	app.PushLayer(new ImageLayer());

	X11Windows windows;
	int pass = 0;
	int64_t inside = -1, outside = -1;
	std::function<void()> script = [&] {
		// The X server shows a presented frame some passes later on a loaded machine.
		if (++pass >= 20)
		{
			const unsigned long window = windows.Find(Title);
			inside = windows.ReadPixel(window, 100, 100);
			outside = windows.ReadPixel(window, 250, 250);
			// Stops at the first green pixel, or at pass 300 so that a missing image fails the
			// test and does not hang it.
			if (inside == 0x00FF00 || pass == 300)
				app.Close();
		}
		// A scheduled task runs once, so the script queues itself again for the next pass.
		app.ScheduleOnMainThread(script);
	};
	app.ScheduleOnMainThread(script);
	app.Run();

	EXPECT_EQ(inside, 0x00FF00) << "the image shows the framebuffer's green";
	EXPECT_NE(outside, 0x00FF00) << "the GUI window around it does not";
	EXPECT_GT(VulkanGuiImages::GetDrawCount(), 0u);
	EXPECT_EQ(VulkanContext::GetValidationMessageCount(), 0u);
}

}
