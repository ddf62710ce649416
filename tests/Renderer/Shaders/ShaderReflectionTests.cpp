/*
 * Compiles GLSL to SPIR-V, reflects it and compares the resulting tables of blocks, samplers, push
 * constants and storage buffers with expected names, bindings, sizes and stage bits. Sources come
 * from a fixture, an engine shader or a string. A ShaderReflection collects over several
 * ReflectShaderStage calls, one per stage, so the order of the stages decides which name a shared
 * binding keeps. Lists are checked for their length before they are indexed.
 */
#include "ShaderTestSupport.h"

#include "Renderer/ShaderBindings.h"
#include "Renderer/ShaderCompiler.h"
#include "Renderer/ShaderReflection.h"
#include "Renderer/ShaderSource.h"

#include <gtest/gtest.h>

using namespace Zelvane;

namespace {
	class ShaderReflectionTest : public Testing::ShaderTest {};
}

namespace {
	// Splits the source, then compiles and reflects each stage into one shared result. The checks
	// inside are EXPECT, since gtest's ASSERT can only be used in functions that return void; a
	// stage that fails is reported and the loop goes on.
	ShaderReflection ReflectSource(const std::string& source, const std::string& name, bool withStorageBuffers)
	{
		const ShaderStageMap stages = SplitShaderStages(source, ShaderStageKeys::Vulkan);
		const ShaderCompiler compiler = ShaderCompiler::ForVulkan();
		ShaderReflection reflection;
		// Vertex first, so merged entries are named after the vertex stage.
		for (const uint32_t key : { 1u, 16u, 32u })
		{
			// A stage the source does not have is skipped, so vertex and fragment pairs and
			// compute-only files both pass through here.
			if (!stages.count(key))
				continue;
			const uint32_t stage = ShaderStageFromKey(key, ShaderStageKeys::Vulkan);
			std::vector<uint32_t> words;
			std::string error;
			EXPECT_TRUE(compiler.Compile(stages.at(key), stage, name, words, error)) << error;
			// The counts start afresh for each stage, while the reflection carries over from one
			// stage to the next.
			ShaderStageResourceCounts counts;
			EXPECT_TRUE(ReflectShaderStage(reflection, stage, words, withStorageBuffers, counts, error)) << error;
		}
		return reflection;
	}

	ShaderReflection ReflectFixture(const std::string& fixture, bool withStorageBuffers)
	{
		// The copy keeps its name in the scratch folder, so the name given to the compiler is also
		// a file that exists there.
		Testing::CopyFixture(fixture, fixture);
		return ReflectSource(Testing::ReadText(fixture), fixture, withStorageBuffers);
	}

	// An engine shader, its includes read beside it.
	ShaderReflection ReflectEngineShader(const std::string& file)
	{
		const std::string path = std::string(ZV_ENGINE_SHADERS) + "/" + file;
		return ReflectSource(Testing::ReadText(path), path, true);
	}

	// Searches uniform buffers only, so a storage block of the same name is not found. The pointer
	// leads into the reflection passed in and lasts no longer than it; a name that is absent gives
	// null.
	const ShaderUniformBuffer* FindBlock(const ShaderReflection& reflection, const std::string& name)
	{
		for (const ShaderUniformBuffer& buffer : reflection.UniformBuffers)
			if (buffer.Name == name)
				return &buffer;
		return nullptr;
	}

	// One expected row of a block's layout, with Offset and Size in bytes. Size covers a whole
	// array: the four floats of Values take 16 bytes each in the block, giving 64 with an
	// ArrayCount of 4. A member that is no array has an ArrayCount of 1.
	struct MemberExpectation
	{
		const char* Name;
		uint32_t Offset;
		uint32_t Size;
		ShaderUniformType Type;
		uint32_t ArrayCount;
	};

	void ExpectMembers(const ShaderUniformBuffer& buffer, const std::vector<MemberExpectation>& expected)
	{
		// Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test
		// still runs its remaining checks.
		ASSERT_EQ(buffer.Members.size(), expected.size()) << buffer.Name;
		EXPECT_EQ(buffer.MemberCount, expected.size());
		for (size_t i = 0; i < expected.size(); i++)
		{
			const ShaderUniform& m = buffer.Members[i];
			EXPECT_EQ(m.Name, expected[i].Name);
			EXPECT_EQ(m.Offset, expected[i].Offset) << expected[i].Name;
			EXPECT_EQ(m.Size, expected[i].Size) << expected[i].Name;
			EXPECT_EQ(m.Type, expected[i].Type) << expected[i].Name;
			EXPECT_EQ(m.ArrayCount, expected[i].ArrayCount) << expected[i].Name;
		}
	}
}

// Names survive the optimised compile, so materials can find blocks and samplers by name.
TEST_F(ShaderReflectionTest, BlocksSamplersAndPushConstantsWithNames)
{
	const ShaderReflection r = ReflectFixture("Reflect.glsl", true);

	// Later lines index both entries, so a wrong count has to end the test here.
	ASSERT_EQ(r.UniformBuffers.size(), 2u);
	const ShaderUniformBuffer& camera = r.UniformBuffers[0];
	EXPECT_EQ(camera.Name, "Camera"); // SPIRV-Cross reports the block name
	EXPECT_EQ(camera.Set, 0u);
	EXPECT_EQ(camera.Binding, 0u);
	// The size is where the last member ends, 80 + 4 = 84, and is not rounded up to a multiple of
	// 16.
	EXPECT_EQ(camera.Size, 84u);
	// One entry with both bits shows that the block was found in two stages and merged.
	EXPECT_EQ(camera.Stages, ShaderStage::Vertex | ShaderStage::Fragment);
	ExpectMembers(camera, {
		{ "ViewProjection", 0, 64, ShaderUniformType::Mat4, 1 },
		{ "Tint", 64, 16, ShaderUniformType::Float4, 1 },
		{ "Time", 80, 4, ShaderUniformType::Float, 1 },
	});

	const ShaderUniformBuffer& material = r.UniformBuffers[1];
	EXPECT_EQ(material.Name, "Material");
	EXPECT_EQ(material.Binding, 3u);
	EXPECT_EQ(material.Size, 192u);
	EXPECT_EQ(material.Stages, ShaderStage::Fragment);
	// The offsets show the padding between members. Mask fits straight behind Flags at 96 + 12 =
	// 108. Lit ends at 116, but a two-float vector starts on a multiple of 8, so Scale is at 120.
	// Emission ends at 140 and Basis moves up to 144, where three columns of 16 bytes give 48. The
	// block therefore ends at 192. Rotation and Flags are reported with type None, yet their
	// offset and size are still filled in.
	ExpectMembers(material, {
		{ "Values", 0, 64, ShaderUniformType::Float, 4 },
		{ "Rotation", 64, 32, ShaderUniformType::None, 1 },
		{ "Flags", 96, 12, ShaderUniformType::None, 1 },
		{ "Mask", 108, 4, ShaderUniformType::UInt, 1 },
		{ "Lit", 112, 4, ShaderUniformType::UInt, 1 }, // SPIR-V blocks hold bools as uints
		{ "Scale", 120, 8, ShaderUniformType::Float2, 1 },
		{ "Emission", 128, 12, ShaderUniformType::Float3, 1 },
		{ "Basis", 144, 48, ShaderUniformType::Mat3, 1 },
	});

	ASSERT_EQ(r.SampledImages.size(), 2u);
	EXPECT_EQ(r.SampledImages[0].Name, "u_Albedo");
	EXPECT_EQ(r.SampledImages[0].Binding, 1u);
	EXPECT_EQ(r.SampledImages[0].ArrayCount, 1u);
	EXPECT_EQ(r.SampledImages[0].Stages, ShaderStage::Fragment);
	EXPECT_EQ(r.SampledImages[1].Name, "u_Environment");
	EXPECT_EQ(r.SampledImages[1].Binding, 2u);
	// A sampler array is one entry with a count, not one entry per element.
	EXPECT_EQ(r.SampledImages[1].ArrayCount, 2u);

	// Never merged: one range per declaring stage.
	ASSERT_EQ(r.PushConstants.size(), 2u);
	EXPECT_EQ(r.PushConstants[0].Name, "u_VertexPush");
	EXPECT_EQ(r.PushConstants[0].Size, 68u);
	EXPECT_EQ(r.PushConstants[0].Offset, 0u);
	EXPECT_EQ(r.PushConstants[0].Stages, ShaderStage::Vertex);
	EXPECT_EQ(r.PushConstants[1].Name, "u_FragmentPush");
	EXPECT_EQ(r.PushConstants[1].Size, 16u);
	EXPECT_EQ(r.PushConstants[1].Stages, ShaderStage::Fragment);

	ASSERT_EQ(r.StorageBuffers.size(), 1u);
	EXPECT_EQ(r.StorageBuffers[0].Name, "Lights");
	EXPECT_EQ(r.StorageBuffers[0].Binding, 4u);
	EXPECT_FALSE(r.StorageBuffers[0].ReadOnly);
}

TEST_F(ShaderReflectionTest, OpenGLFormLeavesStorageBuffersOut)
{
	// The same fixture gives one storage buffer when the flag is true, so the empty list comes
	// from the flag and not from the source.
	EXPECT_TRUE(ReflectFixture("Reflect.glsl", false).StorageBuffers.empty());
}

// Two stages declare different blocks at the same set and binding. The first one reflected
// supplies the name, size and read-only flag; the second only adds its stage bit.
TEST_F(ShaderReflectionTest, SameBindingInTwoStagesKeepsTheFirstName)
{
	const ShaderCompiler compiler = ShaderCompiler::ForVulkan();
	// A layout without a set means set 0 for Vulkan. The uniform block and the storage buffer
	// share binding 2 but lie in different sets.
	const std::string vertex = "#version 450\nlayout(binding = 2) uniform A { vec4 X; } u_A;\n"
		"layout(set = 1, binding = 2) readonly buffer Data { float V[]; } s_Data;\n"
		"void main() { gl_Position = u_A.X * s_Data.V[0]; }\n";
	// B is made larger than A, and Out is writable where Data is readonly, so the checks below can
	// tell whose properties were kept.
	const std::string compute = "#version 450\nlayout(local_size_x = 1) in;\nlayout(binding = 2) uniform B { vec4 Y; float Z; } u_B;\n"
		"layout(set = 1, binding = 2) buffer Out { float W[]; } s_Out;\nvoid main() { s_Out.W[0] = u_B.Y.x + u_B.Z; }\n";

	ShaderReflection r;
	// The order of this list matters: with compute first, the merged entries would be expected
	// under the names B and Out.
	for (const auto& [stage, text] : { std::pair{ ShaderStage::Vertex, vertex }, std::pair{ ShaderStage::Compute, compute } })
	{
		std::vector<uint32_t> words;
		std::string error;
		ASSERT_TRUE(compiler.Compile(text, stage, "Merge.glsl", words, error)) << error;
		ShaderStageResourceCounts counts;
		ASSERT_TRUE(ReflectShaderStage(r, stage, words, true, counts, error)) << error;
		// The count is for the stage just reflected. It is 1 for compute too, although that stage
		// adds no new entry to r.
		EXPECT_EQ(counts.UniformBuffers, 1u);
	}
	ASSERT_EQ(r.UniformBuffers.size(), 1u);
	EXPECT_EQ(r.UniformBuffers[0].Name, "A");
	// A holds one vec4, 16 bytes. B would have given 16 + 4 = 20.
	EXPECT_EQ(r.UniformBuffers[0].Size, 16u);
	EXPECT_EQ(r.UniformBuffers[0].Stages, ShaderStage::Vertex | ShaderStage::Compute);
	ASSERT_EQ(r.StorageBuffers.size(), 1u);
	EXPECT_EQ(r.StorageBuffers[0].Name, "Data");
	EXPECT_EQ(r.StorageBuffers[0].Set, 1u);
	EXPECT_TRUE(r.StorageBuffers[0].ReadOnly);
	EXPECT_EQ(r.StorageBuffers[0].Stages, ShaderStage::Vertex | ShaderStage::Compute);
}

TEST_F(ShaderReflectionTest, DamagedSpirvAddsNothing)
{
	ShaderReflection r;
	// An entry from before the failing call shows that the failure neither clears nor extends what
	// is already there.
	r.PushConstants.push_back({ "Kept", 0, 4, ShaderStage::Vertex });
	ShaderStageResourceCounts counts;
	std::string error;
	// A SPIR-V header alone takes five words, so these three cannot form a module.
	EXPECT_FALSE(ReflectShaderStage(r, ShaderStage::Vertex, { 0x07230203u, 0x00010000u, 7u }, true, counts, error));
	EXPECT_FALSE(error.empty());
	ASSERT_EQ(r.PushConstants.size(), 1u);
	EXPECT_EQ(r.PushConstants[0].Name, "Kept");
}

// The renderers bind each engine block at the number the shader declares.
TEST_F(ShaderReflectionTest, EngineBlocksSitAtTheirNamedBindings)
{
	// Each row pairs a block name, spelled as in the shader, with the constant it must match. The
	// 2D shaders call their block Lights2D, yet it has to sit at the same number as Lights.
	const struct
	{
		const char* Shader;
		const char* Block;
		uint32_t Binding;
	} cases[] = {
		{ "Renderer3D_PBR.glsl", "Camera", ShaderBinding::Camera },
		{ "Renderer3D_PBR.glsl", "Object", ShaderBinding::Object },
		{ "Renderer3D_PBR.glsl", "Lights", ShaderBinding::Lights },
		{ "Renderer3D_PBR.glsl", "Scene", ShaderBinding::Scene },
		{ "Renderer3D_PBR.glsl", "Probe", ShaderBinding::Probe },
		{ "Renderer3D_PBR.glsl", "IrradianceVolume", ShaderBinding::IrradianceVolume },
		{ "Renderer3D_PBR_Skinned.glsl", "Bones", ShaderBinding::Bones },
		{ "Renderer3D_PBR_Instanced.glsl", "Instances", ShaderBinding::Instances },
		{ "Tonemap.glsl", "PostProcess", ShaderBinding::PostProcess },
		{ "Tonemap_Opaque.glsl", "PostProcess", ShaderBinding::PostProcess },
		{ "Bloom_Prefilter.glsl", "PostProcess", ShaderBinding::PostProcess },
		{ "ProjectSH.glsl", "Projection", ShaderBinding::SHProjection },
		{ "LightmapDilate.glsl", "LightmapBake", ShaderBinding::LightmapBake },
		{ "LightmapGather.glsl", "Lights", ShaderBinding::Lights },
		{ "Renderer2D_Quad.glsl", "Camera", ShaderBinding::Camera },
		{ "Renderer2D_Quad.glsl", "Lights2D", ShaderBinding::Lights },
		{ "Renderer2D_Quad_Unlit.glsl", "Camera", ShaderBinding::Camera },
		{ "Renderer2D_Quad_Unlit.glsl", "Lights2D", ShaderBinding::Lights },
	};
	for (const auto& c : cases)
	{
		// The shader is compiled and reflected again for each row, so the six rows for
		// Renderer3D_PBR.glsl compile it six times.
		const ShaderReflection reflection = ReflectEngineShader(c.Shader);
		const ShaderUniformBuffer* block = FindBlock(reflection, c.Block);
		// The next check dereferences the block, so the first missing one ends the whole test and
		// later rows are not tried.
		ASSERT_NE(block, nullptr) << c.Shader << " " << c.Block;
		EXPECT_EQ(block->Binding, c.Binding) << c.Shader << " " << c.Block;
	}
}
