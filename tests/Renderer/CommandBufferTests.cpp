/*
 * Drives the command buffer and checks the OpenGL state, the primitive counts and the pixels that
 * result. Calls take effect at once, so tests query OpenGL right after them. The fixture supplies
 * a command buffer and one pipeline; drawing tests begin a pass on an offscreen target, bind the
 * pipeline, then the vertex and index buffers, and draw inside a primitive query. The rest check
 * scissor, clears, binding numbers and the window pass.
 */
#include "GLTestSupport.h"

#include "Devices/OpenGL/GLPipeline.h"
#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/Pipeline.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Texture.h"

#include <epoxy/gl.h>

namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;

	class CommandBufferTest : public GLTest
	{
	protected:
		void SetUp() override
		{
			GLTest::SetUp();
			m_Commands = CommandBuffer::Create();
			// With depth test, culling and blending off, neither winding nor depth can reject the
			// quad, and its colour replaces the clear colour.
			PipelineSpecification specification;
			specification.Shader = Ref<Shader>(new TestShader());
			specification.Layout = { { "a_Position", VertexAttributeType::Float3 } };
			specification.DepthTest = false;
			specification.Cull = CullMode::None;
			specification.Blend = BlendMode::None;
			m_Pipeline = Pipeline::Create(specification);
		}

		void TearDown() override
		{
			// Unbinds what the pipeline and draws left in the context before the base class tears
			// down.
			glUseProgram(0);
			glBindVertexArray(0);
			GLTest::TearDown();
		}

		GLint Integer(GLenum name, GLuint index)
		{
			GLint value = -1;
			glGetIntegeri_v(name, index, &value);
			return value;
		}

		Ref<CommandBuffer> m_Commands;
		Ref<Pipeline> m_Pipeline;
	};

	// A quad over the whole target: triangles (0, 1, 2) and (0, 2, 3).
	const float QuadVertices[] = { -1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0 };
	const uint32_t QuadIndices[] = { 0, 1, 2, 0, 2, 3 };

	// Counts the primitives sent on by the draw, over all instances and before rasterisation, so
	// triangles without area count too.
	GLuint PrimitivesOf(const std::function<void()>& draw)
	{
		GLuint query = 0, count = 0;
		glGenQueries(1, &query);
		glBeginQuery(GL_PRIMITIVES_GENERATED, query);
		draw();
		glEndQuery(GL_PRIMITIVES_GENERATED);
		// Asking for the result waits until it is ready, so no polling is needed.
		glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
		glDeleteQueries(1, &query);
		return count;
	}
}

TEST_F(CommandBufferTest, DrawIndexedWithZeroDrawsTheWholeIndexBuffer)
{
	auto target = Framebuffer::Create({ 8, 8, { F::RGBA8, F::RED_INTEGER } });
	RenderPassSpecification pass;
	pass.TargetFramebuffer = target;
	pass.ClearColor = { 0, 0, 1, 1 };
	m_Commands->BeginRenderPass(RenderPass::Create(pass));
	// The integer attachment starts at -1, so the 7 read back below must have been written by the
	// draw.
	target->ClearAttachment(1, -1);
	m_Commands->BindPipeline(m_Pipeline);
	m_Commands->BindVertexBuffer(VertexBuffer::Create(QuadVertices, sizeof(QuadVertices)));
	m_Commands->BindIndexBuffer(IndexBuffer::Create(QuadIndices, 6));
	// An index count of 0 stands for the whole buffer: six indices make 2 triangles.
	EXPECT_EQ(PrimitivesOf([&] { m_Commands->DrawIndexed(0, 0, 0); }), 2u);
	EXPECT_EQ(PrimitivesOf([&] { m_Commands->DrawIndexed(3, 3, 0); }), 1u) << "first index counts indices";
	// The same 0 for the index count with 3 instances: 2 triangles times 3 gives 6.
	EXPECT_EQ(PrimitivesOf([&] { m_Commands->DrawIndexedInstanced(0, 3, 0, 0); }), 6u);
	m_Commands->EndRenderPass();

	std::vector<uint8_t> pixels;
	ASSERT_TRUE(target->ReadColorAttachment(0, pixels));
	// The sum is 255000 only for red 255 and blue 0. A pixel the quad missed keeps the blue clear
	// colour and gives 255.
	for (size_t i = 0; i < pixels.size(); i += 4)
		ASSERT_EQ(pixels[i] * 1000 + pixels[i + 2], 255000) << "pixel " << i / 4 << " is not covered";
	EXPECT_EQ(target->ReadPixel(1, 0, 0), 7);
	EXPECT_EQ(target->ReadPixel(1, 7, 7), 7);

	// A large buffer: all 120,000 indices go to the draw (degenerate triangles, nothing rasterised).
	std::vector<uint32_t> many(120000, 0);
	m_Commands->BindPipeline(m_Pipeline);
	m_Commands->BindVertexBuffer(VertexBuffer::Create(QuadVertices, sizeof(QuadVertices)));
	m_Commands->BindIndexBuffer(IndexBuffer::Create(many.data(), uint32_t(many.size())));
	// Without arguments the whole buffer is drawn too: 120,000 / 3 = 40,000.
	EXPECT_EQ(PrimitivesOf([&] { m_Commands->DrawIndexed(); }), 40000u);
}

TEST_F(CommandBufferTest, ScissorCountsFromTheTopOfTheViewport)
{
	// OpenGL measures the box from the bottom, so its y is the viewport height minus Y minus H:
	// 720 - 0 - 100 = 620 and 600 - 20 - 50 = 530.
	struct Case { GLint ViewportHeight; int X, Y; uint32_t W, H; GLint Expected[4]; };
	const Case cases[] = {
		{ 720, 0, 0, 100, 100, { 0, 620, 100, 100 } },
		{ 600, 10, 20, 100, 50, { 10, 530, 100, 50 } },
	};
	for (const auto& c : cases)
	{
		// The viewport has to be set first, because its height is what turns the box over.
		m_Commands->SetViewport(0, 0, 1280, uint32_t(c.ViewportHeight));
		m_Commands->SetScissor(c.X, c.Y, c.W, c.H);
		GLint box[4] = {};
		glGetIntegerv(GL_SCISSOR_BOX, box);
		EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
		EXPECT_EQ(std::vector<GLint>(box, box + 4), std::vector<GLint>(c.Expected, c.Expected + 4));
	}
	m_Commands->ResetScissor();
	EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// Clear colours in the list go to their draw buffers only; the rest keep their contents.
TEST_F(CommandBufferTest, AttachmentClearColorsClearTheListedBuffersAndDepth)
{
	auto target = Framebuffer::Create({ 2, 2, { F::RGBA8, F::RGBA8, F::RGBA8, F::DEPTH32F } });
	RenderPassSpecification first;
	first.TargetFramebuffer = target;
	// Without a list of attachment colours, this one colour clears all three attachments to green.
	first.ClearColor = { 0, 1, 0, 1 };
	m_Commands->BeginRenderPass(RenderPass::Create(first));
	m_Commands->EndRenderPass();
	const float half = 0.5f;
	glClearNamedFramebufferfv(0, GL_DEPTH, 0, &half);

	RenderPassSpecification second;
	second.TargetFramebuffer = target;
	// Two colours for three attachments: the third must still show the green of the first pass.
	second.AttachmentClearColors = { { 1, 0, 0, 1 }, { 0, 0, 1, 1 } };
	// OpenGL ignores a depth clear while depth writes are off, so the pass has to switch them on
	// itself.
	glDepthMask(GL_FALSE);
	m_Commands->BeginRenderPass(RenderPass::Create(second));
	m_Commands->EndRenderPass();

	const uint8_t expected[3][4] = { { 255, 0, 0, 255 }, { 0, 0, 255, 255 }, { 0, 255, 0, 255 } };
	for (uint32_t i = 0; i < 3; i++)
	{
		std::vector<uint8_t> pixels;
		ASSERT_TRUE(target->ReadColorAttachment(i, pixels));
		EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), std::vector<uint8_t>(expected[i], expected[i] + 4)) << i;
	}
	GLboolean depthWrites = GL_FALSE;
	glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
	EXPECT_TRUE(depthWrites) << "depth writes are enabled for the depth clear";
}

TEST_F(CommandBufferTest, BindingNumbers)
{
	auto uniforms = UniformBuffer::Create(64, 0);
	// Created for binding 0 but bound at 3: the number given here decides.
	m_Commands->BindUniformBuffer(uniforms, 3);
	EXPECT_NE(Integer(GL_UNIFORM_BUFFER_BINDING, 3), 0) << "uniform blocks keep their binding";

	auto storage = StorageBuffer::Create(64, 0, true);
	m_Commands->BindStorageBuffer(storage, 5);
	EXPECT_NE(Integer(GL_SHADER_STORAGE_BUFFER_BINDING, 5), 0);

	auto texture = Texture2D::Create(1, 1, TextureSpecification{}, TextureOptions{});
	// Binding 3 with array index 2 lands on unit 3 + 2 - 1 = 4.
	m_Commands->BindTexture(texture, 3, 2);
	EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D, 4), GLint(texture->GetRendererID())) << "unit = binding + array index - 1";

	auto framebuffer = Framebuffer::Create({ 2, 2, { F::RGBA8, F::RGBA16F, F::DEPTH32F } });
	m_Commands->BindFramebufferColor(framebuffer, 1, 6);
	EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D, 5), GLint(framebuffer->GetColorAttachmentRendererID(1)));
	// Binding 7 with index 1 is unit 7. The compute variant below takes no index, so its binding 9
	// is unit 8, and both must hold the same depth texture.
	m_Commands->BindFramebufferDepth(framebuffer, 7, 1);
	EXPECT_NE(Integer(GL_TEXTURE_BINDING_2D, 7), 0);
	m_Commands->BindFramebufferDepthCompute(framebuffer, 9);
	EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D, 8), Integer(GL_TEXTURE_BINDING_2D, 7));

	auto cube = TextureCube::Create(4, F::RGBA8, 1);
	m_Commands->BindTextureCube(cube, 2, 1);
	EXPECT_NE(Integer(GL_TEXTURE_BINDING_CUBE_MAP, 2), 0);
	// Binding 11 without an index is unit 10, while the graphics call above put the same cube on 2
	// + 1 - 1 = 2.
	m_Commands->BindTextureCubeCompute(cube, 11);
	EXPECT_EQ(Integer(GL_TEXTURE_BINDING_CUBE_MAP, 10), Integer(GL_TEXTURE_BINDING_CUBE_MAP, 2));

	// Null references bind nothing and do not crash.
	m_Commands->BindUniformBuffer(nullptr, 1);
	m_Commands->BindTexture(nullptr, 1, 0);
	m_Commands->BindVertexBuffer(nullptr);
	m_Commands->BindIndexBuffer(nullptr);
	m_Commands->DrawIndexedIndirect(nullptr, 0, 1, 20);
	m_Commands->BindComputePipeline(nullptr);
	m_Commands->BindComputePipeline(Ref<ComputePipeline>(new ComputePipeline(nullptr)));
}

TEST_F(CommandBufferTest, IndirectDrawsReadTheirArgumentsFromAStorageBuffer)
{
	auto target = Framebuffer::Create({ 4, 4, { F::RGBA8 } });
	RenderPassSpecification pass;
	pass.TargetFramebuffer = target;
	m_Commands->BeginRenderPass(RenderPass::Create(pass));
	m_Commands->BindPipeline(m_Pipeline);
	m_Commands->BindVertexBuffer(VertexBuffer::Create(QuadVertices, sizeof(QuadVertices)));
	m_Commands->BindIndexBuffer(IndexBuffer::Create(QuadIndices, 6));
	// index count, instance count, first index, vertex offset, first instance
	const uint32_t commands[2][5] = { { 6, 1, 0, 0, 0 }, { 3, 2, 3, 0, 0 } };
	auto args = StorageBuffer::Create(sizeof(commands), 0, true);
	args->SetData(commands, sizeof(commands));
	// Two commands, 20 bytes (five 32-bit values) apart: the first draws 2 triangles once, the
	// second draws 1 triangle twice, 4 in all.
	EXPECT_EQ(PrimitivesOf([&] { m_Commands->DrawIndexedIndirect(args, 0, 2, 20); }), 4u);
	GLint indirect = -1;
	glGetIntegerv(GL_DRAW_INDIRECT_BUFFER_BINDING, &indirect);
	// The draw must not leave its argument buffer bound.
	EXPECT_EQ(indirect, 0);
	EXPECT_EQ(PrimitivesOf([&] { m_Commands->Draw(3); }), 1u);
	// Four vertices make 2 separate lines; a strip would make 3.
	EXPECT_EQ(PrimitivesOf([&] { m_Commands->DrawLines(4); }), 2u);
	m_Commands->EndRenderPass();
}

TEST_F(CommandBufferTest, BackBufferPassLeavesTheViewport)
{
	// An arbitrary size, so that a pass which set its own viewport would be noticed.
	glViewport(0, 0, 123, 45);
	// With no target framebuffer the pass draws to the window, framebuffer 0.
	RenderPassSpecification pass;
	pass.ClearDepthAttachment = false;
	m_Commands->BeginRenderPass(RenderPass::Create(pass));
	GLint bound = -1, viewport[4] = {};
	glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(bound, 0);
	EXPECT_EQ(viewport[2], 123);
	m_Commands->SetScissor(0, 0, 10, 10);
	m_Commands->EndRenderPass();
	// Ending the pass turns the scissor test off, even without a call to ResetScissor.
	EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

}
