/*
 * Draws one textured, tinted triangle through the engine's renderer calls twice, first on the
 * Vulkan device and then in an OpenGL context, and compares the two pictures byte by byte.
 * DrawTexturedTriangle builds its resources anew on each call, so they belong to whichever back
 * end is current, and the caller's callback decides how the recorded work is run. WritePattern
 * must come first, because both runs load the same image file.
 */
#include "support/VulkanTestSupport.h"

#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Shader.h"
#include "Renderer/Texture.h"
#include "support/GLTestContext.h"

#include <stb/stb_image_write.h>

#include <cstdlib>

namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;

	// The bindings here must agree with the draw code: the tint block at 0 is filled by
	// BindUniformBuffer(tint, 0) and the sampler at 1 by BindTexture(texture, 1).
	const char* const TexturedShader = R"(
#type vertex
#version 450
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec2 a_UV;
layout(location = 0) out vec2 v_UV;
void main() { v_UV = a_UV; gl_Position = vec4(a_Position, 0.0, 1.0); }
#type fragment
#version 450
layout(std140, binding = 0) uniform Tint { vec4 Colour; } u_Tint;
layout(binding = 1) uniform sampler2D u_Texture;
layout(location = 0) in vec2 v_UV;
layout(location = 0) out vec4 o_Colour;
void main() { o_Colour = texture(u_Texture, v_UV) * u_Tint.Colour; }
)";

	constexpr uint32_t Size = 32;

	// The same engine calls on either back end: a triangle textured from an image file, tinted
	// through a uniform block, over a cleared target; the picture top row first.
	std::vector<uint8_t> DrawTexturedTriangle(const std::function<void(const std::function<void()>&)>& runFrame)
	{
		const Ref<Shader> shader = WriteAndCreateShader("Textured.glsl", TexturedShader);
		// Checks in this function are EXPECT, since ASSERT needs a function that returns void; a
		// failure is recorded and the drawing goes on.
		EXPECT_TRUE(shader->Compiled);
		PipelineSpecification specification = PlainPipeline(shader, { F::RGBA8 });
		specification.Layout = { { "a_Position", VertexAttributeType::Float2 }, { "a_UV", VertexAttributeType::Float2 } };
		const Ref<Pipeline> pipeline = Pipeline::Create(specification);

		const float vertices[] = { -0.8f, -0.9f, 0.0f, 0.0f, 0.9f, -0.6f, 1.0f, 0.0f, -0.5f, 0.85f, 0.0f, 1.0f };
		const uint32_t indices[] = { 0, 1, 2 };
		const Ref<VertexBuffer> vertexBuffer = VertexBuffer::Create(vertices, sizeof(vertices));
		const Ref<IndexBuffer> indexBuffer = IndexBuffer::Create(indices, 3);
		// 16 bytes hold the single vec4 of the Tint block, the same size as the four floats
		// uploaded below.
		const Ref<UniformBuffer> tint = UniformBuffer::Create(16, 0);
		const Ref<Texture2D> texture = Texture2D::Create("pattern", "pattern.png", { TextureFormat::RGBA8, 2, TextureWrap::ClampToEdge }, {});
		// The pattern file is 4 pixels wide, so another width means the image was not the one
		// loaded.
		EXPECT_EQ(texture->GetWidth(), 4u);

		const Ref<Framebuffer> target = Framebuffer::Create({ Size, Size, { F::RGBA8 } });
		RenderPassSpecification passSpecification;
		passSpecification.TargetFramebuffer = target;
		passSpecification.ClearColor = { 0.1f, 0.2f, 0.3f, 1.0f };
		const Ref<RenderPass> pass = RenderPass::Create(passSpecification);
		const Ref<CommandBuffer> commands = CommandBuffer::Create();

		runFrame([&] {
			const float colour[4] = { 1.0f, 0.5f, 1.0f, 1.0f };
			tint->SetData(colour, sizeof(colour));
			commands->BeginRenderPass(pass);
			commands->BindPipeline(pipeline);
			commands->BindVertexBuffer(vertexBuffer);
			commands->BindIndexBuffer(indexBuffer);
			commands->BindUniformBuffer(tint, 0);
			commands->BindTexture(texture, 1);
			commands->DrawIndexed();
			commands->EndRenderPass();
		});
		// Read only after runFrame returns, when the commands have been handed over. Should the
		// read fail, the size checks in the test catch a picture that is too short.
		std::vector<uint8_t> pixels;
		EXPECT_TRUE(target->ReadColorAttachment(0, pixels));
		return pixels;
	}

	void WritePattern()
	{
		uint8_t image[4 * 4 * 4];
		for (int i = 0; i < 16; i++)
		{
			// With i up to 15, the channels stay within a byte: red reaches 240, green falls to 75
			// and blue reaches 240. Every texel differs from the others, so a flipped or shifted
			// picture shows up in the comparison.
			image[i * 4 + 0] = uint8_t(i * 16);
			image[i * 4 + 1] = uint8_t(255 - i * 12);
			image[i * 4 + 2] = uint8_t((i % 4) * 80);
			image[i * 4 + 3] = 255;
		}
		// The last argument is the row stride: 4 pixels of 4 bytes make 16.
		ASSERT_TRUE(stbi_write_png("pattern.png", 4, 4, 4, image, 16));
	}

	class SamePixelsTest : public VulkanTest {};
}

TEST_F(SamePixelsTest, TexturedTriangleMatchesOpenGL)
{
	WritePattern();
	const std::vector<uint8_t> vulkan = DrawTexturedTriangle([](const std::function<void()>& record) { EXPECT_TRUE(RunFrame(record)); });

	std::vector<uint8_t> opengl;
	{
		GLTestScope gl;
		ASSERT_TRUE(gl.Begin()) << "no OpenGL context under this DISPLAY";
		// The OpenGL run needs no frame loop, so the recording is called directly. The resources
		// are locals of DrawTexturedTriangle and are let go before gl.End().
		opengl = DrawTexturedTriangle([](const std::function<void()>& record) { record(); });
		gl.End();
	}

	// Both sizes are asserted before the loop, which indexes the two pictures with one counter.
	ASSERT_EQ(vulkan.size(), size_t(Size) * Size * 4);
	ASSERT_EQ(opengl.size(), vulkan.size());
	size_t different = 0, covered = 0;
	for (size_t i = 0; i < vulkan.size(); i += 4)
	{
		int largest = 0;
		for (size_t c = 0; c < 4; c++)
			largest = std::max(largest, std::abs(int(vulkan[i + c]) - int(opengl[i + c])));
		different += largest > 2;
		// The clear colour gives 0.1 * 255 = 25.5, taken as 26, and 0.2 * 255 = 51. The triangle
		// covers about 36% of the target, some 369 of 1024 pixels, so the bound of 256 below
		// leaves room, while two equally empty pictures fail.
		covered += vulkan[i] != 26 || vulkan[i + 1] != 51; // not the clear colour
	}
	EXPECT_GT(covered, size_t(Size) * Size / 4) << "the triangle covers a good part of the target";
	EXPECT_EQ(different, 0u) << "pixels that differ by more than 2 in a channel";
}

}
