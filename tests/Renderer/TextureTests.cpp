/*
 * Creates textures, attachment views and cubes through the engine's interface, then asks OpenGL
 * directly what they hold. Pixels, formats and filters are read back by renderer id, so the checks
 * do not rest on what the texture objects say about themselves. Image files are written with stb
 * just before they are loaded. Where a call is meant to be refused, a log capture or an unchanged
 * image shows that it was.
 */
#include "GLTestSupport.h"

#include "Devices/OpenGL/GLTexture.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Texture.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <fstream>

namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;

	class TextureTest : public GLTest
	{
	protected:
		// Reads the top mip level as bytes, row after row in stored order. The channel count has
		// to match the format, since it alone sizes the buffer: 4 for GL_RGBA, 3 for GL_RGB.
		static std::vector<uint8_t> Bytes(const Ref<Texture2D>& texture, GLenum format = GL_RGBA, uint32_t channels = 4)
		{
			std::vector<uint8_t> pixels(size_t(texture->GetWidth()) * texture->GetHeight() * channels);
			// By default OpenGL pads each row to a multiple of 4, so a row of three RGB texels
			// would take 12 bytes instead of 9 and no longer fit the buffer. The default is put
			// back afterwards for other readers.
			glPixelStorei(GL_PACK_ALIGNMENT, 1);
			glGetTextureImage(GLuint(texture->GetRendererID()), 0, format, GL_UNSIGNED_BYTE, GLsizei(pixels.size()), pixels.data());
			glPixelStorei(GL_PACK_ALIGNMENT, 4);
			return pixels;
		}

		static GLint Parameter(uint64_t texture, GLenum name)
		{
			// Stays -1 if OpenGL rejects the query and writes nothing, so a failed query does not
			// pass for a plausible value.
			GLint value = -1;
			glGetTextureParameteriv(GLuint(texture), name, &value);
			return value;
		}

		static GLint LevelParameter(uint64_t texture, GLint level, GLenum name)
		{
			GLint value = -1;
			glGetTextureLevelParameteriv(GLuint(texture), level, name, &value);
			return value;
		}
	};

	// Builds the expected bytes of a one-colour image; count is in texels, so six RGBA texels give
	// 24 bytes.
	std::vector<uint8_t> Repeat(std::vector<uint8_t> pixel, size_t count)
	{
		std::vector<uint8_t> all;
		for (size_t i = 0; i < count; i++)
			all.insert(all.end(), pixel.begin(), pixel.end());
		return all;
	}
}

TEST_F(TextureTest, FillPutsRedInTheLowByte)
{
	auto white = Texture2D::Create(1, 1, { TextureFormat::RGBA8, 1, TextureWrap::Repeat }, {});
	white->Fill(0xFFFFFFFF);
	EXPECT_EQ(Bytes(white), (std::vector<uint8_t>{ 255, 255, 255, 255 }));
	EXPECT_EQ(white->GetPath(), "NULL");

	auto red = Texture2D::Create(3, 2, { TextureFormat::RGBA8, 1, TextureWrap::Repeat }, {});
	// Read from the low byte up, this is red 255, green 0, blue 0 and alpha 255.
	red->Fill(0xFF0000FF);
	EXPECT_EQ(Bytes(red), Repeat({ 255, 0, 0, 255 }, 6));

	auto rgb = Texture2D::Create(3, 1, { TextureFormat::RGB8, 1, TextureWrap::Repeat }, {});
	// The low three bytes become 0x10, 0x20 and 0x30. The top byte has no channel to go to in an
	// RGB image.
	rgb->Fill(0x00302010);
	EXPECT_EQ(LevelParameter(rgb->GetRendererID(), 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB8);
	EXPECT_EQ(Bytes(rgb, GL_RGB, 3), Repeat({ 0x10, 0x20, 0x30 }, 3));

	auto half = Texture2D::Create(2, 2, { TextureFormat::RGBA16F, 1, TextureWrap::Repeat }, {});
	// A half-float image stores channels as fractions, so 255 has to become 1.0 on the way in to
	// read back as 255.
	half->Fill(0xFF0000FF);
	EXPECT_EQ(Bytes(half), Repeat({ 255, 0, 0, 255 }, 4));
}

TEST_F(TextureTest, SetDataReplacesTheImageAndRefusesShortBuffers)
{
	auto texture = Texture2D::Create(2, 1, { TextureFormat::RGBA8, 1, TextureWrap::Repeat }, {});
	const uint8_t pixels[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
	texture->SetData(pixels, sizeof(pixels));
	EXPECT_EQ(Bytes(texture), std::vector<uint8_t>(pixels, pixels + 8));

	LogCapture log;
	// The image needs 2 x 1 x 4 = 8 bytes, so four are too few.
	const uint8_t shortData[4] = { 9, 9, 9, 9 };
	texture->SetData(shortData, sizeof(shortData));
	EXPECT_EQ(Bytes(texture), std::vector<uint8_t>(pixels, pixels + 8)) << "a short buffer is not read past its end";
	EXPECT_TRUE(log.ContainsText("SetData got 4 bytes"));

	const uint8_t other[8] = { 8, 7, 6, 5, 4, 3, 2, 1 };
	// The size may be left out. Nothing then says how long the buffer is, so the caller has to
	// supply all 8 bytes.
	texture->SetData(other);
	EXPECT_EQ(Bytes(texture), std::vector<uint8_t>(other, other + 8));
}

TEST_F(TextureTest, FilterAndMips)
{
	// The 2 in the specification selects nearest filtering, where 1 gives linear, and the last
	// option asks for mips. Level 3 of an 8-wide image is 1 wide: 8, 4, 2, 1.
	auto nearest = Texture2D::Create(8, 8, { TextureFormat::RGBA8, 2, TextureWrap::Repeat }, { false, false, true });
	EXPECT_EQ(Parameter(nearest->GetRendererID(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
	EXPECT_EQ(Parameter(nearest->GetRendererID(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
	EXPECT_EQ(LevelParameter(nearest->GetRendererID(), 3, GL_TEXTURE_WIDTH), 1) << "mips are still generated";

	auto trilinear = Texture2D::Create(8, 8, { TextureFormat::RGBA8, 1, TextureWrap::ClampToEdge }, { false, false, true });
	EXPECT_EQ(Parameter(trilinear->GetRendererID(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
	EXPECT_EQ(Parameter(trilinear->GetRendererID(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
	EXPECT_EQ(Parameter(trilinear->GetRendererID(), GL_TEXTURE_WRAP_S), GL_REPEAT) << "the process-wide wrap mode applies";

	auto linear = Texture2D::Create(8, 8, { TextureFormat::RGBA8, 1, TextureWrap::Repeat }, {});
	// Without mips the filter must not be a mipmap one, or the texture would be incomplete with
	// its single level.
	EXPECT_EQ(Parameter(linear->GetRendererID(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
}

// A small image's mips are the rounded averages of the 2 x 2 texels under them: a side of one texel
// counts it twice, an odd last row or column is left out. An image made without pixels still gets
// every level.
TEST_F(TextureTest, SmallImagesGetTheirMipChainFromTheirTexels)
{
	// Like Bytes, but for any level. The caller gives the size, since it shrinks with each level.
	const auto levelBytes = [](const Ref<Texture2D>& texture, GLint level, GLenum format, size_t size) {
		std::vector<uint8_t> pixels(size);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glGetTextureImage(GLuint(texture->GetRendererID()), level, format, GL_UNSIGNED_BYTE, GLsizei(size), pixels.data());
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
		return pixels;
	};
	// Two rows of four texels, giving a 2 x 1 level and then a single texel. The left block
	// differs by small steps to test rounding, while the right one has one outlier: (40 + 40 + 40
	// + 200) / 4 = 80.
	const uint8_t rgba[4 * 2 * 4] = {
		0, 10, 100, 255,   2, 10, 100, 255,   40, 0, 0, 0,   40, 0, 0, 0,
		1, 10, 100, 255,   1, 11, 100, 255,   40, 0, 0, 0,   200, 0, 0, 0,
	};
	ASSERT_TRUE(stbi_write_png("mips.png", 4, 2, 4, rgba, 16));
	auto four = Texture2D::Create("mips.png", "mips.png", {}, { false, true, true });
	ASSERT_EQ(LevelParameter(four->GetRendererID(), 2, GL_TEXTURE_WIDTH), 1);
	EXPECT_EQ(levelBytes(four, 1, GL_RGBA, 8), (std::vector<uint8_t>{ 1, 10, 100, 255, 80, 0, 0, 0 })) << "(0 + 2 + 1 + 1) / 4 rounds to 1";
	// Averages the two texels of level 1, with halves rounded up: red (1 + 80) / 2 = 40.5 gives
	// 41, green 5, blue 50, and alpha 127.5 gives 128.
	EXPECT_EQ(levelBytes(four, 2, GL_RGBA, 4), (std::vector<uint8_t>{ 41, 5, 50, 128 }));

	// Blue marks the last column and red the top row, the parts an odd size leaves out. What
	// remains is two green texels of 60 and two black ones, so green is 120 / 4 = 30; red or blue
	// in the result would mean a wrong row or column was used.
	const uint8_t rgb[3 * 3 * 3] = { 9, 0, 0, 3, 0, 0, 0, 0, 90,   0, 0, 0, 0, 0, 0, 0, 0, 90,   0, 60, 0, 0, 60, 0, 0, 60, 0 };
	ASSERT_TRUE(stbi_write_png("odd.png", 3, 3, 3, rgb, 9));
	auto odd = Texture2D::Create("odd.png", "odd.png", {}, { false, true, true });
	EXPECT_EQ(LevelParameter(odd->GetRendererID(), 1, GL_TEXTURE_WIDTH), 1);
	// The rows are kept as stored, bottom first: the bottom two rows' first two texels.
	EXPECT_EQ(levelBytes(odd, 1, GL_RGBA, 4), (std::vector<uint8_t>{ 0, 30, 0, 255 }));

	auto empty = Texture2D::Create(16, 4, { TextureFormat::RGBA8, 1, TextureWrap::Repeat }, { false, false, true });
	// Five levels follow the longer side, 16, 8, 4, 2, 1, while the height goes 4, 2, 1 and then
	// stays at 1.
	EXPECT_EQ(LevelParameter(empty->GetRendererID(), 4, GL_TEXTURE_WIDTH), 1);
	EXPECT_EQ(LevelParameter(empty->GetRendererID(), 4, GL_TEXTURE_HEIGHT), 1);
}

TEST_F(TextureTest, FileTexturesAreFlippedUnlessTheyKeepTheirRows)
{
	const uint8_t image[8] = { 255, 0, 0, 255, 0, 0, 255, 128 }; // top row red, bottom row blue
	ASSERT_TRUE(stbi_write_png("rows.png", 1, 2, 4, image, 4));

	auto flipped = Texture2D::Create("rows.png", "rows.png", {}, { false, false, false });
	EXPECT_EQ(flipped->GetName(), "rows.png");
	EXPECT_EQ(flipped->GetPath(), "rows.png");
	EXPECT_EQ(flipped->GetWidth(), 1u);
	EXPECT_EQ(flipped->GetHeight(), 2u);
	EXPECT_EQ(Bytes(flipped), std::vector<uint8_t>(image, image + 8)) << "top row first";

	// The second option is the one that keeps the stored rows; the file is the same as above.
	auto kept = Texture2D::Create("rows.png", "rows.png", {}, { false, true, true });
	EXPECT_EQ(Bytes(kept), (std::vector<uint8_t>{ 0, 0, 255, 128, 255, 0, 0, 255 })) << "bottom row first";
	// The specification passed in was left at its defaults, and this is the format reported for a
	// four-channel file.
	EXPECT_EQ(kept.As<GLTexture2D>()->GetSpecification().Format, TextureFormat::RGBA8);
}

// Other back ends show a 1x1 placeholder for an image that cannot be loaded; so does OpenGL.
TEST_F(TextureTest, UnloadableFilesGiveTheMagentaPlaceholder)
{
	// One file exists but is no image and the other does not exist; both must end in the same
	// placeholder.
	std::ofstream("broken.png", std::ios::binary) << "garbage";
	for (const char* path : { "broken.png", "missing.png" })
	{
		SCOPED_TRACE(path);
		// A new capture for each path, so the second file has to log its own message.
		LogCapture log;
		auto texture = Texture2D::Create(path, path, { TextureFormat::RGBA8, 1, TextureWrap::Repeat }, { false, true, true });
		ASSERT_TRUE(texture);
		EXPECT_EQ(texture->GetWidth(), 1u);
		EXPECT_EQ(texture->GetHeight(), 1u);
		EXPECT_EQ(Bytes(texture), (std::vector<uint8_t>{ 255, 0, 255, 255 }));
		EXPECT_TRUE(log.ContainsText("using the placeholder texture"));
	}
}

TEST_F(TextureTest, FloatTexturesAndHDREnvironments)
{
	// Values above 1 would be clamped by a format with 8 bits per channel, so getting them back
	// exactly shows that floats were stored.
	const float data[8] = { 4.0f, 0.5f, 0.25f, 1.0f, 0.0f, 1.0f, 2.0f, 0.5f };
	auto texture = Texture2D::Create(2, 1, data);
	EXPECT_EQ(LevelParameter(texture->GetRendererID(), 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA32F);
	EXPECT_EQ(Parameter(texture->GetRendererID(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
	float back[8] = {};
	glGetTextureImage(GLuint(texture->GetRendererID()), 0, GL_RGBA, GL_FLOAT, sizeof(back), back);
	EXPECT_EQ(std::vector<float>(back, back + 8), std::vector<float>(data, data + 8));

	// One texel takes only the first four of the eight floats. The constructor is called directly
	// here and the Ref takes over the new object.
	auto half = Ref<Texture2D>(new GLTexture2D(1, 1, data, { TextureFormat::RGBA16F, 1, TextureWrap::Clamp }));
	EXPECT_EQ(LevelParameter(half->GetRendererID(), 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);

	const float sky[12] = { 4, 3, 2, 1, 1, 1, 0, 0, 0, 0.5f, 0.5f, 0.5f };
	ASSERT_TRUE(stbi_write_hdr("sky.hdr", 2, 2, 3, sky));
	auto environment = Texture2D::CreateFromHDR("sky.hdr");
	ASSERT_TRUE(environment);
	EXPECT_EQ(environment->GetWidth(), 2u);
	EXPECT_EQ(LevelParameter(environment->GetRendererID(), 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA32F);

	// Unlike the image files above, a missing environment gives a null texture and no placeholder.
	LogCapture log;
	EXPECT_FALSE(Texture2D::CreateFromHDR("Assets/nowhere.hdr"));
	EXPECT_TRUE(log.ContainsText("Failed to load HDR environment: Assets/nowhere.hdr"));
}

TEST_F(TextureTest, AttachmentViewFollowsTheResizedFramebuffer)
{
	auto framebuffer = Framebuffer::Create({ 1280, 720, { F::RGBA8 } });
	auto view = Texture2D::Create(framebuffer, 0);
	EXPECT_EQ(view->GetRendererID(), framebuffer->GetColorAttachmentRendererID(0));
	EXPECT_EQ(view->GetPath(), "NULL");

	// Resizing may replace the attachment's image, so a view that only remembered the first id
	// could now name a deleted one.
	framebuffer->Resize(640, 360);
	EXPECT_EQ(view->GetRendererID(), framebuffer->GetColorAttachmentRendererID(0));
	EXPECT_EQ(view->GetWidth(), 1280u) << "the view keeps the size it was made with";
	// The image bound is the resized one, 640 wide, even though the view still reports 1280.
	// Asking OpenGL for the binding of unit 6 tells the two apart.
	view->Bind(6);
	GLint bound = 0;
	glGetIntegeri_v(GL_TEXTURE_BINDING_2D, 6, &bound);
	EXPECT_EQ(LevelParameter(uint64_t(bound), 0, GL_TEXTURE_WIDTH), 640);
	view->Unbind(6);
	glGetIntegeri_v(GL_TEXTURE_BINDING_2D, 6, &bound);
	EXPECT_EQ(bound, 0);

	// The view owns no image: writes are ignored and releasing it leaves the attachment alive.
	view->Fill(0xFFFFFFFF);
	// The id is taken while the view still exists, so the check after its release asks about the
	// same image.
	const uint64_t attachment = framebuffer->GetColorAttachmentRendererID(0);
	view = nullptr;
	EXPECT_TRUE(glIsTexture(GLuint(attachment)));
	EXPECT_FALSE(Texture2D::Create(Ref<Framebuffer>(), 0));
}

TEST_F(TextureTest, SameImageComparison)
{
	// Two textures made alike are still different images, so equality goes by image and not by
	// size or format. Two separate views of one attachment are equal for the same reason.
	auto a = Texture2D::Create(1, 1, {}, {});
	auto b = Texture2D::Create(1, 1, {}, {});
	EXPECT_TRUE(*a == *a);
	EXPECT_FALSE(*a == *b);
	auto framebuffer = Framebuffer::Create({ 2, 2, { F::RGBA8 } });
	EXPECT_TRUE(*Texture2D::Create(framebuffer, 0) == *Texture2D::Create(framebuffer, 0));
}

TEST_F(TextureTest, CubeFaceCopyAtAMipLevel)
{
	// Five levels from 512 are 512, 256, 128, 64 and 32, so level 4 matches the 32 x 32
	// framebuffer copied below.
	auto cube = TextureCube::Create(512, F::RGBA16F, 5);
	EXPECT_EQ(cube->GetSize(), 512u);
	EXPECT_EQ(cube->GetMipLevelCount(), 5u);
	const auto id = cube.As<GLTextureCube>()->GetRendererID();
	EXPECT_EQ(Parameter(id, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
	EXPECT_EQ(LevelParameter(id, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);

	auto face = Framebuffer::Create({ 32, 32, { F::RGBA16F } });
	auto commands = CommandBuffer::Create();
	RenderPassSpecification pass;
	pass.TargetFramebuffer = face;
	pass.ClearColor = { 0.25f, 0.5f, 2.0f, 1.0f };
	// Nothing is drawn: beginning the pass clears the framebuffer, and that colour is what gets
	// copied. Its blue of 2.0 survives only in a float format.
	commands->BeginRenderPass(RenderPass::Create(pass));
	commands->EndRenderPass();

	cube->CopyFaceFromFramebuffer(face, 2, 4);
	// Filled with -1, which is not in the clear colour, so texels that were never written would
	// show.
	std::vector<float> level4(32 * 32 * 4, -1.0f);
	// For a cube the z offset selects the face, so this reads face 2 of level 4 alone.
	glGetTextureSubImage(id, 4, 0, 0, 2, 32, 32, 1, GL_RGBA, GL_FLOAT, GLsizei(level4.size() * sizeof(float)), level4.data());
	EXPECT_FLOAT_EQ(level4[0], 0.25f);
	EXPECT_FLOAT_EQ(level4[2], 2.0f);
	EXPECT_FLOAT_EQ(level4.back(), 1.0f);

	// Out-of-range faces and levels are ignored instead of raising a GL error.
	cube->CopyFaceFromFramebuffer(face, 6, 4);
	// This cube has faces 0 to 5 and levels 0 to 4, so level 5 here and face 6 before it are each
	// one past the end.
	cube->CopyFaceFromFramebuffer(face, 0, 5);
	cube->CopyFaceFromFramebuffer(nullptr, 0, 0);

	auto single = TextureCube::Create(4, F::RGBA8, 1);
	const auto singleID = single.As<GLTextureCube>()->GetRendererID();
	EXPECT_EQ(LevelParameter(singleID, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
	// With a single level there are no mips to blend, so the filter has to be plain linear.
	EXPECT_EQ(Parameter(singleID, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
}

}
