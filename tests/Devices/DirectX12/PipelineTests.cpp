#include "support/D3D12TestSupport.h"
#include "Devices/DirectX12/D3D12Pipeline.h"
#include "support/LogCapture.h"

namespace Zelvane::Testing {
namespace {

namespace SI = D3D12StandIn;

// Bindings are declared out of order, uniform buffers as 3 then 0 and textures as 5 then 2, so a
// signature that merely followed the declarations would fail the test.
const char* const WorkedExample = R"(
#type vertex
#version 450
layout(location = 0) in vec3 a_Position;
layout(std140, binding = 3) uniform B { vec4 C; } u_B;
layout(std140, binding = 0) uniform A { mat4 M; } u_A;
layout(std430, binding = 1) buffer S { vec4 Data[]; } s_S;
void main() { gl_Position = u_A.M * vec4(a_Position, 1.0) + u_B.C + s_S.Data[0]; }
#type fragment
#version 450
layout(location = 0) out vec4 o_Colour;
layout(binding = 5) uniform sampler2D u_Array[4];
layout(binding = 2) uniform sampler2D u_Single;
void main() { o_Colour = texture(u_Array[3], vec2(0.5)) + texture(u_Single, vec2(0.5)); }
)";

// Binds no resources and reads only the position, so tests can vary the layout, targets and
// blending without touching the root signature's tables.
const char* const Solid = R"(
#type vertex
#version 450
layout(location = 0) in vec3 a_Position;
void main() { gl_Position = vec4(a_Position, 1.0); }
#type fragment
#version 450
layout(location = 0) out vec4 o_Colour;
void main() { o_Colour = vec4(1.0); }
)";

using D3D12PipelineTest = D3D12Test;

// The order is uniform buffers by rising binding, then storage buffers, then the texture table,
// then the sampler table. Here that gives b0, b3, u1 and two tables, five parameters in all.
TEST_F(D3D12PipelineTest, RootSignatureFollowsTheFixedOrder)
{
	PipelineSpecification specification;
	specification.Shader = WriteShader("Worked.glsl", WorkedExample);
	ASSERT_TRUE(specification.Shader->Compiled);
	specification.Layout = { { "a_Position", VertexAttributeType::Float3 } };
	specification.DebugName = "Worked";
	const Ref<Pipeline> pipeline = Pipeline::Create(specification);
	const auto& ours = *pipeline.As<D3D12Pipeline>();
	ASSERT_NE(ours.GetPipelineState(), nullptr);

	const auto signature = SI::DescribeRootSignature(ours.GetRootSignature());
	ASSERT_EQ(signature.Parameters.size(), 5u);
	EXPECT_EQ(signature.Flags, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
	const auto& p = signature.Parameters;
	EXPECT_EQ(p[0].Type, D3D12_ROOT_PARAMETER_TYPE_CBV);
	EXPECT_EQ(p[0].Register, 0u);
	EXPECT_EQ(p[1].Type, D3D12_ROOT_PARAMETER_TYPE_CBV);
	EXPECT_EQ(p[1].Register, 3u);
	EXPECT_EQ(p[2].Type, D3D12_ROOT_PARAMETER_TYPE_UAV);
	EXPECT_EQ(p[2].Register, 1u);
	ASSERT_EQ(p[3].Ranges.size(), 2u);
	// Each triple is first register, count and offset in the table. The single texture at 2 takes
	// slot 0, and the array at 5 takes slots 1 to 4, which makes the table size 5.
	EXPECT_EQ((std::vector<uint32_t>{ p[3].Ranges[0].BaseRegister, p[3].Ranges[0].Count, p[3].Ranges[0].Offset }), (std::vector<uint32_t>{ 2, 1, 0 }));
	EXPECT_EQ((std::vector<uint32_t>{ p[3].Ranges[1].BaseRegister, p[3].Ranges[1].Count, p[3].Ranges[1].Offset }), (std::vector<uint32_t>{ 5, 4, 1 }));
	EXPECT_EQ(p[3].Ranges[0].Type, D3D12_DESCRIPTOR_RANGE_TYPE_SRV);
	ASSERT_EQ(p[4].Ranges.size(), 2u);
	EXPECT_EQ(p[4].Ranges[1].Type, D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER);
	EXPECT_EQ(p[4].Ranges[1].BaseRegister, 5u);
	EXPECT_EQ(ours.GetTextureTableSize(), 5u);
	EXPECT_EQ(ours.GetTextureTableIndex(), 3);
	EXPECT_EQ(ours.GetSamplerTableIndex(), 4);
	// The list of uniform buffers has the same order as the root parameters, so entry 1 is binding
	// 3.
	EXPECT_EQ(ours.GetUniformBufferRootParams()[1].Binding, 3u);
	SI::TakePipelineRecords();
}

// Uses three targets with different formats and only one listed blend, to show which setting each
// target ends up with.
TEST_F(D3D12PipelineTest, DescriptionCarriesLayoutBlendsTargetsAndDepth)
{
	PipelineSpecification specification;
	specification.Shader = WriteShader("Solid.glsl", Solid);
	specification.Layout = { { "a_Position", VertexAttributeType::Float3 }, { "a_Uv", VertexAttributeType::Float2 }, { "a_Model", VertexAttributeType::Mat4 } };
	specification.ColorFormats = { FramebufferTextureFormat::RGBA8, FramebufferTextureFormat::RED_INTEGER, FramebufferTextureFormat::RGBA16F };
	// Covers target 0 only. Targets 1 and 2 fall back to the general blend mode set next, which
	// takes effect on target 2 alone because target 1 holds integers.
	specification.AttachmentBlends = { BlendMode::None };
	specification.Blend = BlendMode::Alpha;
	specification.DepthFormat = FramebufferTextureFormat::DEPTH24STENCIL8;
	specification.DepthCompare = DepthCompareOp::LessOrEqual;
	specification.Cull = CullMode::None;
	specification.Topology = PrimitiveTopology::LineStrip;
	const Ref<Pipeline> pipeline = Pipeline::Create(specification);
	ASSERT_NE(pipeline.As<D3D12Pipeline>()->GetPipelineState(), nullptr);
	// The exact line strip is kept for the command list, while the pipeline state records only the
	// line class, as the last check shows.
	EXPECT_EQ(pipeline.As<D3D12Pipeline>()->GetTopology(), D3D_PRIMITIVE_TOPOLOGY_LINESTRIP);
	// No textures means no table, and -1 stands for that, since 0 would be a valid parameter
	// index.
	EXPECT_EQ(pipeline.As<D3D12Pipeline>()->GetTextureTableIndex(), -1);

	const auto records = SI::TakePipelineRecords();
	ASSERT_EQ(records.size(), 1u);
	const auto& record = records[0];
	ASSERT_EQ(record.InputLayout.size(), 3u);
	for (uint32_t k = 0; k < 3; ++k)
	{
		// The semantic depends on the attribute's place in the layout, not on its name.
		EXPECT_EQ(record.InputLayout[k].SemanticName, "TEXCOORD");
		EXPECT_EQ(record.InputLayout[k].SemanticIndex, k);
	}
	EXPECT_EQ(record.InputLayout[0].AlignedByteOffset, 0u);
	// Offsets add up the sizes before them: three floats give 12, and two more floats give 20.
	EXPECT_EQ(record.InputLayout[1].AlignedByteOffset, 12u);
	EXPECT_EQ(record.InputLayout[2].AlignedByteOffset, 20u);
	EXPECT_EQ(record.InputLayout[1].Format, DXGI_FORMAT_R32G32_FLOAT);
	EXPECT_EQ(record.InputLayout[2].Format, DXGI_FORMAT_R32G32B32A32_FLOAT);
	EXPECT_EQ(record.TargetFormats, (std::vector<DXGI_FORMAT>{ DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R32_SINT, DXGI_FORMAT_R16G16B16A16_FLOAT }));
	EXPECT_FALSE(record.Blend.RenderTarget[0].BlendEnable);
	EXPECT_FALSE(record.Blend.RenderTarget[1].BlendEnable); // an integer target is never blended
	EXPECT_TRUE(record.Blend.RenderTarget[2].BlendEnable);
	// Without this flag Direct3D 12 applies target 0's blend state to every target, and target 2
	// would lose its blending.
	EXPECT_TRUE(record.Blend.IndependentBlendEnable);
	EXPECT_EQ(record.DepthFormat, DXGI_FORMAT_D24_UNORM_S8_UINT);
	EXPECT_EQ(record.DepthStencil.DepthFunc, D3D12_COMPARISON_FUNC_LESS_EQUAL);
	EXPECT_EQ(record.Rasterizer.CullMode, D3D12_CULL_MODE_NONE);
	EXPECT_EQ(record.TopologyType, D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE);
}

TEST_F(D3D12PipelineTest, BlendModesFollowTheTable)
{
	struct Row { BlendMode Mode; BOOL On; D3D12_BLEND Source, Destination, SourceAlpha, DestinationAlpha; };
	// Alpha uses a source factor of one for the alpha channel so that coverage adds up: source
	// alpha 0.5 over a target alpha of 1 gives 0.5 + 1 * 0.5 = 1, where the colour's source factor
	// would give 0.75. The last row only darkens: a target of 0.8 under a source of 0.25 becomes
	// 0.8 * 0.75 = 0.6.
	const Row rows[] = {
		{ BlendMode::None, FALSE, D3D12_BLEND_ONE, D3D12_BLEND_ZERO, D3D12_BLEND_ONE, D3D12_BLEND_ZERO },
		{ BlendMode::Alpha, TRUE, D3D12_BLEND_SRC_ALPHA, D3D12_BLEND_INV_SRC_ALPHA, D3D12_BLEND_ONE, D3D12_BLEND_INV_SRC_ALPHA },
		{ BlendMode::AdditiveAlpha, TRUE, D3D12_BLEND_SRC_ALPHA, D3D12_BLEND_ONE, D3D12_BLEND_ONE, D3D12_BLEND_ONE },
		{ BlendMode::Additive, TRUE, D3D12_BLEND_ONE, D3D12_BLEND_ONE, D3D12_BLEND_ONE, D3D12_BLEND_ONE },
		{ BlendMode::ZeroOneMinusSrcColor, TRUE, D3D12_BLEND_ZERO, D3D12_BLEND_INV_SRC_COLOR, D3D12_BLEND_ZERO, D3D12_BLEND_INV_SRC_ALPHA },
	};
	PipelineSpecification specification;
	specification.Shader = WriteShader("Solid.glsl", Solid);
	specification.Layout = { { "a_Position", VertexAttributeType::Float3 } };
	for (const Row& row : rows)
	{
		specification.Blend = row.Mode;
		Pipeline::Create(specification);
		const auto records = SI::TakePipelineRecords();
		ASSERT_EQ(records.size(), 1u);
		// No colour formats were set, so this is also the check of the default, a single RGBA8
		// target.
		ASSERT_EQ(records[0].TargetFormats, std::vector<DXGI_FORMAT>{ DXGI_FORMAT_R8G8B8A8_UNORM });
		const auto& target = records[0].Blend.RenderTarget[0];
		EXPECT_EQ(target.BlendEnable, row.On);
		EXPECT_EQ((std::vector<int>{ target.SrcBlend, target.DestBlend, target.SrcBlendAlpha, target.DestBlendAlpha }),
			(std::vector<int>{ row.Source, row.Destination, row.SourceAlpha, row.DestinationAlpha })) << int(row.Mode);
		EXPECT_EQ(target.BlendOp, D3D12_BLEND_OP_ADD);
		EXPECT_EQ(target.RenderTargetWriteMask, D3D12_COLOR_WRITE_ENABLE_ALL);
	}
	// Depth only must remove even that default target.
	specification.DepthOnly = true;
	Pipeline::Create(specification);
	EXPECT_TRUE(SI::TakePipelineRecords()[0].TargetFormats.empty());
}

TEST_F(D3D12PipelineTest, OverlappingRegistersAndOversizedTablesAreRefused)
{
	PipelineSpecification specification;
	specification.Layout = { { "a_Position", VertexAttributeType::Float3 } };
	specification.DebugName = "Overlap";
	// The array of 32 from binding 1 covers registers 1 to 32, so the last texture at 32 collides
	// with its final element.
	specification.Shader = WriteShader("Overlap.glsl", R"(
#type vertex
#version 450
layout(location = 0) in vec3 a_Position;
void main() { gl_Position = vec4(a_Position, 1.0); }
#type fragment
#version 450
layout(location = 0) out vec4 o_Colour;
layout(binding = 1) uniform sampler2D u_Many[32];
layout(binding = 32) uniform sampler2D u_Last;
void main() { o_Colour = texture(u_Many[31], vec2(0.5)) + texture(u_Last, vec2(0.5)); }
)");
	// Proves the GLSL itself is valid, so the refusal comes from building the root signature.
	ASSERT_TRUE(specification.Shader->Compiled);
	LogCapture log(Log::GetCoreLogger());
	const Ref<Pipeline> overlap = Pipeline::Create(specification);
	EXPECT_EQ(overlap.As<D3D12Pipeline>()->GetRootSignature(), nullptr);
	EXPECT_EQ(overlap.As<D3D12Pipeline>()->GetPipelineState(), nullptr);
	const auto messages = log.Messages();
	// Creation carries on to the pipeline state without a signature, so a second error follows the
	// first. The size is asserted because the first message is indexed below.
	ASSERT_GE(messages.size(), 2u);
	EXPECT_EQ(messages[0].Level, spdlog::level::err);
	EXPECT_TRUE(messages[0].Text.starts_with("[D3D12] root signature serialize failed for 'Overlap': Shader register range of type SRV")) << messages[0].Text;
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[D3D12] CreateGraphicsPipelineState failed for 'Overlap' (0x80070057)"));
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[D3D12 debug] CreateGraphicsPipelineState: no root signature"));
	TakeMessages();

	specification.DebugName = "Wide";
	// Registers 0 to 128 do not overlap, but they make 129 textures. Each texture has a sampler as
	// well, so the limit of 128 samplers is passed by one.
	specification.Shader = WriteShader("Wide.glsl", R"(
#type vertex
#version 450
layout(location = 0) in vec3 a_Position;
void main() { gl_Position = vec4(a_Position, 1.0); }
#type fragment
#version 450
layout(location = 0) out vec4 o_Colour;
layout(binding = 0) uniform sampler2D u_Many[129];
void main() { o_Colour = texture(u_Many[128], vec2(0.5)); }
)");
	ASSERT_TRUE(specification.Shader->Compiled);
	const Ref<Pipeline> wide = Pipeline::Create(specification);
	EXPECT_EQ(wide.As<D3D12Pipeline>()->GetPipelineState(), nullptr);
	// The capture still holds the messages of the first case, so the name 'Wide' is what ties this
	// one to the second.
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[D3D12] root signature refused for 'Wide': 129 textures need more than the 128 samplers"));
	TakeMessages();
}

} // namespace
} // namespace Zelvane::Testing
