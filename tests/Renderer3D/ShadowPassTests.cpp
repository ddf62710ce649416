// The scene's shadow passes and the scene block over the fake device: which passes run, which
// lights get slots, which meshes cast, and the 960 bytes the shaders read.
#include "FakeDeviceRow.h"

#include "Scene/Components.h"
#include "SceneDrawing/SceneRenderQueries.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer2D/Renderer2D.h"

#include <glm/gtc/matrix_transform.hpp>

namespace Zelvane::Testing {

namespace {
	// Checks shadow rendering by what it records and uploads, with no pixels drawn. Most tests
	// fill a scene with AddMesh and AddLight, run SceneRenderer::RenderShadowMaps with the fixed
	// camera, then read the pass names, depth clears, draws per pass or uniform bytes. Others call
	// the Renderer3D shadow functions directly to pin down a single pass, the buffer pool or the
	// upload rules. The recorded calls and clears accumulate, so a test that renders twice empties
	// them in between.
	class ShadowPassTest : public FakeDeviceRenderer3DTest
	{
	protected:
		explicit ShadowPassTest(RendererAPIType api = RendererAPIType::OpenGL) : FakeDeviceRenderer3DTest(api) {}

		Entity AddMesh(const glm::vec3& position, uint32_t layer = 0)
		{
			Entity entity = Scene->CreateEntity();
			entity.GetComponent<TransformComponent>().Translation = position;
			entity.GetComponent<IDComponent>().Layer = layer;
			entity.AddComponent<MeshComponent>().MeshRef = Box;
			return entity;
		}
		template<typename Light>
		Light& AddLight(const glm::vec3& position, const glm::vec3& rotation = glm::vec3(0.0f))
		{
			// The light component comes back by reference, so a test can change its mask, angle or
			// range in place before it renders.
			Entity entity = Scene->CreateEntity();
			entity.GetComponent<TransformComponent>().Translation = position;
			entity.GetComponent<TransformComponent>().Rotation = rotation;
			return entity.AddComponent<Light>();
		}
		// The caster draws between each pass's begin and end.
		std::vector<size_t> DrawsPerPass() const
		{
			std::vector<size_t> draws;
			for (const auto& call : Renderer3D::GetData().MainCommandBuffer.As<PassRecordingCommandBuffer>()->Calls)
			{
				// Each begin opens a new count and each draw raises the latest one, so begin,
				// draw, begin gives { 1, 0 }. A draw before the first begin belongs to no pass and
				// is ignored.
				if (call.starts_with("BeginRenderPass"))
					draws.push_back(0);
				else if (call.starts_with("DrawIndexed") && !draws.empty())
					draws.back()++;
			}
			return draws;
		}
		const std::vector<uint8_t>& SceneBytes() { return Bytes(Renderer3D::GetData().SceneUniformBuffer); }

		// Looking down -z from z = 10; the lights below point down -z too (their third column).
		const glm::mat4 CameraViewProjection = glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 50.0f) *
			glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0.0f), glm::vec3(0, 1, 0));
		Ref<Zelvane::Scene> Scene = Ref<Zelvane::Scene>::Create();
		// Every entity from AddMesh refers to this one mesh, so a change to its source reaches
		// them all.
		Ref<Mesh> Box = Ref<Mesh>::Create(ThreePartMesh());
	};

	// Runs the same fixture once per graphics API. The parameter can be read in the constructor
	// because gtest sets it before it makes the fixture, and the base needs the API that early.
	class SceneBlockTest : public ShadowPassTest, public ::testing::WithParamInterface<RendererAPIType>
	{
	protected:
		SceneBlockTest() : ShadowPassTest(GetParam()) {}
	};

	// Pass order fixes the indices used below: cascades at 0 to 3, spot slots at 4 to 7, point
	// faces at 8 to 13.
	const std::vector<std::string> FourteenPasses = {
		"DirectionalShadowCascade", "DirectionalShadowCascade", "DirectionalShadowCascade", "DirectionalShadowCascade",
		"SpotShadow", "SpotShadow", "SpotShadow", "SpotShadow",
		"PointShadowFace", "PointShadowFace", "PointShadowFace", "PointShadowFace", "PointShadowFace", "PointShadowFace",
	};
	const glm::vec3 Down(glm::radians(180.0f), 0.0f, 0.0f); // third column (0, 0, -1)
}

TEST_F(ShadowPassTest, FourteenPassesRunInOrderWithOrWithoutLights)
{
	AddMesh({ 0, 0, 0 });
	SceneRenderer::RenderShadowMaps(*Scene, CameraViewProjection);
	EXPECT_EQ(Commands().Passes(), FourteenPasses);
	EXPECT_EQ(DrawsPerPass(), std::vector<size_t>(14, 0)) << "no light: nothing casts";
	EXPECT_EQ(Commands().Count("EndRenderPass"), 14u);

	// Without this the fourteen empty passes of the first render would stay at the front of the
	// counts.
	Commands().Calls.clear();
	AddLight<DirectionalLightComponent>({ 0, 0, 20 }, Down);
	AddLight<SpotLightComponent>({ 0, 0, 5 }, Down);
	AddLight<PointLightComponent>({ 0, 3, 0 });
	SceneRenderer::RenderShadowMaps(*Scene, CameraViewProjection);
	EXPECT_EQ(Commands().Passes(), FourteenPasses);
	const std::vector<size_t> draws = DrawsPerPass();
	EXPECT_GE(draws[0] + draws[1] + draws[2] + draws[3], 1u) << "a cascade holds the box";
	// The only spot takes slot 0, which is pass 4.
	EXPECT_EQ(draws[4], 1u);
	EXPECT_EQ(draws[5] + draws[6] + draws[7], 0u) << "slots without a light draw nothing";
	// Faces follow the cube map order +X, -X, +Y, -Y, +Z, -Z, so -Y is face 3 and pass 11. The
	// light stands at y = 3 with the box at the origin beneath it.
	EXPECT_EQ(draws[8 + 3], 1u) << "the -Y face of a light above the box";
	EXPECT_TRUE(SceneDrawingState::Of(*Scene).ShadowCasterValid);
}

// The shadow targets wait for a scene with meshes or a light that casts: until then no pass runs
// (an idle slot would only keep a map that nothing samples). The light's own frame makes them at
// its first casting slot, so the cascades' idle passes before it are left out once.
TEST_F(ShadowPassTest, WithoutMeshesTheTargetsWaitForALightThatCasts)
{
	SceneRenderer::RenderShadowMaps(*Scene, CameraViewProjection);
	EXPECT_TRUE(Commands().Passes().empty());
	EXPECT_EQ(Commands().Count("EndRenderPass"), 0u);
	EXPECT_FALSE(Renderer3D::GetData().CascadeFramebuffers[0]);

	AddLight<SpotLightComponent>({ 0, 0, 5 }, Down);
	SceneRenderer::RenderShadowMaps(*Scene, CameraViewProjection);
	// Ten passes remain: the four spot slots and the six point faces, the latter idle but now with
	// targets to run on.
	EXPECT_EQ(Commands().Passes(), std::vector<std::string>(FourteenPasses.begin() + 4, FourteenPasses.end()));
	EXPECT_EQ(Commands().Count("EndRenderPass"), 10u);
	EXPECT_TRUE(Renderer3D::GetData().CascadeFramebuffers[0] && Renderer3D::GetData().ShadowDepthPipeline);

	// The scene still has no mesh, yet the cascades run too, since their targets were made in the
	// frame before.
	Commands().Calls.clear();
	SceneRenderer::RenderShadowMaps(*Scene, CameraViewProjection);
	EXPECT_EQ(Commands().Passes(), FourteenPasses);
}

TEST_F(ShadowPassTest, OnlySlotsWithALightOrACasterClearTheirMaps)
{
	AddMesh({ 0, 0, 0 });
	SceneRenderer::RenderShadowMaps(*Scene, CameraViewProjection);
	// The passes still run here, so a pass that runs and a map that is cleared are separate
	// matters.
	EXPECT_EQ(Commands().DepthClears, std::vector<bool>(14, false)) << "no light: no map is sampled, none is cleared";

	Commands().Calls.clear();
	Commands().DepthClears.clear();
	AddLight<DirectionalLightComponent>({ 0, 0, 20 }, Down);
	AddLight<SpotLightComponent>({ 0, 0, 5 }, Down);
	AddLight<PointLightComponent>({ 0, 3, 0 });
	SceneRenderer::RenderShadowMaps(*Scene, CameraViewProjection);
	// The box reaches only some of the cascades and faces, but the shaders sample every map of a
	// lit slot, and depths left from an earlier frame would cast shadows that are no longer there.
	std::vector<bool> expected(14, true);
	expected[5] = expected[6] = expected[7] = false; // the spot slots without a light
	EXPECT_EQ(Commands().DepthClears, expected) << "a lit slot clears even where nothing casts into it";
	EXPECT_EQ(Commands().Passes(), FourteenPasses);

	Commands().Calls.clear();
	Commands().DepthClears.clear();
	// Goes around the scene to show that a caster alone brings the clear, even in slot 2, which
	// has no light. The second caster must join the pass already begun: one clear, one end, two
	// draws.
	Renderer3D::BeginSpotShadow(2, glm::mat4(1.0f));
	Renderer3D::SubmitShadowCaster(ThreePartMesh(), glm::mat4(1.0f), -1);
	Renderer3D::SubmitShadowCaster(ThreePartMesh(), glm::mat4(1.0f), -1);
	Renderer3D::EndShadowPass();
	EXPECT_EQ(Commands().DepthClears, std::vector<bool>{ true }) << "a pass drawn into clears whatever its matrix";
	EXPECT_EQ(Commands().Count("EndRenderPass"), 1u);
	EXPECT_EQ(DrawsPerPass(), std::vector<size_t>{ 2 });
}

TEST_F(ShadowPassTest, TheFirstFourShadowedSpotsGetTheSlots)
{
	for (int i = 0; i < 5; i++)
		AddLight<SpotLightComponent>({ float(i), 0, 5 }, Down);
	// A sixth spot that casts no shadow must not take a slot.
	AddLight<SpotLightComponent>({ 9, 0, 5 }, Down).CastShadows = false;
	SceneRenderer::RenderShadowMaps(*Scene, CameraViewProjection);
	EXPECT_EQ(SceneDrawingState::Of(*Scene).SpotShadowSlots.size(), 4u);
	std::set<int32_t> slots;
	for (const auto& [entity, slot] : SceneDrawingState::Of(*Scene).SpotShadowSlots)
		slots.insert(slot);
	// A set drops duplicates, so finding all four numbers beside a map of size 4 proves that no
	// two lights share a slot.
	EXPECT_EQ(slots, (std::set<int32_t>{ 0, 1, 2, 3 }));
}

TEST_F(ShadowPassTest, ACasterOnLayer3DrawsOnlyIntoASpotWhoseMaskHasBit3)
{
	AddMesh({ 0, 0, 0 }, 3);
	SpotLightComponent& spot = AddLight<SpotLightComponent>({ 0, 0, 5 }, Down);
	// All bits but bit 3, so the caster on layer 3 is hidden from this light although it stands in
	// its cone.
	spot.CullingMask = ~(1u << 3);
	SceneRenderer::RenderShadowMaps(*Scene, CameraViewProjection);
	EXPECT_EQ(DrawsPerPass()[4], 0u);
	EXPECT_EQ(Scene->ShadowLayerMask, 0xFFFFFFFFu) << "left at the last point face's mask";

	spot.CullingMask = 1u << 3;
	Commands().Calls.clear();
	SceneRenderer::RenderShadowMaps(*Scene, CameraViewProjection);
	EXPECT_EQ(DrawsPerPass()[4], 1u);
}

TEST_F(ShadowPassTest, ASubmeshCastsTheWholeMeshCulledByItsOwnBox)
{
	Entity entity = AddMesh({ 0, 0, 0 });
	entity.GetComponent<MeshComponent>().SubmeshIndex = 2;
	AddLight<SpotLightComponent>({ 0, 0, 5 }, Down);
	SceneRenderer::RenderShadowMaps(*Scene, CameraViewProjection);
	EXPECT_EQ(DrawsPerPass()[4], 1u);
	// The three parts have 6, 3 and 9 indices, 18 together; the chosen part alone would draw 9.
	EXPECT_EQ(Commands().Count("DrawIndexed 18"), 1u) << "all indices, whatever SubmeshIndex says";

	// Submesh 2's box moved out of the spot's cone culls the caster although the mesh is in it.
	Box->Source->SubmeshBounds.resize(3);
	Box->Source->SubmeshBounds[2] = { glm::vec3(40, 40, 0), glm::vec3(41, 41, 1) };
	Commands().Calls.clear();
	SceneRenderer::RenderShadowMaps(*Scene, CameraViewProjection);
	EXPECT_EQ(DrawsPerPass()[4], 0u);
}

TEST_F(ShadowPassTest, CasterBuffersComeFromAPoolThatTheNextFrameReuses)
{
	Renderer3DData& data = Renderer3D::GetData();
	const auto mesh = ThreePartMesh();
	Renderer3D::PrepareShadowTargets(); // as a scene with meshes has them
	// Puts the pool back to its start without freeing its buffers. Each caster then takes the next
	// one, as the draws of one pass need their own matrices at the same time.
	Renderer3D::ResetShadowAllocation();
	Renderer3D::BeginSpotShadow(0, glm::mat4(1.0f));
	for (int i = 0; i < 6; i++)
		Renderer3D::SubmitShadowCaster(mesh, glm::translate(glm::mat4(1.0f), glm::vec3(float(i))), -1);
	Renderer3D::EndShadowPass();
	ASSERT_EQ(data.ShadowObjectBuffers.size(), 6u);
	const auto first = data.ShadowObjectBuffers;

	Renderer3D::ResetShadowAllocation();
	// Four casters after six write the matrices 2 to 5 into buffers 0 to 3, so buffer 3 ends with
	// 5, while buffers 4 and 5 are not touched.
	for (int i = 0; i < 4; i++)
		Renderer3D::SubmitShadowCaster(mesh, glm::mat4(float(i + 2)), -1);
	EXPECT_EQ(data.ShadowObjectBuffers, first) << "nothing new made";
	EXPECT_EQ(data.ShadowObjectBufferCount, 4u);
	EXPECT_EQ(ReadAt<glm::mat4>(Bytes(first[3]), 0), glm::mat4(5.0f));
	EXPECT_EQ(ReadAt<glm::mat4>(Bytes(first[5]), 0), glm::translate(glm::mat4(1.0f), glm::vec3(5.0f))) << "the unused tail keeps its bytes";
}

TEST_F(ShadowPassTest, CasterDrawsBindTheDepthPipelineTheLightAndTheModel)
{
	Renderer3D::BeginPointShadowFace(5, glm::mat4(2.0f));
	// The begin was asked for before this clear and still appears in the expected calls, because
	// it is put off until a caster arrives.
	Commands().Calls.clear();
	Renderer3D::SubmitShadowCaster(ThreePartMesh(true), glm::mat4(1.0f), -1);
	const std::vector<std::string> one = { "BindPipeline Renderer3D-ShadowDepth", "BindUniformBuffer 0", "BindUniformBuffer 1",
		"BindVertexBuffer", "BindIndexBuffer" };
	std::vector<std::string> expected = { "BeginRenderPass PointShadowFace" }; // recorded at the first caster
	// One draw per part, each with the full set of bindings, since every placed part has its own
	// model matrix in uniform buffer 1.
	for (const char* draw : { "DrawIndexed 6", "DrawIndexed 3", "DrawIndexed 9" })
	{
		expected.insert(expected.end(), one.begin(), one.end());
		expected.push_back(draw);
	}
	EXPECT_EQ(Commands().Calls, expected) << "placed submeshes draw one by one";
	const Renderer3DData& data = Renderer3D::GetData();
	EXPECT_EQ(data.ActiveShadowUniformBuffer, data.PointShadowUniformBuffers[5]);
	// Buffer 1 belongs to the second part, whose placement is a shift by 2 in x; the caster's own
	// transform is identity and adds nothing.
	EXPECT_EQ(ReadAt<glm::mat4>(Bytes(data.ShadowObjectBuffers[1]), 0), glm::translate(glm::mat4(1.0f), glm::vec3(2, 0, 0)));
	// The light matrix is corrected for the API's clip space on its way into the buffer, so the
	// bytes are compared with the corrected matrix.
	EXPECT_EQ(ReadAt<glm::mat4>(Bytes(data.PointShadowUniformBuffers[5]), 0), ClipSpaceCorrection(glm::mat4(2.0f)));
}

// The scene block after a frame with one light of each kind, on OpenGL and Direct3D 12.
TEST_P(SceneBlockTest, TheSceneBlockCarriesEachKindsMatrices)
{
	const bool openGL = GetParam() == RendererAPIType::OpenGL;
	AddMesh({ 0, 0, 0 });
	AddLight<DirectionalLightComponent>({ 0, 0, 20 }, Down);
	SpotLightComponent& spot = AddLight<SpotLightComponent>({ 0, 0, 5 }, Down);
	spot.OuterAngle = 25.0f;
	AddLight<PointLightComponent>({ 0, 3, 0 }).Range = 8.0f;
	Scene->Environment.Ambient = { 0.1f, 0.2f, 0.3f };
	SceneRenderer::RenderShadowMaps(*Scene, CameraViewProjection);

	const auto& bytes = SceneBytes();
	// The matrices fix the offsets: four cascades fill 0 to 255, four spots start at 272, six
	// point faces at 272 + 4 * 64 = 528 and end at 528 + 6 * 64 = 912, where the point light's
	// position follows.
	ASSERT_EQ(bytes.size(), 960u);
	const glm::mat4 cascade0 = ComputeCascadeMatrix(CameraViewProjection, { 0, 0, -1 }, 0.0f, 0.03125f);
	// Compares only the translation column, and with a tolerance, as the cascade is fitted by
	// floating-point work.
	EXPECT_NEAR(glm::length(ReadAt<glm::mat4>(bytes, 0)[3] - ClipSpaceCorrection(cascade0)[3]), 0.0f, 1e-4f);
	EXPECT_EQ(ReadAt<float>(bytes, 256), 1.0f);
	EXPECT_EQ(ReadAt<float>(bytes, 260), 0.0015f);
	// Scale and offset that take clip depth to the 0 to 1 of the shadow map. OpenGL's depth runs
	// from -1 to 1, so d * 0.5 + 0.5 is needed; Direct3D 12 already has 0 to 1 and keeps d * 1 +
	// 0.
	EXPECT_EQ(ReadAt<float>(bytes, 264), openGL ? 0.5f : 1.0f);
	EXPECT_EQ(ReadAt<float>(bytes, 268), openGL ? 0.5f : 0.0f);
	EXPECT_NE(ReadAt<glm::mat4>(bytes, 272), ClipSpaceCorrection(glm::mat4(1.0f))) << "slot 0 has its spot";
	EXPECT_EQ(ReadAt<glm::mat4>(bytes, 272 + 64), ClipSpaceCorrection(glm::mat4(1.0f))) << "slot 1 keeps identity";
	glm::mat4 faces[6];
	float nearPlane, farPlane;
	glm::vec3 min, max;
	// Repeats the fit with the light's range of 8 and the scene's bounds to get the expected
	// faces. The far plane found here is also what the block must hold at 924, so that stored
	// depths and the shader's distances use one scale.
	ComputeSceneBounds(Scene->Registry, min, max);
	FitShadowNearFar({ 0, 3, 0 }, min, max, 8.0f, true, nearPlane, farPlane);
	ComputePointShadowMatrices({ 0, 3, 0 }, nearPlane, farPlane, faces);
	for (int f = 0; f < 6; f++)
		EXPECT_EQ(ReadAt<glm::mat4>(bytes, 528 + 64 * f), ClipSpaceCorrection(faces[f])) << f;
	EXPECT_EQ(ReadAt<glm::vec3>(bytes, 912), glm::vec3(0, 3, 0));
	EXPECT_EQ(ReadAt<float>(bytes, 924), farPlane);
	EXPECT_EQ(ReadAt<float>(bytes, 928), 0.0f) << "no environment";
	EXPECT_EQ(ReadAt<float>(bytes, 936), 4.0f);
	EXPECT_EQ(ReadAt<glm::vec3>(bytes, 944), glm::vec3(0.1f, 0.2f, 0.3f));
	EXPECT_EQ(ReadAt<float>(bytes, 956), 0.0f);
}
INSTANTIATE_TEST_SUITE_P(Apis, SceneBlockTest, ::testing::Values(RendererAPIType::OpenGL, RendererAPIType::DirectX12));

TEST_F(ShadowPassTest, CascadesSwitchedOffStillUploadAndSettersAloneUploadNothing)
{
	const Ref<UniformBuffer>& buffer = Renderer3D::GetData().SceneUniformBuffer;
	const glm::mat4 matrices[4] = { glm::mat4(2.0f), glm::mat4(3.0f), glm::mat4(4.0f), glm::mat4(5.0f) };
	Renderer3D::SetCascadeMatrices(matrices, true);
	// Switching off still uploads; otherwise the shader would go on reading the enabled flag of
	// the call before. The matrices go along: the fourth one, at 3 * 64 = 192, is still 5.
	Renderer3D::SetCascadeMatrices(matrices, false);
	EXPECT_EQ(Uploads(buffer), 2u);
	EXPECT_EQ(ReadAt<float>(Bytes(buffer), 256), 0.0f);
	EXPECT_EQ(ReadAt<glm::mat4>(Bytes(buffer), 192), glm::mat4(5.0f));

	// These two setters only store their values. Whoever calls them last in a frame needs a matrix
	// setter after them, as the spot call below, to bring the values to the shader.
	Renderer3D::SetEnvironment(nullptr, 2.5f, 0.75f);
	Renderer3D::SetAmbientColor({ 1, 2, 3 });
	EXPECT_EQ(Uploads(buffer), 2u) << "until the next Set";
	EXPECT_EQ(ReadAt<float>(Bytes(buffer), 932), 0.0f);
	const glm::mat4 spots[4] = { glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f) };
	Renderer3D::SetSpotShadowMatrices(spots);
	EXPECT_EQ(Uploads(buffer), 3u);
	EXPECT_EQ(ReadAt<float>(Bytes(buffer), 932), 2.5f);
	EXPECT_EQ(ReadAt<float>(Bytes(buffer), 940), 0.75f);
	EXPECT_EQ(ReadAt<glm::vec3>(Bytes(buffer), 944), glm::vec3(1, 2, 3));
}

TEST_F(ShadowPassTest, TheScenesPostProcessBlockReachesTheToneMapPass)
{
	Scene->PostProcess.TonemapMode = 2;
	Scene->PostProcess.BloomThreshold = 0.5f;
	// Rendering the shadow maps also takes over the scene's post-process settings, so they are in
	// place before the tone-map pass. The integer mode 2 arrives as the float 2.0, at byte 16 of
	// the uploaded block.
	SceneRenderer::RenderShadowMaps(*Scene, CameraViewProjection);
	const Renderer3DData& data = Renderer3D::GetData();
	EXPECT_EQ(data.PostProcess.TonemapMode, 2.0f);
	EXPECT_EQ(data.PostProcess.BloomThreshold, 0.5f);
	const auto& uploaded = Bytes(data.LatestPostProcessBuffer());
	EXPECT_EQ(ReadAt<float>(uploaded, 16), 2.0f);
	EXPECT_EQ(ReadAt<float>(uploaded, 0), 0.5f);
}

}
