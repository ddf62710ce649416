// The 2D renderer's pixel cases under OpenGL.
#include "Renderer2DPixelCases.h"
#include "support/GLTestContext.h"

#include "Devices/OpenGL/GLFramebuffer.h"
#include "Content/Font.h"
#include "Content/MSDF/MsdfGenerator.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer2D/Renderer2DData.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Zelvane;
using namespace Zelvane::Testing::Renderer2DPixels;

namespace {
	// Each test is both a GL test and the PixelTarget its case draws through. SetUp opens the pass
	// and scene on a new target, the case draws and calls EndAndRead, which ends the scene and
	// copies both colour attachments, and TearDown closes the pass.
	class Renderer2DPixelTest : public Testing::GLTest, public PixelTarget
	{
	protected:
		// This runs after the last test, outside any test's own SetUp and TearDown, so it opens a
		// GL scope of its own around Shutdown. If no test got as far as starting the renderer
		// there is nothing to shut down.
		static void TearDownTestSuite()
		{
			if (!s_Initialised)
				return;
			Testing::GLTestScope gl;
			gl.Begin();
			Renderer2D::Shutdown();
			// Cleared so that a repeated run of the suite in the same process starts the renderer
			// again.
			s_Initialised = false;
			gl.End();
		}

		void SetUp() override
		{
			GLTest::SetUp();
			// Once per program: the renderer stays up between the cases.
			if (!s_Initialised)
			{
				// Folder is relative, so this has to run before the working folder changes below.
				InitRenderer2D(Folder);
				s_Initialised = true;
			}
			// Where the shaders made at their first use are read.
			m_Previous = std::filesystem::current_path();
			// Entered anew for every test. TearDown must go back to m_Previous, or the next test
			// would look for Renderer2DPixels inside Renderer2DPixels.
			std::filesystem::current_path(Folder);
			Renderer2DData& data = Renderer2D::GetData();
			// A failed ASSERT in SetUp makes gtest skip the test body, so a shader that does not
			// compile is reported here and not as a mass of wrong pixels.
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
			std::filesystem::current_path(m_Previous);
			glUseProgram(0);
			glBindVertexArray(0);
			GLTest::TearDown();
		}

		// EndScene comes first because draws still waiting in a batch would be missing from the
		// image. glReadPixels returns rows from the bottom, the order Image expects, and a vec4 or
		// an int per pixel fills the two vectors of 64 * 64 = 4096 entries exactly. The render
		// pass itself stays open until TearDown.
		Image EndAndRead() override
		{
			Renderer2D::EndScene();
			Image image;
			image.Colors.resize(Size * Size);
			image.IDs.resize(Size * Size);
			glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLFramebuffer*>(m_Target.Raw())->GetRendererID());
			glReadBuffer(GL_COLOR_ATTACHMENT0);
			glReadPixels(0, 0, Size, Size, GL_RGBA, GL_FLOAT, image.Colors.data());
			// The ids are an integer attachment, which has to be read with an _INTEGER format;
			// plain GL_RED would be a GL error.
			glReadBuffer(GL_COLOR_ATTACHMENT1);
			glReadPixels(0, 0, Size, Size, GL_RED_INTEGER, GL_INT, image.IDs.data());
			glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
			return image;
		}

		static constexpr const char* Folder = "Renderer2DPixels";
		// Static because gtest builds a new fixture object for every test, while the renderer
		// outlives them.
		static inline bool s_Initialised = false;
		std::filesystem::path m_Previous;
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
TEST_F(Renderer2DPixelTest, TexturesOfOneBatchEachShowInTheirOwnStripe) { TexturesOfOneBatchEachShowInTheirOwnStripe(*this); }
TEST_F(Renderer2DPixelTest, PlainQuadsAndThreeTexturesShowEachInTheirStripe) { PlainQuadsAndThreeTexturesShowEachInTheirStripe(*this); }
TEST_F(Renderer2DPixelTest, CustomMaterialBindsItsBlockAndTexturesByName) { CustomMaterialBindsItsBlockAndTexturesByName(*this); }
TEST_F(Renderer2DPixelTest, TextDrawsOnlyWithACompiledShader) { TextDrawsOnlyWithACompiledShader(*this); }
TEST_F(Renderer2DPixelTest, SlicedImagesKeepTheirBordersAtEverySize) { SlicedImagesKeepTheirBordersAtEverySize(*this); }
TEST_F(Renderer2DPixelTest, FilledImagesCoverTheirFraction) { FilledImagesCoverTheirFraction(*this); }
TEST_F(Renderer2DPixelTest, MasksShowOnlyTheIntersection) { MasksShowOnlyTheIntersection(*this); }
TEST_F(Renderer2DPixelTest, AFocusedInputFieldShowsItsTextAndCaret) { AFocusedInputFieldShowsItsTextAndCaret(*this); }
TEST_F(Renderer2DPixelTest, AnImageAfterTextCoversItsGlyphs) { AnImageAfterTextCoversItsGlyphs(*this); }

// With the renderer's own start-up state, which smooths lines: the caret is still drawn.
TEST_F(Renderer2DPixelTest, TheCaretIsDrawnWithLineSmoothingOn)
{
	glEnable(GL_LINE_SMOOTH);
	AFocusedInputFieldShowsItsTextAndCaret(*this);
	// An ASSERT that fails inside the case returns only from the case, so this still runs and
	// later tests draw without smoothing.
	glDisable(GL_LINE_SMOOTH);
}

// The depth-tested group is hidden where the depth buffer already holds something nearer; the
// rest ignores it. Depth is cleared to 0.25 here; z 0 maps to 0.5 and z 0.9 to 0.05.
TEST_F(Renderer2DPixelTest, DepthTestedDrawsRespectTheDepthBuffer)
{
	const float depth = 0.25f;
	// This clears the framebuffer bound for drawing, so it relies on the target that SetUp has
	// already bound.
	glClearBufferfv(GL_DEPTH, 0, &depth);
	Renderer2D::DrawQuad(Place({ 16, 48 }, { 16, 16 }), { 1, 0, 0, 1 }, 70);
	// The red quad has to leave the batch before the depth state changes. It lies at depth 0.5,
	// behind the 0.25 in the buffer, and would vanish if it were tested.
	Renderer2D::BreakBatch();
	Renderer2D::SetDepthTest(true);
	Renderer2D::DrawQuad(Place({ 48, 48 }, { 16, 16 }), { 0, 1, 0, 1 }, 71);                                      // behind
	Renderer2D::DrawQuad(glm::translate(glm::mat4(1.0f), { 0, 0, 0.9f }) * Place({ 48, 16 }, { 16, 16 }), { 0, 0, 1, 1 }, 72); // in front
	Renderer2D::DrawLine({ 4, 8, 0 }, { 28, 8, 0 }, { 1, 1, 1, 1 }, 73);                                        // behind
	Renderer2D::BreakBatch();
	Renderer2D::SetDepthTest(false);
	// Distance to the nearest side, positive inside. For the box centred on (16, 48) the pixel at
	// (9.5, 48.5) gives min(1.5, 14.5, 8.5, 7.5) = 1.5 and is checked; at x = 8.5 it gives 0.5 and
	// is left out.
	const auto box = [](glm::vec2 c) {
		return [=](glm::vec2 p) { return std::min({ p.x - c.x + 8, c.x + 8 - p.x, p.y - c.y + 8, c.y + 8 - p.y }); };
	};
	const auto color = [](glm::vec4 c) { return [c](glm::vec2) { return c; }; };
	// The green quad and the line are absent from the list, so their places must still hold the
	// background.
	EXPECT_EQ(EndAndCompare(*this, Shapes({
		{ box({ 16, 48 }), color({ 1, 0, 0, 1 }), 70 },
		{ box({ 48, 16 }), color({ 0, 0, 1, 1 }), 72 },
	})), 0);
	// One call for the red quad, one for the two depth-tested quads together and one for the line.
	EXPECT_EQ(Renderer2D::GetStats().DrawCalls, 3u);
}

// A string in the default font through the text pipeline: every pixel more than a pixel inside a
// glyph's outline (placed where the vertex stream put its quad) is drawn in the text colour with
// the text's id, every pixel more than a pixel outside is left as it was.
TEST_F(Renderer2DPixelTest, TextShowsItsGlyphsWhereTheLayoutPutThem)
{
	const Ref<Font>& font = Renderer2D::GetDefaultFont();
	ASSERT_TRUE(font);
	EXPECT_EQ(font->GetName(), "DejaVuSans");
	ASSERT_TRUE(font->GetAtlasTexture());
	const uint32_t side = font->GetAtlasTexture()->GetWidth();
	EXPECT_EQ(font->GetAtlasTexture()->GetHeight(), side);
	// True for a power of two: 512 & 511 is 0, while 384 & 383 is 256.
	EXPECT_EQ(side & (side - 1), 0u);

	TextParams params;
	params.FontSize = 40.0f;
	params.Color = { 1.0f, 0.5f, 0.25f, 1.0f };
	const std::string text = "Hi?";
	Renderer2D::DrawString(text, font, glm::translate(glm::mat4(1.0f), { 3.0f, 60.0f, 0.0f }), params, 7);

	struct Placed
	{
		const GlyphGeometry* Glyph;
		glm::vec2 Pen;
		float Scale; // pixels per em
		glm::vec2 Min, Max;
	};
	std::vector<Placed> placed;
	const TextVertex* vertices = Renderer2D::GetData().TextVertexBufferBase;
	// Six indices per glyph, 18 for three. This also shows that the batch holds this string alone,
	// so vertices i * 4 to i * 4 + 3 belong to glyph i. They are read before EndAndCompare ends
	// the scene.
	ASSERT_EQ(Renderer2D::GetData().TextIndexCount, 6u * text.size());
	for (size_t i = 0; i < text.size(); i++)
	{
		const GlyphGeometry* glyph = font->GetMSDFData().Geometry.GetGlyph(uint32_t(text[i]));
		double l, b, r, t;
		glyph->GetQuadPlaneBounds(l, b, r, t);
		const glm::vec2 min(vertices[i * 4].Position), max(vertices[i * 4 + 2].Position);
		// Vertices 0 and 2 are the bottom left and top right corners. A quad from x = 10 to 30
		// with plane bounds 0.1 to 0.6 gives a scale of 20 / 0.5 = 40 and a pen at 10 - 40 * 0.1 =
		// 6.
		const float scale = (max.x - min.x) / float(r - l);
		placed.push_back({ glyph, min - scale * glm::vec2(float(l), float(b)), scale, min, max });
	}
	EXPECT_GT(placed[1].Min.x, placed[0].Max.x - 4.0f);

	// A pixel inside a glyph's quad but outside its outline goes on to the next glyph, since
	// neighbouring quads may overlap. The distance is in em and is multiplied by Scale to compare
	// it with one pixel.
	const auto expect = [&](glm::vec2 p) -> std::optional<Expected> {
		for (const Placed& g : placed)
		{
			if (p.x < g.Min.x || p.x > g.Max.x || p.y < g.Min.y || p.y > g.Max.y)
				continue;
			const glm::dvec2 em = glm::dvec2(p - g.Pen) / double(g.Scale);
			if (std::abs(Msdf::SignedDistance(g.Glyph->Shape, em)) * g.Scale < 1.0)
				return std::nullopt;
			if (Msdf::IsInside(g.Glyph->Shape, em))
				return Expected{ params.Color, 7 };
		}
		return Expected{ Background, -1 };
	};
	// Guards against an empty success: if the outlines covered almost no pixel, the comparison
	// below could pass without checking any text.
	int inked = 0;
	for (int y = 0; y < Size; y++)
		for (int x = 0; x < Size; x++)
			if (const auto e = expect({ x + 0.5f, y + 0.5f }); e && e->ID == 7)
				inked++;
	EXPECT_GT(inked, 100);
	EXPECT_EQ(EndAndCompare(*this, expect), 0);
}
