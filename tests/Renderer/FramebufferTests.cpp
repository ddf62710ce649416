/*
 * Checks framebuffers by what OpenGL stores for them: attachment formats, draw buffers, clears,
 * reads, resizing and sample counts. The helpers look below the renderer's interface, at texture
 * formats, depth values and draw buffers, while clearing goes through a render pass as it would in
 * use. Colour indices count colour attachments only, depth being kept apart, and single pixel
 * reads have their origin at the bottom left.
 */
#include "GLTestSupport.h"

#include "Devices/OpenGL/GLFramebuffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/RenderPass.h"

#include <epoxy/gl.h>

#include <utility>

namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;

	GLint InternalFormat(uint32_t texture)
	{
		GLint format = 0;
		glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
		return format;
	}

	// Binds the framebuffer for reading and afterwards goes back to the window, not to whatever
	// was bound before. A result of -1 lies outside the depth range and means that the read
	// failed.
	float ReadDepth(const Ref<Framebuffer>& framebuffer, int x, int y)
	{
		float depth = -1.0f;
		glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer.As<GLFramebuffer>()->GetRendererID());
		glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		return depth;
	}

	GLint DrawBuffer(const Ref<Framebuffer>& framebuffer, int index)
	{
		GLint value = -1;
		// Draw buffers belong to the framebuffer bound for drawing, so it has to be bound for the
		// query.
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer.As<GLFramebuffer>()->GetRendererID());
		glGetIntegerv(GL_DRAW_BUFFER0 + index, &value);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
		return value;
	}

	void Clear(const Ref<Framebuffer>& framebuffer, const glm::vec4& color)
	{
		auto commands = CommandBuffer::Create();
		RenderPassSpecification pass;
		pass.TargetFramebuffer = framebuffer;
		pass.ClearColor = color;
		// A pass with no draws is enough, because the clears happen when it begins.
		commands->BeginRenderPass(RenderPass::Create(pass));
		commands->EndRenderPass();
	}

	class FramebufferTest : public GLTest {};
}

// The runtime viewport target: the entity ids clear to -1, floats keep values above 1, depth to 1.
TEST_F(FramebufferTest, ViewportTargetClearsAndReadsBack)
{
	auto framebuffer = Framebuffer::Create({ 16, 8, { F::RGBA16F, F::RED_INTEGER, F::DEPTH32F } });
	ASSERT_TRUE(framebuffer);
	auto* gl = framebuffer.As<GLFramebuffer>().Raw();
	ASSERT_EQ(gl->GetColorAttachmentCount(), 2u);
	EXPECT_EQ(InternalFormat(uint32_t(framebuffer->GetColorAttachmentRendererID(0))), GL_RGBA16F);
	EXPECT_EQ(InternalFormat(uint32_t(framebuffer->GetColorAttachmentRendererID(1))), GL_R32I);
	EXPECT_EQ(InternalFormat(gl->GetDepthAttachmentRendererID()), GL_DEPTH_COMPONENT32F);
	EXPECT_EQ(DrawBuffer(framebuffer, 0), GL_COLOR_ATTACHMENT0);
	EXPECT_EQ(DrawBuffer(framebuffer, 1), GL_COLOR_ATTACHMENT1);

	auto commands = CommandBuffer::Create();
	RenderPassSpecification pass;
	pass.TargetFramebuffer = framebuffer;
	// Red is 2.0 on purpose: a format limited to the range 0 to 1 would read back 1.0.
	pass.ClearColor = { 2.0f, 0.5f, 0.25f, 1.0f };
	commands->BeginRenderPass(RenderPass::Create(pass));
	// Comes after the pass has begun, so that the pass's own clear does not overwrite the ids.
	framebuffer->ClearAttachment(1, -1);
	GLint viewport[4] = {};
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(viewport[2], 16);
	EXPECT_EQ(viewport[3], 8);
	commands->EndRenderPass();

	// (15, 7) is the last pixel of the 16 by 8 target, so the clear has to reach the far corner.
	const glm::vec4 color = framebuffer->ReadPixelFloat(0, 15, 7);
	EXPECT_FLOAT_EQ(color.r, 2.0f);
	EXPECT_FLOAT_EQ(color.g, 0.5f);
	EXPECT_FLOAT_EQ(color.b, 0.25f);
	EXPECT_FLOAT_EQ(color.a, 1.0f);
	EXPECT_EQ(framebuffer->ReadPixel(1, 0, 0), -1);
	EXPECT_EQ(framebuffer->ReadPixel(1, 15, 7), -1);
	EXPECT_FLOAT_EQ(ReadDepth(framebuffer, 3, 3), 1.0f);

	GLint bound = -1;
	glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
	EXPECT_EQ(bound, 0) << "EndRenderPass returns to the window";
}

TEST_F(FramebufferTest, EveryFormatGetsItsStorage)
{
	const std::pair<F, GLint> cases[] = {
		{ F::RGBA8, GL_RGBA8 }, { F::RED_INTEGER, GL_R32I }, { F::RGBA16F, GL_RGBA16F },
		{ F::DEPTH24STENCIL8, GL_DEPTH24_STENCIL8 }, { F::DEPTH32F, GL_DEPTH_COMPONENT32F },
	};
	for (const auto& [format, internal] : cases)
	{
		SCOPED_TRACE(static_cast<int>(format));
		auto framebuffer = Framebuffer::Create({ 4, 4, { format } });
		auto* gl = framebuffer.As<GLFramebuffer>().Raw();
		// A depth format fills the depth slot and leaves no colour attachment 0, so the texture
		// comes from a different getter.
		const uint32_t texture = IsDepthFormat(format) ? gl->GetDepthAttachmentRendererID() : uint32_t(gl->GetColorAttachmentRendererID(0));
		EXPECT_EQ(InternalFormat(texture), internal);
		// Complete even for depth alone.
		EXPECT_EQ(glCheckNamedFramebufferStatus(gl->GetRendererID(), GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
		if (IsDepthFormat(format))
		{
			EXPECT_EQ(DrawBuffer(framebuffer, 0), GL_NONE) << "no colour attachment: draw buffer none";
			Clear(framebuffer, {});
			EXPECT_FLOAT_EQ(ReadDepth(framebuffer, 1, 1), 1.0f);
		}
	}

	std::vector<uint8_t> pixels;
	auto rgba8 = Framebuffer::Create({ 2, 2, { F::RGBA8, F::DEPTH24STENCIL8, F::DEPTH32F } });
	EXPECT_EQ(InternalFormat(rgba8.As<GLFramebuffer>()->GetDepthAttachmentRendererID()), GL_DEPTH_COMPONENT32F) << "the last depth format wins";
	Clear(rgba8, { 1.0f, 0.0f, 1.0f, 0.0f });
	ASSERT_TRUE(rgba8->ReadColorAttachment(0, pixels));
	// 2 x 2 pixels of 4 bytes each.
	EXPECT_EQ(pixels.size(), 16u);
	EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{ 255, 0, 255, 0 }));
}

// Rows from the bottom A, B, C come back C, B, A; single reads count from the bottom-left.
TEST_F(FramebufferTest, RowOrderOfReads)
{
	auto framebuffer = Framebuffer::Create({ 1, 3, { F::RGBA8, F::RED_INTEGER } });
	const uint32_t color = uint32_t(framebuffer->GetColorAttachmentRendererID(0));
	const uint32_t ids = uint32_t(framebuffer->GetColorAttachmentRendererID(1));
	const uint8_t rows[3][4] = { { 'A', 1, 1, 1 }, { 'B', 2, 2, 2 }, { 'C', 3, 3, 3 } };
	for (int y = 0; y < 3; y++)
	{
		// Writes a single row straight into the texture, where y = 0 is the bottom row, so the
		// expected order does not depend on any drawing code.
		glClearTexSubImage(color, 0, 0, y, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rows[y]);
		const int id = 100 + y;
		glClearTexSubImage(ids, 0, 0, y, 0, 1, 1, 1, GL_RED_INTEGER, GL_INT, &id);
	}

	std::vector<uint8_t> pixels;
	ASSERT_TRUE(framebuffer->ReadColorAttachment(0, pixels));
	ASSERT_EQ(pixels.size(), 12u);
	// Rows are one pixel wide, so bytes 0, 4 and 8 begin the three rows, the top one first.
	EXPECT_EQ(pixels[0], 'C');
	EXPECT_EQ(pixels[4], 'B');
	EXPECT_EQ(pixels[8], 'A');
	EXPECT_EQ(framebuffer->ReadPixel(1, 0, 0), 100);
	EXPECT_EQ(framebuffer->ReadPixel(1, 0, 2), 102);

	GLint alignment = 0;
	glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
	// 4 is OpenGL's default; a changed value left behind would alter the row padding of later
	// reads.
	EXPECT_EQ(alignment, 4) << "pack alignment restored";
}

TEST_F(FramebufferTest, ResizeAcceptsOneTo8192AndWarnsOtherwise)
{
	auto framebuffer = Framebuffer::Create({ 64, 32, { F::RGBA8 } });
	// Both limits are part of the allowed range: 8192 and 1 are each tried as width and as height.
	framebuffer->Resize(8192, 1);
	EXPECT_EQ(framebuffer->GetSpecification().Width, 8192u);
	framebuffer->Resize(1, 8192);
	EXPECT_EQ(framebuffer->GetSpecification().Height, 8192u);
	framebuffer->Resize(20, 10);
	GLint width = 0;
	glGetTextureLevelParameteriv(uint32_t(framebuffer->GetColorAttachmentRendererID(0)), 0, GL_TEXTURE_WIDTH, &width);
	EXPECT_EQ(width, 20) << "attachments are made again at the new size";

	LogCapture log;
	// One side out of range is enough to refuse the whole resize, whichever side it is.
	const std::pair<uint32_t, uint32_t> refused[] = { { 8193, 100 }, { 0, 600 }, { 100, 8193 }, { 600, 0 } };
	for (const auto& [w, h] : refused)
	{
		framebuffer->Resize(w, h);
		EXPECT_TRUE(log.ContainsText(fmt::format("Attempted to rezize framebuffer to {0}, {1}", w, h)));
	}
	// After four refusals the size is still 20 by 10 from the last accepted call, so neither side
	// was taken over alone.
	EXPECT_EQ(framebuffer->GetSpecification().Width, 20u);
	EXPECT_EQ(framebuffer->GetSpecification().Height, 10u);
}

// A clear of one attachment fills all of it, also under a scissor box (which stays set), and
// leaves the other attachments as they were; it holds whether the framebuffer is bound or not.
TEST_F(FramebufferTest, ClearingAnAttachmentFillsItAloneWhateverTheScissor)
{
	auto framebuffer = Framebuffer::Create({ 8, 8, { F::RGBA16F, F::RGBA16F, F::RED_INTEGER } });
	auto commands = CommandBuffer::Create();
	RenderPassSpecification pass;
	pass.TargetFramebuffer = framebuffer;
	pass.AttachmentClearColors = { glm::vec4(0.25f), glm::vec4(0.5f), glm::vec4(3.0f) };
	pass.ClearDepthAttachment = false;
	commands->BeginRenderPass(RenderPass::Create(pass));
	// The box counts from the top of the 8-pixel viewport, so it covers rows 8 - 1 - 2 = 5 and 6
	// from the bottom, columns 1 and 2. The three points read below lie outside it, and a clear
	// cut off by the scissor would leave their ids unchanged.
	commands->SetScissor(1, 1, 2, 2);
	framebuffer->ClearAttachment(2, -1);
	EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
	commands->EndRenderPass();
	// The pass has ended, so the framebuffer is no longer bound. The integer 7 arrives in a float
	// attachment as 7.0 in all four channels.
	framebuffer->ClearAttachment(1, 7);

	for (const auto& [x, y] : { std::pair{ 0, 0 }, std::pair{ 2, 2 }, std::pair{ 7, 7 } })
	{
		EXPECT_EQ(framebuffer->ReadPixel(2, x, y), -1) << x << "," << y;
		EXPECT_EQ(framebuffer->ReadPixelFloat(1, x, y), glm::vec4(7.0f)) << x << "," << y;
		EXPECT_EQ(framebuffer->ReadPixelFloat(0, x, y), glm::vec4(0.25f)) << x << "," << y;
	}
}

// Bad attachment indices are reported instead of reading or clearing something else.
TEST_F(FramebufferTest, AttachmentIndicesAreChecked)
{
	auto framebuffer = Framebuffer::Create({ 4, 4, { F::RED_INTEGER, F::DEPTH32F } });
	// A valid clear, made before the log capture; its 5 must survive the refused clear with 9
	// further down.
	framebuffer->ClearAttachment(0, 5);
	LogCapture log;
	// The depth attachment does not count, so colour index 1 is already out of range. An integer
	// read then gives -1, the same value an id buffer may be cleared to; a float read gives zeros.
	EXPECT_EQ(framebuffer->ReadPixel(1, 0, 0), -1);
	EXPECT_EQ(framebuffer->ReadPixelFloat(4, 0, 0), glm::vec4(0.0f));
	framebuffer->ClearAttachment(1, 9);
	EXPECT_EQ(framebuffer->GetColorAttachmentRendererID(1), 0u);
	std::vector<uint8_t> untouched = { 1, 2, 3 };
	// A refused read returns false and leaves the caller's vector alone instead of emptying it.
	EXPECT_FALSE(framebuffer->ReadColorAttachment(1, untouched));
	EXPECT_EQ(untouched.size(), 3u);
	EXPECT_TRUE(log.ContainsText("framebuffer has no colour attachment 1"));
	EXPECT_EQ(framebuffer->ReadPixel(0, 2, 2), 5);

	auto depthOnly = Framebuffer::Create({ 4, 4, { F::DEPTH32F } });
	EXPECT_FALSE(depthOnly->ReadColorAttachment(0, untouched));
}

TEST_F(FramebufferTest, MultisampledAttachments)
{
	// The last value asks for 4 samples per pixel. OpenGL calls a framebuffer complete only if its
	// attachments agree on the sample count, so the status check below covers the depth attachment
	// as well.
	auto framebuffer = Framebuffer::Create({ 8, 8, { F::RGBA8, F::DEPTH24STENCIL8 }, 4 });
	auto* gl = framebuffer.As<GLFramebuffer>().Raw();
	GLint samples = 0;
	glGetTextureLevelParameteriv(uint32_t(gl->GetColorAttachmentRendererID(0)), 0, GL_TEXTURE_SAMPLES, &samples);
	EXPECT_EQ(samples, 4);
	EXPECT_EQ(glCheckNamedFramebufferStatus(gl->GetRendererID(), GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

}
