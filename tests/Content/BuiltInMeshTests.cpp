/*
 * Pins down the meshes the engine generates itself: the handles derived from their names, their
 * registration as memory assets, and the geometry, skinning and animation they contain. Handle and
 * geometry tests call the functions directly, while registration tests run against an asset
 * manager activated afresh for each test. Registration is expected to be repeatable without
 * replacing what is already there, whereas creating an asset on an existing handle does replace
 * it.
 */
#include "AssetManager/AssetTestSupport.h"

#include "Asset/AssetManager.h"
#include "Content/Animation.h"
#include "Content/BuiltInMeshes.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <set>

namespace Zelvane::Testing {

namespace {
	class BuiltInMeshTest : public AssetTest
	{
	protected:
		void SetUp() override
		{
			AssetTest::SetUp();
			// Activates a manager with no registry entries, so a handle that a test finds there
			// comes from that test's own calls.
			Manager = Activate(RegistryText({}));
			ASSERT_TRUE(Manager);
		}
		Ref<AssetManagerBase> Manager;
	};

	// Signed area of the triangle as seen from outside, along the outward normal n.
	float Facing(const MeshSource& source, size_t first, const glm::vec3& outward)
	{
		const glm::vec3 a = source.Vertices[source.Indices[first]].Position;
		const glm::vec3 b = source.Vertices[source.Indices[first + 1]].Position;
		const glm::vec3 c = source.Vertices[source.Indices[first + 2]].Position;
		// The cross product points towards a viewer who sees a, b, c counter-clockwise, so the
		// result is positive for that order and negative for clockwise. For a = (0,0,0), b =
		// (0,0,1), c = (1,0,0) and an outward of +Y it is 1. Callers use only the sign.
		return glm::dot(glm::cross(b - a, c - a), outward);
	}
}

TEST(BuiltInMeshHandle, IsFnv1aOverTheNameAndItsTerminator)
{
	// The terminator adds one more round after the last letter, so a plain FNV-1a of the three
	// letters gives another value.
	EXPECT_EQ(uint64_t(BuiltInMeshHandle("abc")), 0x6A33DC51u);
	EXPECT_EQ(uint64_t(BuiltInMeshHandle("")), uint64_t((0x811C9DC5u ^ 0u) * 16777619u));
	// Bytes above 127 are sign-extended before they are mixed in.
	uint32_t h = 0x811C9DC5u;
	// As a signed char 0xE9 is negative and widens to 0xFFFFFFE9, so the XOR also flips the upper
	// 24 bits. Hashing unsigned bytes would change the handle of such a name.
	h = (h ^ 0xFFFFFFE9u) * 16777619u;
	// The terminator's round: XOR with 0 changes nothing, but the multiplication still counts.
	h = (h ^ 0u) * 16777619u;
	EXPECT_EQ(uint64_t(BuiltInMeshHandle("\xE9")), h);
	std::set<uint64_t> handles;
	for (auto name : { BuiltInCubeName, BuiltInPlaneName, BuiltInConeName, BuiltInSkinnedBarName, BuiltInSkinnedChainName })
		handles.insert(BuiltInMeshHandle(name));
	// A set drops duplicates, so five entries mean that no two built-in names share a handle.
	EXPECT_EQ(handles.size(), 5u);
}

TEST_F(BuiltInMeshTest, RegisteringTwiceBuildsNothingNew)
{
	RegisterBuiltInMeshes();
	std::vector<Asset*> first;
	for (auto name : { BuiltInCubeName, BuiltInPlaneName, BuiltInConeName, BuiltInSkinnedBarName, BuiltInSkinnedChainName })
	{
		const AssetHandle handle = BuiltInMeshHandle(name);
		EXPECT_TRUE(Manager->IsMemoryAsset(handle)) << name;
		// Checked before the first fetch: a registered memory asset is known to the manager
		// without counting as loaded.
		EXPECT_FALSE(Manager->IsAssetLoaded(handle)) << name;
		Ref<Mesh> mesh = AssetManager::GetAsset<Mesh>(handle);
		ASSERT_TRUE(mesh && mesh->Source) << name;
		// The addresses are kept so that the comparison at the end tests object identity, not
		// equal content.
		first.push_back(mesh.Raw());
	}
	RegisterBuiltInMeshes();
	// Asking for the cone by itself must find the registered one too, not build another.
	EXPECT_EQ(GetBuiltInConeMesh(), BuiltInMeshHandle(BuiltInConeName));
	std::vector<Asset*> second;
	for (auto name : { BuiltInCubeName, BuiltInPlaneName, BuiltInConeName, BuiltInSkinnedBarName, BuiltInSkinnedChainName })
		second.push_back(Manager->GetAsset(BuiltInMeshHandle(name)).Raw());
	EXPECT_EQ(first, second);
}

TEST_F(BuiltInMeshTest, ConeAloneRegistersOnlyTheCone)
{
	const AssetHandle cone = GetBuiltInConeMesh();
	EXPECT_EQ(cone, BuiltInMeshHandle(BuiltInConeName));
	EXPECT_TRUE(Manager->IsMemoryAsset(cone));
	EXPECT_FALSE(Manager->IsMemoryAsset(BuiltInMeshHandle(BuiltInCubeName)));
}

TEST_F(BuiltInMeshTest, MemoryMeshesGetFreshHandlesOrReplaceTheirHandle)
{
	Ref<MeshSource> source = CreatePlaneMeshSource(1.0f);
	// The same source is used twice, so the differing handles show that they do not depend on
	// content.
	const AssetHandle a = AssetManager::CreateMemoryAsset<Mesh>(source);
	const AssetHandle b = AssetManager::CreateMemoryAsset<Mesh>(source);
	EXPECT_NE(a, b);
	EXPECT_TRUE(Manager->IsMemoryAsset(a));
	// Holding the old asset keeps its memory in use, so the replacement cannot turn up at the same
	// address and look unchanged.
	Ref<Asset> before = Manager->GetAsset(a);
	EXPECT_EQ(AssetManager::CreateMemoryAssetWithHandle<Mesh>(a, CreatePlaneMeshSource(2.0f)), a);
	EXPECT_NE(Manager->GetAsset(a), before);
	// A plane of size 2 reaches 1 from its centre; the replaced plane of size 1 would give 0.5.
	EXPECT_EQ(AssetManager::GetAsset<Mesh>(a)->Source->BoundsMax.x, 1.0f);
}

TEST(BuiltInMeshes, GeneratorsKeepTheirIndexCountsAndGrowNoFewerVertices)
{
	struct Case { const char* Name; Ref<MeshSource> Source; size_t Vertices, Indices; };
	// The cone has 6 indices per segment: 12 segments give 72. Counts of 0 and 2 both give 18,
	// which is 3 segments, the fewest that enclose a volume.
	const Case cases[] = {
		{ "cube", CreateCubeMeshSource(glm::vec3(1.0f)), 24, 36 },
		{ "plane", CreatePlaneMeshSource(1.0f), 4, 6 },
		{ "cone", CreateConeMeshSource(0.5f, 1.0f, 12), 61, 72 },
		{ "cone of 0 segments", CreateConeMeshSource(0.5f, 1.0f, 0), 16, 18 },
		{ "cone of 2 segments", CreateConeMeshSource(0.5f, 1.0f, 2), 16, 18 },
		{ "bar", CreateSkinnedBarMeshSource(), 104, 288 },
		{ "chain", CreateSkinnedChainMeshSource(), 40, 96 },
	};
	for (const Case& c : cases)
	{
		// Index counts must match exactly, while the vertex count is only a lower bound, so a
		// generator may split vertices further.
		EXPECT_EQ(c.Source->Indices.size(), c.Indices) << c.Name;
		EXPECT_GE(c.Source->Vertices.size(), c.Vertices) << c.Name;
		ASSERT_EQ(c.Source->Submeshes.size(), 1u) << c.Name;
		EXPECT_EQ(c.Source->Submeshes[0].Name, "Mesh") << c.Name;
		// The single submesh has to cover the whole index list.
		EXPECT_EQ(c.Source->Submeshes[0].IndexCount, c.Indices) << c.Name;
	}
}

TEST(BuiltInMeshes, CubeAndPlaneWindCounterClockwiseAndTheConeClockwise)
{
	Ref<MeshSource> cube = CreateCubeMeshSource(glm::vec3(2.0f, 1.0f, 3.0f));
	// The size is the full extent centred on the origin, so (2, 1, 3) reaches half of that each
	// way.
	EXPECT_EQ(cube->BoundsMin, glm::vec3(-1.0f, -0.5f, -1.5f));
	EXPECT_EQ(cube->BoundsMax, glm::vec3(1.0f, 0.5f, 1.5f));
	for (size_t i = 0; i < cube->Indices.size(); i += 3)
		EXPECT_GT(Facing(*cube, i, cube->Vertices[cube->Indices[i]].Normal), 0.0f) << "cube triangle " << i / 3;

	Ref<MeshSource> plane = CreatePlaneMeshSource(1.0f);
	for (size_t i = 0; i < plane->Indices.size(); i += 3)
		EXPECT_GT(Facing(*plane, i, { 0, 1, 0 }), 0.0f) << "plane triangle " << i / 3;

	Ref<MeshSource> cone = CreateConeMeshSource(0.5f, 1.0f, 12);
	// The sign is the opposite of the cube's and the plane's. Code that culls faces by winding has
	// to allow for the cone's reversed order.
	for (size_t i = 0; i < cone->Indices.size(); i += 3)
		EXPECT_LT(Facing(*cone, i, cone->Vertices[cone->Indices[i]].Normal), 0.0f) << "cone triangle " << i / 3;
	// The cone stands on y = 0 and rises to its height, unlike the cube, which is centred.
	EXPECT_EQ(cone->BoundsMax.y, 1.0f);
	EXPECT_EQ(cone->BoundsMin.y, 0.0f);
}

TEST(BuiltInMeshes, SkinnedBarWeightsFollowTheHeightOfEachVertex)
{
	Ref<MeshSource> bar = CreateSkinnedBarMeshSource();
	ASSERT_EQ(bar->BoneInfluences.size(), bar->Vertices.size());
	for (size_t i = 0; i < bar->Vertices.size(); i++)
	{
		const float y = bar->Vertices[i].Position.y;
		const BoneInfluence& influence = bar->BoneInfluences[i];
		EXPECT_EQ(influence.BoneIDs[0], 1);
		EXPECT_EQ(influence.BoneIDs[1], 0);
		// -1 marks an influence slot with no bone.
		EXPECT_EQ(influence.BoneIDs[2], -1);
		// The weight moves from bone 0 to bone 1 across a band half a unit high: 0 at y = 0.75,
		// 0.5 at y = 1 and 1 at y = 1.25. The comparison is exact, so a rearranged formula that
		// rounds differently can fail.
		EXPECT_EQ(influence.Weights[0], std::clamp((y - 0.75f) * 2.0f, 0.0f, 1.0f)) << "vertex " << i;
		EXPECT_EQ(influence.Weights[0] + influence.Weights[1], 1.0f);
		if (y <= 0.75f)
		{
			EXPECT_EQ(influence.Weights[1], 1.0f); // Root alone
		}
		if (y >= 1.25f)
		{
			EXPECT_EQ(influence.Weights[0], 1.0f); // Upper alone
		}
	}
	ASSERT_EQ(bar->Skeleton.Bones.size(), 2u);
	EXPECT_EQ(bar->Skeleton.Bones[1].Name, "Upper");
	EXPECT_EQ(bar->Skeleton.Bones[1].ParentIndex, 0);
	// The upper bone sits at y = 1, and its inverse bind matrix moves that point back to the
	// origin.
	EXPECT_EQ(bar->Skeleton.Bones[1].InverseBindMatrix, glm::translate(glm::mat4(1.0f), { 0, -1, 0 }));
	EXPECT_EQ(bar->Skeleton.BoneIndexByName.at("Upper"), 1);

	ASSERT_EQ(bar->Animations.size(), 1u);
	const Animation& wave = *bar->Animations[0];
	EXPECT_EQ(wave.Name, "Wave");
	EXPECT_EQ(wave.Duration, 2.0f);
	// At one tick per second key times are seconds, so the duration of 2 means two seconds.
	EXPECT_EQ(wave.TicksPerSecond, 1.0f);
	ASSERT_EQ(wave.Channels.size(), 1u);
	EXPECT_EQ(wave.Channels[0].NodeName, "Upper");
	ASSERT_EQ(wave.Channels[0].RotationKeys.size(), 3u);
	// A quaternion stores the sine of half the angle, so 0.3 stands for a turn of 0.6 radians; the
	// last key turns as far the other way.
	EXPECT_FLOAT_EQ(wave.Channels[0].RotationKeys[1].Value[3], std::sin(0.3f));
	EXPECT_FLOAT_EQ(wave.Channels[0].RotationKeys[2].Value[3], std::sin(-0.3f));
}

TEST(BuiltInMeshes, SkinnedChainBindsEachRingToItsBone)
{
	Ref<MeshSource> chain = CreateSkinnedChainMeshSource();
	ASSERT_EQ(chain->BoneInfluences.size(), chain->Vertices.size());
	for (size_t i = 0; i < chain->Vertices.size(); i++)
	{
		// Rings lie at whole heights, so the height cast to an integer is the ring's number and
		// also its bone: a vertex at y = 3 follows bone 3 alone.
		EXPECT_EQ(chain->BoneInfluences[i].BoneIDs[0], int32_t(chain->Vertices[i].Position.y)) << "vertex " << i;
		EXPECT_EQ(chain->BoneInfluences[i].Weights[0], 1.0f);
		EXPECT_EQ(chain->BoneInfluences[i].BoneIDs[1], -1);
	}
	ASSERT_EQ(chain->Skeleton.Bones.size(), 5u);
	for (int32_t r = 0; r < 5; r++)
	{
		EXPECT_EQ(chain->Skeleton.Bones[r].Name, "Bone" + std::to_string(r));
		// Each bone hangs from the one before it, and for bone 0 the formula gives -1, which means
		// no parent.
		EXPECT_EQ(chain->Skeleton.Bones[r].ParentIndex, r - 1);
		// Bone r stands at height r in model space, so its inverse bind matrix moves down by r.
		EXPECT_EQ(chain->Skeleton.Bones[r].InverseBindMatrix, glm::translate(glm::mat4(1.0f), { 0, -float(r), 0 }));
	}
	EXPECT_EQ(chain->Skeleton.Bones[0].LocalBindTransform, glm::mat4(1.0f));
	EXPECT_TRUE(chain->Animations.empty());
}

}
