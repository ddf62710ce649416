/*
 * Checks what CreateMeshSource makes of vertex, index and submesh lists: the bounds it computes,
 * the submesh it supplies when given none, and the data it must leave alone. The bounds rules sit
 * in a table that one parameterised test walks, while the other mesh tests each build their own
 * unit box. SetSkeleton is tested on a source that already exists, since it adds bones and
 * influences afterwards. The last two tests need no mesh source: one ties the vertex layouts to
 * the vertex structs, the other pins the bone keys that the skeleton's humanoid map also uses.
 */
#include "MeshTestSupport.h"

#include "Content/BoneNames.h"
#include "Content/Mesh.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace Zelvane::Testing {

namespace {
	struct BoundsCase
	{
		// Used as the last part of the generated test name, so it must be unique in the table and
		// hold only letters and digits.
		const char* Name;
		std::vector<MeshVertex> Vertices;
		std::vector<uint32_t> Indices;
		std::vector<Submesh> Submeshes;
		glm::vec3 Min, Max;           // whole mesh
		glm::vec3 SubMin, SubMax;     // first submesh
		// Expected TransformedBounds flag, true for the rows whose submesh carries a transform
		// other than identity.
		bool Transformed;
	};

	// Min at Big with Max at -Big is the start of a min/max scan: the first vertex met replaces
	// both ends, so the values survive only when no vertex is met.
	constexpr float Big = std::numeric_limits<float>::max();

	// Submesh bounds are expected in the submesh's own space, before its transform: the row moved
	// by 10 along x wants 10 to 11 for the whole mesh but still 0 to 1 for the submesh. A submesh
	// that reaches no vertex wants a zero box, even where the whole mesh wants the inverted one.
	std::vector<BoundsCase> BoundsCases()
	{
		// The bits of a corner's number are its coordinates, so indices 0, 1 and 3 span (0,0,0) to
		// (1,1,0), flat in z, while 0 and 7 alone span the whole box.
		const BoxLists box = UnitBox();
		std::vector<MeshVertex> far = box.Vertices;
		far.push_back(VertexAt({ 50, 50, 50 })); // not referenced
		return {
			{ "IndexCountZero", box.Vertices, box.Indices, { SubmeshOver(0, 0, 0) }, { 0, 0, 0 }, { 1, 1, 1 }, { 0, 0, 0 }, { 0, 0, 0 }, false },
			{ "NoVertices", {}, {}, { SubmeshOver(0, 0, 0) }, { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, false },
			// Index 99 names no vertex; the scan skips it and never reads past the list.
			{ "OutOfRangeIndexSkipped", box.Vertices, { 0, 1, 99, 3 }, { SubmeshOver(0, 0, 4) }, { 0, 0, 0 }, { 1, 1, 1 }, { 0, 0, 0 }, { 1, 1, 0 }, false },
			// The scan stops at the end of the index list.
			{ "IndexCountPastTheList", box.Vertices, { 0, 7 }, { SubmeshOver(0, 0, 30) }, { 0, 0, 0 }, { 1, 1, 1 }, { 0, 0, 0 }, { 1, 1, 1 }, false },
			// Untransformed whole bounds take every vertex, referenced or not.
			{ "UnreferencedVertexCounts", far, box.Indices, { SubmeshOver(0, 0, 36) }, { 0, 0, 0 }, { 50, 50, 50 }, { 0, 0, 0 }, { 1, 1, 1 }, false },
			{ "TranslatedSubmesh", box.Vertices, box.Indices, { SubmeshOver(0, 0, 36, glm::translate(glm::mat4(1.0f), { 10, 0, 0 })) },
				{ 10, 0, 0 }, { 11, 1, 1 }, { 0, 0, 0 }, { 1, 1, 1 }, true },
			// Transformed bounds take only referenced vertices: none gives the inverted box.
			{ "TransformedButNothingReferenced", box.Vertices, box.Indices, { SubmeshOver(0, 0, 0, glm::translate(glm::mat4(1.0f), { 1, 0, 0 })) },
				{ Big, Big, Big }, { -Big, -Big, -Big }, { 0, 0, 0 }, { 0, 0, 0 }, true },
		};
	}

	class MeshBounds : public ::testing::TestWithParam<BoundsCase> {};
}

TEST_P(MeshBounds, FollowTheScanRules)
{
	const BoundsCase& c = GetParam();
	Ref<MeshSource> source = CreateMeshSource(c.Vertices, c.Indices, c.Submeshes);
	// Exact comparison holds because the expected values are small whole numbers or the float
	// limit itself, with no rounding on the way.
	EXPECT_EQ(source->BoundsMin, c.Min);
	EXPECT_EQ(source->BoundsMax, c.Max);
	// Stops the test here if the entry is missing, since the next lines read element 0. Even a
	// submesh without indices must have its entry.
	ASSERT_EQ(source->SubmeshBounds.size(), 1u);
	EXPECT_EQ(source->SubmeshBounds[0].Min, c.SubMin);
	EXPECT_EQ(source->SubmeshBounds[0].Max, c.SubMax);
	EXPECT_EQ(source->TransformedBounds, c.Transformed);
}

// The lambda puts the row's Name in place of its number, so a failure reads
// Cases/MeshBounds.FollowTheScanRules/NoVertices.
INSTANTIATE_TEST_SUITE_P(Cases, MeshBounds, ::testing::ValuesIn(BoundsCases()),
	[](const ::testing::TestParamInfo<BoundsCase>& info) { return info.param.Name; });

TEST(MeshSource, WithoutSubmeshesGetsOneNamedMeshOverAllIndices)
{
	BoxLists box = UnitBox();
	Ref<MeshSource> source = CreateMeshSource(box.Vertices, box.Indices, {});
	ASSERT_EQ(source->Submeshes.size(), 1u);
	const Submesh& submesh = source->Submeshes[0];
	EXPECT_EQ(submesh.Name, "Mesh");
	EXPECT_EQ(submesh.BaseVertex, 0u);
	EXPECT_EQ(submesh.BaseIndex, 0u);
	EXPECT_EQ(submesh.IndexCount, 36u);
	EXPECT_EQ(submesh.MaterialIndex, 0u);
	EXPECT_EQ(submesh.Transform, glm::mat4(1.0f));
	EXPECT_FALSE(source->TransformedBounds);
	EXPECT_EQ(source->GetAssetType(), AssetType::MeshSource);
	// Three vectors of 12 bytes and two texture coordinate pairs of 8 make 52.
	EXPECT_EQ(source->Layout.Stride, 52u);
}

TEST(MeshSource, GivenSubmeshesAndLightmapUVsStayAsTheyWere)
{
	BoxLists box = UnitBox();
	// Values other than zero, so that clearing or regenerating the lightmap coordinates would show
	// in the byte comparison below.
	for (MeshVertex& vertex : box.Vertices)
		vertex.TexCoord1 = { 0.25f, 0.75f };
	const std::vector<MeshVertex> before = box.Vertices;
	Submesh part = SubmeshOver(0, 0, 36);
	part.MaterialIndex = 3;
	Ref<MeshSource> source = CreateMeshSource(box.Vertices, box.Indices, { part });
	ASSERT_EQ(source->Submeshes.size(), 1u);
	EXPECT_EQ(source->Submeshes[0].Name, "Part");
	EXPECT_EQ(source->Submeshes[0].MaterialIndex, 3u);
	ASSERT_EQ(source->Vertices.size(), before.size());
	// Comparing raw bytes works because the float members fill all 52 bytes and leave no padding.
	// The size check above keeps the comparison from reading past the end of either list.
	EXPECT_EQ(std::memcmp(source->Vertices.data(), before.data(), before.size() * sizeof(MeshVertex)), 0);
}

TEST(MeshSource, WithoutAnyRendererMakesNoBuffers)
{
	BoxLists box = UnitBox();
	Ref<MeshSource> source = CreateMeshSource(box.Vertices, box.Indices, {});
	EXPECT_FALSE(source->VertexBuffer);
	EXPECT_FALSE(source->IndexBuffer);
}

TEST(MeshSource, SetSkeletonStoresInfluencesOfAnyCountAndBuildsBothNameMaps)
{
	BoxLists box = UnitBox();
	Ref<MeshSource> source = CreateMeshSource(box.Vertices, box.Indices, { SubmeshOver(0, 0, 36) });
	Skeleton skeleton;
	// Four bones give three exact names but only two humanoid keys: Thigh_L and thigh.l both
	// become upperlegl. On a repeat the exact map keeps the later index, 3 for Hips, while the
	// humanoid map keeps the earlier one, 1 for hips and 0 for upperlegl.
	for (const char* name : { "Thigh_L", "Hips", "thigh.l", "Hips" })
		skeleton.Bones.push_back(Bone{ name, -1, glm::mat4(1.0f), glm::mat4(1.0f) });
	// Three influences against the box's eight vertices: the list is stored as given, neither
	// padded nor refused.
	source->SetSkeleton(skeleton, std::vector<BoneInfluence>(3));
	EXPECT_EQ(source->BoneInfluences.size(), 3u);
	EXPECT_EQ(source->Skeleton.BoneIndexByName.at("Hips"), 3); // the last of a name
	EXPECT_EQ(source->Skeleton.BoneIndexByHumanoidName.at("hips"), 1); // the first of a key
	EXPECT_EQ(source->Skeleton.BoneIndexByHumanoidName.at("upperlegl"), 0);
	EXPECT_EQ(source->Skeleton.BoneIndexByName.size(), 3u);
}

TEST(MeshLayouts, MatchTheVertexRecords)
{
	struct Expected { const char* Name; VertexAttributeType Type; uint32_t Offset; };
	const VertexLayout staticLayout = GetStaticVertexLayout();
	const std::vector<Expected> staticExpected = { { "a_Position", VertexAttributeType::Float3, 0 }, { "a_Normal", VertexAttributeType::Float3, 12 },
		{ "a_Tangent", VertexAttributeType::Float3, 24 }, { "a_TexCoord", VertexAttributeType::Float2, 36 }, { "a_TexCoord1", VertexAttributeType::Float2, 44 } };
	const VertexLayout skinnedLayout = GetSkinnedVertexLayout();
	const std::vector<Expected> skinnedExpected = { { "a_Position", VertexAttributeType::Float3, 0 }, { "a_Normal", VertexAttributeType::Float3, 12 },
		{ "a_Tangent", VertexAttributeType::Float3, 24 }, { "a_TexCoord", VertexAttributeType::Float2, 36 }, { "a_BoneIDs", VertexAttributeType::Int4, 44 },
		{ "a_Weights", VertexAttributeType::Float4, 60 } };
	EXPECT_EQ(staticLayout.Stride, sizeof(MeshVertex));
	EXPECT_EQ(skinnedLayout.Stride, sizeof(SkinnedMeshVertex));
	for (auto [layout, expected] : { std::pair{ &staticLayout, &staticExpected }, std::pair{ &skinnedLayout, &skinnedExpected } })
	{
		ASSERT_EQ(layout->Attributes.size(), expected->size());
		for (size_t i = 0; i < expected->size(); i++)
		{
			EXPECT_EQ(layout->Attributes[i].Name, (*expected)[i].Name);
			EXPECT_EQ(layout->Attributes[i].Type, (*expected)[i].Type);
			EXPECT_EQ(layout->Attributes[i].Offset, (*expected)[i].Offset);
			EXPECT_FALSE(layout->Attributes[i].Normalized);
		}
	}
	// Checks the 44 written in the tables against the real struct placement. Both records share
	// their first 44 bytes, and there one goes on with lightmap coordinates and the other with
	// bone indices.
	EXPECT_EQ(offsetof(SkinnedMeshVertex, BoneIDs), 44u);
	EXPECT_EQ(offsetof(MeshVertex, TexCoord1), 44u);
}

TEST(BoneNames, NormalizeToHumanoidKeys)
{
	// A prefix up to the colon, separators and a trailing number are dropped, case is folded, and
	// a known name is replaced with its side letter kept: Thigh_L gives upperleg and l.
	// UpperArmTwist shows that a longer name is not replaced in part.
	const std::pair<const char*, const char*> cases[] = {
		{ "Thigh_L", "upperlegl" }, { "upper_arm.R", "shoulderr" }, { "rig:LeftUpLeg", "leftupleg" }, { "Neck_01", "neck" },
		{ "Pelvis", "hips" }, { "foot_r", "footr" }, { "", "" }, { "rig:", "" }, { "_l", "l" }, { "UpperArmTwist", "upperarmtwist" },
		{ "UpperArm_L", "shoulderl" },
	};
	for (const auto& [name, key] : cases)
		EXPECT_EQ(NormalizeBoneName(name), key) << name;
}

}
