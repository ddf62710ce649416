#include "support/VulkanTestSupport.h"

#include "Platform/Vulkan/VulkanPipeline.h"
#include "Renderer/Shader.h"
#include "support/LogCapture.h"

namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;
	using T = VertexAttributeType;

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
}

TEST(VulkanBlendTable, EveryModeAndIntegerTargets)
{
	struct Case
	{
		BlendMode Mode;
		VkBool32 Enabled;
		VkBlendFactor ColourSource, ColourDestination, AlphaSource, AlphaDestination;
	};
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
		const int mode = int(c.Mode);
		EXPECT_EQ(state.blendEnable, c.Enabled) << mode;
		EXPECT_EQ(state.srcColorBlendFactor, c.ColourSource) << mode;
		EXPECT_EQ(state.dstColorBlendFactor, c.ColourDestination) << mode;
		EXPECT_EQ(state.srcAlphaBlendFactor, c.AlphaSource) << mode;
		EXPECT_EQ(state.dstAlphaBlendFactor, c.AlphaDestination) << mode;
		EXPECT_EQ(state.colorBlendOp, VK_BLEND_OP_ADD);
		EXPECT_EQ(state.colorWriteMask, 0xFu);
		EXPECT_FALSE(BlendAttachmentState(c.Mode, VK_FORMAT_R32_SINT).blendEnable) << "integer targets never blend";
		EXPECT_FALSE(BlendAttachmentState(c.Mode, VK_FORMAT_R32_UINT).blendEnable);
	}
}

TEST(VulkanVertexFormats, TypesWithAndWithoutAFormat)
{
	EXPECT_EQ(VertexAttributeFormat(T::Float3), VK_FORMAT_R32G32B32_SFLOAT);
	EXPECT_EQ(VertexAttributeFormat(T::Bool), VK_FORMAT_R32_SINT);
	EXPECT_EQ(VertexAttributeFormat(T::Int4), VK_FORMAT_R32G32B32A32_SINT);
	for (T type : { T::None, T::Mat3, T::Mat4 })
		EXPECT_EQ(VertexAttributeFormat(type), VK_FORMAT_UNDEFINED);
}

TEST_F(VulkanPipelineTest, BuildsFromTheReflectionWithMixedTargets)
{
	const Ref<Shader> shader = WriteAndCreateShader("TwoStage.glsl", TwoStageUniformShader);
	ASSERT_TRUE(shader->Compiled);
	ASSERT_EQ(shader->GetReflection().UniformBuffers.size(), 1u) << "one block declared in both stages";
	EXPECT_EQ(shader->GetReflection().UniformBuffers[0].Stages, ShaderStage::Vertex | ShaderStage::Fragment);

	PipelineSpecification specification = PlainPipeline(shader, { F::RGBA16F, F::RED_INTEGER });
	specification.Layout = { { "a_Position", T::Float3 }, { "a_UV", T::Float2 }, { "a_Colour", T::Float4 } };
	EXPECT_EQ(specification.Layout.Stride, 36u);
	specification.Blend = BlendMode::Alpha;
	specification.DepthTest = true;
	specification.DepthFormat = F::DEPTH32F;
	const Ref<Pipeline> pipeline = Pipeline::Create(specification);
	const auto& vulkan = *pipeline.As<VulkanPipeline>();
	EXPECT_NE(vulkan.GetVulkanPipeline(), VK_NULL_HANDLE);
	EXPECT_NE(vulkan.GetDescriptorSetLayout(), VK_NULL_HANDLE);
	EXPECT_NE(vulkan.GetPipelineLayout(), VK_NULL_HANDLE);
}

TEST_F(VulkanPipelineTest, DepthOnlyAndSwapChainTargets)
{
	const Ref<Shader> shader = WriteAndCreateShader("Solid.glsl", SolidColourShader);
	PipelineSpecification depthOnly = PlainPipeline(shader, { F::RGBA8 });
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

	Context().SetWideLinesSupported(false);
	const Ref<Pipeline> narrow = Pipeline::Create(lines);
	Context().SetWideLinesSupported(true);
	EXPECT_EQ(narrow.As<VulkanPipeline>()->GetLineWidth(), 1.0f);
	EXPECT_NE(narrow.As<VulkanPipeline>()->GetVulkanPipeline(), VK_NULL_HANDLE);
}

TEST_F(VulkanPipelineTest, MatrixAttributesAndFailedShadersGiveNoPipeline)
{
	LogCapture log(Log::GetCoreLogger());
	const Ref<Shader> shader = WriteAndCreateShader("Solid.glsl", SolidColourShader);
	PipelineSpecification matrices = PlainPipeline(shader, { F::RGBA8 });
	matrices.Layout = { { "a_Transform", T::Mat4 } };
	EXPECT_EQ(Pipeline::Create(matrices).As<VulkanPipeline>()->GetVulkanPipeline(), VK_NULL_HANDLE);
	EXPECT_EQ(log.Count("vertex attribute 'a_Transform' has a type with no Vulkan format"), 1u);

	const Ref<Shader> missing = Shader::Create("Shaders/Missing.glsl");
	EXPECT_FALSE(missing->Compiled);
	EXPECT_EQ(Pipeline::Create(PlainPipeline(missing, { F::RGBA8 })).As<VulkanPipeline>()->GetVulkanPipeline(), VK_NULL_HANDLE);
}

}
