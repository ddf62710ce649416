/*
 * Checks textures by drawing them and reading the result back, so that upload, sampling and format
 * are tested together. The fixture's Show draws a texture over a new framebuffer in one frame and
 * returns that framebuffer, from which the tests read pixels. Further tests cover views onto
 * framebuffer attachments and copies into a single face and mip of a cube map. Failed loads and
 * refused uploads are observed through the core log.
 */
#include "support/VulkanTestSupport.h"

#include "Devices/Vulkan/VulkanFramebuffer.h"
#include "Devices/Vulkan/VulkanTexture.h"
#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Shader.h"
#include "Renderer/Texture.h"
#include "support/LogCapture.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <glm/glm.hpp>

namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;

	// A full-screen triangle whose texture coordinates run 0..1 across the target, so that target
	// texel (x, y) samples texture texel (x, y) when both have the same size.
	const char* const BlitShader = R"(
#type vertex
#version 450
layout(location = 0) out vec2 v_UV;
void main()
{
	const vec2 corner = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
	v_UV = corner;
	gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#type fragment
#version 450
layout(binding = 1) uniform sampler2D u_Texture;
layout(location = 0) in vec2 v_UV;
layout(location = 0) out vec4 o_Colour;
void main() { o_Colour = texture(u_Texture, v_UV); }
)";

	// Looks straight along -Y at mip 4, the one face and level that the cube copy test fills.
	const std::string CubeShader = std::string(FullScreenTriangleVertex) + R"(
#type fragment
#version 450
layout(binding = 1) uniform samplerCube u_Cube;
layout(location = 0) out vec4 o_Colour;
void main() { o_Colour = textureLod(u_Cube, vec3(0.0, -1.0, 0.0), 4.0); }
)";

	// Puts red in the lowest byte, so (255, 0, 255, 255) becomes 0xFFFF00FF. With an alpha of 128
	// or more the int is negative, which does not matter for an equality check.
	int PackedBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
	{
		return int(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24);
	}

	class VulkanTextureTest : public VulkanTest
	{
	protected:
		void SetUp() override
		{
			VulkanTest::SetUp();
			m_Commands = CommandBuffer::Create();
			m_BlitShader = WriteAndCreateShader("Blit.glsl", BlitShader);
		}
		void TearDown() override
		{
			// The fixture's references are dropped before the base class tears down, not later
			// when the fixture object is destroyed.
			m_Commands = nullptr;
			m_BlitShader = nullptr;
			VulkanTest::TearDown();
		}

		// Draws the texture over a target of the given size and format; the target is returned.
		Ref<Framebuffer> Show(const Ref<Texture2D>& texture, uint32_t width, uint32_t height, F format = F::RGBA8)
		{
			// The pipeline and the target are given the same format, so a caller that needs values
			// outside 0..1 can ask for a float one.
			const Ref<Pipeline> pipeline = Pipeline::Create(PlainPipeline(m_BlitShader, { format }));
			const Ref<Framebuffer> target = Framebuffer::Create({ width, height, { format } });
			RenderPassSpecification specification;
			specification.TargetFramebuffer = target;
			const Ref<RenderPass> pass = RenderPass::Create(specification);
			EXPECT_TRUE(RunFrame([&] {
				m_Commands->BeginRenderPass(pass);
				m_Commands->BindPipeline(pipeline);
				m_Commands->BindTexture(texture, 1);
				m_Commands->Draw(3);
				m_Commands->EndRenderPass();
			}));
			return target;
		}

		Ref<CommandBuffer> m_Commands;
		Ref<Shader> m_BlitShader;
	};

	// The 2 selects nearest filtering, so a texture drawn at its own size comes back texel for
	// texel, without blending.
	const TextureSpecification Nearest{ TextureFormat::RGBA8, 2, TextureWrap::ClampToEdge };
}

TEST_F(VulkanTextureTest, MissingFileGivesTheMagentaPlaceholderWithOneWarning)
{
	auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
	// The pattern yields the level and the message, and the empty line ending leaves no newline,
	// so a whole line can be compared, "warning" included.
	sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%l %v", spdlog::pattern_time_type::local, ""));
	Log::GetCoreLogger()->sinks().push_back(sink);
	const Ref<Texture2D> texture = Texture2D::Create("", "Textures/missing.png", Nearest, {});
	// The logger is shared, so the sink is taken out again once the texture is created.
	std::erase(Log::GetCoreLogger()->sinks(), sink);

	const std::vector<std::string> lines = sink->last_formatted();
	EXPECT_EQ(std::count(lines.begin(), lines.end(), "warning Texture 'Textures/missing.png' could not be loaded; using a placeholder."), 1);
	EXPECT_EQ(texture->GetWidth(), 1u);
	EXPECT_EQ(texture->GetHeight(), 1u);
	EXPECT_EQ(texture->GetPath(), "Textures/missing.png");
	EXPECT_EQ(Show(texture, 2, 2)->ReadPixel(0, 1, 1), PackedBytes(255, 0, 255, 255));
}

TEST_F(VulkanTextureTest, SetDataWidensRgbAndKeepsRgba)
{
	const Ref<Texture2D> texture = Texture2D::Create(2, 1, Nearest, {});
	// Six bytes for two pixels means three per pixel; the upload recognises RGB by the size and
	// the alpha comes out as 255.
	const uint8_t rgb[] = { 10, 20, 30, 40, 50, 60 };
	texture->SetData(rgb, sizeof(rgb));
	Ref<Framebuffer> shown = Show(texture, 2, 1);
	EXPECT_EQ(shown->ReadPixel(0, 0, 0), PackedBytes(10, 20, 30, 255));
	EXPECT_EQ(shown->ReadPixel(0, 1, 0), PackedBytes(40, 50, 60, 255));

	const uint8_t rgba[] = { 1, 2, 3, 4, 5, 6, 7, 8 };
	texture->SetData(rgba, sizeof(rgba));
	shown = Show(texture, 2, 1);
	EXPECT_EQ(shown->ReadPixel(0, 1, 0), PackedBytes(5, 6, 7, 8));

	LogCapture log(Log::GetCoreLogger());
	// Five bytes fit neither the RGB size of 6 nor the RGBA size of 8, so the earlier texels must
	// still be there afterwards.
	texture->SetData(rgba, 5);
	EXPECT_EQ(log.Count("Texture upload got 5 bytes, the 2x1 texture needs 8"), 1u) << "a short buffer is refused, not over-read";
	EXPECT_EQ(Show(texture, 2, 1)->ReadPixel(0, 1, 0), PackedBytes(5, 6, 7, 8));

	// Fill takes red in the lowest byte: 0xFF00FF00 is red 0, green 255, blue 0, alpha 255.
	texture->Fill(0xFF00FF00);
	EXPECT_EQ(Show(texture, 2, 1)->ReadPixel(0, 0, 0), PackedBytes(0, 255, 0, 255));
}

TEST_F(VulkanTextureTest, FilterTwoIsNearestAnythingElseLinear)
{
	const uint8_t blackWhite[] = { 0, 0, 0, 255, 255, 255, 255, 255 };
	for (const auto& [filter, wrap] : { std::pair{ 2u, TextureWrap::ClampToEdge }, std::pair{ 1u, TextureWrap::Clamp }, std::pair{ 0u, TextureWrap::ClampToEdge } })
	{
		const Ref<Texture2D> texture = Texture2D::Create(2, 1, TextureSpecification{ TextureFormat::RGBA8, filter, wrap }, {});
		texture->SetData(blackWhite, sizeof(blackWhite));
		// Four target texels over two texture texels: the second samples a quarter of the way in.
		const int red = Show(texture, 4, 1)->ReadPixel(0, 1, 0) & 0xFF;
		// Target pixel 1 has its centre at 1.5 / 4 = 0.375, which is 0.75 in texels. Nearest picks
		// texel 0, which is black. Linear lies 0.75 - 0.5 = 0.25 of the way from the first centre
		// to the second: 0.25 * 255 = 63.75, about 64. The sample lies between the two centres, so
		// the wrap mode has no influence.
		if (filter == 2)
			EXPECT_EQ(red, 0) << "nearest";
		else
			EXPECT_NEAR(red, 64, 2) << "linear, filter " << filter;
	}
}

TEST_F(VulkanTextureTest, FloatTextureKeepsValuesAboveOne)
{
	// These values are exact in half floats, so the RGBA16F target can be compared for equality;
	// an RGBA8 target would clamp 2.5 and -1.
	const float texel[4] = { 2.5f, 0.25f, -1.0f, 1.0f };
	const Ref<Texture2D> texture = Texture2D::Create(1, 1, texel);
	EXPECT_EQ(texture.As<VulkanTexture2D>()->GetFormat(), VK_FORMAT_R32G32B32A32_SFLOAT);
	EXPECT_EQ(Show(texture, 1, 1, F::RGBA16F)->ReadPixelFloat(0, 0, 0), glm::vec4(2.5f, 0.25f, -1.0f, 1.0f));
	// On a float texture the packed bytes are turned into 0..1, so a red byte of 255 reads back as
	// 1.0.
	texture->Fill(0xFF0000FF);
	EXPECT_EQ(Show(texture, 1, 1, F::RGBA16F)->ReadPixelFloat(0, 0, 0), glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(VulkanTextureTest, AttachmentViewsFollowTheirFramebuffer)
{
	const Ref<Framebuffer> framebuffer = Framebuffer::Create({ 8, 8, { F::RGBA8, F::RGBA16F } });
	const Ref<Texture2D> first = Texture2D::Create(framebuffer, 0);
	const Ref<Texture2D> second = Texture2D::Create(framebuffer, 0);
	const Ref<Texture2D> other = Texture2D::Create(framebuffer, 1);
	// Equality follows the attachment, not the object: two separate textures on attachment 0 are
	// equal, one on attachment 1 is not.
	EXPECT_TRUE(*first == *second);
	EXPECT_FALSE(*first == *other);
	EXPECT_EQ(first->GetPath(), "NULL");
	EXPECT_EQ(other.As<VulkanTexture2D>()->GetFormat(), VK_FORMAT_R16G16B16A16_SFLOAT);

	framebuffer->Resize(4, 4);
	EXPECT_TRUE(*first == *second);
	// Resizing may replace the attachment's image, so the texture must give the current view
	// rather than one remembered from its creation.
	EXPECT_EQ(first.As<VulkanTexture2D>()->GetImageView(), framebuffer.As<VulkanFramebuffer>()->GetColorAttachments()[0].View);
	EXPECT_EQ(first->GetWidth(), 8u) << "the size is the one at creation";
	// Index 5 is past the two attachments; the texture is still created, but with a null view.
	EXPECT_EQ(Texture2D::Create(framebuffer, 5).As<VulkanTexture2D>()->GetImageView(), VK_NULL_HANDLE);
}

TEST_F(VulkanTextureTest, CubeFaceCopyFillsOneMipOfOneFace)
{
	const Ref<TextureCube> cube = TextureCube::Create(256, F::RGBA16F, 5);
	EXPECT_EQ(cube->GetSize(), 256u);
	EXPECT_EQ(cube->GetMipLevelCount(), 5u);
	// Mip 4 of a 256 texel face is 256 >> 4 = 16 texels wide, which the source must match.
	const Ref<Framebuffer> face = Framebuffer::Create({ 16, 16, { F::RGBA16F } });
	RenderPassSpecification clear;
	clear.TargetFramebuffer = face;
	clear.ClearColor = { 0.5f, 0.25f, 2.0f, 1.0f };
	const Ref<RenderPass> clearPass = RenderPass::Create(clear);

	const Ref<Shader> shader = WriteAndCreateShader("Cube.glsl", CubeShader);
	const Ref<Pipeline> pipeline = Pipeline::Create(PlainPipeline(shader, { F::RGBA16F }));
	const Ref<Framebuffer> target = Framebuffer::Create({ 1, 1, { F::RGBA16F } });
	RenderPassSpecification sample;
	sample.TargetFramebuffer = target;
	const Ref<RenderPass> samplePass = RenderPass::Create(sample);

	// The order within the frame matters: the clear gives the source its colour, the copy moves it
	// into the cube, and the last pass samples it. The copy sits between render passes, not inside
	// one.
	ASSERT_TRUE(RunFrame([&] {
		m_Commands->BeginRenderPass(clearPass);
		m_Commands->EndRenderPass();
		cube->CopyFaceFromFramebuffer(face, 3, 4); // -Y, 16 x 16
		m_Commands->BeginRenderPass(samplePass);
		m_Commands->BindPipeline(pipeline);
		m_Commands->BindTextureCube(cube, 1);
		m_Commands->Draw(3);
		m_Commands->EndRenderPass();
	}));
	EXPECT_EQ(target->ReadPixelFloat(0, 0, 0), glm::vec4(0.5f, 0.25f, 2.0f, 1.0f));

	LogCapture log(Log::GetCoreLogger());
	// Mip 0 is 256 x 256, so the copy is refused with a log line while the frame itself still
	// completes.
	ASSERT_TRUE(RunFrame([&] { cube->CopyFaceFromFramebuffer(face, 3, 0); }));
	EXPECT_EQ(log.Count("Cube face copy needs"), 1u) << "a 16 x 16 source cannot fill a 256 x 256 face";
}

}
