/*
 * Checks what recorded commands do on a real device, by drawing or dispatching in a frame and
 * reading the result back on the CPU. The fixture gives each test a command buffer and a pass into
 * a 4 x 4 RGBA8 target; a test writes its shader, builds a pipeline for the target's format,
 * records inside RunFrame and compares pixels, buffer contents or pool counts afterwards. Bindings
 * left out on purpose show the fallback resources at work. The scissor conversion is plain
 * arithmetic and is tested without the fixture.
 */
#include "support/VulkanTestSupport.h"

#include "Devices/Vulkan/VulkanCommandBuffer.h"
#include "Devices/Vulkan/VulkanPipeline.h"
#include "Renderer/Buffer.h"
#include "Renderer/Renderer.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Shader.h"

#include <glm/glm.hpp>

namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;

	// Three uniform blocks, of which the tests bind only the colour: the others read the dummy
	// buffer, whose zeros leave the colour as it is.
	const char* const ThreeBlockShader = R"(
#type vertex
#version 450
layout(std140, binding = 1) uniform Offset { vec4 Value; } u_Offset;
void main()
{
	const vec2 corner = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
	gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0) + u_Offset.Value;
}
#type fragment
#version 450
layout(std140, binding = 0) uniform Colour { vec4 Value; } u_Colour;
layout(std140, binding = 2) uniform Extra { vec4 Value; } u_Extra;
layout(location = 0) out vec4 o_Colour;
void main() { o_Colour = u_Colour.Value + u_Extra.Value; }
)";

	// Indexed quad from a vertex buffer, coloured by the element of a texture array.
	const char* const TextureArrayShader = R"(
#type vertex
#version 450
layout(location = 0) in vec2 a_Position;
void main() { gl_Position = vec4(a_Position, 0.0, 1.0); }
#type fragment
#version 450
layout(binding = 1) uniform sampler2D u_Textures[32];
layout(std140, binding = 0) uniform Colour { vec4 Value; } u_Colour;
layout(location = 0) out vec4 o_Colour;
void main() { o_Colour = texture(u_Textures[int(u_Colour.Value.x)], vec2(0.5)); }
)";

	// A std::string, unlike the sources above, because the vertex stage is joined on at start-up.
	// Green is a constant 0.25, so a pixel that was drawn can be told from one where only the
	// depth value is wrong.
	const std::string DepthShader = std::string(FullScreenTriangleVertex) + R"(
#type fragment
#version 450
layout(binding = 1) uniform sampler2D u_Depth;
layout(location = 0) out vec4 o_Colour;
void main() { o_Colour = vec4(texture(u_Depth, vec2(0.5)).r, 0.25, 0.0, 1.0); }
)";

	const char* const ComputeShader = R"(
#type compute
#version 450
layout(local_size_x = 4) in;
layout(std430, binding = 0) buffer Values { uint Data[]; } b_Values;
void main() { b_Values.Data[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 3u + 1u; }
)";

	// Packs a pixel as ReadPixel returns it, red in the lowest byte. Opaque blue (0, 0, 255, 255)
	// becomes 0xFFFF0000, a negative int, so the shifts are done unsigned and converted last.
	int PackedBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
	{
		return int(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24);
	}

	class VulkanCommandBufferTest : public VulkanTest
	{
	protected:
		void SetUp() override
		{
			// GoogleTest calls just the most derived SetUp, so the base has to be called here,
			// before anything is created on its context.
			VulkanTest::SetUp();
			m_Commands = CommandBuffer::Create();
			m_Target = Framebuffer::Create({ 4, 4, { F::RGBA8 } });
			RenderPassSpecification specification;
			specification.TargetFramebuffer = m_Target;
			m_Pass = RenderPass::Create(specification);
		}
		void TearDown() override
		{
			// The fixture object is destroyed after TearDown, so without these resets the members
			// would outlive the base's own clean-up.
			m_Commands = nullptr;
			m_Target = nullptr;
			m_Pass = nullptr;
			VulkanTest::TearDown();
		}

		Ref<CommandBuffer> m_Commands;
		Ref<Framebuffer> m_Target;
		Ref<RenderPass> m_Pass;
	};
}

TEST(VulkanScissor, MirroredIntoMemoryRowsAndClamped)
{
	struct Case
	{
		int X, Y;
		uint32_t Width, Height;
		// Expected is in memory rows, whose row 0 is at the other end of the 720 rows from the Y =
		// 0 passed in.
		VulkanScissor Expected;
	};
	// The rectangle is clipped to the target, then flipped: Y becomes 720 - (Y + Height). The
	// first case gives 720 - 70 = 650. In the second, -5 to 15 is cut to 0 to 15, so the size is
	// 15 and Y is 720 - 15 = 705. A rectangle wholly outside ends with a zero width or height
	// rather than a wrapped unsigned value.
	const Case cases[] = {
		{ 10, 20, 100, 50, { 10, 650, 100, 50 } },
		{ -5, -5, 20, 20, { 0, 705, 15, 15 } },
		{ 0, 0, 1280, 720, { 0, 0, 1280, 720 } },
		{ 1200, 700, 200, 100, { 1200, 0, 80, 20 } },
		{ 2000, 10, 10, 10, { 2000, 700, 0, 10 } },
		{ 0, 800, 10, 10, { 0, 0, 10, 0 } },
	};
	for (const Case& c : cases)
	{
		const VulkanScissor scissor = ScissorInMemoryRows(c.X, c.Y, c.Width, c.Height, 1280, 720);
		EXPECT_EQ(scissor.X, c.Expected.X) << c.X << "," << c.Y;
		EXPECT_EQ(scissor.Y, c.Expected.Y) << c.X << "," << c.Y;
		EXPECT_EQ(scissor.Width, c.Expected.Width) << c.X << "," << c.Y;
		EXPECT_EQ(scissor.Height, c.Expected.Height) << c.X << "," << c.Y;
	}
}

TEST_F(VulkanCommandBufferTest, UnboundUniformBlocksReadTheDummyBuffer)
{
	const Ref<Shader> shader = WriteAndCreateShader("ThreeBlocks.glsl", ThreeBlockShader);
	ASSERT_TRUE(shader->Compiled);
	// Reflection joins both stages: one block comes from the vertex shader and two from the
	// fragment shader.
	ASSERT_EQ(shader->GetReflection().UniformBuffers.size(), 3u);
	const Ref<Pipeline> pipeline = Pipeline::Create(PlainPipeline(shader, { F::RGBA8 }));
	const Ref<UniformBuffer> colour = UniformBuffer::Create(16, 0);
	ASSERT_TRUE(RunFrame([&] {
		const glm::vec4 blue(0.0f, 0.0f, 1.0f, 1.0f);
		colour->SetData(&blue, sizeof(blue));
		m_Commands->BeginRenderPass(m_Pass);
		m_Commands->BindPipeline(pipeline);
		m_Commands->BindUniformBuffer(colour, 0);
		// No vertex buffer is bound: indices 0, 1 and 2 give the corners (0,0), (2,0) and (0,2),
		// which the shader turns into (-1,-1), (3,-1) and (-1,3). That one triangle covers the
		// whole target.
		m_Commands->Draw(3);
		m_Commands->EndRenderPass();
	}));
	EXPECT_EQ(m_Target->ReadPixel(0, 2, 2), PackedBytes(0, 0, 255, 255));
}

// Elements 0 and 3 are bound; element 5 (never bound) shows element 0, and element 3 its own.
TEST_F(VulkanCommandBufferTest, MissingArrayElementsShowElementZero)
{
	const Ref<Shader> shader = WriteAndCreateShader("TextureArray.glsl", TextureArrayShader);
	ASSERT_TRUE(shader->Compiled);
	PipelineSpecification specification = PlainPipeline(shader, { F::RGBA8 });
	// The layout has to describe the shader's a_Position, two floats for each vertex, since this
	// draw does read a vertex buffer.
	specification.Layout = { { "a_Position", VertexAttributeType::Float2 } };
	const Ref<Pipeline> pipeline = Pipeline::Create(specification);

	const float quad[] = { -1, -1, 1, -1, 1, 1, -1, 1 };
	const uint32_t indices[] = { 0, 1, 2, 2, 3, 0 };
	const Ref<VertexBuffer> vertices = VertexBuffer::Create(quad, sizeof(quad));
	const Ref<IndexBuffer> index = IndexBuffer::Create(indices, 6);
	const Ref<UniformBuffer> element = UniformBuffer::Create(16, 0);
	const TextureSpecification nearest{ TextureFormat::RGBA8, 2, TextureWrap::Repeat };
	const Ref<Texture2D> red = Texture2D::Create(1, 1, nearest, {});
	const Ref<Texture2D> green = Texture2D::Create(1, 1, nearest, {});
	// Fill takes red in the lowest byte, as PackedBytes does, so these are opaque red and opaque
	// green.
	red->Fill(0xFF0000FF);
	green->Fill(0xFF00FF00);

	for (const auto& [which, expected] : { std::pair{ 5.0f, PackedBytes(255, 0, 0, 255) }, std::pair{ 3.0f, PackedBytes(0, 255, 0, 255) } })
	{
		ASSERT_TRUE(RunFrame([&] {
			// The shader turns x into the array index, so the same pipeline and bindings serve
			// both cases.
			const glm::vec4 value(which, 0.0f, 0.0f, 0.0f);
			element->SetData(&value, sizeof(value));
			m_Commands->BeginRenderPass(m_Pass);
			m_Commands->BindPipeline(pipeline);
			m_Commands->BindVertexBuffer(vertices);
			m_Commands->BindIndexBuffer(index);
			m_Commands->BindUniformBuffer(element, 0);
			m_Commands->BindTexture(red, 1, 0);
			m_Commands->BindTexture(green, 1, 3);
			m_Commands->DrawIndexed(); // count 0: the whole index buffer
			m_Commands->EndRenderPass();
		}));
		EXPECT_EQ(m_Target->ReadPixel(0, 0, 0), expected) << "element " << which;
		EXPECT_EQ(m_Target->ReadPixel(0, 3, 3), expected) << "element " << which << ", the quad's second triangle";
	}
}

TEST_F(VulkanCommandBufferTest, ManyDrawsInOneFrameGrowThePoolsOfThatSlot)
{
	const Ref<Shader> shader = WriteAndCreateShader("Solid.glsl", SolidColourShader);
	const Ref<Pipeline> pipeline = Pipeline::Create(PlainPipeline(shader, { F::RGBA8 }));
	const Ref<UniformBuffer> colour = UniformBuffer::Create(16, 0);
	// The pool count belongs to the Vulkan class. The reference stays good because m_Commands
	// keeps the object alive.
	auto& commands = *m_Commands.As<VulkanCommandBuffer>();
	const auto drawMany = [&](int draws) {
		return RunFrame([&] {
			m_Commands->BeginRenderPass(m_Pass);
			m_Commands->BindPipeline(pipeline);
			for (int i = 0; i < draws; i++)
			{
				// Binding again before each draw makes the draws need descriptor sets of their
				// own. The buffer's contents do not matter, as no pixel is read.
				m_Commands->BindUniformBuffer(colour, 0);
				m_Commands->Draw(3);
			}
			m_Commands->EndRenderPass();
		});
	};
	ASSERT_TRUE(drawMany(600));
	const uint32_t slot = Renderer::GetCurrentFrameIndex();
	// 600 draws overflow the first pool and fit in the second.
	EXPECT_EQ(commands.GetDescriptorPoolCount(slot), 2u);
	// Three more frames bring the frame index round to the same slot. A count still at 2 shows
	// that its pools were reused; without a reset it would have grown.
	for (int i = 0; i < 3; i++)
		ASSERT_TRUE(drawMany(600));
	EXPECT_EQ(Renderer::GetCurrentFrameIndex(), slot);
	EXPECT_EQ(commands.GetDescriptorPoolCount(slot), 2u) << "reset and reused three frames later";
}

// Depth formats that the device cannot filter linearly are sampled through a nearest sampler.
TEST_F(VulkanCommandBufferTest, DepthAttachmentsCanBeSampled)
{
	const Ref<Framebuffer> depth = Framebuffer::Create({ 4, 4, { F::RGBA8, F::DEPTH32F } });
	RenderPassSpecification clearSpecification;
	clearSpecification.TargetFramebuffer = depth;
	const Ref<RenderPass> clear = RenderPass::Create(clearSpecification);
	const Ref<Shader> shader = WriteAndCreateShader("Depth.glsl", DepthShader);
	// The pipeline's colour format must be that of the pass it draws in, here the 1 x 1 float
	// target and not the fixture's RGBA8 one. Floats also let the depth be compared exactly: 1.0
	// and 0.25 have exact half values.
	const Ref<Pipeline> pipeline = Pipeline::Create(PlainPipeline(shader, { F::RGBA16F }));
	const Ref<Framebuffer> target = Framebuffer::Create({ 1, 1, { F::RGBA16F } });
	RenderPassSpecification sampleSpecification;
	sampleSpecification.TargetFramebuffer = target;
	const Ref<RenderPass> sample = RenderPass::Create(sampleSpecification);
	ASSERT_TRUE(RunFrame([&] {
		// An empty pass is enough, since beginning it clears the depth. The next pass samples that
		// depth in the same frame, so the image has to change from attachment to sampled use
		// between the two.
		m_Commands->BeginRenderPass(clear);
		m_Commands->EndRenderPass();
		m_Commands->BeginRenderPass(sample);
		m_Commands->BindPipeline(pipeline);
		m_Commands->BindFramebufferDepth(depth, 1);
		m_Commands->Draw(3);
		m_Commands->EndRenderPass();
	}));
	EXPECT_EQ(target->ReadPixelFloat(0, 0, 0), glm::vec4(1.0f, 0.25f, 0.0f, 1.0f)) << "depth clears to 1";
}

TEST_F(VulkanCommandBufferTest, ComputeDispatchAndBarrier)
{
	const Ref<Shader> shader = WriteAndCreateShader("Fill.glsl", ComputeShader);
	ASSERT_TRUE(shader->Compiled);
	const Ref<ComputePipeline> pipeline = Ref<VulkanComputePipeline>::Create(shader);
	ASSERT_NE(pipeline.As<VulkanComputePipeline>()->GetVulkanPipeline(), VK_NULL_HANDLE);
	const Ref<StorageBuffer> values = StorageBuffer::Create(8 * sizeof(uint32_t), 0);
	ASSERT_TRUE(RunFrame([&] {
		m_Commands->BindComputePipeline(pipeline);
		m_Commands->BindStorageBuffer(values, 0);
		// Two groups of local size 4 make 8 invocations, one for each element of the buffer.
		// Element i receives i * 3 + 1, so the values run from 1 to 22.
		m_Commands->Dispatch(2, 1, 1);
		// Shader writes need a barrier before later work may rely on them. The CPU reads the
		// buffer only after RunFrame has returned.
		m_Commands->ComputeBarrier();
	}));
	uint32_t out[8] = {};
	values->GetData(out, sizeof(out));
	for (uint32_t i = 0; i < 8; i++)
		EXPECT_EQ(out[i], i * 3 + 1) << i;
}

}
