/*
 * Checks the 3D world's queries: single and listed raycasts, sphere overlaps and sphere casts,
 * along with the helper that turns a direction and a length into a ray. Each test places static
 * boxes tagged with a user id, asks a question and compares the ids and distances with values that
 * follow from the box sizes. No test steps the world, so bodies must be found as soon as they are
 * made. Results are handed back through arguments: a failed single query leaves its hit alone,
 * while a list query replaces the whole list.
 */
#include "PhysicsTestSupport.h"

#include <limits>

using namespace Zelvane;

namespace {

	using PhysicsQueries = PhysicsWorldTest;

	// Left empty on purpose: queries take an empty filter as accepting every body.
	const BodyUserFilter AcceptAll;

}

// The direction is normalised before it is scaled: (3, 4, 0) has length 5, so a length of 10 gives
// (6, 8, 0). A zero or nearly zero direction falls back to -z. An infinite length of either sign
// becomes 1e9 without turning the ray round.
TEST(PhysicsRayVector, LengthAndDirection)
{
	struct Case { glm::vec3 Direction; float Length; glm::vec3 Vector; float Used; };
	const float inf = std::numeric_limits<float>::infinity();
	const Case cases[] = {
		{ { 0, 0, 2 }, 5.0f, { 0, 0, 5 }, 5.0f },
		{ { 3, 4, 0 }, 10.0f, { 6, 8, 0 }, 10.0f },
		{ { 0, 0, 0 }, 2.0f, { 0, 0, -2 }, 2.0f },
		{ { 1e-7f, 0, 0 }, 1.0f, { 0, 0, -1 }, 1.0f },
		{ { 1, 0, 0 }, inf, { 1e9f, 0, 0 }, 1e9f },
		{ { 1, 0, 0 }, -inf, { 1e9f, 0, 0 }, 1e9f },
	};
	for (const Case& c : cases)
	{
		const RayVector ray = MakeRayVector(c.Direction, c.Length);
		EXPECT_EQ(ray.Distance, c.Used);
		// The tolerance grows with the ray, since neighbouring floats near 1e9 are 64 apart.
		EXPECT_NEAR(glm::distance(ray.Vector, c.Vector), 0.0f, 1e-3f * std::max(1.0f, c.Used)) << c.Length;
	}
}

TEST_F(PhysicsQueries, RaycastReportsTheNearestFrontFace)
{
	Box(BodyType3D::Static, glm::vec3(1.0f), glm::vec3(0.0f), 11);
	Box(BodyType3D::Static, glm::vec3(1.0f), glm::vec3(0.0f, 0.0f, -10.0f), 12);
	RaycastHit hit;
	// The direction has length 3, yet the distance comes in world units: from z = 5 to the face at
	// z = 1 is 4.
	ASSERT_TRUE(World->Raycast(glm::vec3(0, 0, 5), glm::vec3(0, 0, -3), 100.0f, hit, AcceptAll));
	EXPECT_EQ(hit.EntityID, 11u);
	EXPECT_NEAR(hit.Distance, 4.0f, 1e-4f);
	EXPECT_NEAR(glm::distance(hit.Point, glm::vec3(0, 0, 1)), 0.0f, 1e-4f);
	EXPECT_NEAR(glm::distance(hit.Normal, glm::vec3(0, 0, 1)), 0.0f, 1e-4f);

	// Starts inside box 11, so the next front face is that of box 12 at z = -9.
	ASSERT_TRUE(World->Raycast(glm::vec3(0.5f, 0.5f, 0), glm::vec3(0, 0, -1), 100.0f, hit, AcceptAll));
	EXPECT_EQ(hit.EntityID, 12u) << "from inside the first box only the second is hit";
	EXPECT_NEAR(hit.Distance, 9.0f, 1e-4f);

	RaycastHit untouched;
	untouched.EntityID = 99;
	// The face is 4 away, so a length of 3.5 stops short of it.
	EXPECT_FALSE(World->Raycast(glm::vec3(0, 0, 5), glm::vec3(0, 0, -1), 3.5f, untouched, AcceptAll)) << "too short";
	EXPECT_FALSE(World->Raycast(glm::vec3(0, 0, 5), glm::vec3(0, 0, 1), 100.0f, untouched, AcceptAll));
	EXPECT_EQ(untouched.EntityID, 99u);

	ASSERT_TRUE(World->Raycast(glm::vec3(0, 0, 20), glm::vec3(0.0f), 100.0f, hit, AcceptAll)) << "no direction: down -z";
	EXPECT_NEAR(hit.Distance, 19.0f, 1e-4f);
}

TEST_F(PhysicsQueries, InfiniteRaysReachFarBodies)
{
	Box(BodyType3D::Static, glm::vec3(1.0f), glm::vec3(0.0f, 0.0f, -100000.0f), 3);
	RaycastHit hit;
	// The box's near face is at z = -99999, well within the 1e9 that an infinite length becomes.
	ASSERT_TRUE(World->Raycast(glm::vec3(0.0f), glm::vec3(0, 0, -1), std::numeric_limits<float>::infinity(), hit, AcceptAll));
	EXPECT_EQ(hit.EntityID, 3u);
	EXPECT_NEAR(hit.Distance, 99999.0f, 1.0f);
}

TEST_F(PhysicsQueries, RaycastAllListsNearestFirstAndFiltersPassThrough)
{
	// Made farthest first, at z = -8, -5 and -2 with ids 1, 2 and 3, so a list in creation order
	// would fail.
	for (uint64_t i = 0; i < 3; ++i)
		Box(BodyType3D::Static, glm::vec3(0.5f), glm::vec3(0.0f, 0.0f, -2.0f - 3.0f * float(2 - i)), i + 1);
	std::vector<RaycastHit> hits(4);
	ASSERT_EQ(World->RaycastAll(glm::vec3(0.0f), glm::vec3(0, 0, -1), 100.0f, hits, AcceptAll), 3u);
	EXPECT_EQ(hits[0].EntityID, 3u);
	EXPECT_EQ(hits[1].EntityID, 2u);
	EXPECT_EQ(hits[2].EntityID, 1u);
	EXPECT_NEAR(hits[0].Distance, 1.5f, 1e-4f);
	EXPECT_NEAR(hits[2].Distance, 7.5f, 1e-4f);

	const BodyUserFilter skipNearest = [](uint64_t user) { return user != 3; };
	// A rejected body does not stop the ray: it goes on to the two behind.
	ASSERT_EQ(World->RaycastAll(glm::vec3(0.0f), glm::vec3(0, 0, -1), 100.0f, hits, skipNearest), 2u);
	EXPECT_EQ(hits[0].EntityID, 2u);
	RaycastHit hit;
	ASSERT_TRUE(World->Raycast(glm::vec3(0.0f), glm::vec3(0, 0, -1), 100.0f, hit, skipNearest));
	EXPECT_EQ(hit.EntityID, 2u);
	EXPECT_EQ(World->RaycastAll(glm::vec3(0, 5, 0), glm::vec3(0, 0, -1), 100.0f, hits, AcceptAll), 0u);
	EXPECT_TRUE(hits.empty());
}

TEST_F(PhysicsQueries, OverlapSphereListsEachBodyOnce)
{
	// All three parts lie within the sphere, so listing hits by part would report id 5 three
	// times.
	std::vector<CompoundSubShape> parts(3);
	for (int i = 0; i < 3; ++i)
	{
		parts[i].HalfExtents = glm::vec3(0.2f);
		parts[i].Offset = glm::vec3(float(i - 1) * 0.5f, 0.0f, 0.0f);
	}
	const int32_t compound = World->CreateCompoundBody(BodyType3D::Static, parts, glm::vec3(0.0f), Identity, {});
	World->SetBodyUserData(compound, 5);
	Box(BodyType3D::Static, glm::vec3(0.5f), glm::vec3(0.0f, 1.2f, 0.0f), 6);
	Box(BodyType3D::Static, glm::vec3(0.5f), glm::vec3(0.0f, 5.0f, 0.0f), 7);

	// Filled beforehand to show that old entries are dropped. Box 6 reaches down to y = 0.7 and is
	// found; box 7 ends at 4.5 and is not.
	std::vector<uint64_t> found(2, 42);
	ASSERT_EQ(World->OverlapSphere(glm::vec3(0.0f), 1.0f, found, AcceptAll), 2u);
	// Sorted because the order of the overlaps is not being tested.
	std::sort(found.begin(), found.end());
	EXPECT_EQ(found, (std::vector<uint64_t>{ 5, 6 }));
	EXPECT_EQ(World->OverlapSphere(glm::vec3(0.0f), 1.0f, found, [](uint64_t user) { return user == 6; }), 1u);
	EXPECT_EQ(World->OverlapSphere(glm::vec3(0.0f), 0.0f, found, AcceptAll), 0u) << "no radius, no overlap";
	EXPECT_EQ(World->OverlapSphere(glm::vec3(0.0f), -1.0f, found, AcceptAll), 0u);
	EXPECT_TRUE(found.empty());
}

TEST_F(PhysicsQueries, SphereCastRanksStartingOverlapsDeepestFirst)
{
	Box(BodyType3D::Static, glm::vec3(0.5f), glm::vec3(0.0f, 0.0f, -5.0f), 1);
	RaycastHit hit;
	// The centre can travel 5 - 0.5 - 0.5 = 4 before the surfaces meet at z = -4.5.
	ASSERT_TRUE(World->SphereCast(glm::vec3(0.0f), 0.5f, glm::vec3(0, 0, -1), 10.0f, hit, AcceptAll));
	EXPECT_EQ(hit.EntityID, 1u);
	EXPECT_NEAR(hit.Distance, 4.0f, 1e-2f);
	EXPECT_NEAR(hit.Point.z, -4.5f, 1e-2f);
	EXPECT_NEAR(hit.Normal.z, 1.0f, 1e-3f);

	Box(BodyType3D::Static, glm::vec3(0.5f), glm::vec3(0.9f, 0.0f, 0.0f), 2);  // overlaps by 0.1
	Box(BodyType3D::Static, glm::vec3(0.5f), glm::vec3(0.0f, -0.7f, 0.0f), 3); // overlaps by 0.3
	// Bodies 2 and 3 both touch the sphere at its start, so both have distance 0 and the depth
	// decides between them.
	ASSERT_TRUE(World->SphereCast(glm::vec3(0.0f), 0.5f, glm::vec3(0, 0, -1), 10.0f, hit, AcceptAll));
	EXPECT_EQ(hit.EntityID, 3u);
	EXPECT_EQ(hit.Distance, 0.0f);
	EXPECT_NEAR(hit.Normal.y, 1.0f, 1e-3f) << "out of the hit body";
	ASSERT_TRUE(World->SphereCast(glm::vec3(0.0f), 0.5f, glm::vec3(0, 0, -1), 10.0f, hit, [](uint64_t user) { return user != 3; }));
	EXPECT_EQ(hit.EntityID, 2u);

	RaycastHit untouched;
	untouched.EntityID = 77;
	EXPECT_FALSE(World->SphereCast(glm::vec3(0.0f), 0.0f, glm::vec3(0, 0, -1), 10.0f, untouched, AcceptAll));
	EXPECT_FALSE(World->SphereCast(glm::vec3(0.0f), -2.0f, glm::vec3(0, 0, -1), 10.0f, untouched, AcceptAll));
	EXPECT_EQ(untouched.EntityID, 77u);
}
