#include "support/VulkanTestSupport.h"
#include "support/X11Windows.h"
#include "support/X11Support.h"

#include "Renderer/Shaders/ShaderTestSupport.h"
#include "App/Application.h"
#include "Window/Layer.h"
#include "Devices/Vulkan/VulkanGui.h"
#include "Devices/Vulkan/VulkanGuiImages.h"
#include "Devices/Vulkan/VulkanGuiTextures.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Texture.h"

#include <backends/imgui_impl_glfw.h>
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
			m_Commands = nullptr;
			m_Pass = nullptr;
			m_Target = nullptr;
		}
		void OnUpdate(Timestep) override
		{
			m_Commands->BeginRenderPass(m_Pass);
			m_Commands->EndRenderPass();
		}
		void OnImGuiRender() override
		{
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
	EXPECT_EQ(RunChildTest("VulkanGuiChild.DISABLED_ImagesShowTheirTexture", "gui-child"), 0);
}

TEST(VulkanGuiChild, DISABLED_ImagesShowTheirTexture)
{
	ASSERT_TRUE(EnterChildWorkDir());
	// A screen of its own: the pixels are read from the screen, where other tests' windows may lie.
	PrivateXServer server(1920, 1080);
	ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
	const std::filesystem::path assets = std::filesystem::path(ZELVANE_RUNTIME_PATH).parent_path() / "Assets";
	if (std::filesystem::exists(assets) && !std::filesystem::exists("Assets"))
		std::filesystem::create_directory_symlink(assets, "Assets");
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
			if (inside == 0x00FF00 || pass == 300)
				app.Close();
		}
		app.ScheduleOnMainThread(script);
	};
	app.ScheduleOnMainThread(script);
	app.Run();

	EXPECT_EQ(inside, 0x00FF00) << "the image shows the framebuffer's green";
	EXPECT_NE(outside, 0x00FF00) << "the GUI window around it does not";
	EXPECT_GT(VulkanGuiImages::GetDrawCount(), 0u);
	EXPECT_EQ(VulkanContext::GetValidationMessageCount(), 0u);
}

// The GUI on the shared window's device, in this process; each frame shows the given content.
class VulkanGuiIdsTest : public VulkanTest
{
protected:
	void SetUp() override
	{
		VulkanTest::SetUp();
		std::filesystem::create_directories("Assets/Shaders");
		std::filesystem::copy_file(std::filesystem::path(ZV_ENGINE_SHADERS) / "GuiImage.glsl", "Assets/Shaders/GuiImage.glsl");
		ImGui::CreateContext();
		ImGui::GetIO().Fonts->AddFontDefault();
		ASSERT_TRUE(VulkanGuiBackend.Init(SharedVulkanWindow()));
	}
	void TearDown() override
	{
		VulkanGuiBackend.Shutdown();
		ImGui::DestroyContext();
		VulkanTest::TearDown();
	}
	static void Frame(const std::function<void()>& content)
	{
		RunFrame([&] {
			VulkanGuiBackend.NewFrame();
			ImGui_ImplGlfw_NewFrame();
			ImGui::NewFrame();
			ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
			ImGui::SetNextWindowSize(ImVec2(300.0f, 230.0f));
			ImGui::Begin("view", nullptr, ImGuiWindowFlags_NoDecoration);
			content();
			ImGui::End();
			ImGui::Render();
			VulkanGuiBackend.Render(ImGui::GetDrawData());
		});
	}
};

// Textures come and go over many frames: each gives its GUI id back when it goes, so the 1,000 sets
// of the GUI's pool serve 1,100 registrations and every image draws with a set of its own; an
// image without a texture (id 0) draws the null image, not a null set.
TEST_F(VulkanGuiIdsTest, IdsComeBackWhenTheirTexturesGoAndIdZeroDrawsTheNullImage)
{
	constexpr int Frames = 100, PerFrame = 11;
	EXPECT_NE(VulkanGuiTextures::GetNullSet(), VK_NULL_HANDLE);
	const unsigned long long drawsBefore = VulkanGuiImages::GetDrawCount();
	int registered = 0;
	for (int frame = 0; frame < Frames; frame++)
	{
		std::vector<Ref<Texture2D>> textures;
		for (int i = 0; i < PerFrame; i++)
		{
			textures.push_back(Texture2D::Create(2, 2, TextureSpecification{}, TextureOptions{}));
			textures.back()->Fill(0xff0000ffu);
			registered += textures.back()->GetRendererID() != 0 ? 1 : 0;
		}
		Frame([&] {
			for (const Ref<Texture2D>& texture : textures)
				ImGui::Image(reinterpret_cast<ImTextureID>(texture->GetRendererID()), ImVec2(16.0f, 16.0f));
			ImGui::Image(nullptr, ImVec2(16.0f, 16.0f));
		});
	}
	EXPECT_EQ(registered, Frames * PerFrame) << "no registration found the pool exhausted";
	// A new GUI window may measure itself in its first frame and show from the second.
	EXPECT_GE(VulkanGuiImages::GetDrawCount() - drawsBefore, (unsigned long long)(Frames - 1) * (PerFrame + 1));
	Context().WaitIdle();
}

// The image pipeline's stages come from the engine's shader cache, so later starts compile nothing.
TEST_F(VulkanGuiIdsTest, TheImageShaderGoesThroughTheShaderCache)
{
	for (const char* stage : { "vert", "frag" })
		EXPECT_TRUE(std::filesystem::exists(std::string("Assets/Cache/Shader/GuiImage.glsl.cached_vk.") + stage)) << stage;
}

}
