/*
 * Checks GenerateLightmapUVs, which gives a mesh's vertices a second set of texture coordinates,
 * unwrapped by xatlas into one atlas for all submeshes. ThreeParts joins three shapes into plain
 * lists with those coordinates zeroed; the main test unwraps them, maps the resulting vertices and
 * corners back through sourceVertex, and rasterises the triangles to show that no texel centre
 * falls into two charts. The other tests damage the lists in one way each and expect an exact log
 * and untouched data, or read the coordinates that built-in meshes get when they are created.
 */
#include "MeshTestSupport.h"

#include "support/LogCapture.h"
#include "support/SameBytes.h"

#include "Content/BuiltInMeshes.h"
#include "Content/LightmapUV.h"

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <regex>

namespace Zelvane::Testing {

namespace {
	struct MeshLists
	{
		std::vector<MeshVertex> Vertices;
		std::vector<uint32_t> Indices;
		std::vector<Submesh> Submeshes;

		// Appends a submesh over the lists of another source, without its lightmap coordinates.
		void Append(const MeshSource& source, const char* name)
		{
			// Taken before anything is appended, while the list sizes are still the submesh's
			// first vertex and first index.
			Submesh submesh = SubmeshOver(uint32_t(Vertices.size()), uint32_t(Indices.size()), uint32_t(source.Indices.size()));
			submesh.Name = name;
			submesh.MaterialIndex = uint32_t(Submeshes.size()) + 4;
			// Indices count from the start of the joined vertex list, not from the submesh: index
			// 2 of a part whose BaseVertex is 24 is stored as 26.
			for (uint32_t index : source.Indices)
				Indices.push_back(index + submesh.BaseVertex);
			for (MeshVertex vertex : source.Vertices)
			{
				// A single coordinate that is not zero makes the generator refuse the lists, and
				// the built-in sources already come with theirs.
				vertex.TexCoord1 = glm::vec2(0.0f);
				Vertices.push_back(vertex);
			}
			Submeshes.push_back(submesh);
		}
	};

	// A smooth sphere of rings x segments quads with shared vertices.
	Ref<MeshSource> Sphere(uint32_t rings, uint32_t segments)
	{
		std::vector<MeshVertex> vertices;
		std::vector<uint32_t> indices;
		for (uint32_t r = 0; r <= rings; r++)
		{
			const float theta = glm::pi<float>() * float(r) / float(rings);
			// Runs one step past the last segment: the seam needs a second vertex at the same
			// place with u = 1 instead of 0.
			for (uint32_t s = 0; s <= segments; s++)
			{
				const float phi = glm::two_pi<float>() * float(s) / float(segments);
				const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
				vertices.push_back(VertexAt(n * 2.0f, n, { float(s) / float(segments), float(r) / float(rings) }));
			}
		}
		for (uint32_t r = 0; r < rings; r++)
			for (uint32_t s = 0; s < segments; s++)
			{
				// a and b are the same segment on neighbouring rings; with 24 segments a ring has
				// 25 vertices, so vertex 3 of ring 1 is 28 and b is 53.
				const uint32_t a = r * (segments + 1) + s, b = a + segments + 1;
				indices.insert(indices.end(), { a, b, a + 1, a + 1, b, b + 1 });
			}
		std::vector<Submesh> whole = { SubmeshOver(0, 0, uint32_t(indices.size())) };
		return CreateMeshSource(std::move(vertices), std::move(indices), std::move(whole));
	}

	MeshLists ThreeParts()
	{
		MeshLists lists;
		lists.Append(*CreateCubeMeshSource(glm::vec3(1.0f, 2.0f, 3.0f)), "Box");
		lists.Append(*Sphere(12, 24), "Ball");
		lists.Append(*CreateConeMeshSource(0.5f, 1.0f, 16), "Cone");
		return lists;
	}

	struct UnionFind
	{
		std::vector<uint32_t> Parent;
		explicit UnionFind(size_t n) : Parent(n) { std::iota(Parent.begin(), Parent.end(), 0u); }
		uint32_t Find(uint32_t x) { return Parent[x] == x ? x : Parent[x] = Find(Parent[x]); }
		void Join(uint32_t a, uint32_t b) { Parent[Find(a)] = Find(b); }
	};

	// Compares the raw bytes in front of TexCoord1, the field the generator fills in, so a field
	// is covered only if it is declared before that one.
	bool SameAttributes(const MeshVertex& a, const MeshVertex& b) { return std::memcmp(&a, &b, offsetof(MeshVertex, TexCoord1)) == 0; }
}

TEST(LightmapUVs, ChartsCoverTheUnitSquareWithoutOverlapAndCopyEveryAttribute)
{
	MeshLists lists = ThreeParts();
	const MeshLists before = lists;
	std::vector<uint32_t> sourceVertex;
	LogCapture log(Log::GetCoreLogger());
	ASSERT_TRUE(GenerateLightmapUVs(lists.Vertices, lists.Indices, lists.Submeshes, &sourceVertex));

	const auto messages = log.Messages();
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].Level, spdlog::level::info);
	std::smatch match;
	// The test learns the atlas size from the log line, and the raster below needs it, so a change
	// of the wording breaks this test.
	ASSERT_TRUE(std::regex_match(messages[0].Text, match, std::regex(R"(\[Lightmap\] xatlas: (\d+) charts in a (\d+)x(\d+) layout \((\d+) -> (\d+) vertices\)\.)"))) << messages[0].Text;
	EXPECT_EQ(std::stoul(match[4]), before.Vertices.size());
	EXPECT_EQ(std::stoul(match[5]), lists.Vertices.size());
	const uint32_t width = std::stoul(match[2]), height = std::stoul(match[3]);

	// A vertex on a seam between charts needs one copy per chart, so the list may grow.
	EXPECT_GE(lists.Vertices.size(), before.Vertices.size());
	ASSERT_EQ(sourceVertex.size(), lists.Vertices.size());
	ASSERT_EQ(lists.Indices.size(), before.Indices.size());
	for (size_t i = 0; i < lists.Vertices.size(); i++)
	{
		const glm::vec2 uv = lists.Vertices[i].TexCoord1;
		ASSERT_TRUE(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f) << "vertex " << i;
		ASSERT_TRUE(SameAttributes(lists.Vertices[i], before.Vertices[sourceVertex[i]])) << "vertex " << i;
	}
	// Every corner still names a copy of the vertex it named before.
	for (size_t i = 0; i < lists.Indices.size(); i++)
		ASSERT_EQ(sourceVertex[lists.Indices[i]], before.Indices[i]) << "corner " << i;

	// Submeshes keep their counts and names and follow each other without gaps.
	uint32_t nextVertex = 0, nextIndex = 0;
	for (size_t s = 0; s < lists.Submeshes.size(); s++)
	{
		const Submesh& submesh = lists.Submeshes[s];
		EXPECT_EQ(submesh.Name, before.Submeshes[s].Name);
		EXPECT_EQ(submesh.MaterialIndex, before.Submeshes[s].MaterialIndex);
		EXPECT_EQ(submesh.IndexCount, before.Submeshes[s].IndexCount);
		EXPECT_EQ(submesh.BaseVertex, nextVertex);
		EXPECT_EQ(submesh.BaseIndex, nextIndex);
		const uint32_t end = s + 1 < lists.Submeshes.size() ? lists.Submeshes[s + 1].BaseVertex : uint32_t(lists.Vertices.size());
		for (uint32_t i = submesh.BaseIndex; i < submesh.BaseIndex + submesh.IndexCount; i++)
			ASSERT_TRUE(lists.Indices[i] >= submesh.BaseVertex && lists.Indices[i] < end) << submesh.Name;
		nextVertex = end;
		nextIndex += submesh.IndexCount;
	}

	// Charts are the groups of triangles joined by shared vertices; rasterised at the atlas's
	// size, no texel centre lies inside triangles of two charts.
	UnionFind charts(lists.Vertices.size());
	for (size_t i = 0; i < lists.Indices.size(); i += 3)
	{
		charts.Join(lists.Indices[i], lists.Indices[i + 1]);
		charts.Join(lists.Indices[i], lists.Indices[i + 2]);
	}
	std::vector<uint32_t> owner(size_t(width) * height, UINT32_MAX);
	size_t covered = 0;
	for (size_t i = 0; i < lists.Indices.size(); i += 3)
	{
		glm::vec2 p[3];
		for (int k = 0; k < 3; k++)
			p[k] = lists.Vertices[lists.Indices[i + k]].TexCoord1 * glm::vec2(width, height);
		// Twice the signed area. Its sign depends on the winding, and triangles of almost no area
		// are skipped because it is the divisor further down.
		const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
		if (std::abs(area) < 1e-6f)
			continue;
		const uint32_t chart = charts.Find(lists.Indices[i]);
		const glm::vec2 lo = glm::min(p[0], glm::min(p[1], p[2])), hi = glm::max(p[0], glm::max(p[1], p[2]));
		// A coordinate of exactly 1 lands on width or height, one past the last texel, hence the
		// second bounds.
		for (int y = int(lo.y); y <= int(hi.y) && y < int(height); y++)
			for (int x = int(lo.x); x <= int(hi.x) && x < int(width); x++)
			{
				const glm::vec2 c(float(x) + 0.5f, float(y) + 0.5f);
				float w[3];
				// Barycentric weights of the texel centre, positive inside for either winding. For
				// corners (0, 0), (4, 0), (0, 4) the area is 16 and the centre (0.5, 0.5) gets
				// 0.75, 0.125 and 0.125.
				for (int k = 0; k < 3; k++)
				{
					const glm::vec2 a = p[(k + 1) % 3], b = p[(k + 2) % 3];
					w[k] = ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / area;
				}
				// The small margin leaves out centres that lie on an edge, which neighbouring
				// triangles can share.
				if (w[0] <= 1e-4f || w[1] <= 1e-4f || w[2] <= 1e-4f)
					continue;
				uint32_t& texel = owner[size_t(y) * width + size_t(x)];
				ASSERT_TRUE(texel == UINT32_MAX || texel == chart) << "texel " << x << ", " << y << " is in two charts";
				// Counts a texel once, however many triangles of its chart claim it.
				covered += texel == UINT32_MAX ? 1 : 0;
				texel = chart;
			}
	}
	EXPECT_GT(covered, size_t(width) * height / 10) << "the charts use a fair share of the atlas";
}

TEST(LightmapUVs, RefusalsLeaveTheListsUntouched)
{
	// Log holds the whole expected output, so an empty list means the refusal has to be silent.
	struct Case
	{
		const char* Name;
		std::function<void(MeshLists&)> Change;
		std::vector<LogCapture::Message> Log;
	};
	// The parts are Box, Ball and Cone in this order, which the submesh numbers below refer to.
	// Index 2 belongs to Box, so pointing it at Ball's vertices gives an index that exists but
	// lies in another submesh.
	const std::vector<Case> cases = {
		{ "one lightmap coordinate set", [](MeshLists& m) { m.Vertices[5].TexCoord1 = { 0.0f, 0.5f }; }, {} },
		{ "a NaN coordinate", [](MeshLists& m) { m.Vertices[0].TexCoord1.x = std::nanf(""); }, {} },
		{ "no vertices", [](MeshLists& m) { m.Vertices.clear(); }, {} },
		{ "no indices", [](MeshLists& m) { m.Indices.clear(); }, {} },
		{ "no submeshes", [](MeshLists& m) { m.Submeshes.clear(); }, {} },
		{ "an index outside its submesh", [](MeshLists& m) { m.Indices[2] = m.Submeshes[1].BaseVertex + 1; },
			{ { spdlog::level::warn, "[Lightmap] xatlas rejected submesh 'Box'; lightmap UVs skipped." } } },
		{ "an index past the vertices", [](MeshLists& m) { m.Indices.back() = uint32_t(m.Vertices.size()); },
			{ { spdlog::level::warn, "[Lightmap] xatlas rejected submesh 'Cone'; lightmap UVs skipped." } } },
		{ "a count that is no triangle list", [](MeshLists& m) { m.Submeshes[1].IndexCount -= 1; },
			{ { spdlog::level::warn, "[Lightmap] xatlas rejected submesh 'Ball'; lightmap UVs skipped." } } },
		{ "a NaN position", [](MeshLists& m) { m.Vertices[1].Position.y = std::nanf(""); },
			{ { spdlog::level::warn, "[Lightmap] xatlas rejected submesh 'Box'; lightmap UVs skipped." } } },
		// Differences of such positions overflow, so no chart can be measured.
		{ "positions at the ends of the float range", [](MeshLists& m) { m.Vertices[0].Position = glm::vec3(3.3e38f); m.Vertices[1].Position = glm::vec3(-3.3e38f); },
			{ { spdlog::level::warn, "[Lightmap] xatlas produced no usable atlas; lightmap UVs skipped." } } },
		{ "no triangles at all", [](MeshLists& m) { for (Submesh& s : m.Submeshes) s.IndexCount = 0; },
			{ { spdlog::level::warn, "[Lightmap] xatlas produced no usable atlas; lightmap UVs skipped." } } },
	};
	for (const Case& c : cases)
	{
		MeshLists lists = ThreeParts();
		c.Change(lists);
		// Copied after the change, so the damaged lists are what must survive.
		const MeshLists before = lists;
		LogCapture log(Log::GetCoreLogger());
		EXPECT_FALSE(GenerateLightmapUVs(lists.Vertices, lists.Indices, lists.Submeshes)) << c.Name;
		EXPECT_EQ(log.Messages(), c.Log) << c.Name;
		ASSERT_EQ(lists.Vertices.size(), before.Vertices.size()) << c.Name;
		// Bytes are compared because NaN is unequal to itself and would fail an ordinary
		// comparison.
		EXPECT_TRUE(SameBytes(lists.Vertices, before.Vertices)) << c.Name;
		EXPECT_EQ(lists.Indices, before.Indices) << c.Name;
		ASSERT_EQ(lists.Submeshes.size(), before.Submeshes.size()) << c.Name;
		for (size_t s = 0; s < lists.Submeshes.size(); s++)
			EXPECT_EQ(lists.Submeshes[s].IndexCount, before.Submeshes[s].IndexCount) << c.Name;
	}
}

TEST(LightmapUVs, TheConstructorGivesBuiltInsTheirCoordinates)
{
	for (Ref<MeshSource> source : { CreateCubeMeshSource(glm::vec3(1.0f)), CreatePlaneMeshSource(1.0f), CreateSkinnedChainMeshSource() })
	{
		size_t set = 0;
		for (const MeshVertex& vertex : source->Vertices)
			set += vertex.TexCoord1 != glm::vec2(0.0f) ? 1 : 0;
		// Half is enough, as a vertex may rightly lie at (0, 0), the corner of the atlas.
		EXPECT_GT(set, source->Vertices.size() / 2);
	}
	// The cube's six faces are hard-edged, so each is a chart of its own four corners.
	EXPECT_EQ(CreateCubeMeshSource(glm::vec3(1.0f))->Vertices.size(), 24u);
}

}
