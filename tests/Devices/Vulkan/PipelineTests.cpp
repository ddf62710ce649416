/*
 * Checks how Vulkan pipelines turn a specification and a shader into device objects. Two plain
 * tests compare the blend and vertex-format lookups without a device; the fixture tests then write
 * a shader, fill in a specification and ask the created pipeline for its handles, its line width
 * or the pixels it draws. Creation can return before the build has finished, so the tests differ
 * mainly in when they ask for the result: at once, during a frame, or not before the pipeline is
 * dropped. The last pair repeats the dropping in a child process whose whole context goes away.
 */
#include "support/VulkanTestSupport.h"

#include "Devices/Vulkan/VulkanPipeline.h"
#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Renderer.h"
#include "Renderer/Shader.h"
#include "Renderer/Shaders/ShaderTestSupport.h"
#include "Files/VFS.h"
#include "support/LogCapture.h"

#include <GLFW/glfw3.h>
#include <glm/glm.hpp>


namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;
	using T = VertexAttributeType;

	// Both stages declare the same Camera block at binding 0 and read from it, so reflection has
	// to merge the two declarations into one entry. The fragment outputs are a vec4 and an int,
	// which is why the pipeline built from this needs a float target followed by an integer one.
	const char* const TwoStageUniformShader = R"(
#type vertex
#version 450
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec2 a_UV;
layout(location = 2) in vec4 a_Colour;
layout(std140, binding = 0) uniform Camera { mat4 ViewProjection; } u_Camera;
layout(location = 0) out vec4 v_Colour;
void main() { v_Colour = a_Colour * a_UV.x; gl_Position = u_Camera.ViewProjection * vec4(a_Position, 1.0); }
#type fragment
#version 450
layout(std140, binding = 0) uniform Camera { mat4 ViewProjection; } u_Camera;
layout(location = 0) in vec4 v_Colour;
layout(location = 0) out vec4 o_Colour;
layout(location = 1) out int o_EntityID;
void main() { o_Colour = v_Colour * u_Camera.ViewProjection[0][0]; o_EntityID = 7; }
)";

	class VulkanPipelineTest : public VulkanTest {};

	// Pipelines that differ in what their build reads (targets, blending, topology, culling).
	std::vector<Ref<Pipeline>> CreateVariedPipelines(const Ref<Shader>& shader, int count)
	{
		// The third list is empty, so every fourth pipeline names no colour format at all, while
		// the second mixes a float target with an integer one.
		const std::vector<std::vector<F>> targets = { { F::RGBA8 }, { F::RGBA16F, F::RED_INTEGER }, {}, { F::RGBA8, F::RGBA8, F::RGBA16F } };
		std::vector<Ref<Pipeline>> pipelines;
		for (int i = 0; i < count; i++)
		{
			// The remainders cycle at different rates so that neighbours differ. For i = 5 this
			// gives targets[1], blend value 0, lines, back-face culling and a depth test on
			// DEPTH32F. Settings can still repeat: 2 and 22 come out alike, so a caller must not
			// count on distinct pipelines.
			PipelineSpecification specification = PlainPipeline(shader, targets[i % targets.size()]);
			specification.Blend = BlendMode(i % 5);
			specification.Topology = i % 3 == 0 ? PrimitiveTopology::Triangles : PrimitiveTopology::Lines;
			specification.Cull = i % 2 ? CullMode::Back : CullMode::None;
			specification.DepthTest = i % 4 == 1;
			// Uses the same condition as DepthTest, so a pipeline that tests depth also names a
			// depth format.
			specification.DepthFormat = i % 4 == 1 ? F::DEPTH32F : F::None;
			pipelines.push_back(Pipeline::Create(specification));
		}
		return pipelines;
	}
}

TEST(VulkanBlendTable, EveryModeAndIntegerTargets)
{
	struct Case
	{
		BlendMode Mode;
		VkBool32 Enabled;
		VkBlendFactor ColourSource, ColourDestination, AlphaSource, AlphaDestination;
	};
	// Each row gives the factors for colour, then for alpha. Alpha, for instance, computes source
	// * a + destination * (1 - a) for colour, but takes the source's alpha unchanged through ONE
	// and ZERO. The last row casts a value outside the named modes, which must fall back to the
	// same state as None.
	const Case cases[] = {
		{ BlendMode::None, VK_FALSE, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO },
		{ BlendMode::Alpha, VK_TRUE, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO },
		{ BlendMode::AdditiveAlpha, VK_TRUE, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO },
		{ BlendMode::Additive, VK_TRUE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE },
		{ BlendMode::ZeroOneMinusSrcColor, VK_TRUE, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR, VK_BLEND_FACTOR_ZERO,
			VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA },
		{ BlendMode(9), VK_FALSE, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO },
	};
	for (const Case& c : cases)
	{
		const VkPipelineColorBlendAttachmentState state = BlendAttachmentState(c.Mode, VK_FORMAT_R8G8B8A8_UNORM);
		// Printed with each failure, since the loop would otherwise not show which row failed.
		const int mode = int(c.Mode);
		EXPECT_EQ(state.blendEnable, c.Enabled) << mode;
		EXPECT_EQ(state.srcColorBlendFactor, c.ColourSource) << mode;
		EXPECT_EQ(state.dstColorBlendFactor, c.ColourDestination) << mode;
		EXPECT_EQ(state.srcAlphaBlendFactor, c.AlphaSource) << mode;
		EXPECT_EQ(state.dstAlphaBlendFactor, c.AlphaDestination) << mode;
		EXPECT_EQ(state.colorBlendOp, VK_BLEND_OP_ADD);
		EXPECT_EQ(state.colorWriteMask, 0xFu);
		// Vulkan allows blendEnable only on formats with the blend feature, which 32-bit integer
		// formats lack. The format therefore has to override the mode, including the modes that
		// enable blending above.
		EXPECT_FALSE(BlendAttachmentState(c.Mode, VK_FORMAT_R32_SINT).blendEnable) << "integer targets never blend";
		EXPECT_FALSE(BlendAttachmentState(c.Mode, VK_FORMAT_R32_UINT).blendEnable);
	}
}

TEST(VulkanVertexFormats, TypesWithAndWithoutAFormat)
{
	EXPECT_EQ(VertexAttributeFormat(T::Float3), VK_FORMAT_R32G32B32_SFLOAT);
	EXPECT_EQ(VertexAttributeFormat(T::Bool), VK_FORMAT_R32_SINT);
	EXPECT_EQ(VertexAttributeFormat(T::Int4), VK_FORMAT_R32G32B32A32_SINT);
	// A matrix attribute spans several shader locations, so no single VkFormat describes it.
	// VK_FORMAT_UNDEFINED marks such types, and the pipeline test with a Mat4 attribute below
	// expects no pipeline from them.
	for (T type : { T::None, T::Mat3, T::Mat4 })
		EXPECT_EQ(VertexAttributeFormat(type), VK_FORMAT_UNDEFINED);
}

TEST_F(VulkanPipelineTest, BuildsFromTheReflectionWithMixedTargets)
{
	const Ref<Shader> shader = WriteAndCreateShader("TwoStage.glsl", TwoStageUniformShader);
	ASSERT_TRUE(shader->Compiled);
	// Asserted rather than expected, because the next check indexes element 0.
	ASSERT_EQ(shader->GetReflection().UniformBuffers.size(), 1u) << "one block declared in both stages";
	EXPECT_EQ(shader->GetReflection().UniformBuffers[0].Stages, ShaderStage::Vertex | ShaderStage::Fragment);

	// Target order follows the fragment outputs: location 0 writes the colour to RGBA16F, location
	// 1 writes the int to RED_INTEGER.
	PipelineSpecification specification = PlainPipeline(shader, { F::RGBA16F, F::RED_INTEGER });
	specification.Layout = { { "a_Position", T::Float3 }, { "a_UV", T::Float2 }, { "a_Colour", T::Float4 } };
	// Three, two and four 4-byte floats: 12 + 8 + 16 = 36 bytes, packed without padding.
	EXPECT_EQ(specification.Layout.Stride, 36u);
	// With an integer second target, the two attachments need different blend states in one
	// pipeline: on for the colour, off for the id.
	specification.Blend = BlendMode::Alpha;
	specification.DepthTest = true;
	specification.DepthFormat = F::DEPTH32F;
	const Ref<Pipeline> pipeline = Pipeline::Create(specification);
	const auto& vulkan = *pipeline.As<VulkanPipeline>();
	// Asked for straight after creation, so the getter has to hand back the finished build and not
	// a null handle for one still going.
	EXPECT_NE(vulkan.GetVulkanPipeline(), VK_NULL_HANDLE);
	EXPECT_NE(vulkan.GetDescriptorSetLayout(), VK_NULL_HANDLE);
	EXPECT_NE(vulkan.GetPipelineLayout(), VK_NULL_HANDLE);
}

TEST_F(VulkanPipelineTest, DepthOnlyAndSwapChainTargets)
{
	const Ref<Shader> shader = WriteAndCreateShader("Solid.glsl", SolidColourShader);
	PipelineSpecification depthOnly = PlainPipeline(shader, { F::RGBA8 });
	// The colour format stays in the specification, so the build has to cope with a target list
	// that a depth-only pipeline does not write to.
	depthOnly.DepthOnly = true;
	depthOnly.DepthTest = true;
	depthOnly.DepthFormat = F::DEPTH32F;
	EXPECT_NE(Pipeline::Create(depthOnly).As<VulkanPipeline>()->GetVulkanPipeline(), VK_NULL_HANDLE);
	EXPECT_NE(Pipeline::Create(PlainPipeline(shader, {})).As<VulkanPipeline>()->GetVulkanPipeline(), VK_NULL_HANDLE);
}

TEST_F(VulkanPipelineTest, LineWidthNeedsWideLines)
{
	const Ref<Shader> shader = WriteAndCreateShader("Solid.glsl", SolidColourShader);
	PipelineSpecification lines = PlainPipeline(shader, { F::RGBA8 });
	lines.Topology = PrimitiveTopology::Lines;
	lines.LineWidth = 3.0f;
	EXPECT_EQ(Pipeline::Create(lines).As<VulkanPipeline>()->GetLineWidth(), 3.0f);

	// The flag belongs to the context, so it is put back before the checks. The width is read
	// after that and must still be 1.0, which means it was settled while wide lines were off. The
	// requested 3.0 is reduced and the pipeline is still built.
	Context().SetWideLinesSupported(false);
	const Ref<Pipeline> narrow = Pipeline::Create(lines);
	Context().SetWideLinesSupported(true);
	EXPECT_EQ(narrow.As<VulkanPipeline>()->GetLineWidth(), 1.0f);
	EXPECT_NE(narrow.As<VulkanPipeline>()->GetVulkanPipeline(), VK_NULL_HANDLE);
}

TEST_F(VulkanPipelineTest, MatrixAttributesAndFailedShadersGiveNoPipeline)
{
	// Started before anything is created, so that messages from the shader and from both builds
	// are caught.
	LogCapture log(Log::GetCoreLogger());
	const Ref<Shader> shader = WriteAndCreateShader("Solid.glsl", SolidColourShader);
	PipelineSpecification matrices = PlainPipeline(shader, { F::RGBA8 });
	matrices.Layout = { { "a_Transform", T::Mat4 } };
	// The handle is asked for before the log is counted, so the build has ended by then and its
	// message is in.
	EXPECT_EQ(Pipeline::Create(matrices).As<VulkanPipeline>()->GetVulkanPipeline(), VK_NULL_HANDLE);
	EXPECT_EQ(log.Count("vertex attribute 'a_Transform' has a type with no Vulkan format"), 1u);

	// Creating a shader from a missing file still returns an object, with Compiled false, so a
	// pipeline can be given one and has to handle it.
	const Ref<Shader> missing = Shader::Create("Shaders/Missing.glsl");
	EXPECT_FALSE(missing->Compiled);
	PipelineSpecification unbuilt = PlainPipeline(missing, { F::RGBA8 });
	unbuilt.DebugName = "Unbuilt";
	EXPECT_EQ(Pipeline::Create(unbuilt).As<VulkanPipeline>()->GetVulkanPipeline(), VK_NULL_HANDLE);
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[Vulkan] Pipeline 'Unbuilt' has no compiled shader; it draws nothing"));
}

// Builds still queued or running when their pipelines go: each is waited for, and everything
// it made reaches the release queue.
TEST_F(VulkanPipelineTest, ManyCreatedAndDroppedAtOnce)
{
	const Ref<Shader> shader = WriteAndCreateShader("Solid.glsl", SolidColourShader);
	ASSERT_TRUE(shader->Compiled);
	std::vector<Ref<Pipeline>> pipelines = CreateVariedPipelines(shader, 40);
	// Waits for 14 of the 40 (0, 3, ... 39), leaving the rest in whatever state they have reached
	// when the vector is cleared.
	for (size_t i = 0; i < pipelines.size(); i += 3)
		EXPECT_NE(pipelines[i].As<VulkanPipeline>()->GetVulkanPipeline(), VK_NULL_HANDLE) << i;
	pipelines.clear();
}

// Drawn with in the frame right after creation, so the bind may find a build still going.
TEST_F(VulkanPipelineTest, DrawnWithStraightAfterCreation)
{
	const Ref<Shader> shader = WriteAndCreateShader("Solid.glsl", SolidColourShader);
	const Ref<UniformBuffer> colour = UniformBuffer::Create(16, 0);
	const Ref<CommandBuffer> commands = CommandBuffer::Create();
	struct Target
	{
		BlendMode Blend;
		// RGBA bytes. Alpha gives red 255 * 128/255 = 128 and blue 255 * (1 - 128/255) = 127, and
		// keeps the source alpha of 128. Additive sums each channel, so its alpha of 128 + 255 is
		// clamped to 255.
		std::vector<uint8_t> Expected;
		Ref<Framebuffer> Output;
		Ref<RenderPass> Pass;
		Ref<Pipeline> Drawing;
	};
	// Half red drawn over blue: replaced, added, or blended by the source's alpha.
	std::vector<Target> targets = { { BlendMode::None, { 255, 0, 0, 128 } }, { BlendMode::Additive, { 255, 0, 255, 255 } },
		{ BlendMode::Alpha, { 128, 0, 127, 128 } } };
	for (Target& target : targets)
	{
		target.Output = Framebuffer::Create({ 4, 4, { F::RGBA8 } });
		RenderPassSpecification pass;
		pass.TargetFramebuffer = target.Output;
		pass.ClearColor = { 0.0f, 0.0f, 1.0f, 1.0f };
		target.Pass = RenderPass::Create(pass);
		PipelineSpecification specification = PlainPipeline(shader, { F::RGBA8 });
		specification.Blend = target.Blend;
		// Not asked for its handle here: that would wait for the build and remove the case this
		// test is about.
		target.Drawing = Pipeline::Create(specification);
	}
	ASSERT_TRUE(RunFrame([&] {
		// Alpha is written as a fraction of 255 so that it lands on the byte 128. The vec4 fills
		// the 16-byte buffer exactly.
		const glm::vec4 halfRed(1.0f, 0.0f, 0.0f, 128.0f / 255.0f);
		colour->SetData(&halfRed, sizeof(halfRed));
		for (const Target& target : targets)
		{
			commands->BeginRenderPass(target.Pass);
			commands->BindPipeline(target.Drawing);
			commands->BindUniformBuffer(colour, 0);
			commands->Draw(3);
			commands->EndRenderPass();
		}
	}));
	for (const Target& target : targets)
	{
		std::vector<uint8_t> pixels;
		ASSERT_TRUE(target.Output->ReadColorAttachment(0, pixels));
		// 4 x 4 pixels of 4 bytes. The loop below compares the first pixel only, with a tolerance
		// of 1 for rounding in the blend.
		ASSERT_EQ(pixels.size(), 64u);
		for (int channel = 0; channel < 4; channel++)
			EXPECT_NEAR(pixels[channel], target.Expected[channel], 1) << "blend " << int(target.Blend) << " channel " << channel;
	}
}

// In a process of its own, so that its context is torn down with the test: pipelines dropped
// just before the device goes leave nothing behind (the layer reports leaked objects when the
// device is destroyed), and the process ends with the build threads joined.
TEST(VulkanPipelineShutdown, ContextTornDownRightAfterABurstOfBuilds)
{
	// The child's name carries the DISABLED_ prefix, so GoogleTest skips it in an ordinary run and
	// it is started from here by its full name. Renaming it means changing this string too.
	EXPECT_EQ(RunChildTest("VulkanPipelineShutdownChild.DISABLED_ContextTornDownRightAfterABurstOfBuilds", "pipeline-shutdown-child"), 0);
}

TEST(VulkanPipelineShutdownChild, DISABLED_ContextTornDownRightAfterABurstOfBuilds)
{
	ASSERT_TRUE(EnterChildWorkDir());
	VFS::Initialize();
	ScopedRendererAPI api(RendererAPIType::Vulkan);
	// Set before the context is constructed, so that the instance and device are made with the
	// layer in place.
	VulkanContext::SetValidationEnabled(true);
	ASSERT_TRUE(glfwInit());
	GLFWwindow* window = CreateHiddenVulkanWindow(64, 64, "Zelvane pipeline shutdown");
	ASSERT_NE(window, nullptr);
	// Read before the context exists and compared after it is gone, so messages from start-up, the
	// builds and the teardown all count.
	const uint32_t before = VulkanContext::GetValidationMessageCount();
	{
		// The inner scope destroys the context before the count is compared and before the window
		// it was made from. Shader and pipelines are declared after it, so they are released
		// first.
		VulkanContext context(window);
		ASSERT_TRUE(context.Init());
		const Ref<Shader> shader = WriteAndCreateShader("Solid.glsl", SolidColourShader);
		ASSERT_TRUE(shader->Compiled);
		std::vector<Ref<Pipeline>> pipelines = CreateVariedPipelines(shader, 24);
		// Waits for the last pipeline only; earlier ones may have finished or may still be
		// building when all are dropped on the next line.
		EXPECT_NE(pipelines.back().As<VulkanPipeline>()->GetVulkanPipeline(), VK_NULL_HANDLE);
		pipelines.clear();
	}
	EXPECT_EQ(VulkanContext::GetValidationMessageCount(), before) << "the validation layer reported messages (see the log)";
	glfwDestroyWindow(window);
}

}
