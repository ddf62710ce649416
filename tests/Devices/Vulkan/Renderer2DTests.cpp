/*
 * Draws with the 2D renderer on Vulkan and reads back colours and entity ids. One test sets up the
 * shaders, target and pass by hand and draws a single quad. The others forward to shared pixel
 * cases, handing over the fixture as their target: SetUp opens a frame and a scene, the case
 * submits its shapes, and EndAndRead closes both and copies the pixels out. Since the frame is
 * already open when a case starts, each test has one frame to draw in.
 */
#include "support/VulkanTestSupport.h"
#include "Renderer2D/Renderer2DPixelCases.h"

#include "Renderer/CommandBuffer.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer2D/Renderer2DData.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Renderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>

namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;
	class VulkanRenderer2DTest : public VulkanTest {};

	// The OpenGL pixel cases in one frame each: drawn between the context's BeginFrame and
	// SwapBuffers, read back once the frame has run (a read-back inside the frame would see the
	// previous one). The depth case is OpenGL's only: a pass here clears depth to 1.0 and nothing
	// else.
	class VulkanRenderer2DPixelTest : public VulkanTest, public Renderer2DPixels::PixelTarget
	{
	protected:
		void SetUp() override
		{
			VulkanTest::SetUp();
			// A failed ASSERT in the base SetUp returns only from that function, so without this
			// check the code below would go on without a working context.
			if (HasFatalFailure())
				return;
			Renderer2DPixels::InitRenderer2D(".");
			// Set before the shader checks, so that TearDown shuts the renderer down even when one
			// of them ends SetUp early.
			m_Initialised = true;
			Renderer2DData& data = Renderer2D::GetData();
			ASSERT_TRUE(data.QuadShader->Compiled);
			ASSERT_TRUE(data.CircleShader->Compiled);
			ASSERT_TRUE(data.LineShader->Compiled);
			ASSERT_TRUE(data.TextShader->Compiled);

			m_Target = Renderer2DPixels::CreateTarget();
			m_Commands = CommandBuffer::Create();
			Renderer::BeginFrame();
			Context().BeginFrame();
			ASSERT_TRUE(Swapchain().IsFrameBegun());
			// From here on EndFrame has a pass and a frame to close, whether EndAndRead or
			// TearDown reaches it first.
			m_InFrame = true;
			Renderer2DPixels::BeginCaseScene(m_Commands, m_Target);
		}

		void TearDown() override
		{
			// Closes the frame of a case that stopped before EndAndRead; after a normal read-back
			// it does nothing. The command buffer and target are then released while the renderer
			// and context still exist.
			EndFrame();
			m_Commands = nullptr;
			m_Target = nullptr;
			if (m_Initialised)
				Renderer2D::Shutdown();
			VulkanTest::TearDown();
		}

		Renderer2DPixels::Image EndAndRead() override
		{
			// The scene ends while the pass is still open, then the frame is submitted, then the
			// device is waited for. Reading before the wait could meet a frame that is still
			// running.
			Renderer2D::EndScene();
			EndFrame();
			Context().WaitIdle();
			using Renderer2DPixels::Size;
			Renderer2DPixels::Image image;
			image.Colors.resize(Size * Size);
			image.IDs.resize(Size * Size);
			for (int y = 0; y < Size; y++)
				for (int x = 0; x < Size; x++)
				{
					// Stored row by row, so pixel (x, y) is at y * Size + x in both arrays.
					// Attachment 0 holds the colour and attachment 1 the entity id.
					image.Colors[size_t(y * Size + x)] = m_Target->ReadPixelFloat(0, x, y);
					image.IDs[size_t(y * Size + x)] = m_Target->ReadPixel(1, x, y);
				}
			return image;
		}

	private:
		void EndFrame()
		{
			// Makes a second call harmless, since both EndAndRead and TearDown come through here.
			if (!m_InFrame)
				return;
			m_Commands->EndRenderPass();
			Context().SwapBuffers();
			m_InFrame = false;
		}

		bool m_Initialised = false, m_InFrame = false;
		Ref<Framebuffer> m_Target;
		Ref<CommandBuffer> m_Commands;
	};
}

// The 2D renderer's own shaders and batches on this back end: a quad over a cleared target,
// with its entity id beside it.
TEST_F(VulkanRenderer2DTest, ColouredQuadWithItsEntityId)
{
	namespace fs = std::filesystem;
	fs::create_directories("Assets/Shaders");
	// Copied into the test's working folder before Init, which has to find them there. A shader
	// file added to the renderer needs adding to this list as well.
	for (const char* name : { "Renderer2D_Quad.glsl", "Renderer2D_Quad_Unlit.glsl", "Renderer2D_QuadVertex.glsl", "Renderer2D_QuadFragment.glsl", "Renderer2D_Circle.glsl", "Renderer2D_Line.glsl", "Renderer2D_Font.glsl", "Renderer2D_Camera.glsl", "Renderer2D_Lights.glsl" })
		fs::copy_file(fs::path(ZV_ENGINE_SHADERS) / name, fs::path("Assets/Shaders") / name);
	Renderer2D::Init();
	ASSERT_TRUE(Renderer2D::GetData().QuadShader->Compiled);

	const Ref<Framebuffer> target = Framebuffer::Create({ 16, 16, { F::RGBA16F, F::RED_INTEGER, F::DEPTH32F } });
	RenderPassSpecification specification;
	specification.TargetFramebuffer = target;
	// Gives a clear value for the colour attachment alone. The -1 expected at (12, 12) below thus
	// checks what the id attachment is cleared to when the pass names nothing for it.
	specification.AttachmentClearColors = { glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) };
	const Ref<RenderPass> pass = RenderPass::Create(specification);
	const Ref<CommandBuffer> commands = CommandBuffer::Create();
	ASSERT_TRUE(RunFrame([&] {
		commands->BeginRenderPass(pass);
		Renderer2D::SetDepthTest(false);
		// 16 units across 16 pixels, so one unit is one pixel and the quad's position and scale
		// can be read as pixels.
		Renderer2D::BeginScene(glm::ortho(0.0f, 16.0f, 0.0f, 16.0f, -1.0f, 1.0f));
		Renderer2D::DrawQuad(glm::translate(glm::mat4(1.0f), glm::vec3(4.0f, 4.0f, 0.0f)) * glm::scale(glm::mat4(1.0f), glm::vec3(4.0f)),
			glm::vec4(1.0f, 0.5f, 0.0f, 1.0f), 7);
		Renderer2D::EndScene();
		commands->EndRenderPass();
	}));
	// Compared exactly: 1, 0.5 and 0 are all representable in a 16-bit float.
	EXPECT_EQ(target->ReadPixelFloat(0, 4, 4), glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
	EXPECT_EQ(target->ReadPixel(1, 4, 4), 7);
	EXPECT_EQ(target->ReadPixel(1, 12, 12), -1);
	Renderer2D::Shutdown();
}


TEST_F(VulkanRenderer2DPixelTest, ColouredTexturedRotatedQuadsAndATriangle) { Renderer2DPixels::ColouredTexturedRotatedQuadsAndATriangle(*this); }
TEST_F(VulkanRenderer2DPixelTest, CirclesWithThicknessAndFade) { Renderer2DPixels::CirclesWithThicknessAndFade(*this); }
TEST_F(VulkanRenderer2DPixelTest, LinesAreTwoPixelsWide) { Renderer2DPixels::LinesAreTwoPixelsWide(*this); }
TEST_F(VulkanRenderer2DPixelTest, ClipRectanglesAndBlendModes) { Renderer2DPixels::ClipRectanglesAndBlendModes(*this); }
TEST_F(VulkanRenderer2DPixelTest, GlobalLightTintsSpritesButNotScreenSpace) { Renderer2DPixels::GlobalLightTintsSpritesButNotScreenSpace(*this); }
TEST_F(VulkanRenderer2DPixelTest, AFrameWithMoreQuadsThanOneVertexBufferHolds) { Renderer2DPixels::AFrameWithMoreQuadsThanOneVertexBufferHolds(*this); }
TEST_F(VulkanRenderer2DPixelTest, TexturesOfOneBatchEachShowInTheirOwnStripe) { Renderer2DPixels::TexturesOfOneBatchEachShowInTheirOwnStripe(*this); }
TEST_F(VulkanRenderer2DPixelTest, PlainQuadsAndThreeTexturesShowEachInTheirStripe) { Renderer2DPixels::PlainQuadsAndThreeTexturesShowEachInTheirStripe(*this); }
TEST_F(VulkanRenderer2DPixelTest, CustomMaterialBindsItsBlockAndTexturesByName) { Renderer2DPixels::CustomMaterialBindsItsBlockAndTexturesByName(*this); }
TEST_F(VulkanRenderer2DPixelTest, TextDrawsOnlyWithACompiledShader) { Renderer2DPixels::TextDrawsOnlyWithACompiledShader(*this); }
TEST_F(VulkanRenderer2DPixelTest, SlicedImagesKeepTheirBordersAtEverySize) { Renderer2DPixels::SlicedImagesKeepTheirBordersAtEverySize(*this); }
TEST_F(VulkanRenderer2DPixelTest, FilledImagesCoverTheirFraction) { Renderer2DPixels::FilledImagesCoverTheirFraction(*this); }
TEST_F(VulkanRenderer2DPixelTest, MasksShowOnlyTheIntersection) { Renderer2DPixels::MasksShowOnlyTheIntersection(*this); }
TEST_F(VulkanRenderer2DPixelTest, AFocusedInputFieldShowsItsTextAndCaret) { Renderer2DPixels::AFocusedInputFieldShowsItsTextAndCaret(*this); }
TEST_F(VulkanRenderer2DPixelTest, AnImageAfterTextCoversItsGlyphs) { Renderer2DPixels::AnImageAfterTextCoversItsGlyphs(*this); }

}
