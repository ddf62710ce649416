/*
 * Compares the draw that puts a framebuffer's colour on the window with a plain GL blit of the
 * same pixels. The test fills a float target, blits it to one place in the back buffer, sets up GL
 * state, copies to a second place, and then compares both the state and the two rectangles. The
 * state is queried before the rectangles are read, because reading changes GL bindings itself.
 * InitScreenCopy has to come before the copy.
 */
#include "GLTestSupport.h"

#include "Devices/OpenGL/GLFramebuffer.h"
#include "Devices/OpenGL/GLGui.h"
#include "Renderer/Framebuffer.h"

#include <epoxy/gl.h>

#include <vector>

namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;

	// Rows hold four bytes a pixel, so GL's default row alignment adds no padding even at a width
	// of 37. The read framebuffer stays bound to the window afterwards.
	std::vector<uint8_t> ReadScreen(int x, int y, int width, int height)
	{
		std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		glReadBuffer(GL_BACK);
		glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		return pixels;
	}

	class ScreenCopyTest : public GLTest
	{
	protected:
		// Runs after a failed assertion too, and releases the copy's objects before the base class
		// tears down its part.
		void TearDown() override
		{
			ShutdownScreenCopy();
			GLTest::TearDown();
		}
	};
}

// The copy that shows the picture writes exactly what a nearest blit of the same rectangle writes
// (values below 0, above 1 and between two 8-bit steps included), and gives the GUI back end the
// state it changed back.
TEST_F(ScreenCopyTest, WritesWhatABlitWritesAndGivesTheStateBack)
{
	ASSERT_TRUE(InitScreenCopy());
	constexpr int Width = 37, Height = 11; // odd sizes, neither a power of two
	const Ref<Framebuffer> target = Framebuffer::Create({ Width, Height, { F::RGBA16F, F::RED_INTEGER } });
	ASSERT_TRUE(target);
	const auto& gl = *target.As<GLFramebuffer>();
	std::vector<float> texels(size_t(Width) * Height * 4);
	// The values run from -0.1 to 600/512 - 0.1, about 1.07, in steps of 1/512, which is finer
	// than one 8-bit step.
	for (size_t i = 0; i < texels.size(); i++)
		texels[i] = float(i * 7 % 601) / 512.0f - 0.1f;
	glTextureSubImage2D(GLuint(gl.GetColorAttachmentRendererID(0)), 0, 0, 0, Width, Height, GL_RGBA, GL_FLOAT, texels.data());

	// A scissor box would clip the blit, so the test is turned off first. The blit fills columns 2
	// to 38 and the copy starts at 60, so they cannot overlap.
	glDisable(GL_SCISSOR_TEST);
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
	glNamedFramebufferReadBuffer(gl.GetRendererID(), GL_COLOR_ATTACHMENT0);
	glBlitNamedFramebuffer(gl.GetRendererID(), 0, 0, 0, Width, Height, 2, 1, 2 + Width, 1 + Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);

	// State as the GUI back end leaves it around its callbacks.
	GLuint vertexArray = 0, texture = 0;
	// New objects have names other than 0, so a copy that merely reset the bindings to 0 would be
	// caught.
	glCreateVertexArrays(1, &vertexArray);
	glCreateTextures(GL_TEXTURE_2D, 1, &texture);
	glBindVertexArray(vertexArray);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, texture);
	glActiveTexture(GL_TEXTURE3);
	glEnable(GL_BLEND);
	glViewport(1, 2, 30, 40);

	CopyToScreen(gl, 60, 5);

	GLint value = 0, viewport[4] = {};
	glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
	EXPECT_EQ(GLuint(value), vertexArray);
	glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
	EXPECT_EQ(value, GL_TEXTURE3);
	// The texture query answers for the active unit, so unit 0 is selected only after the active
	// unit has been checked.
	glActiveTexture(GL_TEXTURE0);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
	EXPECT_EQ(GLuint(value), texture);
	glGetIntegerv(GL_CURRENT_PROGRAM, &value);
	EXPECT_EQ(value, 0);
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(viewport[0], 1);
	EXPECT_EQ(viewport[3], 40);

	const std::vector<uint8_t> blitted = ReadScreen(2, 1, Width, Height);
	const std::vector<uint8_t> copied = ReadScreen(60, 5, Width, Height);
	// Red of pixel 0 comes from -0.1 and is clamped to 0, while red of pixel 20 comes from 560/512
	// - 0.1, about 0.99. Two blank rectangles would be equal as well, so this rules them out.
	EXPECT_NE(blitted[0], blitted[4 * 20 + 0]) << "the reference picture is not uniform";
	EXPECT_EQ(copied, blitted);

	glDisable(GL_BLEND);
	glBindVertexArray(0);
	glDeleteVertexArrays(1, &vertexArray);
	glDeleteTextures(1, &texture);
}

}
