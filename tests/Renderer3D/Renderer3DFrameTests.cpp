// Frame set-up, scene bindings, materials and lights, checked byte for byte through fakes.
#include "FakeRenderer3D.h"
#include "support/LogCapture.h"

#include "Content/Material.h"
#include "Renderer/Renderer.h"
#include "Renderer2D/Renderer2D.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace Zelvane::Testing {

namespace {
	using Renderer3DFrameTest = FakeRenderer3DTest;

	// Drives the static Renderer3D interface against fake buffers and a command buffer that
	// records its calls as strings, then compares uploaded bytes and call lists with exact
	// expectations. The state sits in the one Renderer3DData that GetData returns; tests read it
	// and sometimes overwrite it to set up a case. A frame runs in the order BeginFrame,
	// BeginScene, SetLights, and the ring tests depend on that order. This helper gives the
	// light's fields different values, so that a field written to the wrong offset shows up in the
	// bytes.
	LightData Light(int type, glm::vec3 direction, int shadowIndex = -1, uint32_t mask = 0xFFFFFFFF)
	{
		LightData light;
		light.Type = type;
		light.Position = { 1.0f, 2.0f, 3.0f };
		light.Direction = direction;
		light.Color = { 0.5f, 0.25f, 2.0f };
		light.Range = 7.5f;
		light.CosInner = 0.95f;
		light.CosOuter = 0.8f;
		light.ShadowIndex = shadowIndex;
		light.CullingMask = mask;
		return light;
	}
}

TEST_F(Renderer3DFrameTest, CameraBlockHoldsTheCorrectedMatrixThePositionAndOne)
{
	const glm::mat4 viewProjection = glm::perspective(1.0f, 1.5f, 0.1f, 100.0f) * glm::translate(glm::mat4(1.0f), { 1, 2, 3 });
	for (RendererAPIType api : { RendererAPIType::OpenGL, RendererAPIType::Vulkan })
	{
		ScopedRendererAPI scope(api);
		Renderer3D::BeginScene(viewProjection, { 4.0f, 5.0f, 6.0f });
		const auto& bytes = Renderer3D::GetData().CameraUniformBuffer.As<FakeUniformBuffer>()->Bytes;
		const auto uploaded = ReadAt<glm::mat4>(bytes, 0);
		// The upload holds the matrix after the clip space correction. On OpenGL the correction
		// changes nothing, on Vulkan it must; comparing the two truth values checks both
		// directions in one line.
		EXPECT_EQ(uploaded, ClipSpaceCorrection(viewProjection));
		EXPECT_EQ(api == RendererAPIType::OpenGL, uploaded == viewProjection);
		// The position follows the 64-byte matrix, and the float at 76 fills the rest of its 16
		// bytes, which makes the block 80 bytes long.
		EXPECT_EQ(ReadAt<glm::vec3>(bytes, 64), glm::vec3(4.0f, 5.0f, 6.0f));
		EXPECT_EQ(ReadAt<float>(bytes, 76), 1.0f);
		// Callers get back the matrix they passed in, never the corrected one, whichever API is
		// selected.
		EXPECT_EQ(Renderer3D::GetViewProjection(), viewProjection);
		EXPECT_EQ(Renderer3D::GetCameraPosition(), glm::vec3(4.0f, 5.0f, 6.0f));
	}
}

TEST_F(Renderer3DFrameTest, TheCameraRingComesBackToItsFirstBufferOnThe129thView)
{
	for (uint32_t i = 0; i < 129; i++)
	{
		Renderer3D::BeginScene(glm::mat4(float(i)), glm::vec3(0.0f));
		// The ring has 128 buffers, so view 128 lands on 128 % 128 = 0. No new frame begins inside
		// the loop.
		EXPECT_EQ(Renderer3D::GetData().CameraUniformBuffer, CameraBuffers[i % 128]) << i;
	}
	// Buffer 0 was written by views 0 and 128.
	EXPECT_EQ(CameraBuffers[0]->Uploads, 2u);
}

TEST_F(Renderer3DFrameTest, RingPositionsStartAgainOnlyWithANewFrame)
{
	Renderer3DData& data = Renderer3D::GetData();
	Renderer3D::BeginScene(glm::mat4(1.0f), glm::vec3(0.0f));
	// Values other than zero are planted by hand, so that a reset can be told from a position that
	// never moved.
	data.ObjectUniformBuffers.Position = 3;
	data.InstanceUniformBuffers.Position = 2;
	data.IndirectArgsBuffers.Position = 2;
	data.BoneUniformBuffers.Position = 1;
	data.LightBufferUseCount = 4;
	Renderer3D::BeginScene(glm::mat4(1.0f), glm::vec3(0.0f));
	// A second view of the same frame must go on where the first stopped; starting again would
	// overwrite buffers that the first view's draws still use.
	EXPECT_EQ(data.ObjectUniformBuffers.Position, 3u);
	EXPECT_EQ(data.LightBufferUseCount, 4u);

	Renderer::BeginFrame();
	Renderer3D::BeginScene(glm::mat4(1.0f), glm::vec3(0.0f));
	// The positions are read after BeginFrame and BeginScene together, so the test does not settle
	// which of the two does the reset.
	EXPECT_EQ(data.ObjectUniformBuffers.Position, 0u);
	EXPECT_EQ(data.InstanceUniformBuffers.Position, 0u);
	EXPECT_EQ(data.IndirectArgsBuffers.Position, 0u);
	EXPECT_EQ(data.BoneUniformBuffers.Position, 0u);
	EXPECT_EQ(data.LightBufferUseCount, 0u);
}

TEST_F(Renderer3DFrameTest, SceneTexturesGetTheirDefaultsAtTheirBindings)
{
	Renderer3D::BindSceneTextures();
	const std::vector<std::string> expected = {
		"BindTextureCube 23", "BindTextureCube 24", "BindFramebufferColor 25 0",
		"BindTextureCube 37", "BindTextureCube 38", "BindUniformBuffer 36",
		"BindTexture 29 0 White", "BindUniformBuffer 40", "BindTexture 39 0 Black",
	};
	// Whole lists are compared, so an extra, missing or reordered bind fails as well as a wrong
	// one.
	EXPECT_EQ(Commands->Calls, expected);
}

TEST_F(Renderer3DFrameTest, GpuLightsArePackedWithAUnitDirectionAndTheMaskBits)
{
	// The directions cover zero, almost zero, length 2 and length 5. The mask 0x80000005 needs all
	// 32 bits, more than a float can hold exactly, so it survives only if its bits are copied.
	const std::vector<LightData> lights = {
		Light(0, { 0.0f, 0.0f, 0.0f }),
		Light(1, { 0.00005f, 0.0f, 0.0f }),
		Light(2, { 0.0f, 0.0f, 2.0f }, 3, 0xFFFFFFFF),
		Light(1, { 3.0f, 0.0f, 4.0f }, -1, 0x80000005),
	};
	Renderer3D::SetLights(lights);
	const auto& bytes = LightBuffers[0]->Bytes;
	EXPECT_EQ(ReadAt<uint32_t>(bytes, 0), 4u);
	// The first two fall back to straight down. Plain normalising would turn 0.00005 along x into
	// (1, 0, 0), so the fallback also covers very short vectors. The last is (3, 0, 4) / 5 = (0.6,
	// 0, 0.8).
	const glm::vec3 directions[] = { { 0, -1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0.6f, 0, 0.8f } };
	for (size_t i = 0; i < lights.size(); i++)
	{
		// A 16-byte header with the count comes first, then 64 bytes per light: light 3 starts at
		// 16 + 192 = 208.
		const size_t at = 16 + 64 * i;
		EXPECT_EQ(ReadAt<glm::vec3>(bytes, at + 0), lights[i].Position);
		EXPECT_EQ(ReadAt<float>(bytes, at + 12), 7.5f);
		const auto direction = ReadAt<glm::vec3>(bytes, at + 16);
		EXPECT_NEAR(glm::length(direction - directions[i]), 0.0f, 1e-6f) << i;
		// The type and the shadow index are stored as floats, so an index of -1 reads back as
		// -1.0; only the mask stays an integer.
		EXPECT_EQ(ReadAt<float>(bytes, at + 28), float(lights[i].Type));
		EXPECT_EQ(ReadAt<glm::vec3>(bytes, at + 32), lights[i].Color);
		EXPECT_EQ(ReadAt<float>(bytes, at + 44), 1.0f);
		EXPECT_EQ(ReadAt<float>(bytes, at + 48), 0.95f);
		EXPECT_EQ(ReadAt<float>(bytes, at + 52), 0.8f);
		EXPECT_EQ(ReadAt<float>(bytes, at + 56), float(lights[i].ShadowIndex));
		EXPECT_EQ(ReadAt<uint32_t>(bytes, at + 60), lights[i].CullingMask);
	}
}

TEST_F(Renderer3DFrameTest, LightUploadCarriesTheCountAndOnlyTheUsedRecords)
{
	// A buffer that records how much each upload carried.
	struct SizedBuffer : FakeUniformBuffer
	{
		// 4112 bytes are the 16-byte header and 64 records of 64 bytes.
		SizedBuffer() : FakeUniformBuffer(4112) {}
		void SetData(const void* data, uint32_t size, uint32_t offset) override
		{
			// The size is noted and the call passed on, so the base class still fills Bytes for
			// the content checks.
			Sizes.push_back(size);
			FakeUniformBuffer::SetData(data, size, offset);
		}
		std::vector<uint32_t> Sizes;
	};
	auto buffer = Ref<SizedBuffer>::Create();
	Renderer3DData& data = Renderer3D::GetData();
	// With this one buffer as the whole ring, the three SetLights calls below must all land in it;
	// the two later ones do because each follows a new frame.
	data.LightUniformBuffers = { buffer };
	std::vector<LightData> lights(70, Light(1, { 0, -1, 0 }));
	for (int i = 0; i < 70; i++)
		lights[i].Range = float(i);

	LogCapture core(Log::GetCoreLogger());
	Renderer3D::SetLights(lights);
	EXPECT_TRUE(core.Contains(spdlog::level::warn, "Renderer3D: 70 lights exceed the max of 64; extra lights ignored."));
	EXPECT_EQ(ReadAt<uint32_t>(buffer->Bytes, 0), 64u);
	// The range was set to the light's index, so the last record names the light it came from: its
	// range is at 16 + 4032 + 12 = 4060.
	EXPECT_EQ(ReadAt<float>(buffer->Bytes, 16 + 64 * 63 + 12), 63.0f); // the first 64 survive

	// Each view of a frame takes its own buffer; a new frame starts with the first again.
	for (size_t count : { 0, 3 })
	{
		Renderer::BeginFrame();
		Renderer3D::BeginScene(glm::mat4(1.0f), glm::vec3(0.0f));
		Renderer3D::SetLights(std::vector<LightData>(count, Light(0, { 0, -1, 0 })));
	}
	// A fatal check, because the lines below index into the list.
	ASSERT_EQ(buffer->Sizes.size(), 3u);
	EXPECT_EQ(buffer->Sizes[0], 4112u);
	// Even without lights the header goes up, since the count of 0 has to replace the one from the
	// frame before. Three lights take 16 + 192 = 208 bytes.
	EXPECT_EQ(buffer->Sizes[1], 16u);
	EXPECT_EQ(buffer->Sizes[2], 16u + 3 * 64);
}

TEST_F(Renderer3DFrameTest, LightBuffersGrowToOneHundredAndTwentyEightPerFrame)
{
	Renderer3DData& data = Renderer3D::GetData();
	Renderer::BeginFrame();
	Renderer3D::BeginScene(glm::mat4(1.0f), glm::vec3(0.0f));
	// Past the fakes, the ring grows with buffers of the selected API: none here, so it grows
	// with empty slots, which the upload skips.
	std::vector<Ref<UniformBuffer>> used;
	for (int i = 0; i < 130; i++)
	{
		// An empty list is enough, because a call takes its buffer whether or not there are
		// lights.
		Renderer3D::SetLights({});
		used.push_back(data.LightUniformBuffer);
	}
	EXPECT_EQ(data.LightUniformBuffers.size(), 128u);
	// Calls 128 and 129 find the ring at its limit and wrap to the first two buffers instead of
	// growing it.
	EXPECT_EQ(used[128], used[0]);
	EXPECT_EQ(used[129], used[1]);
	// The fakes were used up in their own order before the ring grew.
	EXPECT_EQ(used[RingBuffers - 1], LightBuffers[RingBuffers - 1]);
}

TEST_F(Renderer3DFrameTest, AmbientColourGoesIntoTheSceneBlockWithoutAnUpload)
{
	Renderer3D::SetAmbientColor({ 0.1f, 0.2f, 0.3f });
	const SceneBlock& scene = Renderer3D::GetData().SceneData;
	EXPECT_EQ(scene.AmbientColor, glm::vec3(0.1f, 0.2f, 0.3f));
	EXPECT_EQ(scene.AmbientPadding, 0.0f);
	// The setter only changes the block in memory, so a new colour reaches the shaders with a
	// later upload of the whole block.
	EXPECT_EQ(Renderer3D::GetData().SceneUniformBuffer.As<FakeUniformBuffer>()->Uploads, 0u);
}

TEST_F(Renderer3DFrameTest, BakedLightingIsNeverPresentSoTheLightmapSlotStaysEmpty)
{
	EXPECT_FALSE(Renderer3D::HasLightmaps());
	EXPECT_FALSE(Renderer3D::IsBakingLightmaps());
	Renderer3D::SetLightmapScaleOffset({ 0.5f, 0.5f, 0.0f, 0.0f });
	// The valid scale and offset passed above are not kept while there are no lightmaps.
	EXPECT_EQ(Renderer3D::GetData().LightmapScaleOffset, glm::vec4(-1.0f, -1.0f, 0.0f, 0.0f));
}

TEST_F(Renderer3DFrameTest, MaterialSamplersAbove30BesidesTheScenesAreBoundByNameElseWhite)
{
	auto shader = Ref<FakeShader>::Create("Custom");
	// 37 to 39 are the scene's probe cubes and lightmap, which a shader lit like the built-in ones declares.
	shader->Reflection.SampledImages = { { "u_SceneLut", 0, 25 }, { "u_Detail", 0, 31 }, { "u_Mask", 0, 32 }, { "u_Gone", 0, 33 },
		{ "u_ProbeIrradiance", 0, 37 }, { "u_ProbePrefiltered", 0, 38 }, { "u_Lightmap", 0, 39 } };
	auto material = Ref<Material>::Create();
	material->ResolvedShader = shader;
	material->ResolvedTextures["u_Mask"] = Ref<FakeTexture2D>::Create("Mask");
	// An entry that holds null is treated like a missing one and gets white.
	material->ResolvedTextures["u_Gone"] = nullptr;

	Renderer3D::BindMaterial(material);
	const std::vector<std::string> expected = { "BindTexture 31 0 White", "BindTexture 32 0 Mask", "BindTexture 33 0 White" };
	// Of seven samplers three are bound: 25 lies below the material range and 37 to 39 belong to
	// the scene. 31 has no entry, 32 has its texture, 33 has the null one.
	EXPECT_EQ(Commands->Calls, expected);

	// The parameter block is uploaded and bound at 30 whenever the buffer exists.
	auto parameters = Ref<FakeUniformBuffer>::Create(16);
	material->ParamsBuffer = parameters;
	material->Params = { 1, 2, 3, 4 };
	// The list is cleared before each bind, so front() is the first call of that bind and shows
	// that the block goes ahead of the textures.
	Commands->Calls.clear();
	Renderer3D::BindMaterial(material);
	EXPECT_EQ(Commands->Calls.front(), "BindUniformBuffer 30");
	EXPECT_EQ(parameters->Uploads, 1u);
	EXPECT_EQ(parameters->Bytes[3], 4);
	material->Params.clear();
	Commands->Calls.clear();
	Renderer3D::BindMaterial(material);
	EXPECT_EQ(Commands->Calls.front(), "BindUniformBuffer 30");
	// Without parameter bytes the buffer is still bound but not written again, so the count stays
	// at 1.
	EXPECT_EQ(parameters->Uploads, 1u);

	// Without its own shader a material binds nothing.
	material->ResolvedShader = nullptr;
	Commands->Calls.clear();
	Renderer3D::BindMaterial(material);
	// A null material is accepted and treated like one without a shader.
	Renderer3D::BindMaterial(nullptr);
	EXPECT_TRUE(Commands->Calls.empty());
}

TEST_F(Renderer3DFrameTest, CustomPipelineKeyIsAddressTimesEightPlusVariantTimesTwoPlusSidedness)
{
	auto shader = Ref<FakeShader>::Create("Glow");
	const auto address = reinterpret_cast<uint64_t>(shader.Raw());
	// Multiplying by 8 frees the low three bits. Variant 3 two-sided fills them with 3 * 2 + 1 =
	// 7, the most that fits before the next address step.
	EXPECT_EQ(Renderer3D::CustomPipelineKey(shader.Raw(), 3, true), address * 8 + 3 * 2 + 1);
	EXPECT_EQ(Renderer3D::CustomPipelineKey(shader.Raw(), 1, false), address * 8 + 2);

	// Before Init there is no base specification to build on, and nothing is cached.
	EXPECT_FALSE(Renderer3D::GetCustomPipeline(shader, 0, false));
	// The refused request leaves no null entry behind, which a later call with the same key could
	// otherwise get back.
	EXPECT_TRUE(Renderer3D::GetData().CustomPipelines.empty());
}

TEST_F(Renderer3DFrameTest, ShutdownLeavesEveryReferenceNullAndEveryRingEmpty)
{
	Renderer3D::Shutdown();
	const Renderer3DData& data = Renderer3D::GetData();
	EXPECT_FALSE(data.MainCommandBuffer);
	EXPECT_FALSE(data.PBRPipeline || data.InstancedPipeline || data.SkinnedPipeline || data.WhiteTexture);
	EXPECT_TRUE(data.CameraUniformBuffers.empty() && data.LightUniformBuffers.empty() && data.ObjectUniformBuffers.Buffers.empty());
	EXPECT_TRUE(data.CustomPipelines.empty());
	EXPECT_EQ(data.ObjectUniformBuffers.Position, 0u);
	// The stored specification holds a shader reference of its own, so dropping the pipelines
	// alone would keep the shader alive.
	EXPECT_FALSE(data.PBRPipelineSpec.Shader);
	Renderer3D::Shutdown(); // a second one finds nothing
}

// What the first frame that needs it makes is asked of the device once: a device that cannot make
// it (here none at all) is not asked again at every draw, and what stands in its place is kept.
TEST_F(Renderer3DFrameTest, ObjectsMadeAtTheirFirstUseAreAskedForOnceEvenWhenTheDeviceCannotMakeThem)
{
	Renderer3DData& data = Renderer3D::GetData();
	data.MeshPipelinesMade = false; // and nothing made, unlike the fixture's fakes
	data.PBRShader = nullptr;
	data.PBRPipeline = nullptr;
	// Kept refers to the field in the renderer's data itself, so the loop can put a pipeline there
	// between two calls of Prepare.
	struct Case { const char* Name; void (*Prepare)(); Ref<Pipeline>& Kept; };
	for (const Case& c : { Case{ "mesh", &Renderer3D::PrepareMeshDrawing, data.PBRPipeline },
			 Case{ "transparency", &Renderer3D::PrepareTransparentDrawing, data.OITPipeline },
			 Case{ "environment", &Renderer3D::PrepareEnvironment, data.SkyboxPipeline },
			 Case{ "tone map", &Renderer3D::PrepareTransparentTonemap, data.TonemapPipeline } })
	{
		c.Prepare();
		EXPECT_FALSE(c.Kept) << c.Name << ": the device made nothing";
		c.Kept = NamedPipeline(c.Name);
		c.Prepare();
		ASSERT_TRUE(c.Kept) << c.Name << " was asked for again";
		EXPECT_EQ(c.Kept->GetSpecification().DebugName, c.Name);
	}
	EXPECT_FALSE(Renderer3D::GetTerrainShader());
	// The same trick for the getter: the first call found nothing, and the second must return what
	// was put there since.
	data.TerrainShader = Ref<FakeShader>::Create("Terrain");
	EXPECT_EQ(Renderer3D::GetTerrainShader(), data.TerrainShader) << "the terrain shader was asked for again";
}

}
