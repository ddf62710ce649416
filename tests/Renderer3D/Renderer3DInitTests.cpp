// What Init builds on OpenGL: the mesh shaders, their pipelines, the rings and the defaults.
#include "Renderer3DGLFixture.h"
#include "support/LogCapture.h"

#include "Devices/OpenGL/Buffers/GLUniformBuffer.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <filesystem>

namespace Zelvane::Testing {

namespace {
	// Starts the real renderer on OpenGL and inspects what Init and the Prepare calls leave in
	// Renderer3DData. Shader reflection is compared with fixed bindings and with the C++ block
	// structs, pipelines through their specifications, and textures and buffers by reading them
	// back from GL. The fixture has already prepared the mesh, transparency and tone map parts, so
	// tests that need the state straight after Init call Shutdown and Init again. Since the
	// shaders are copies in a scratch folder, a test may delete some to provoke a failure.
	bool HasSampler(const Ref<Shader>& shader, uint32_t binding)
	{
		const auto& images = shader->GetReflection().SampledImages;
		return std::any_of(images.begin(), images.end(), [&](const auto& image) { return image.Binding == binding; });
	}
	// Gives 0 when nothing sits at the binding, so a missing block fails the size checks like one
	// of the wrong size.
	uint32_t BlockSize(const Ref<Shader>& shader, uint32_t binding)
	{
		for (const auto& block : shader->GetReflection().UniformBuffers)
			if (block.Binding == binding)
				return block.Size;
		return 0;
	}
}

TEST_F(Renderer3DGLTest, MeshShadersCompileWithTheBlocksAtTheirBindings)
{
	const Renderer3DData& data = Renderer3D::GetData();
	for (const Ref<Shader>& shader : { data.PBRShader, data.InstancedShader, data.SkinnedShader })
	{
		// Fatal, because the checks below read the shader's reflection. The message tests for null
		// too, as a null shader is one of the ways to get here.
		ASSERT_TRUE(shader && shader->Compiled) << (shader ? shader->GetFilePath() : "null");
		// The camera block is a 64-byte matrix, a 12-byte position and one float, 80 bytes in all.
		// The light block at 2 is 16 + 64 * 64 = 4112 bytes, the size the frame tests upload for a
		// full set.
		EXPECT_EQ(BlockSize(shader, 0), 80u);
		EXPECT_EQ(BlockSize(shader, 1), 144u);
		EXPECT_EQ(BlockSize(shader, 2), 4112u);
		EXPECT_EQ(BlockSize(shader, 12), 960u);
		EXPECT_EQ(BlockSize(shader, 36), 32u);
		EXPECT_EQ(BlockSize(shader, 40), 48u);
		for (uint32_t binding : { 3u, 4u, 5u, 6u, 7u, 23u, 24u, 25u, 28u, 29u, 37u, 38u, 39u })
			EXPECT_TRUE(HasSampler(shader, binding)) << shader->GetFilePath() << " " << binding;
		// No binding holds both a block and a sampler, and no sampler sits at 0.
		for (const auto& block : shader->GetReflection().UniformBuffers)
			EXPECT_FALSE(HasSampler(shader, block.Binding)) << block.Binding;
		EXPECT_FALSE(HasSampler(shader, 0));
	}
	// These blocks belong to one variant each, so they are checked outside the loop.
	EXPECT_EQ(BlockSize(data.InstancedShader, 27), 20480u);
	EXPECT_EQ(BlockSize(data.SkinnedShader, 26), 8192u);
}

// Gives the byte offset of a named block member as the compiled shader has it. A missing block or
// name gives the largest uint32_t rather than 0, because 0 is a real offset and would pass for the
// first member.
static uint32_t MemberOffset(const Ref<Shader>& shader, uint32_t binding, const std::string& name)
{
	for (const auto& block : shader->GetReflection().UniformBuffers)
		if (block.Binding == binding)
			for (const auto& member : block.Members)
				if (member.Name == name)
					return member.Offset;
	return ~0u;
}

TEST_F(Renderer3DGLTest, ShadowEnvironmentAndTransparencyShadersCompileWithTheirBlocks)
{
	const Renderer3DData& data = Renderer3D::GetData();
	for (const Ref<Shader>& shader : { data.ShadowDepthShader, data.EquirectToCubeShader, data.IrradianceShader, data.PrefilterShader,
			 data.BRDFLutShader, data.SkyboxShader, data.OITShader, data.OITSkinnedShader })
		ASSERT_TRUE(shader && shader->Compiled) << (shader ? shader->GetFilePath() : "null");
	// One 4x4 float matrix takes 64 bytes, so each of these two blocks has room for exactly one.
	EXPECT_EQ(BlockSize(data.ShadowDepthShader, 0), 64u);
	EXPECT_EQ(BlockSize(data.ShadowDepthShader, 1), 64u);
	// The size is compared with the C++ struct, so changing the struct or the shader alone fails
	// here.
	EXPECT_EQ(BlockSize(data.SkyboxShader, 0), sizeof(SkyboxBlock));
	EXPECT_EQ(BlockSize(data.PrefilterShader, 2), sizeof(PrefilterBlock));
	EXPECT_EQ(BlockSize(data.EquirectToCubeShader, 0), 64u);
	for (const Ref<Shader>& shader : { data.PBRShader, data.OITShader, data.OITSkinnedShader })
	{
		// Bindings 8 to 22 are samplers except 12, which is the scene block. Comparing with
		// binding != 12 also catches a sampler that turns up at 12.
		for (uint32_t binding = 8; binding <= 22; binding++)
			EXPECT_EQ(HasSampler(shader, binding), binding != 12) << shader->GetFilePath() << " " << binding;
		EXPECT_EQ(BlockSize(shader, 12), sizeof(SceneBlock));
	}
	// The instanced shader has its instance block at 27. That is no clash, because a binding only
	// has to be unique within one shader.
	EXPECT_TRUE(HasSampler(data.OITShader, 27)) << "the opaque depth";
	EXPECT_EQ(BlockSize(data.OITSkinnedShader, 26), 8192u);

	// The scene block as the shaders lay it out.
	const Ref<Shader>& pbr = data.PBRShader;
	// Equal sizes would not reveal two members that changed places, so the offsets are compared as
	// well.
	EXPECT_EQ(MemberOffset(pbr, 12, "DirectionalShadowEnabled"), offsetof(SceneBlock, DirectionalShadowEnabled));
	EXPECT_EQ(MemberOffset(pbr, 12, "ShadowDepthOffset"), offsetof(SceneBlock, ShadowDepthOffset));
	EXPECT_EQ(MemberOffset(pbr, 12, "SpotMatrices"), offsetof(SceneBlock, SpotMatrices));
	EXPECT_EQ(MemberOffset(pbr, 12, "PointFaceMatrices"), offsetof(SceneBlock, PointFaceMatrices));
	EXPECT_EQ(MemberOffset(pbr, 12, "PointLightRange"), offsetof(SceneBlock, PointLightRange));
	EXPECT_EQ(MemberOffset(pbr, 12, "IBLEnabled"), offsetof(SceneBlock, IBLEnabled));
	EXPECT_EQ(MemberOffset(pbr, 12, "EnvironmentRotation"), offsetof(SceneBlock, EnvironmentRotation));
	EXPECT_EQ(MemberOffset(pbr, 12, "AmbientColor"), offsetof(SceneBlock, AmbientColor));
	EXPECT_EQ(MemberOffset(data.SkyboxShader, 0, "Intensity"), offsetof(SkyboxBlock, Intensity));
	EXPECT_EQ(MemberOffset(data.SkyboxShader, 0, "Rotation"), offsetof(SkyboxBlock, Rotation));
	EXPECT_EQ(MemberOffset(data.PrefilterShader, 2, "EnvironmentResolution"), offsetof(PrefilterBlock, EnvironmentResolution));
}

TEST_F(Renderer3DGLTest, PipelinesRenderIntoFloatColourAndEntityIdsWithFloatDepth)
{
	const Renderer3DData& data = Renderer3D::GetData();
	using F = FramebufferTextureFormat;
	const std::pair<Ref<Pipeline>, const char*> expected[] = {
		{ data.PBRPipeline, "Renderer3D-PBR" },
		{ data.PBRTwoSidedPipeline, "Renderer3D-PBR-TwoSided" },
		{ data.InstancedPipeline, "Renderer3D-PBR-Instanced" },
		{ data.InstancedTwoSidedPipeline, "Renderer3D-PBR-Instanced-TwoSided" },
		{ data.SkinnedPipeline, "Renderer3D-PBR-Skinned" },
		{ data.SkinnedTwoSidedPipeline, "Renderer3D-PBR-Skinned-TwoSided" },
	};
	for (const auto& [pipeline, name] : expected)
	{
		ASSERT_TRUE(pipeline) << name;
		const PipelineSpecification& spec = pipeline->GetSpecification();
		EXPECT_EQ(spec.DebugName, name);
		// The order matters: colour goes to attachment 0 and the entity id to attachment 1, which
		// is where the pixel tests read them.
		EXPECT_EQ(spec.ColorFormats, (std::vector{ F::RGBA16F, F::RED_INTEGER }));
		EXPECT_EQ(spec.DepthFormat, F::DEPTH32F);
		EXPECT_EQ(spec.Blend, BlendMode::None);
		EXPECT_EQ(spec.FrontFace, FrontFace::CounterClockwise);
		// The expected cull mode follows from the name in the table, so a new entry must end in
		// TwoSided exactly when its pipeline draws both sides.
		EXPECT_EQ(spec.Cull, std::string(name).ends_with("TwoSided") ? CullMode::None : CullMode::Back);
	}
	// A static vertex is three vec3 and two vec2, 36 + 16 = 52 bytes; a skinned one has 24 bytes
	// more.
	EXPECT_EQ(data.SkinnedPipeline->GetSpecification().Layout.Stride, 76u);
	EXPECT_EQ(data.InstancedPipeline->GetSpecification().Layout.Stride, 52u);
	// These records are kept beside the pipelines because custom pipelines are built from them.
	EXPECT_EQ(data.PBRPipelineSpec.DebugName, "Renderer3D-PBR");
	EXPECT_EQ(data.SkinnedPipelineSpec.DebugName, "Renderer3D-PBR-Skinned");
	EXPECT_EQ(data.CameraUniformBuffers.size(), 128u);
	// The camera ring is made whole at once, while the light ring starts with one buffer and grows
	// as a frame sets lights for more views.
	EXPECT_EQ(data.LightUniformBuffers.size(), 1u);
	EXPECT_TRUE(Renderer3D::IsFrustumCullingEnabled() && Renderer3D::IsDrawSortingEnabled() && Renderer3D::IsLodEnabled());
}

TEST_F(Renderer3DGLTest, DefaultTexturesHoldTheirTexels)
{
	const Renderer3DData& data = Renderer3D::GetData();
	// The bytes come back in the order R, G, B, A, so on a little-endian machine red is the lowest
	// byte. The flat normal 0xFFFF8080 is R 0x80, G 0x80, B 0xFF: close to (0, 0, 1) once mapped
	// to -1..1.
	const std::pair<Ref<Texture2D>, uint32_t> expected[] = {
		{ data.WhiteTexture, 0xFFFFFFFFu }, { data.BlackTexture, 0u }, { data.FlatNormalTexture, 0xFFFF8080u } };
	for (const auto& [texture, rgba] : expected)
	{
		ASSERT_TRUE(texture);
		// The start value is none of the expected ones, so a read that writes nothing cannot pass.
		// Four bytes hold a single texel; for a larger texture GL would raise an error and leave
		// the value as it is.
		uint32_t texel = 0x12345678;
		glGetTextureImage(static_cast<GLuint>(texture->GetRendererID()), 0, GL_RGBA, GL_UNSIGNED_BYTE, sizeof(texel), &texel);
		EXPECT_EQ(texel, rgba);
	}
}

TEST_F(Renderer3DGLTest, BakePipelinesExistWhenTheirShadersCompileAndTheDefaultsAreUploaded)
{
	const Renderer3DData& data = Renderer3D::GetData();
	EXPECT_TRUE(data.SHProjectShader->Compiled && data.SHProjectPipeline && data.SHProjectUniformBuffer);
	EXPECT_TRUE(data.LightmapGBufferPipeline && data.LightmapGatherPipeline && data.LightmapDilatePipeline && data.LightmapUniformBuffer);
	EXPECT_EQ(data.LightmapGBufferPipeline->GetSpecification().ColorFormats.size(), 2u);
	EXPECT_EQ(data.LightmapDilatePipeline->GetSpecification().DebugName, "LightmapDilate");
	EXPECT_EQ(data.GIBakeFaceSize, 16);

	// Starts as zeros, so the four ones at the end can only come from the buffer.
	int32_t volume[12] = {};
	glGetNamedBufferSubData(data.DefaultIrradianceVolumeUniformBuffer.As<GLUniformBuffer>()->GetRendererID(), 0, sizeof(volume), volume);
	// Compared as whole vectors, so a failure prints all twelve numbers.
	EXPECT_EQ(std::vector<int32_t>(volume, volume + 12), (std::vector<int32_t>{ 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1 }));
	ASSERT_TRUE(data.FallbackCube && data.BRDFLutFramebuffer && data.EmptyProbeUniformBuffer && data.SceneUniformBuffer);
	EXPECT_EQ(data.FallbackCube->GetSize(), 1u);
}

TEST_F(Renderer3DGLTest, MissingBakeShadersAreReportedAndLeaveTheirPipelinesOut)
{
	// The fixture has already started the renderer with the files in place. It has to stop before
	// they go, so that the next Init loads the shaders again.
	Renderer3D::Shutdown();
	std::filesystem::remove("Assets/Shaders/ProjectSH.glsl");
	// One of the three lightmap shaders is enough: the checks below expect all three pipelines and
	// their buffer to be left out.
	std::filesystem::remove("Assets/Shaders/LightmapDilate.glsl");
	// Opened before Init, which is what writes the messages.
	LogCapture core(Log::GetCoreLogger());
	Renderer3D::Init();
	EXPECT_EQ(core.Count("[GI] ProjectSH shader failed to compile; irradiance volumes disabled."), 1u);
	EXPECT_TRUE(core.Contains(spdlog::level::err, "[GI] ProjectSH shader failed to compile; irradiance volumes disabled."));
	EXPECT_TRUE(core.Contains(spdlog::level::err, "[Lightmap] Shaders failed to compile; lightmap baking disabled."));
	const Renderer3DData& data = Renderer3D::GetData();
	EXPECT_FALSE(data.SHProjectPipeline || data.SHProjectUniformBuffer);
	EXPECT_FALSE(data.LightmapGBufferPipeline || data.LightmapGatherPipeline || data.LightmapDilatePipeline || data.LightmapUniformBuffer);
	// The shader objects are there even though one file is gone. A shader that is not null may
	// therefore still have failed, and Compiled is what tells.
	EXPECT_TRUE(data.LightmapGBufferShader && data.LightmapGatherShader && data.LightmapDilateShader);
	// Everything else is still made.
	EXPECT_TRUE(data.MainCommandBuffer && data.CameraUniformBuffers.size() == 128 && data.TonemapOpaquePipeline);
	// Mesh drawing does not depend on the bake shaders and can still be prepared.
	Renderer3D::PrepareMeshDrawing();
	EXPECT_TRUE(data.PBRPipeline);
}

// A scene without meshes, transparency, an environment or casting lights never pays for their
// pipelines and targets: each set is made at its first use, once.
TEST_F(Renderer3DGLTest, MeshTransparencyAndShadowPartsWaitForTheirFirstUse)
{
	// The fixture's Prepare calls have made these parts already. Stopping and starting again gives
	// the state straight after Init, and shows that Shutdown also forgets that they were made.
	Renderer3D::Shutdown();
	Renderer3D::Init();
	const Renderer3DData& data = Renderer3D::GetData();
	EXPECT_FALSE(data.PBRShader || data.PBRPipeline || data.InstancedPipeline || data.SkinnedPipeline);
	EXPECT_FALSE(data.OITShader || data.OITPipeline || data.OITSkinnedPipeline || data.TonemapPipeline);
	EXPECT_FALSE(data.ShadowDepthPipeline || data.CascadeFramebuffers[0] || data.PointShadowFramebuffers[5]);
	EXPECT_FALSE(data.CubeMesh) << "made with the first environment";
	EXPECT_FALSE(data.EquirectToCubePipeline || data.EnvCaptureFramebuffer || data.SkyboxPipeline || data.IrradiancePipeline
		|| data.PrefilterPipeline || data.BRDFLutFramebuffer);
	EXPECT_FALSE(data.TerrainShader);
	const Ref<Shader> terrain = Renderer3D::GetTerrainShader();
	ASSERT_TRUE(terrain && terrain->Compiled);
	EXPECT_EQ(Renderer3D::GetTerrainShader(), terrain) << "made once";
	EXPECT_TRUE(data.TonemapOpaquePipeline && data.SceneUniformBuffer);
	EXPECT_EQ(data.PBRPipelineSpec.DebugName, "Renderer3D-PBR") << "custom pipelines build on the records at once";

	// An idle shadow slot before any target records no pass.
	Renderer3D::BeginShadowCascade(0, glm::mat4(1.0f));
	// Ending is allowed even though no pass was begun.
	Renderer3D::EndShadowPass();
	EXPECT_FALSE(data.CascadeFramebuffers[0]);

	// A light that casts makes the targets alone.
	Renderer3D::BeginSpotShadow(1, glm::scale(glm::mat4(1.0f), glm::vec3(0.5f)));
	Renderer3D::EndShadowPass();
	// One spot light makes the whole shadow set, cascades and point faces included. Its matrix is
	// scaled by 0.5, unlike the identity that left the cascade slot idle above.
	ASSERT_TRUE(data.CascadeFramebuffers[0] && data.SpotShadowFramebuffers[3] && data.PointShadowFramebuffers[5] && data.ShadowDepthPipeline);
	EXPECT_EQ(data.CascadeFramebuffers[0]->GetSpecification().Width, 2048u);
	EXPECT_FALSE(data.PBRPipeline || data.OITPipeline);
	// Kept to compare later: the same object at the end means that no later step made the targets
	// again.
	const Ref<Framebuffer> cascade = data.CascadeFramebuffers[0];

	Renderer3D::PrepareMeshDrawing();
	ASSERT_TRUE(data.PBRShader && data.PBRShader->Compiled && data.PBRPipeline && data.InstancedTwoSidedPipeline && data.SkinnedPipeline);
	// Preparing meshes brings the environment parts along, even though no environment has been
	// set.
	ASSERT_TRUE(data.BRDFLutFramebuffer && data.SkyboxPipeline && data.EquirectToCubePipeline && data.PrefilterPipeline)
		<< "a lit draw samples the BRDF table";
	const Ref<Framebuffer> table = data.BRDFLutFramebuffer;
	EXPECT_FALSE(data.OITPipeline);
	const Ref<Pipeline> pbr = data.PBRPipeline;
	Renderer3D::PrepareTransparentDrawing();
	// Asked for a second time on purpose, after the transparency parts, to show that neither call
	// replaces what exists.
	Renderer3D::PrepareMeshDrawing();
	EXPECT_TRUE(data.OITShader && data.OITShader->Compiled && data.OITSkinnedTwoSidedPipeline);
	EXPECT_EQ(data.PBRPipeline, pbr) << "made once";
	EXPECT_EQ(data.CascadeFramebuffers[0], cascade);
	EXPECT_EQ(data.BRDFLutFramebuffer, table);
	Renderer3D::PrepareTransparentTonemap();
	ASSERT_TRUE(data.TonemapPipeline && data.TonemapShader->Compiled);
	// Layers 2 and 3 are what sets the two tone maps apart; the opaque one must not declare them,
	// as a frame without transparency has nothing to bind there.
	for (uint32_t layer : { 2u, 3u })
	{
		EXPECT_TRUE(HasSampler(data.TonemapShader, layer)) << layer;
		EXPECT_FALSE(HasSampler(data.TonemapOpaqueShader, layer)) << layer << ": the opaque tone map reads no transparency layer";
	}
	EXPECT_TRUE(HasSampler(data.TonemapOpaqueShader, 1) && HasSampler(data.TonemapOpaqueShader, 4));
}

TEST_F(Renderer3DGLTest, CustomPipelinesAreCachedPerShaderVariantAndSidedness)
{
	// The engine's own shaders play the custom ones here; they exist because the fixture prepared
	// mesh and transparent drawing.
	const Renderer3DData& data = Renderer3D::GetData();
	const Ref<Shader>& shader = data.PBRShader;
	Ref<Pipeline> oneSided = Renderer3D::GetCustomPipeline(shader, 0, false);
	Ref<Pipeline> twoSided = Renderer3D::GetCustomPipeline(shader, 0, true);
	// The variant picks the specification to build on: 0 and 7 give the static one, 1 the skinned,
	// 2 the transparent and 3 the transparent skinned one.
	Ref<Pipeline> variant7 = Renderer3D::GetCustomPipeline(shader, 7, false);
	Ref<Pipeline> skinned = Renderer3D::GetCustomPipeline(data.SkinnedShader, 1, false);
	ASSERT_TRUE(oneSided && twoSided && variant7 && skinned);
	// The same shader, variant and sidedness must give the very same object, not an equal one.
	EXPECT_EQ(Renderer3D::GetCustomPipeline(shader, 0, false), oneSided);
	EXPECT_NE(oneSided, twoSided);
	EXPECT_EQ(oneSided->GetSpecification().DebugName, "Custom-" + shader->GetName());
	// Both sides share one debug name, so a name in a log or a recorded call does not tell the
	// sidedness; the cull mode does.
	EXPECT_EQ(twoSided->GetSpecification().DebugName, "Custom-" + shader->GetName());
	EXPECT_EQ(oneSided->GetSpecification().Cull, CullMode::Back);
	EXPECT_EQ(twoSided->GetSpecification().Cull, CullMode::None);
	EXPECT_EQ(variant7->GetSpecification().Layout.Stride, 52u); // built on the static specification
	EXPECT_EQ(skinned->GetSpecification().Layout.Stride, 76u);
	// Transparent variants build on the OIT pipelines: no depth, three blended targets.
	Ref<Pipeline> transparent = Renderer3D::GetCustomPipeline(data.OITShader, 2, false);
	Ref<Pipeline> transparentSkinned = Renderer3D::GetCustomPipeline(data.OITSkinnedShader, 3, true);
	ASSERT_TRUE(transparent && transparentSkinned);
	EXPECT_FALSE(transparent->GetSpecification().DepthTest);
	EXPECT_EQ(transparent->GetSpecification().ColorFormats.size(), 3u);
	EXPECT_EQ(transparentSkinned->GetSpecification().Layout.Stride, 76u);
	EXPECT_EQ(transparentSkinned->GetSpecification().Cull, CullMode::None);
	// Seven requests were made and one was a repeat, which leaves six entries.
	EXPECT_EQ(data.CustomPipelines.size(), 6u);
}

}
