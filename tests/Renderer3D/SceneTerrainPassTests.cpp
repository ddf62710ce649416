// Terrains and foliage over the 3D renderer's fakes: levels of detail by distance, what masks
// and missing materials leave out, foliage fading towards its draw distance.
#include "FakeRenderer3D.h"

#include "Content/TerrainAsset.h"
#include "Content/TerrainComponents.h"
#include "Scene/Components.h"
#include "SceneDrawing/SceneRenderQueries.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer/Renderer.h"

namespace Zelvane::Testing {

namespace {
	// Index counts of a chunk mesh side samples wide: the grid and the four skirts.
	size_t ChunkIndices(size_t side) { return (side - 1) * (side - 1) * 6 + 4 * (side - 1) * 12; }

	// Drives terrain and foliage submission without a GPU and reads the outcome from the recorded
	// draw calls and the bytes of the fake buffers. A test adds a flat one-chunk terrain, adjusts
	// its components, then calls Draw, which begins a scene and submits terrains before foliage.
	// The terrain shader reaches the assets through a hook on TerrainAsset, set before each test
	// and cleared after it. Recorded calls pile up across draws, so a test that draws again clears
	// them first.
	class SceneTerrainPassTest : public FakeRenderer3DTest
	{
	protected:
		void SetUp() override
		{
			FakeRenderer3DTest::SetUp();
			Renderer3D::GetData().TerrainShader = Ref<FakeShader>::Create("Terrain");
			// With the flag set the fake counts as the shader already made, so it stays in place
			// when the getter is asked for it.
			Renderer3D::GetData().TerrainShaderMade = true;
			TerrainAsset::SetShaderSource(&Renderer3D::GetTerrainShader);
			Renderer::BeginFrame();
		}
		void TearDown() override
		{
			// The hook is static and outlives the fixture, so it is cleared before the base takes
			// the renderer down.
			TerrainAsset::SetShaderSource(nullptr);
			FakeRenderer3DTest::TearDown();
		}

		// One chunk of 32 cells over 32 units.
		Entity AddTerrain(int32_t levels)
		{
			Ref<TerrainAsset> terrain = Ref<TerrainAsset>::Create();
			// 33 samples a side bound 32 cells, so a cell is one unit wide and Heights needs 33 *
			// 33 entries.
			terrain->Resolution = 33;
			terrain->Size = 32.0f;
			terrain->Heights.assign(33 * 33, 0.0f);
			terrain->LODCount = levels;
			GiveBuffers(*terrain);
			Entity entity = Scene->CreateEntity();
			entity.AddComponent<TerrainComponent>().TerrainRef = terrain;
			return entity;
		}
		// The chunk meshes get the fakes' buffers, which the submission needs to draw them.
		static void GiveBuffers(TerrainAsset& terrain)
		{
			// Update and FinishChunks come first because the loop below can only give buffers to
			// chunks and levels that exist by then.
			terrain.Update();
			terrain.FinishChunks();
			for (TerrainChunk& chunk : terrain.Chunks)
				for (Ref<MeshSource>& lod : chunk.LODs)
				{
					lod->VertexBuffer = Ref<FakeVertexBuffer>::Create();
					lod->IndexBuffer = Ref<FakeIndexBuffer>::Create(uint32_t(lod->Indices.size()));
				}
		}
		void Draw(const glm::vec3& camera)
		{
			// The camera looks at the origin with y up. It must not stand straight above the
			// origin, where the view direction would be parallel to the up vector; hence the 1 in
			// z of { 0, 20, 1 }.
			const glm::mat4 viewProjection = Projection * glm::lookAt(camera, glm::vec3(0.0f), glm::vec3(0, 1, 0));
			Renderer3D::BeginScene(viewProjection, camera);
			SceneRenderer::SubmitTerrains(*Scene, ExtractFrustumPlanes(viewProjection), camera, false);
			SceneRenderer::SubmitFoliage(*Scene, camera);
		}
		size_t Draws() const { return Commands->Count("DrawIndexed"); }

		const glm::mat4 Projection = glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 2000.0f);
		Ref<Zelvane::Scene> Scene = Ref<Zelvane::Scene>::Create();
	};
}

TEST_F(SceneTerrainPassTest, DistanceInBandsOfFourChunksPicksTheLevel)
{
	struct Case
	{
		// The finest level is 33 samples wide and each further one halves the cells: 33, 17, 9, 5.
		// Level 3 is thus 5 wide, with 4 * 4 * 6 + 4 * 4 * 12 = 288 indices, and a terrain of two
		// levels ends at 17.
		int32_t Levels;
		size_t Side; // of the level drawn
	};
	// At 3.9 bands: level 3 of four or more, the last of fewer.
	for (const Case& c : { Case{ 4, 5 }, Case{ 6, 5 }, Case{ 2, 17 } })
	{
		SCOPED_TRACE(c.Levels);
		Scene = Ref<Zelvane::Scene>::Create();
		const Entity entity = AddTerrain(c.Levels);
		const TerrainAsset& terrain = *entity.GetComponent<TerrainComponent>().TerrainRef;
		Commands->Calls.clear();
		Draw(glm::vec3(0.0f, 0.0f, 3.9f * 4.0f * 32.0f));
		ASSERT_EQ(terrain.Chunks.size(), 1u) << "built by the first submission";
		// A band is 4 * 32 = 128 units, so 3.9 bands are 499.2 units. They are measured from the
		// chunk's own centre, which the first draw from the origin's axis does not ensure.
		const glm::vec3 camera = terrain.Chunks[0].Center + glm::vec3(0.0f, 0.0f, 3.9f * 4.0f * 32.0f);
		Commands->Calls.clear();
		Draw(camera);
		ASSERT_EQ(Draws(), 1u);
		EXPECT_EQ(Commands->Calls.back(), "DrawIndexed " + std::to_string(ChunkIndices(c.Side)));
	}
}

TEST_F(SceneTerrainPassTest, NoMaterialOrAMaskedLayerDrawsNothing)
{
	Entity entity = AddTerrain(1);
	FoliageComponent& foliage = entity.AddComponent<FoliageComponent>();
	foliage.Prototypes.emplace_back().MeshRef = Ref<Mesh>::Create(ThreePartMesh());
	Draw({ 0, 20, 1 });
	EXPECT_GE(Draws(), 2u) << "the terrain and its foliage";

	Commands->Calls.clear();
	entity.GetComponent<IDComponent>().Layer = 3;
	// Clears bit 3 alone, so only layer 3 is hidden; terrain and foliage share the entity and
	// vanish together.
	Scene->RenderLayerMask = ~(1u << 3);
	Draw({ 0, 20, 1 });
	EXPECT_EQ(Draws(), 0u);

	Scene->RenderLayerMask = ~0u;
	Renderer3D::GetData().TerrainShader = nullptr;
	// The earlier draws had a shader to make a material with; the flag has it made anew, now
	// without one. Foliage is switched off so that its draws cannot hide the result.
	entity.GetComponent<TerrainComponent>().TerrainRef->MaterialDirty = true;
	foliage.Enabled = false;
	Commands->Calls.clear();
	Draw({ 0, 20, 1 });
	EXPECT_EQ(Draws(), 0u) << "no terrain shader, no material";
}

TEST_F(SceneTerrainPassTest, FoliageFadesOutTowardsItsDrawDistance)
{
	Entity entity = AddTerrain(1);
	FoliageComponent& foliage = entity.AddComponent<FoliageComponent>();
	FoliagePrototype& prototype = foliage.Prototypes.emplace_back();
	prototype.MeshRef = Ref<Mesh>::Create(ThreePartMesh());
	// Keeps the scatter from replacing the instances placed by hand below. Instances holds one
	// list per prototype, hence the double braces.
	foliage.NeedsScatter = false;
	FoliageInstance near, far;
	near.Position = { 0, 0, -81 };
	near.Scale = 2.0f;
	far.Position = { 0, 0, -90.5f };
	foliage.Instances = { { near, far } };
	entity.GetComponent<TerrainComponent>().Enabled = false;

	Draw({ 0, 0, 0 });
	ASSERT_EQ(Draws(), 1u) << "one instance left: a single draw";
	const glm::mat4 transform = ReadAt<glm::mat4>(ObjectBuffers[0]->Bytes, 0);
	// The length of the first column is the x scale: at distance 81 the fade is 0.5, so 2 * 0.5 =
	// 1. At 90.5 the other instance is already out of range.
	EXPECT_NEAR(glm::length(glm::vec3(transform[0])), 1.0f, 1e-4f) << "scale 2 at half fade";
	EXPECT_NEAR(transform[3].z, -81.0f, 1e-4f);

	Commands->Calls.clear();
	foliage.Instances = { { far, far } };
	Draw({ 0, 0, 0 });
	EXPECT_EQ(Draws(), 0u) << "all out of range: no draw call";
}

TEST_F(SceneTerrainPassTest, FoliageInRangeReachesTheInstanceRecordsWithItsEntity)
{
	Entity entity = AddTerrain(1);
	entity.GetComponent<TransformComponent>().Translation = { 0, 1, 0 };
	entity.GetComponent<TerrainComponent>().Enabled = false;
	FoliageComponent& foliage = entity.AddComponent<FoliageComponent>();
	foliage.Prototypes.emplace_back().MeshRef = Ref<Mesh>::Create(ThreePartMesh());
	foliage.NeedsScatter = false;
	FoliageInstance first, beyond, last;
	first.Position = { 1, 0, 0 };
	beyond.Position = { 0, 0, -500 };
	last.Position = { 0, 0, 2 };
	last.Scale = 3.0f;
	foliage.Instances = { { first, beyond, last } };

	Draw({ 0, 0, 0 });
	ASSERT_EQ(Commands->Count("DrawIndexedIndirect"), 1u);
	// A record is five 32-bit values, 20 bytes, and the current frame's record lies at its frame
	// index.
	const auto record = ReadAt<DrawIndexedIndirectArgs>(IndirectBuffers[0]->Bytes, 20 * Renderer::GetCurrentFrameIndex());
	EXPECT_EQ(record.InstanceCount, 2u) << "the instance out of range is left out";
	const auto& instances = InstanceBuffers[0]->Bytes;
	EXPECT_EQ(ReadAt<glm::mat4>(instances, 0), glm::translate(glm::mat4(1.0f), glm::vec3(1, 1, 0)));
	// Instance records are 80 bytes apart: a 64-byte matrix, then the entity at byte 64. The last
	// instance moves up into the second record, closing the gap of the one left out, and the
	// entity's translation adds 1 to each y.
	EXPECT_EQ(ReadAt<glm::mat4>(instances, 80), glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0, 1, 2)), glm::vec3(3.0f)));
	for (size_t k = 0; k < 2; k++)
		EXPECT_EQ(ReadAt<int32_t>(instances, 80 * k + 64), int(entity.GetHandle()));
}

}
