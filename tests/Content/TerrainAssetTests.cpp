/*
 * Builds small terrains in memory from a height function and compares chunk grids, meshes, sampled
 * heights, splat weights and material bytes with values worked out by hand. Most tests set the
 * public fields first and then call a build step, because the steps read those fields when they
 * run. Heights are row-major by z, and the field is centred on the origin, so a size of 100 spans
 * -50 to 50. The tests share two pieces of state: the shader global behind the material fixture,
 * and the worker pool that one test starts and stops itself.
 */
#include "support/FakeDevice.h"
#include "support/LogCapture.h"

#include "Content/Material.h"
#include "Content/Mesh.h"
#include "Content/TerrainAsset.h"
#include "Core/ThreadPool.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace Zelvane::Testing {

namespace {
	// A terrain of resolution² samples, height(x, z) given.
	template<typename Height>
	Ref<TerrainAsset> TerrainOf(uint32_t resolution, float size, Height&& height)
	{
		// Only the fields are filled here. No chunks exist until the caller runs RebuildChunks or
		// Update, so a test can still change ChunkResolution or LODCount.
		Ref<TerrainAsset> terrain = Ref<TerrainAsset>::Create();
		terrain->Resolution = resolution;
		terrain->Size = size;
		// Widened before multiplying, so the product is not computed in 32 bits.
		terrain->Heights.resize(size_t(resolution) * resolution);
		for (uint32_t z = 0; z < resolution; z++)
			for (uint32_t x = 0; x < resolution; x++)
				terrain->Heights[size_t(z) * resolution + x] = height(x, z);
		return terrain;
	}

	Ref<TerrainAsset> FlatTerrain(uint32_t resolution, float size = 100.0f)
	{
		return TerrainOf(resolution, size, [](uint32_t, uint32_t) { return 0.0f; });
	}

	// SetShaderSource is given a plain function, which cannot capture a test's local shader, so
	// the shader travels through this global.
	Ref<Shader> s_TerrainShader;
	Ref<Shader> TestTerrainShader() { return s_TerrainShader; }

	// Installs the shader source for one test and takes it away again, so that a later test does
	// not build materials with a shader left over from this one.
	class TerrainMaterialTest : public ::testing::Test
	{
	protected:
		void SetUp() override { TerrainAsset::SetShaderSource(&TestTerrainShader); }
		void TearDown() override
		{
			TerrainAsset::SetShaderSource(nullptr);
			s_TerrainShader = nullptr;
		}
	};
}

TEST(TerrainChunks, TheGridCoversTheFieldInChunksOfSharedBorders)
{
	// Chunks share their border samples, so a chunk of 33 samples covers 32 cells. For 256 samples
	// there are 255 cells: 255 / 32 rounds up to 8 chunks, and the last has 255 - 7 * 32 = 31
	// cells.
	struct Case
	{
		uint32_t Resolution;
		int32_t ChunkResolution;
		uint32_t Chunks;      // per side
		uint32_t LastCells;   // cells of the last column of chunks
	};
	// Chunk resolutions 0 and 1 would leave no cell at all, and give the same one-cell chunks as
	// 2. With 2 samples and a chunk resolution of 129, the chunk shrinks to the single cell there
	// is.
	const Case cases[] = {
		{ 257, 33, 8, 32 }, { 256, 33, 8, 31 }, { 5, 0, 4, 1 }, { 5, 1, 4, 1 }, { 5, 2, 4, 1 }, { 5, 3, 2, 2 }, { 2, 129, 1, 1 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.Resolution << " / " << c.ChunkResolution);
		Ref<TerrainAsset> terrain = FlatTerrain(c.Resolution);
		terrain->ChunkResolution = c.ChunkResolution;
		// One level is enough, since this test looks only at the grid and the boxes.
		terrain->LODCount = 1;
		terrain->RebuildChunks();
		ASSERT_EQ(terrain->ChunksX, c.Chunks);
		EXPECT_EQ(terrain->ChunksZ, c.Chunks);
		ASSERT_EQ(terrain->Chunks.size(), size_t(c.Chunks) * c.Chunks);
		// A full rebuild leaves one clear dirty flag per chunk.
		EXPECT_EQ(terrain->ChunkDirty, std::vector<uint8_t>(terrain->Chunks.size(), 0));
		const float spacing = 100.0f / float(c.Resolution - 1);
		const TerrainChunk& last = terrain->Chunks.back();
		EXPECT_NEAR(last.Max.x - last.Min.x, float(c.LastCells) * spacing, 1e-3f);
		EXPECT_NEAR(last.Max.x, 50.0f, 1e-3f);
		EXPECT_NEAR(terrain->Chunks.front().Min.z, -50.0f, 1e-3f);
	}
}

TEST(TerrainChunks, NoChunksWithoutAFullHeightField)
{
	Ref<TerrainAsset> terrain = FlatTerrain(4);
	// Leaves 15 of the 16 heights that resolution 4 needs.
	terrain->Heights.pop_back();
	terrain->RebuildChunks();
	EXPECT_TRUE(terrain->Chunks.empty());
	EXPECT_EQ(terrain->ChunksX, 0u);
	// -1e9 is the answer for a point with no ground; the same value is expected outside the field
	// and for NaN.
	EXPECT_EQ(terrain->SampleHeight(0, 0), -1e9f);

	// 65536 squared is 0 in 32 bits: an empty field must not pass for a full one.
	Ref<TerrainAsset> huge = Ref<TerrainAsset>::Create();
	huge->Resolution = 65536;
	huge->RebuildChunks();
	EXPECT_TRUE(huge->Chunks.empty());
	EXPECT_EQ(huge->SampleHeight(0, 0), -1e9f);
}

TEST(TerrainChunks, LevelsHalveTheDensityUpToTheChunkWidth)
{
	struct Case
	{
		int32_t LODCount;
		size_t Levels;
	};
	// 33 samples make one chunk of 32 cells, whose steps can be 1, 2, 4, 8, 16 and 32: six levels
	// at most. A count of 9 is cut to 6, 0 becomes 1, and -3 also ends at 6.
	for (const Case& c : { Case{ 0, 1 }, Case{ 9, 6 }, Case{ -3, 6 }, Case{ 3, 3 } })
	{
		Ref<TerrainAsset> terrain = FlatTerrain(33);
		terrain->LODCount = c.LODCount;
		terrain->RebuildChunks();
		ASSERT_EQ(terrain->Chunks.size(), 1u);
		const TerrainChunk& chunk = terrain->Chunks[0];
		ASSERT_EQ(chunk.LODs.size(), c.Levels) << c.LODCount;
		for (size_t level = 0; level < c.Levels; level++)
		{
			// Vertices per side at this level. Level 2 steps by 4, so side is 32 / 4 + 1 = 9.
			const uint32_t side = 32 / std::min<uint32_t>(32, 1u << level) + 1;
			EXPECT_EQ(chunk.LODs[level]->Submeshes.size(), 1u);
			// Six indices per grid cell, plus twelve per border cell on four sides for a skirt
			// quad wound both ways. At level 2 that is 64 * 6 + 4 * 8 * 12 = 768.
			EXPECT_EQ(chunk.LODs[level]->Indices.size(), size_t(side - 1) * (side - 1) * 6 + 4 * size_t(side - 1) * 12) << level;
		}
		// The box must hold the deepest skirt, that of the coarsest level: two of its steps plus
		// 0.05. With 3 levels this is 4 * 3.125 * 2 + 0.05 = 25.05.
		const float skirt = float(1u << (c.Levels - 1)) * (100.0f / 32.0f) * 2.0f + 0.05f;
		EXPECT_NEAR(chunk.Min.y, -skirt, 1e-4f);
	}

	// One cell wide: step 1 at every level.
	Ref<TerrainAsset> narrow = FlatTerrain(5);
	narrow->ChunkResolution = 2;
	narrow->LODCount = 4;
	narrow->RebuildChunks();
	for (const Ref<MeshSource>& lod : narrow->Chunks[0].LODs)
		EXPECT_EQ(lod->Indices.size(), 6u + 4 * 12u);
}

TEST(TerrainChunks, AChunkMeshSamplesItsStepsWithSkirtsSeenFromBothSides)
{
	// Eleven samples over 10 units put the samples one unit apart, from -5 to 5.
	Ref<TerrainAsset> terrain = FlatTerrain(11, 10.0f);
	const Ref<MeshSource> mesh = terrain->BuildChunkMeshSource(0, 0, 10, 10, 4);
	// The lightmap pass re-emits vertices on its seams, so positions are compared, not indices.
	std::set<float> columns;
	for (const MeshVertex& vertex : mesh->Vertices)
		columns.insert(vertex.Position.x);
	// Ten cells do not divide by a step of 4, so the last column is pulled in to sample 10 instead
	// of running on to 12.
	EXPECT_EQ(columns, (std::set<float>{ -5, -1, 3, 5 })) << "columns 0, 4, 8, 10";

	const float depth = 4.0f * 1.0f * 2.0f + 0.05f;
	// Three cells per side give 9 grid quads. The skirt has 3 quads on each of 4 sides, and 4
	// triangles per quad because both faces are present.
	const size_t gridTriangles = 9 * 2, skirtTriangles = 4 * 3 * 4;
	ASSERT_EQ(mesh->Indices.size(), 3 * (gridTriangles + skirtTriangles));
	using Triangle = std::array<glm::vec3, 3>;
	auto triangle = [&](size_t t) {
		return Triangle{ mesh->Vertices[mesh->Indices[3 * t]].Position, mesh->Vertices[mesh->Indices[3 * t + 1]].Position,
			mesh->Vertices[mesh->Indices[3 * t + 2]].Position };
	};
	size_t lowered = 0;
	for (size_t t = 0; t < gridTriangles + skirtTriangles; t++)
	{
		const Triangle a = triangle(t);
		bool skirt = false;
		for (const glm::vec3& p : a)
		{
			// On flat ground a vertex is either on the surface or exactly one skirt depth, 8.05,
			// below it.
			EXPECT_TRUE(p.y == 0.0f || std::abs(p.y + depth) < 1e-5f);
			skirt = skirt || p.y != 0.0f;
		}
		// One lowered corner is enough to mark a skirt triangle, as the grid lies wholly at height
		// 0.
		if (!skirt)
			continue;
		lowered++;
		// The same three corners wound the other way.
		bool reversed = false;
		// A reversed triangle may start at any corner, so three rotations are tried. For b = (P,
		// Q, R) and r = 0, the match is a = (P, R, Q).
		for (size_t u = 0; u < gridTriangles + skirtTriangles && !reversed; u++)
		{
			const Triangle b = triangle(u);
			for (int r = 0; r < 3 && !reversed; r++)
				reversed = a[0] == b[r] && a[1] == b[(r + 2) % 3] && a[2] == b[(r + 1) % 3];
		}
		EXPECT_TRUE(reversed) << t;
	}
	EXPECT_EQ(lowered, skirtTriangles);
	for (const MeshVertex& vertex : mesh->Vertices)
	{
		EXPECT_EQ(vertex.Normal, glm::vec3(0, 1, 0));
		EXPECT_EQ(vertex.Tangent, glm::vec3(1, 0, 0));
		// This chunk spans the whole field, so its far corner is the end of the texture range.
		if (vertex.Position.x == 5.0f && vertex.Position.z == 5.0f)
		{
			EXPECT_EQ(vertex.TexCoord, glm::vec2(1, 1));
		}
	}
}

TEST(TerrainChunks, NormalsFollowTheSlopeOfTheAdjacentSamples)
{
	// Rising one unit per sample along x, with one unit of spacing.
	Ref<TerrainAsset> terrain = TerrainOf(5, 4.0f, [](uint32_t x, uint32_t) { return float(x); });
	const Ref<MeshSource> mesh = terrain->BuildChunkMeshSource(0, 0, 4, 4, 2);
	// Finds a surface vertex by position. The height test skips the skirt vertices, which share x
	// and z with the border: the skirt is 2 * 2 + 0.05 = 4.05 deep, so even under the highest
	// sample, 4, it ends at -0.05.
	auto at = [&](float x, float z) {
		for (const MeshVertex& vertex : mesh->Vertices)
			if (vertex.Position.x == x && vertex.Position.z == z && vertex.Position.y >= 0.0f)
				return vertex;
		ADD_FAILURE() << x << ", " << z;
		return MeshVertex();
	};
	const MeshVertex inner = at(0.0f, -2.0f); // sample (2, 0)
	// The neighbours of sample 2 have heights 1 and 3 and lie 2 units apart, which gives (1 - 3,
	// 2, 0). At column 0 the left neighbour is the sample itself, so the difference is 0 - 1 over
	// the same 2 units.
	EXPECT_NEAR(glm::distance(inner.Normal, glm::normalize(glm::vec3(-2, 2, 0))), 0.0f, 1e-5f);
	EXPECT_NEAR(glm::distance(inner.Tangent, glm::normalize(glm::vec3(2, 2, 0))), 0.0f, 1e-5f);
	EXPECT_NEAR(glm::distance(at(-2.0f, -2.0f).Normal, glm::normalize(glm::vec3(-1, 2, 0))), 0.0f, 1e-5f) << "clamped at the edge";
}

TEST(TerrainHeights, SamplesBlendBilinearlyAndTheFarEdgeIsInside)
{
	// Samples lie at -1, 0 and 1 on both axes. The point (-0.5, 0) is sample (0.5, 1), so its
	// height is 0.5 + 10 = 10.5 before HeightScale.
	Ref<TerrainAsset> terrain = TerrainOf(3, 2.0f, [](uint32_t x, uint32_t z) { return float(x + 10 * z); });
	terrain->HeightScale = 2.0f;
	EXPECT_FLOAT_EQ(terrain->SampleHeight(1.0f, 1.0f), 2.0f * 22.0f);
	EXPECT_FLOAT_EQ(terrain->SampleHeight(-1.0f, -1.0f), 0.0f);
	EXPECT_FLOAT_EQ(terrain->SampleHeight(-0.5f, 0.0f), 2.0f * 10.5f);
	EXPECT_FLOAT_EQ(terrain->SampleHeight(0.5f, 0.5f), 2.0f * 16.5f);
	EXPECT_EQ(terrain->SampleHeight(1.001f, 0.0f), -1e9f);
	EXPECT_EQ(terrain->SampleHeight(0.0f, -1.001f), -1e9f);
	EXPECT_EQ(terrain->SampleHeight(NAN, 0.0f), -1e9f);
}

TEST(TerrainSplatmap, AWrongSizedMapIsReplacedByLayerZeroEverywhere)
{
	struct Case
	{
		uint32_t Resolution;
		size_t Bytes;
		uint32_t Expected;
		bool Warns;
	};
	// The cases are: too few bytes for a valid resolution, no map at all, a resolution over the
	// limit, and a map of exactly 2 * 2 * 4 = 16 bytes.
	for (const Case& c : { Case{ 256, 10, 256, false }, Case{ 0, 0, 256, false }, Case{ 9000, 0, 256, true }, Case{ 2, 16, 2, false } })
	{
		SCOPED_TRACE(c.Resolution);
		Ref<TerrainAsset> terrain = FlatTerrain(2);
		terrain->SplatResolution = c.Resolution;
		// The fill value 7 tells kept bytes from regenerated ones.
		terrain->SplatData.assign(c.Bytes, 7);
		LogCapture log;
		terrain->UploadSplatmap();
		EXPECT_EQ(terrain->SplatResolution, c.Expected);
		ASSERT_EQ(terrain->SplatData.size(), size_t(c.Expected) * c.Expected * 4);
		if (c.Bytes == terrain->SplatData.size())
		{
			EXPECT_EQ(terrain->SplatData[0], 7) << "a map of the right size is kept";
			continue;
		}
		// The four bytes of a texel are layer weights. They must add up to 255, and the first
		// texel shows that layer 0 holds all of it.
		for (size_t i = 0; i < terrain->SplatData.size(); i += 4)
			ASSERT_EQ(terrain->SplatData[i] + terrain->SplatData[i + 1] + terrain->SplatData[i + 2] + terrain->SplatData[i + 3], 255) << i;
		EXPECT_EQ(terrain->SplatData[0], 255);
		EXPECT_EQ(log.Contains(spdlog::level::warn, "[Terrain] Splat resolution 9000 is above 8192; using 256."), c.Warns);
	}
}

TEST(TerrainUpdate, TheFlagsChooseWhatIsRebuilt)
{
	// Eight cells in chunks of four make a 2 by 2 grid.
	Ref<TerrainAsset> terrain = FlatTerrain(9);
	terrain->ChunkResolution = 5;
	terrain->LODCount = 1;
	terrain->Update();
	EXPECT_FALSE(terrain->NeedsRebuild);
	ASSERT_EQ(terrain->Chunks.size(), 4u);
	Ref<MeshSource> before[4]; // held, so that no new mesh can take an old one's address
	for (int i = 0; i < 4; i++)
		before[i] = terrain->Chunks[i].LODs[0];

	// This sample lies on no shared border, so one chunk alone depends on it. The height is
	// written directly, so the test must set the dirty flag itself, at index 1 * 2 + 1 = 3.
	terrain->Heights[8 * 9 + 8] = 3.0f; // the far corner: chunk (1, 1)
	terrain->ChunkDirty[3] = 1;
	terrain->Update();
	EXPECT_EQ(terrain->ChunkDirty[3], 0);
	// Chunks without a flag keep the very same mesh objects, not equal copies.
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(terrain->Chunks[i].LODs[0].Raw(), before[i].Raw()) << i;
	EXPECT_NE(terrain->Chunks[3].LODs[0].Raw(), before[3].Raw());
	EXPECT_FLOAT_EQ(terrain->Chunks[3].Max.y, 3.0f);

	terrain->SplatData.clear();
	terrain->SplatDirty = terrain->MaterialDirty = true;
	terrain->Update();
	EXPECT_FALSE(terrain->SplatDirty);
	EXPECT_FALSE(terrain->MaterialDirty);
	EXPECT_EQ(terrain->SplatData.size(), 256u * 256u * 4u);
}

// The first update on a running worker pool: each chunk's box and the level its distance asks
// for are there when it returns; the other levels arrive from the workers.
TEST(TerrainUpdate, TheFirstUpdateShowsTheLevelTheViewNeedsAndTheWorkersBuildTheRest)
{
	ThreadPool::Start(2);
	Ref<TerrainAsset> terrain = TerrainOf(129, 128.0f, [](uint32_t x, uint32_t z) { return float(x + 2 * z) * 0.01f; });
	// The eye stands over the corner at the lowest x and z, so the distances to the 16 chunks
	// differ widely.
	const TerrainView view{ glm::mat4(1.0f), glm::vec3(-64.0f, 5.0f, -64.0f) };
	terrain->Update(view);
	EXPECT_FLOAT_EQ(terrain->SampleHeight(0.0f, 0.0f), (64.0f + 128.0f) * 0.01f) << "heights wait for no mesh";
	ASSERT_EQ(terrain->Chunks.size(), 16u);
	std::set<size_t> levels;
	for (const TerrainChunk& chunk : terrain->Chunks)
	{
		ASSERT_EQ(chunk.LODs.size(), 4u);
		const size_t level = terrain->LevelAtDistance(terrain->DistanceTo(chunk, view), 4);
		levels.insert(level);
		ASSERT_TRUE(chunk.LODs[level]) << "the level the view needs is built before the first frame";
		EXPECT_LT(chunk.Min.y, chunk.Max.y);
	}
	EXPECT_GT(levels.size(), 1u) << "near and far chunks need different levels";

	// After this call the levels built by the workers are in place, so the loops below may read
	// them all.
	terrain->FinishChunks();
	// The same heights built by RebuildChunks serve as the reference: where a level was built must
	// not change its indices or vertex count.
	Ref<TerrainAsset> plain = TerrainOf(129, 128.0f, [](uint32_t x, uint32_t z) { return float(x + 2 * z) * 0.01f; });
	plain->RebuildChunks();
	for (size_t i = 0; i < terrain->Chunks.size(); i++)
		for (size_t level = 0; level < 4; level++)
		{
			ASSERT_TRUE(terrain->Chunks[i].LODs[level]) << i << " " << level;
			EXPECT_EQ(terrain->Chunks[i].LODs[level]->Vertices.size(), plain->Chunks[i].LODs[level]->Vertices.size());
			EXPECT_EQ(terrain->Chunks[i].LODs[level]->Indices, plain->Chunks[i].LODs[level]->Indices);
		}

	// A terrain let go while its levels build leaves the workers nothing to hand back.
	Ref<TerrainAsset> dropped = FlatTerrain(513);
	dropped->Update(view);
	dropped = nullptr;
	ThreadPool::Stop();
}

TEST(TerrainChunks, AChunkDrawsTheNearestBuiltLevelCoarserFirst)
{
	// Two separate meshes, so that the slots they fill can be told apart.
	const Ref<MeshSource> a = CreateMeshSource({}, {}, { Submesh{} }), b = CreateMeshSource({}, {}, { Submesh{} });
	TerrainChunk chunk;
	chunk.LODs = { nullptr, a, nullptr, b };
	// The result points at the slot inside LODs, so addresses are compared. For level 2, built
	// levels 1 and 3 are equally near, and the coarser 3 wins.
	EXPECT_EQ(chunk.BuiltLevel(0), &chunk.LODs[1]);
	EXPECT_EQ(chunk.BuiltLevel(1), &chunk.LODs[1]);
	EXPECT_EQ(chunk.BuiltLevel(2), &chunk.LODs[3]);
	chunk.LODs = { a, nullptr, nullptr, nullptr };
	EXPECT_EQ(chunk.BuiltLevel(2), &chunk.LODs[0]) << "a finer level when no coarser one is built";
	chunk.LODs = { nullptr, nullptr };
	EXPECT_EQ(chunk.BuiltLevel(1), nullptr);
}

TEST_F(TerrainMaterialTest, TheBlockCarriesTilingsLayerCountAndShadingValues)
{
	Ref<FakeShader> shader = Ref<FakeShader>::Create("Terrain");
	// The fake block is 48 bytes, which fixes the size of Params. Only the first 32 bytes are
	// compared below.
	shader->AddBlock(MaterialParamsBinding, 48);
	s_TerrainShader = shader;

	Ref<TerrainAsset> terrain = FlatTerrain(2);
	terrain->LayerTiling[1] = 8.0f;
	terrain->LayerTextures[2] = 1234; // not loaded: bound as nothing
	terrain->ShadingValueA = 0.25f;
	terrain->UpdateMaterial();
	ASSERT_TRUE(terrain->TerrainMaterial);
	const Material& material = *terrain->TerrainMaterial;
	EXPECT_EQ(material.ResolvedShader.Raw(), shader.Raw());
	ASSERT_EQ(material.Params.size(), 48u);
	float block[8];
	std::memcpy(block, material.Params.data(), sizeof(block));
	// Four tilings come first, with 32 where the test set none. Then the layer count, 3, which
	// reaches through slot 2, the only texture slot set here; then the two shading values and a
	// zero.
	const float expected[8] = { 32, 8, 32, 32, 3, 0.25f, 0.9f, 0 };
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(block[i], expected[i]) << i;
	// A sampler name is present even when its texture is missing.
	for (const char* name : { "u_Splatmap", "u_Layer0", "u_Layer1", "u_Layer2", "u_Layer3" })
		EXPECT_TRUE(material.ResolvedTextures.contains(name)) << name;

	// Updating again without a shader must also drop the material built before, not just skip the
	// work.
	s_TerrainShader = nullptr;
	terrain->UpdateMaterial();
	EXPECT_FALSE(terrain->TerrainMaterial) << "no terrain shader, no material";
}

}
