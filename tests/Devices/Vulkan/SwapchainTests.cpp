#include "support/VulkanTestSupport.h"

#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/Pipeline.h"
#include "Renderer/Renderer.h"
#include "Renderer/RenderPass.h"
#include "Renderer/RendererCapabilities.h"

#include <GLFW/glfw3.h>

namespace Zelvane::Testing {

namespace {
	class VulkanSwapchainTest : public VulkanTest
	{
	protected:
		void TearDown() override
		{
			// Back to the window's own size for the next test.
			int width = 0, height = 0;
			glfwGetFramebufferSize(SharedVulkanWindow(), &width, &height);
			Context().OnResize(uint32_t(width), uint32_t(height));
			VulkanTest::TearDown();
		}
	};

	// Forty full-target draws of a solid colour into a 1024 x 1024 target: enough fragments that
	// the work takes a while on the GPU.
	struct SlowPass
	{
		explicit SlowPass(FramebufferTextureFormat format)
			: Target(Framebuffer::Create({ 1024, 1024, { format } })),
			  Pass(RenderPass::Create(RenderPassSpecification{ .TargetFramebuffer = Target })),
			  Draw(Pipeline::Create(PlainPipeline(WriteAndCreateShader("solid.glsl", SolidColourShader), { format })))
		{
		}
		void Record(CommandBuffer& commands, const glm::vec4& value) const
		{
			Colour->SetData(&value, sizeof(value));
			commands.BeginRenderPass(Pass);
			for (int i = 0; i < 40; i++)
			{
				commands.BindPipeline(Draw);
				commands.BindUniformBuffer(Colour, 0);
				commands.Draw(3);
			}
			commands.EndRenderPass();
		}

		Ref<Framebuffer> Target;
		Ref<RenderPass> Pass;
		Ref<Pipeline> Draw;
		Ref<UniformBuffer> Colour = UniformBuffer::Create(16, 0);
	};
}

TEST_F(VulkanSwapchainTest, StartsWithThreeFramesAndLogsTheDevice)
{
	const std::vector<std::string>& log = SharedContextStartLog();
	ASSERT_GE(log.size(), 5u);
	const size_t first = log.size() - 5;
	EXPECT_EQ(log[first], "----------------------------------");
	EXPECT_EQ(log[first + 1], " Vulkan:");
	EXPECT_TRUE(log[first + 2].starts_with("    Device: ")) << log[first + 2];
	EXPECT_TRUE(log[first + 3].starts_with("    API: 1.3.")) << log[first + 3];
	EXPECT_EQ(log[first + 4], "----------------------------------");

	EXPECT_GE(Context().GetBackBufferCount(), 3u);
	EXPECT_EQ(Context().GetBackBufferCount(), Swapchain().GetImageCount());
	EXPECT_EQ(Swapchain().GetExtent().width, Context().GetWidth());
	EXPECT_EQ(Swapchain().GetSurfaceFormat(), VK_FORMAT_B8G8R8A8_UNORM);
	EXPECT_TRUE(Context().SupportsWideLines());
}

// Frames with a clear pass on the back buffer and frames with nothing recorded at all: the
// acquired image reaches the present layout either way.
TEST_F(VulkanSwapchainTest, FrameLoopOfSeveralHundredFrames)
{
	RenderPassSpecification specification;
	specification.ClearColor = { 0.2f, 0.4f, 0.6f, 1.0f };
	const Ref<RenderPass> pass = RenderPass::Create(specification);
	const Ref<CommandBuffer> commands = CommandBuffer::Create();
	uint32_t frames = 0;
	for (int i = 0; i < 300; i++)
	{
		const uint32_t slot = Swapchain().GetCurrentFrame();
		frames += RunFrame([&] {
			if (i % 3 == 0)
				return;
			commands->BeginRenderPass(pass);
			commands->EndRenderPass();
		});
		EXPECT_EQ(Swapchain().GetCurrentFrame(), (slot + 1) % 3);
	}
	EXPECT_EQ(frames, 300u);
	EXPECT_FALSE(Swapchain().IsFrameBegun());
}

TEST_F(VulkanSwapchainTest, MinimiseAndRestore)
{
	ASSERT_TRUE(RunFrame([] {}));
	Context().OnResize(0, 0);
	EXPECT_EQ(Context().GetWidth(), 0u);
	EXPECT_TRUE(Swapchain().IsResizePending());
	EXPECT_EQ(Swapchain().GetExtent().width, 0u);

	// While minimised no frame begins, and recording into it does nothing.
	const Ref<RenderPass> pass = RenderPass::Create({});
	const Ref<CommandBuffer> commands = CommandBuffer::Create();
	for (int i = 0; i < 3; i++)
	{
		EXPECT_FALSE(RunFrame([] {}));
		commands->BeginRenderPass(pass);
		commands->Draw(3);
		commands->EndRenderPass();
		Context().SwapBuffers();
	}

	Context().OnResize(200, 120);
	EXPECT_FALSE(Swapchain().IsResizePending());
	EXPECT_EQ(Swapchain().GetCurrentFrame(), 0u);
	// A window whose surface has a fixed extent keeps it; the request only matters where it has none.
	EXPECT_GT(Swapchain().GetExtent().width, 0u);
	EXPECT_TRUE(RunFrame([&] {
		commands->BeginRenderPass(pass);
		commands->EndRenderPass();
	}));
}

// The renderer runs the releases of its slot on every pass, minimised ones included, so a frame
// that cannot begin waits for the frames in flight: a release queued in the last frame before a
// minimise finds every frame finished when it runs three passes later.
TEST_F(VulkanSwapchainTest, ReleasesOfAMinimisedStretchRunOnlyAfterTheirFramesFinished)
{
	const SlowPass slow(FramebufferTextureFormat::RGBA16F);
	const Ref<CommandBuffer> commands = CommandBuffer::Create();
	int ran = 0, ranFinished = 0;
	ASSERT_TRUE(RunFrame([&] {
		slow.Record(*commands, glm::vec4(0.5f));
		Renderer::SubmitResourceFree([&] {
			++ran;
			ranFinished += Swapchain().AreFramesFinished() ? 1 : 0;
		});
	}));
	Context().OnResize(0, 0);
	for (int i = 0; i < 4; i++)
	{
		Context().BeginFrame(); // the frame loop's order: the context's frame, then the renderer's
		EXPECT_TRUE(Swapchain().AreFramesFinished()) << "a frame that cannot begin waits for those in flight";
		Renderer::BeginFrame();
		Context().SwapBuffers();
	}
	EXPECT_EQ(ran, 1);
	EXPECT_EQ(ranFinished, 1) << "the release ran while its frame could still be running";
}

TEST_F(VulkanSwapchainTest, ResizeDuringAFrameDropsThatFrame)
{
	Renderer::BeginFrame();
	Context().BeginFrame();
	ASSERT_TRUE(Swapchain().IsFrameBegun());
	Context().OnResize(Context().GetWidth(), Context().GetHeight());
	EXPECT_FALSE(Swapchain().IsFrameBegun());
	Context().SwapBuffers(); // nothing to present
	EXPECT_TRUE(RunFrame([] {}));
}

// Work submitted ahead runs on the queue before the next frames, and its command buffer is freed
// (the validation layer checks that it is no longer in use) with the releases it queued, once the
// renderer's frame slot comes round again; while a frame is begun nothing is run.
TEST_F(VulkanSwapchainTest, WorkSubmittedAheadRunsBeforeTheNextFramesAndHoldsItsResources)
{
	const SlowPass slow(FramebufferTextureFormat::RGBA8);
	const Ref<CommandBuffer> commands = CommandBuffer::Create();
	struct Work
	{
		const SlowPass& Slow;
		CommandBuffer& Commands;
		int Ran = 0, Released = 0;
	} work{ slow, *commands };
	const auto record = [](void* context) {
		Work& work = *static_cast<Work*>(context);
		++work.Ran;
		work.Slow.Record(work.Commands, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
		Renderer::SubmitResourceFree([&work] { ++work.Released; });
	};

	const RendererCapabilities& capabilities = GetRendererCapabilities();
	ASSERT_NE(capabilities.SubmitAhead, nullptr);
	ASSERT_TRUE(capabilities.SubmitAhead(record, &work));
	EXPECT_EQ(work.Ran, 1);
	EXPECT_FALSE(Swapchain().IsFrameBegun());

	// The frame loop's order: the context's frame, then the renderer's.
	for (int i = 0; i < 3; i++)
	{
		Context().BeginFrame();
		Renderer::BeginFrame();
		if (i == 0)
		{
			ASSERT_TRUE(Swapchain().IsFrameBegun());
			EXPECT_FALSE(capabilities.SubmitAhead(record, &work)) << "nothing is submitted ahead of a begun frame";
			EXPECT_EQ(work.Ran, 1);
		}
		Context().SwapBuffers();
	}
	EXPECT_EQ(work.Released, 1);
	Context().WaitIdle();
	EXPECT_EQ(slow.Target->ReadPixel(0, 512, 512), 0xFF);
}

}
