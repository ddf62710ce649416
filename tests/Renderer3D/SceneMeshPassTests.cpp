// The scene's opaque mesh pass over the 3D renderer's fakes: which entities draw, how they batch,
// what culling and level of detail leave out.
#include "FakeRenderer3D.h"

#include "Scene/Components.h"
#include "SceneDrawing/SceneRenderQueries.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer/Renderer.h"

namespace Zelvane::Testing {

namespace {
	// Each test gets a frame and a 3D scene already begun, fills the scene through AddMesh,
	// submits it with Draw, then reads the fake command list, the fake buffers and the renderer's
	// counters.
	class SceneMeshPassTest : public FakeRenderer3DTest
	{
	protected:
		void SetUp() override
		{
			FakeRenderer3DTest::SetUp();
			Renderer::BeginFrame();
			Renderer3D::BeginScene(ViewProjection, Camera);
		}

		// The default alpha makes the mesh opaque, and a null mesh is accepted so that a test can
		// submit one. Tests go on editing the components through the returned entity, before or
		// between draws.
		Entity AddMesh(const glm::vec3& position, const Ref<Mesh>& mesh, float alpha = 1.0f)
		{
			Entity entity = Scene->CreateEntity();
			entity.GetComponent<TransformComponent>().Translation = position;
			auto& component = entity.AddComponent<MeshComponent>();
			component.MeshRef = mesh;
			component.BaseMaterial.Albedo.a = alpha;
			return entity;
		}
		// Recorded calls add up over repeated draws, so a test that looks at one later draw clears
		// Commands->Calls first.
		void Draw() { SceneRenderer::SubmitOpaqueMeshes(*Scene, ExtractFrustumPlanes(ViewProjection), Camera, Projection); }
		size_t Indirect() const { return Commands->Count("DrawIndexedIndirect"); }
		// The space at the end keeps DrawIndexedIndirect out of the count; a single draw is
		// recorded as "DrawIndexed 9", for instance.
		size_t Single() const { return Commands->Count("DrawIndexed "); }

		// The camera at z = 10 looking down -z.
		const glm::vec3 Camera{ 0.0f, 0.0f, 10.0f };
		const glm::mat4 Projection = glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f);
		// Members initialise in order of declaration, so this has to stay below Camera and
		// Projection.
		const glm::mat4 ViewProjection = Projection * glm::lookAt(Camera, glm::vec3(0.0f), glm::vec3(0, 1, 0));
		Ref<Zelvane::Scene> Scene = Ref<Zelvane::Scene>::Create();
		Ref<Mesh> Box = Ref<Mesh>::Create(ThreePartMesh());
	};
}

TEST_F(SceneMeshPassTest, EqualMeshesAndMaterialsBecomeOneInstancedBatch)
{
	const Entity a = AddMesh({ -1, 0, 0 }, Box), b = AddMesh({ 1, 0, 0 }, Box);
	AddMesh({ 0, 1, 0 }, Box).GetComponent<MeshComponent>().BaseMaterial.Roughness = 0.9f; // a batch of its own
	Draw();
	EXPECT_EQ(Indirect(), 1u);
	EXPECT_EQ(Single(), 1u);
	// The batch's instances carry both entities; view order walks the pool from its end.
	const auto& instances = InstanceBuffers[0]->Bytes;
	// An instance takes 80 bytes with its entity id at byte 64, so the second id lies at byte 144.
	// Comparing sets leaves the order of the two open.
	const std::set<int> ids = { ReadAt<int32_t>(instances, 64), ReadAt<int32_t>(instances, 80 + 64) };
	EXPECT_EQ(ids, (std::set<int>{ int(a.GetHandle()), int(b.GetHandle()) }));
}

TEST_F(SceneMeshPassTest, TranslucentAndCulledMeshesAreLeftOutAndCounted)
{
	AddMesh({ 0, 0, 0 }, Box, 0.998f);
	// NaN fails every ordered comparison, so this alpha must not pass as opaque.
	AddMesh({ 0, 0, 0 }, Box, std::nanf(""));
	AddMesh({ 0, 0, 0 }, Box, 0.999f);
	AddMesh({ 0, 0, 40 }, Box); // behind the camera
	AddMesh({ 0, 0, 0 }, nullptr);
	Entity hidden = AddMesh({ 0, 0, 0 }, Box);
	// The mask has 32 bits and 37 modulo 32 is 5, the bit cleared below.
	hidden.GetComponent<IDComponent>().Layer = 37; // layer 5
	Scene->RenderLayerMask = ~(1u << 5);
	// The counter is compared with its value before the draw, not with zero.
	const uint32_t culled = Renderer3D::GetData().CulledObjectCount;
	Draw();
	EXPECT_EQ(Single() + Indirect(), 1u);
	// Only the mesh behind the camera counts as culled; the translucent, null and masked ones are
	// skipped without counting.
	EXPECT_EQ(Renderer3D::GetData().CulledObjectCount, culled + 1);
}

TEST_F(SceneMeshPassTest, CustomShaderMaterialsDrawSingly)
{
	auto material = Ref<Material>::Create();
	material->ResolvedShader = Ref<FakeShader>::Create("Glow");
	for (float x : { -1.0f, 1.0f })
		AddMesh({ x, 0, 0 }, Box).GetComponent<MeshComponent>().BaseMaterial.Material = material;
	Draw();
	// The same mesh and material would share one indirect draw if the material had no shader of
	// its own.
	EXPECT_EQ(Indirect(), 0u);
	EXPECT_EQ(Single(), 2u);
}

TEST_F(SceneMeshPassTest, MaterialSlotsChooseTheMaterialPerSubmesh)
{
	auto clear = Ref<Material>::Create();
	clear->Albedo.a = 0.5f; // submesh 1's slot is translucent: drawn by the transparent pass
	auto red = Ref<Material>::Create();
	red->Albedo = { 1, 0, 0, 1 };
	Entity entity = AddMesh({ 0, 0, 0 }, Box);
	auto& component = entity.GetComponent<MeshComponent>();
	// Slot 0 stays without a material, so submesh 0 falls back to values whose albedo green is 1,
	// while red's is 0.
	component.MaterialSlots.resize(3);
	component.MaterialSlots[1].Material = clear;
	component.MaterialSlots[2].Material = red;
	Draw();
	// Submeshes 0 (own slot) and 2 (red) draw, each alone in its batch.
	EXPECT_EQ(Single(), 2u);
	// The set leaves the draw order open, yet two equal values would collapse into one and fail
	// the comparison.
	std::set<float> reds;
	for (uint32_t i = 0; i < 2; i++)
		reds.insert(ReadAt<float>(ObjectBuffers[i]->Bytes, 64 + 4)); // albedo green
	EXPECT_EQ(reds, (std::set<float>{ 0.0f, 1.0f }));
}

TEST_F(SceneMeshPassTest, LevelOfDetailPicksByScreenSizeAndCullsBelowTheLast)
{
	Entity entity = AddMesh({ 0, 0, 0 }, Box);
	auto& group = entity.AddComponent<LODGroupComponent>();
	// The last number is the threshold: 0.15 misses level 0's 0.5 but reaches level 1's 0.1.
	group.Levels = { { 0, 0, 0.5f }, { 0, 2, 0.1f } };
	// Half diagonal 0.866 at distance 10 times cot(30 degrees): about 0.15, so level 1 (submesh 2).
	const uint32_t changes = Renderer3D::GetData().LodChangeCount;
	Draw();
	EXPECT_EQ(group.CurrentLevel, 1);
	EXPECT_EQ(Commands->Calls.back(), "DrawIndexed 9");
	Draw();
	EXPECT_EQ(Renderer3D::GetData().LodChangeCount, changes + 1) << "a change counts once";

	// At distance 50 the size is 0.866 x 1.732 / 50, about 0.03 and below the last threshold. The
	// far plane is at 100, so the level of detail culls it, not the frustum.
	entity.GetComponent<TransformComponent>().Translation = { 0, 0, -40 }; // too small on screen
	const uint32_t culled = Renderer3D::GetData().CulledObjectCount;
	Commands->Calls.clear();
	Draw();
	EXPECT_EQ(group.CurrentLevel, -1);
	EXPECT_EQ(Renderer3D::GetData().CulledObjectCount, culled + 1);
	EXPECT_TRUE(Commands->Calls.empty());

	// An orthographic projection measures world size, whatever the distance.
	const glm::mat4 ortho = glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, 0.1f, 100.0f);
	SceneRenderer::SubmitOpaqueMeshes(*Scene, ExtractFrustumPlanes(ortho * glm::lookAt(Camera, glm::vec3(0.0f), glm::vec3(0, 1, 0))), Camera, ortho);
	EXPECT_EQ(group.CurrentLevel, -1); // 0.866 x 0.1 below 0.1
	// The size of 0.087 now lies between 0.05 and 0.5, so level 1 returns without the entity
	// moving.
	group.Levels[1].Threshold = 0.05f;
	SceneRenderer::SubmitOpaqueMeshes(*Scene, ExtractFrustumPlanes(ortho * glm::lookAt(Camera, glm::vec3(0.0f), glm::vec3(0, 1, 0))), Camera, ortho);
	EXPECT_EQ(group.CurrentLevel, 1);
}

TEST_F(SceneMeshPassTest, SkinnedMeshesGoThroughTheSkinnedPathWithTheAnimatorsBones)
{
	Entity entity = AddMesh({ 0, 0, 0 }, Ref<Mesh>::Create(ThreePartMesh(false, true)));
	// A matrix other than the identity shows that the uploaded bones are the animator's and not a
	// default.
	entity.AddComponent<AnimatorComponent>().BoneMatrices = { glm::mat4(3.0f) };
	Draw();
	EXPECT_EQ(Commands->Count("BindPipeline Renderer3D-PBR-Skinned"), 1u);
	EXPECT_EQ(ReadAt<glm::mat4>(BoneBuffers[0]->Bytes, 0), glm::mat4(3.0f));
}

}
