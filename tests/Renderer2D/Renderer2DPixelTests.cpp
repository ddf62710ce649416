// The 2D renderer's pixel cases under OpenGL.
#include "Renderer2DPixelCases.h"
#include "support/GLTestContext.h"

#include "Platform/OpenGL/GLFramebuffer.h"
#include "Renderer/Renderer2D.h"
#include "Renderer/Renderer2DData.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Zelvane;
using namespace Zelvane::Testing::Renderer2DPixels;

namespace {
	class Renderer2DPixelTest : public Testing::GLTest, public PixelTarget
	{
	protected:
		static void TearDownTestSuite()
		{
			if (!s_Initialised)
				return;
			Testing::GLTestScope gl;
			gl.Begin();
			Renderer2D::Shutdown();
			s_Initialised = false;
			gl.End();
		}

		void SetUp() override
		{
			GLTest::SetUp();
			// Once per program: the renderer stays up between the cases.
			if (!s_Initialised)
			{
				InitRenderer2D("Renderer2DPixels");
				s_Initialised = true;
			}
			Renderer2DData& data = Renderer2D::GetData();
			ASSERT_TRUE(data.QuadShader->Compiled);
			ASSERT_TRUE(data.CircleShader->Compiled);
			ASSERT_TRUE(data.LineShader->Compiled);
			ASSERT_TRUE(data.TextShader->Compiled);

			m_Target = CreateTarget();
			m_Commands = CommandBuffer::Create();
			BeginCaseScene(m_Commands, m_Target);
		}

		void TearDown() override
		{
			m_Commands->EndRenderPass();
			glUseProgram(0);
			glBindVertexArray(0);
			GLTest::TearDown();
		}

		Image EndAndRead() override
		{
			Renderer2D::EndScene();
			Image image;
			image.Colors.resize(Size * Size);
			image.IDs.resize(Size * Size);
			glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLFramebuffer*>(m_Target.Raw())->GetRendererID());
			glReadBuffer(GL_COLOR_ATTACHMENT0);
			glReadPixels(0, 0, Size, Size, GL_RGBA, GL_FLOAT, image.Colors.data());
			glReadBuffer(GL_COLOR_ATTACHMENT1);
			glReadPixels(0, 0, Size, Size, GL_RED_INTEGER, GL_INT, image.IDs.data());
			glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
			return image;
		}

		static inline bool s_Initialised = false;
		Ref<Framebuffer> m_Target;
		Ref<CommandBuffer> m_Commands;
	};
}

TEST_F(Renderer2DPixelTest, ColouredTexturedRotatedQuadsAndATriangle) { ColouredTexturedRotatedQuadsAndATriangle(*this); }
TEST_F(Renderer2DPixelTest, CirclesWithThicknessAndFade) { CirclesWithThicknessAndFade(*this); }
TEST_F(Renderer2DPixelTest, LinesAreTwoPixelsWide) { LinesAreTwoPixelsWide(*this); }
TEST_F(Renderer2DPixelTest, ClipRectanglesAndBlendModes) { ClipRectanglesAndBlendModes(*this); }
TEST_F(Renderer2DPixelTest, GlobalLightTintsSpritesButNotScreenSpace) { GlobalLightTintsSpritesButNotScreenSpace(*this); }
TEST_F(Renderer2DPixelTest, AFrameWithMoreQuadsThanOneVertexBufferHolds) { AFrameWithMoreQuadsThanOneVertexBufferHolds(*this); }
TEST_F(Renderer2DPixelTest, CustomMaterialBindsItsBlockAndTexturesByName) { CustomMaterialBindsItsBlockAndTexturesByName(*this); }
TEST_F(Renderer2DPixelTest, TextDrawsOnlyWithACompiledShader) { TextDrawsOnlyWithACompiledShader(*this); }

// The depth-tested group is hidden where the depth buffer already holds something nearer; the
// rest ignores it. Depth is cleared to 0.25 here; z 0 maps to 0.5 and z 0.9 to 0.05.
TEST_F(Renderer2DPixelTest, DepthTestedDrawsRespectTheDepthBuffer)
{
	const float depth = 0.25f;
	glClearBufferfv(GL_DEPTH, 0, &depth);
	Renderer2D::DrawQuad(Place({ 16, 48 }, { 16, 16 }), { 1, 0, 0, 1 }, 70);
	Renderer2D::BreakBatch();
	Renderer2D::SetDepthTest(true);
	Renderer2D::DrawQuad(Place({ 48, 48 }, { 16, 16 }), { 0, 1, 0, 1 }, 71);                                      // behind
	Renderer2D::DrawQuad(glm::translate(glm::mat4(1.0f), { 0, 0, 0.9f }) * Place({ 48, 16 }, { 16, 16 }), { 0, 0, 1, 1 }, 72); // in front
	Renderer2D::DrawLine({ 4, 8, 0 }, { 28, 8, 0 }, { 1, 1, 1, 1 }, 73);                                        // behind
	Renderer2D::BreakBatch();
	Renderer2D::SetDepthTest(false);
	const auto box = [](glm::vec2 c) {
		return [=](glm::vec2 p) { return std::min({ p.x - c.x + 8, c.x + 8 - p.x, p.y - c.y + 8, c.y + 8 - p.y }); };
	};
	const auto color = [](glm::vec4 c) { return [c](glm::vec2) { return c; }; };
	EXPECT_EQ(EndAndCompare(*this, Shapes({
		{ box({ 16, 48 }), color({ 1, 0, 0, 1 }), 70 },
		{ box({ 48, 16 }), color({ 0, 0, 1, 1 }), 72 },
	})), 0);
	EXPECT_EQ(Renderer2D::GetStats().DrawCalls, 3u);
}
