/*
 * Checks the 3D world from the outside: which pairs touch and what events they give, what shape
 * and mass the body builders produce, and how joints hold their bodies. Contact tests step the
 * world and then take its events; taking empties the store, so each check sees only what came
 * after the last one. Builder tests mostly measure a shape by casting a ray down on it, and place
 * shapes far apart so that a ray meets just one. Builders return -1 when they make no body, and
 * that same id stands for the world in a joint.
 */
#include "PhysicsTestSupport.h"

#include <glm/gtc/constants.hpp>

#include <cmath>

using namespace Zelvane;

namespace {

	using PhysicsWorldContacts = PhysicsWorldTest;
	using PhysicsWorldBuilders = PhysicsWorldTest;
	using PhysicsWorldJoints = PhysicsWorldTest;

	// Keeps a weightless body at one pose over a step, so contacts come from the pose alone.
	void Hold(PhysicsWorld& world, int32_t body, glm::vec3 position, glm::quat rotation = Identity)
	{
		// Velocities are cleared as well as the pose, since speed left from an earlier contact
		// would carry the body off during the step.
		world.SetBodyTransform(body, position, rotation);
		world.SetLinearVelocity(body, glm::vec3(0.0f));
		world.SetAngularVelocity(body, glm::vec3(0.0f));
		world.Step(Step60);
	}

}

// The table gives mixed pairs in both orders, as the answer must not depend on which layer comes
// first. Numbers outside the two known layers collide with nothing, themselves included.
TEST(PhysicsLayers, TableOfPairs)
{
	struct Case { uint16_t A, B; bool Collide; };
	const Case cases[] = {
		{ PhysicsLayers::NonMoving, PhysicsLayers::NonMoving, false },
		{ PhysicsLayers::NonMoving, PhysicsLayers::Moving, true },
		{ PhysicsLayers::Moving, PhysicsLayers::NonMoving, true },
		{ PhysicsLayers::Moving, PhysicsLayers::Moving, true },
		{ 2, PhysicsLayers::Moving, false },
		{ PhysicsLayers::Moving, 2, false },
		{ 7, 7, false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(ObjectLayersCollide(c.A, c.B), c.Collide) << c.A << " vs " << c.B;
}

// Zero and negative times must leave bodies and characters exactly as they were, hence the exact
// comparisons. The real step at the end shows that both were free to fall all along.
TEST_F(PhysicsWorldContacts, StepWithoutTimeChangesNothing)
{
	const int32_t box = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0, 5, 0));
	const int32_t character = World->CreateCharacter(0.3f, 0.5f, glm::vec3(0.0f), glm::vec3(3, 5, 0), Identity, 0.785f, 0);
	World->Step(0.0f);
	World->Step(-1.0f);
	EXPECT_EQ(Position(box), glm::vec3(0, 5, 0));
	EXPECT_EQ(World->GetLinearVelocity(box), glm::vec3(0.0f));
	EXPECT_EQ(World->GetCharacterPosition(character), glm::vec3(3, 5, 0));
	EXPECT_EQ(World->GetCharacterVelocity(character), glm::vec3(0.0f));
	World->Step(Step60);
	EXPECT_LT(Position(box).y, 5.0f);
	EXPECT_LT(World->GetCharacterVelocity(character).y, 0.0f);
}

// Events belong to a pair of bodies and not to the parts in contact: the first touching part gives
// the enter, and the exit waits until the last one has let go.
TEST_F(PhysicsWorldContacts, TwoSubShapeContactsGiveOneEnterAndTheExitAfterBoth)
{
	Floor(1);
	std::vector<CompoundSubShape> parts(2);
	parts[0].Offset = glm::vec3(-1.0f, 0.0f, 0.0f);
	parts[1].Offset = glm::vec3(1.0f, 0.0f, 0.0f);
	BodyMaterial3D weightless;
	weightless.GravityFactor = 0.0f;
	const int32_t body = World->CreateCompoundBody(BodyType3D::Dynamic, parts, glm::vec3(0, 5, 0), Identity, weightless);
	World->SetBodyUserData(body, 2);

	Hold(*World, body, glm::vec3(0.0f, 0.49f, 0.0f));
	std::vector<ContactEvent> events = Events();
	ASSERT_EQ(events.size(), 1u);
	EXPECT_TRUE(events[0].IsEnter);
	EXPECT_FALSE(events[0].IsTrigger);
	// Which body comes as A and which as B is left open, so the ids are checked by their sum, 1 +
	// 2.
	EXPECT_EQ(events[0].UserDataA + events[0].UserDataB, 3u);

	// Tilted so that the right-hand part lifts off while the left one still touches.
	Hold(*World, body, glm::vec3(0.0f, 0.49f, 0.0f), glm::angleAxis(0.2f, glm::vec3(0, 0, 1)));
	EXPECT_TRUE(Events().empty());

	// Lifted clear of the floor, the pair loses its last contact and gives its single exit.
	Hold(*World, body, glm::vec3(0.0f, 5.0f, 0.0f));
	events = Events();
	ASSERT_EQ(events.size(), 1u);
	EXPECT_FALSE(events[0].IsEnter);
	EXPECT_EQ(events[0].UserDataA + events[0].UserDataB, 3u);
}

// The exit must carry the flag the pair had when it entered, so that a listener who was told of a
// trigger entering is told of a trigger leaving, even if the body has stopped being a sensor by
// then.
TEST_F(PhysicsWorldContacts, TriggerFlagIsTakenAtEnterAndRepeatedAtExit)
{
	const int32_t sensor = Box(BodyType3D::Static, glm::vec3(1.0f), glm::vec3(0.0f), 7);
	World->SetBodyIsSensor(sensor, true);
	BodyMaterial3D weightless;
	weightless.GravityFactor = 0.0f;
	const int32_t ball = World->CreateSphereBody(BodyType3D::Dynamic, 0.25f, glm::vec3(0.0f), glm::vec3(0.0f), Identity, weightless);
	World->SetBodyUserData(ball, 8);

	World->Step(Step60);
	std::vector<ContactEvent> events = Events();
	ASSERT_EQ(events.size(), 1u);
	EXPECT_TRUE(events[0].IsEnter);
	EXPECT_TRUE(events[0].IsTrigger);
	EXPECT_EQ(Position(ball), glm::vec3(0.0f)) << "a sensor does not push";

	// Changed while the ball is still inside, before the step that ends the contact.
	World->SetBodyIsSensor(sensor, false);
	Hold(*World, ball, glm::vec3(0.0f, 10.0f, 0.0f));
	events = Events();
	ASSERT_EQ(events.size(), 1u);
	EXPECT_FALSE(events[0].IsEnter);
	EXPECT_TRUE(events[0].IsTrigger);
	EXPECT_EQ(events[0].UserDataA, 7u + 8u - events[0].UserDataB);
}

// Two static boxes overlap here without an event. Of the dynamic ones, 3 and 4 overlap each other
// by 0.1, and 5 reaches down to y = 0.9, below the tops of both static boxes at y = 1.
TEST_F(PhysicsWorldContacts, StaticPairsNeverTouchMovingOnesDo)
{
	Box(BodyType3D::Static, glm::vec3(1.0f), glm::vec3(0.0f), 1);
	Box(BodyType3D::Static, glm::vec3(1.0f), glm::vec3(0.5f, 0.0f, 0.0f), 2);
	Steps(2);
	EXPECT_TRUE(Events().empty());

	BodyMaterial3D weightless;
	weightless.GravityFactor = 0.0f;
	Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(20.0f, 0.0f, 0.0f), 3, weightless);
	Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(20.9f, 0.0f, 0.0f), 4, weightless);
	Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0.0f, 1.4f, 0.0f), 5, weightless);
	World->Step(Step60);
	std::vector<uint64_t> pairs;
	// Packs each pair into one number with the smaller id first, so that bodies 4 and 3 give 34 in
	// either order.
	for (const ContactEvent& event : Events())
		pairs.push_back(std::min(event.UserDataA, event.UserDataB) * 10 + std::max(event.UserDataA, event.UserDataB));
	std::sort(pairs.begin(), pairs.end());
	EXPECT_EQ(pairs, (std::vector<uint64_t>{ 15, 25, 34 }));
}

// The caller's list is replaced and never appended to, and events once taken are not handed out
// again.
TEST_F(PhysicsWorldContacts, TakingHandsOverOnceAndDiscardsTheCallersEvents)
{
	std::vector<ContactEvent> events(3);
	World->TakeContactEvents(events);
	EXPECT_TRUE(events.empty()) << "a world without contacts";

	Floor(1);
	Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0.0f, 0.49f, 0.0f), 2);
	World->Step(Step60);
	// Two made-up events stand in the list, so a size of 1 afterwards proves they were thrown
	// away.
	events.assign(2, ContactEvent{ 9, 9, true, false });
	World->TakeContactEvents(events);
	ASSERT_EQ(events.size(), 1u);
	EXPECT_TRUE(events[0].IsEnter);
	World->TakeContactEvents(events);
	EXPECT_TRUE(events.empty());
}

TEST_F(PhysicsWorldContacts, ADisabledBodyLeavesItsPairsAndComesBackAwake)
{
	Floor(1);
	const int32_t box = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0.0f, 0.49f, 0.0f), 2);
	World->Step(Step60);
	// Also takes the first enter out of the store, so that the counts below start from nothing.
	ASSERT_EQ(Events().size(), 1u);
	// Disabled twice on purpose: the repeat must not produce a second exit.
	World->SetBodyEnabled(box, false);
	World->SetBodyEnabled(box, false);
	World->Step(Step60);
	std::vector<ContactEvent> events = Events();
	ASSERT_EQ(events.size(), 1u);
	EXPECT_FALSE(events[0].IsEnter);
	const glm::vec3 resting = Position(box);
	World->Step(Step60);
	EXPECT_EQ(Position(box), resting) << "out of the simulation";
	// The box is put back where it was, still overlapping the floor, so the next step reports the
	// contact anew.
	World->SetBodyEnabled(box, true);
	World->Step(Step60);
	EXPECT_EQ(Events().size(), 1u);
}

TEST_F(PhysicsWorldBuilders, ShapesHaveTheirClampedSizes)
{
	// Two of the half extents are zero and get raised to 0.01, while the valid 0.5 is kept.
	Box(BodyType3D::Static, glm::vec3(0.0f, 0.5f, 0.0f), glm::vec3(0.0f));
	EXPECT_NEAR(HeightAt(0.0f, 0.0f), 0.5f, 1e-4f);
	RaycastHit hit;
	ASSERT_TRUE(World->Raycast(glm::vec3(5, 0, 0), glm::vec3(-1, 0, 0), 10.0f, hit, {}));
	EXPECT_NEAR(hit.Point.x, 0.01f, 1e-4f) << "the thin sides are 0.01";
	ASSERT_TRUE(World->Raycast(glm::vec3(0, 0, 5), glm::vec3(0, 0, -1), 10.0f, hit, {}));
	EXPECT_NEAR(hit.Point.z, 0.01f, 1e-4f);

	// A zero radius is raised to 0.01 in the same way.
	World->CreateSphereBody(BodyType3D::Static, 0.0f, glm::vec3(0.0f), glm::vec3(10, 0, 0), Identity, {});
	EXPECT_NEAR(HeightAt(10.0f, 0.0f), 0.01f, 1e-3f);
	// The top is the half height plus the radius: 0.25 + 0.5 = 0.75.
	World->CreateCapsuleBody(BodyType3D::Static, 0.25f, 0.5f, glm::vec3(0.0f), glm::vec3(20, 0, 0), Identity, {});
	EXPECT_NEAR(HeightAt(20.0f, 0.0f), 0.75f, 1e-3f);
	World->CreateCylinderBody(BodyType3D::Static, 0.5f, 0.25f, glm::vec3(0.0f), glm::vec3(30, 0, 0), Identity, {});
	EXPECT_NEAR(HeightAt(30.2f, 0.0f), 0.25f, 1e-3f);
	// The upper cap has radius 0.2 and sits on a half height of 0.5, which puts the top at 0.7.
	World->CreateTaperedCapsuleBody(BodyType3D::Static, 0.2f, 0.5f, 0.5f, glm::vec3(0.0f), glm::vec3(40, 0, 0), Identity, {});
	EXPECT_NEAR(HeightAt(40.0f, 0.0f), 0.7f, 1e-3f);
	World->CreateTaperedCylinderBody(BodyType3D::Static, 0.2f, 0.5f, 0.5f, glm::vec3(0.0f), glm::vec3(50, 0, 0), Identity, {});
	EXPECT_NEAR(HeightAt(50.0f, 0.0f), 0.5f, 2e-3f);
	// The radius grows from 0.2 at y = 0.5 to 0.5 at y = -0.5. It reaches 0.4 two thirds of the
	// way down, at y = 0.5 - 2/3 = -1/6.
	EXPECT_NEAR(HeightAt(50.4f, 0.0f), -1.0f / 6.0f, 5e-3f) << "the top is narrower than the bottom";
}

TEST_F(PhysicsWorldBuilders, AnOffsetMovesTheShapeInItsBody)
{
	World->CreateBoxBody(BodyType3D::Static, glm::vec3(0.5f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f), Identity, {});
	EXPECT_NEAR(HeightAt(0.0f, 0.0f), 1.5f, 1e-4f);
	// The tolerance of 1e-4 is smaller than the offset of 0.001, so dropping a tiny offset would
	// be noticed.
	World->CreateBoxBody(BodyType3D::Static, glm::vec3(0.5f), glm::vec3(0.0f, 0.001f, 0.0f), glm::vec3(5, 0, 0), Identity, {});
	EXPECT_NEAR(HeightAt(5.0f, 0.0f), 0.501f, 1e-4f) << "however small";
}

TEST_F(PhysicsWorldBuilders, ConvexHullsNeedFourPointsAndAVolume)
{
	const std::vector<glm::vec3> tetrahedron = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 } };
	// Three points cannot enclose a volume; the next case has four, but all at y = 0.
	EXPECT_EQ(World->CreateConvexHullBody(BodyType3D::Static, { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }, glm::vec3(1.0f), glm::vec3(0.0f), Identity, {}), -1);
	EXPECT_EQ(World->CreateConvexHullBody(BodyType3D::Static, { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 1, 0, 1 } }, glm::vec3(1.0f), glm::vec3(0.0f), Identity, {}), -1) << "flat";
	EXPECT_GE(World->CreateConvexHullBody(BodyType3D::Static, tetrahedron, glm::vec3(1.0f, 3.0f, 1.0f), glm::vec3(0.0f), Identity, {}), 0);
	// With y scaled by 3 the slanted face is x + y / 3 + z = 1, so at x = z = 0.1 its height is 3
	// * 0.8 = 2.4.
	EXPECT_NEAR(HeightAt(0.1f, 0.1f), 3.0f * 0.8f, 0.01f) << "points scaled per component";
}

TEST_F(PhysicsWorldBuilders, MeshesMakeWholeTrianglesFromValidIndicesAndStayStatic)
{
	// Two triangles far apart; the seventh index is left over.
	const std::vector<glm::vec3> vertices = { { -1, 0, -1 }, { -1, 0, 1 }, { 1, 0, 0 }, { 9, 0, -1 }, { 9, 0, 1 }, { 11, 0, 0 } };
	// Asks for a dynamic body, so the ten steps further down can show that the mesh does not fall.
	const int32_t mesh = World->CreateMeshBody(BodyType3D::Dynamic, vertices, { 0, 1, 2, 3, 4, 5, 0 }, glm::vec3(1.0f, 1.0f, 1.0f), glm::vec3(0.0f), Identity, 0.5f, 0.0f);
	ASSERT_GE(mesh, 0);
	EXPECT_NEAR(HeightAt(0.0f, 0.0f), 0.0f, 1e-4f);
	EXPECT_NEAR(HeightAt(10.0f, 0.0f), 0.0f, 1e-4f);
	Steps(10);
	EXPECT_EQ(Position(mesh), glm::vec3(0.0f)) << "a mesh body is static whatever its type";

	// No vertices here, and too few indices for one triangle on the next line.
	EXPECT_EQ(World->CreateMeshBody(0, {}, { 0, 1, 2 }, glm::vec3(1.0f), glm::vec3(0.0f), Identity, 0.5f, 0.0f), -1);
	EXPECT_EQ(World->CreateMeshBody(0, vertices, { 0, 1 }, glm::vec3(1.0f), glm::vec3(0.0f), Identity, 0.5f, 0.0f), -1);
	// Index 6 is one past the six vertices, and 0, 0, 1 names the same corner twice.
	EXPECT_EQ(World->CreateMeshBody(0, vertices, { 0, 1, 6, 0, 0, 1 }, glm::vec3(1.0f), glm::vec3(0.0f), Identity, 0.5f, 0.0f), -1)
		<< "a triangle past the vertices is dropped, a degenerate one too, leaving none";
}

TEST_F(PhysicsWorldBuilders, MeshTrianglesPointingPastTheVerticesAreDropped)
{
	const std::vector<glm::vec3> vertices = { { -1, 0, -1 }, { -1, 0, 1 }, { 1, 0, 0 } };
	// Only the first triangle is usable. The second holds the largest unsigned index, which would
	// read as -1 if taken as signed, and the third starts just past the three vertices. The good
	// one must survive its neighbours.
	ASSERT_GE(World->CreateMeshBody(0, vertices, { 0, 1, 2, 0, 1, 0xFFFFFFFFu, 3, 4, 5 }, glm::vec3(1.0f, 1.0f, 1.0f), glm::vec3(0, 2, 0), Identity, 0.5f, 0.0f), 0);
	EXPECT_NEAR(HeightAt(0.0f, 0.0f), 2.0f, 1e-4f);
}

TEST_F(PhysicsWorldBuilders, HeightFieldSampleCounts)
{
	std::vector<float> samples(25, 1.0f);
	// Four samples one unit apart run from -1.5 to 1.5 on x and z, and heights are doubled.
	const glm::vec3 offset(-1.5f, 0.0f, -1.5f), scale(1.0f, 2.0f, 1.0f);
	EXPECT_EQ(World->CreateHeightFieldBody(0, samples.data(), 1, offset, scale, glm::vec3(0.0f), Identity, 0.5f, 0.0f), -1) << "below 2";
	EXPECT_EQ(World->CreateHeightFieldBody(0, nullptr, 4, offset, scale, glm::vec3(0.0f), Identity, 0.5f, 0.0f), -1);
	const float nan = std::nanf("");
	samples.assign(4, nan);
	EXPECT_EQ(World->CreateHeightFieldBody(0, samples.data(), 2, offset, scale, glm::vec3(0.0f), Identity, 0.5f, 0.0f), -1) << "no finite sample";
	samples.assign(16, 1.0f);
	// Samples are stored row by row along x, so the index is z * count + x.
	samples[1 * 4 + 2] = 3.0f; // x 2, z 1
	ASSERT_GE(World->CreateHeightFieldBody(1, samples.data(), 4, offset, scale, glm::vec3(0, 10, 0), Identity, 0.5f, 0.0f), 0);
	// The flat part lies at 1 * 2 + 10 = 12, and the raised sample at 3 * 2 + 10 = 16.
	EXPECT_NEAR(HeightAt(-1.0f, 1.0f), 12.0f, 1e-3f);
	EXPECT_NEAR(HeightAt(0.5f, -0.5f), 16.0f, 1e-3f) << "sample (2, 1) at the offset plus its scaled place";
	EXPECT_EQ(HeightAt(1.6f, 0.0f), -1e9f) << "nothing past the last sample";
}

// The usual 2^n + 1 maps, and the smallest fields, odd and even: a dropped sphere rests on the
// surface at the field's own height.
TEST_F(PhysicsWorldBuilders, HeightFieldsOfAnyCountHoldADroppedSphere)
{
	const BodyMaterial3D ball;
	float x = 0.0f;
	for (uint32_t count : { 257u, 129u, 5u, 3u, 2u })
	{
		// A field of count samples has count - 1 gaps, so each one is 8 units wide whatever its
		// count. That lets the same ray and sphere positions serve them all.
		const float spacing = 8.0f / float(count - 1);
		const std::vector<float> samples(size_t(count) * count, 0.75f);
		ASSERT_GE(World->CreateHeightFieldBody(0, samples.data(), count, glm::vec3(-4.0f, 0.0f, -4.0f), glm::vec3(spacing, 2.0f, spacing),
			glm::vec3(x, 0.0f, 0.0f), Identity, 0.5f, 0.0f), 0) << count;
		// The height is 0.75 * 2 = 1.5, so the spheres of radius 0.5 must come to rest with their
		// centres at 2.
		EXPECT_NEAR(HeightAt(x + 1.3f, 0.7f), 1.5f, 1e-3f) << count;
		x += 20.0f;
	}
	std::vector<int32_t> spheres;
	for (int i = 0; i < 5; ++i)
		spheres.push_back(World->CreateSphereBody(BodyType3D::Dynamic, 0.5f, glm::vec3(0.0f), glm::vec3(20.0f * float(i) + 0.3f, 4.0f, -0.2f), Identity, ball));
	// The spheres fall about 2 units, which takes roughly 0.64 s; the rest of the three seconds
	// lets them settle.
	Steps(180);
	for (int i = 0; i < 5; ++i)
		EXPECT_NEAR(Position(spheres[size_t(i)]).y, 2.0f, 0.05f) << "field " << i;
}

// One sample at infinity or NaN would otherwise put the field's centre there.
TEST_F(PhysicsWorldBuilders, HeightSamplesThatAreNotFiniteTakeTheLowestFiniteHeight)
{
	std::vector<float> samples(9, 2.0f);
	// The only finite value below 2, so it is the height the three bad samples should take. Index
	// 4 is the centre of the 3 by 3 grid, and 2 and 8 are corners.
	samples[0] = 1.0f;
	samples[4] = INFINITY;
	samples[8] = std::nanf("");
	samples[2] = -INFINITY;
	ASSERT_GE(World->CreateHeightFieldBody(0, samples.data(), 3, glm::vec3(-1.0f, 0.0f, -1.0f), glm::vec3(1.0f), glm::vec3(0.0f), Identity, 0.5f, 0.0f), 0);
	EXPECT_NEAR(HeightAt(0.0f, 0.0f), 1.0f, 1e-3f) << "the centre sample";
	EXPECT_NEAR(HeightAt(-1.0f, 0.0f), 2.0f, 1e-3f) << "a finite sample keeps its height";
	// Slightly inside the edge, so the surface blends in a little of the neighbouring 2s; the
	// wider tolerance allows for that.
	EXPECT_NEAR(HeightAt(0.99f, 0.99f), 1.0f, 0.05f) << "beside the last sample";
}

TEST_F(PhysicsWorldBuilders, PlaneWithoutNormalFacesUp)
{
	// The zero vector is the missing normal, and the plane passes through y = 2.
	ASSERT_GE(World->CreatePlaneBody(glm::vec3(0.0f), glm::vec3(0.0f, 2.0f, 0.0f), glm::vec3(0.0f), Identity, 0.5f, 0.0f), 0);
	RaycastHit hit;
	// Cast far from the origin, to show that the plane reaches well beyond the place where it was
	// made.
	ASSERT_TRUE(World->Raycast(glm::vec3(300, 10, -200), glm::vec3(0, -1, 0), 100.0f, hit, {}));
	EXPECT_NEAR(hit.Point.y, 2.0f, 1e-4f);
	EXPECT_NEAR(hit.Normal.y, 1.0f, 1e-5f);
	const int32_t box = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0, 5, 0));
	Steps(120);
	EXPECT_NEAR(Position(box).y, 2.5f, 0.02f) << "bodies rest on it";
}

TEST_F(PhysicsWorldBuilders, CompoundsNeedAPart)
{
	// A compound without parts is refused; one part is enough.
	EXPECT_EQ(World->CreateCompoundBody(BodyType3D::Dynamic, {}, glm::vec3(0.0f), Identity, {}), -1);
	std::vector<CompoundSubShape> one(1);
	one[0].ShapeType = 1;
	one[0].Radius = 0.5f;
	one[0].Offset = glm::vec3(0.0f, 2.0f, 0.0f);
	ASSERT_GE(World->CreateCompoundBody(BodyType3D::Static, one, glm::vec3(0.0f), Identity, {}), 0);
	// The part's offset of 2 plus its radius of 0.5 gives 2.5.
	EXPECT_NEAR(HeightAt(0.0f, 0.0f), 2.5f, 1e-3f);
}

// An impulse changes velocity by impulse / mass at once, so no step is needed. The 1000 given to
// each body yields 1 for the box of 1000 kg, 0.5 for the one of double density, and about 1.91 for
// the sphere of volume 0.524.
TEST_F(PhysicsWorldBuilders, MassComesFromVolumeAndDensity)
{
	BodyMaterial3D light, heavy;
	light.GravityFactor = heavy.GravityFactor = 0.0f;
	heavy.Density = 2000.0f;
	const int32_t a = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0.0f), 0, light);
	const int32_t b = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(5, 0, 0), 0, heavy);
	const int32_t c = World->CreateSphereBody(BodyType3D::Dynamic, 0.5f, glm::vec3(0.0f), glm::vec3(10, 0, 0), Identity, light);
	for (int32_t body : { a, b, c })
		World->AddImpulse(body, glm::vec3(1000.0f, 0.0f, 0.0f));
	EXPECT_NEAR(World->GetLinearVelocity(a).x, 1.0f, 1e-4f) << "1 m^3 of 1000 kg/m^3";
	EXPECT_NEAR(World->GetLinearVelocity(b).x, 0.5f, 1e-4f);
	EXPECT_NEAR(World->GetLinearVelocity(c).x, 1.0f / (4.0f / 3.0f * glm::pi<float>() * 0.125f), 1e-3f);
}

TEST_F(PhysicsWorldBuilders, MotionSettings)
{
	BodyMaterial3D fixed;
	// The spin set below must be gone after the step, while the impulse along z still moves the
	// box.
	fixed.FixedRotation = true;
	fixed.GravityFactor = 0.0f;
	const int32_t upright = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0.0f), 0, fixed);
	World->SetAngularVelocity(upright, glm::vec3(3.0f, 0.0f, 0.0f));
	World->AddImpulse(upright, glm::vec3(0.0f, 0.0f, 100.0f));
	World->Step(Step60);
	EXPECT_EQ(World->GetAngularVelocity(upright), glm::vec3(0.0f)) << "fixed rotation only translates";
	EXPECT_GT(World->GetLinearVelocity(upright).z, 0.0f);

	BodyMaterial3D free;
	free.GravityFactor = 0.0f;
	const int32_t fast = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0, 50, 0), 0, free);
	// Both speeds are set far above their limits, which are 500 for linear speed and a quarter
	// turn of pi per step, about 47.1 per second, for the spin.
	World->SetLinearVelocity(fast, glm::vec3(2000.0f, 0.0f, 0.0f));
	World->SetAngularVelocity(fast, glm::vec3(0.0f, 500.0f, 0.0f));
	World->Step(Step60);
	EXPECT_LE(glm::length(World->GetLinearVelocity(fast)), 500.0f * 1.0001f);
	EXPECT_LE(glm::length(World->GetAngularVelocity(fast)), 0.25f * glm::pi<float>() * 60.0f * 1.0001f);

	// Sixty steps that each keep 1 - 0.05 / 60 of the speed leave about 0.951 of it, close to the
	// expected 9.5.
	const int32_t slowing = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0, -50, 0), 0, free);
	World->SetLinearVelocity(slowing, glm::vec3(10.0f, 0.0f, 0.0f));
	Steps(60);
	EXPECT_NEAR(World->GetLinearVelocity(slowing).x, 10.0f * 0.95f, 0.05f) << "damping 0.05 per second";

	// Gravity was off for this body until now, so its vertical speed after one step is that step's
	// gain alone, about -0.327.
	World->SetGravityFactor(slowing, 2.0f);
	World->Step(Step60);
	EXPECT_NEAR(World->GetLinearVelocity(slowing).y, -2.0f * 9.81f * Step60, 1e-2f);

	const int32_t lift = Box(BodyType3D::Kinematic, glm::vec3(0.5f), glm::vec3(0, 100, 0));
	World->SetLinearVelocity(lift, glm::vec3(0.0f, 6.0f, 0.0f));
	// Ten steps at 6 units per second cover exactly one unit.
	Steps(10);
	EXPECT_NEAR(Position(lift).y, 101.0f, 1e-3f) << "a kinematic body moves by its velocity, without gravity";
}

// The world is empty, so even id 0 names no body. Reads must leave the caller's values alone or
// return zero, and writes must pass without effect.
TEST_F(PhysicsWorldBuilders, OperationsOnNoBodyDoNothing)
{
	for (int32_t body : { -1, 0, 99 })
	{
		glm::vec3 position(7.0f);
		glm::quat rotation(0.0f, 1.0f, 0.0f, 0.0f);
		World->GetBodyTransform(body, position, rotation);
		EXPECT_EQ(position, glm::vec3(7.0f));
		EXPECT_EQ(World->GetLinearVelocity(body), glm::vec3(0.0f));
		World->SetBodyTransform(body, glm::vec3(1.0f), Identity);
		World->AddForce(body, glm::vec3(1.0f));
		World->SetBodyEnabled(body, true);
		World->SetBodyIsSensor(body, true);
		World->DestroyBody(body);
	}
	EXPECT_EQ(World->GetCharacterGroundState(5), CharacterGroundState::InAir);
	EXPECT_EQ(World->GetCharacterPosition(-1), glm::vec3(0.0f));
}

// Two equal pairs overlap by 0.1 and get the same joint, differing only in the last argument,
// which says whether joined bodies may still collide.
TEST_F(PhysicsWorldJoints, AJointStopsItsPairColliding)
{
	BodyMaterial3D weightless;
	weightless.GravityFactor = 0.0f;
	const int32_t a = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0.0f), 1, weightless);
	const int32_t b = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0.9f, 0.0f, 0.0f), 2, weightless);
	const int32_t c = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(10.0f, 0.0f, 0.0f), 3, weightless);
	const int32_t d = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(10.9f, 0.0f, 0.0f), 4, weightless);
	World->Step(Step60);
	ASSERT_EQ(Events().size(), 2u) << "both pairs touch at first";
	World->CreateJoint(1, a, b, glm::vec3(0.45f, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f), -1.0f, -1.0f, false);
	World->CreateJoint(1, c, d, glm::vec3(10.45f, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f), -1.0f, -1.0f, true);
	World->Step(Step60);
	std::vector<ContactEvent> events = Events();
	ASSERT_EQ(events.size(), 1u);
	EXPECT_FALSE(events[0].IsEnter);
	EXPECT_EQ(events[0].UserDataA + events[0].UserDataB, 3u) << "only the pair joined without collision leaves";
	Steps(30);
	// Left to collide, the boxes would be pushed towards a distance of 1; the joined pair must
	// stay near the 0.9 it started with.
	EXPECT_LT(glm::distance(Position(a), Position(b)), 0.95f) << "the joined pair is not pushed apart";
}

TEST_F(PhysicsWorldJoints, HingeTurnsOnlyAboutItsAxis)
{
	const int32_t door = Box(BodyType3D::Dynamic, glm::vec3(1.0f, 0.1f, 0.1f), glm::vec3(1.0f, 0.0f, 0.0f));
	// The axis has length 2, so the hinge has to normalise it. The anchor is the origin, at one
	// end of the door.
	World->CreateJoint(2, door, -1, glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 2.0f), -1.0f, -1.0f, false);
	Steps(30);
	glm::vec3 position(0.0f);
	glm::quat rotation = Identity;
	World->GetBodyTransform(door, position, rotation);
	// Gravity swings the centre down on a circle of radius 1. The rotation may only have a z part,
	// so x and y must stay zero.
	EXPECT_NEAR(glm::length(position), 1.0f, 0.01f) << "swings around the anchor";
	EXPECT_LT(position.y, -0.5f);
	EXPECT_NEAR(rotation.x, 0.0f, 1e-3f);
	EXPECT_NEAR(rotation.y, 0.0f, 1e-3f);
	EXPECT_NEAR(position.z, 0.0f, 1e-3f);

	const int32_t wheel = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(10.0f, 0.0f, 0.0f));
	World->CreateJoint(2, wheel, -1, glm::vec3(10.0f, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f), -1.0f, -1.0f, false);
	// Spins about x and y at once: the hinge must remove the x part and let the y part go on.
	World->SetAngularVelocity(wheel, glm::vec3(2.0f, 3.0f, 0.0f));
	Steps(10);
	const glm::vec3 spin = World->GetAngularVelocity(wheel);
	EXPECT_NEAR(spin.x, 0.0f, 1e-2f) << "a zero axis hinges about y";
	EXPECT_GT(spin.y, 2.0f);
	EXPECT_NEAR(Position(wheel).y, 0.0f, 1e-2f);
}

// Type 1 pins a point and leaves the body free to turn round it, so the pendulum drops while
// staying 1 from the origin. Type 0 locks the whole pose and holds the box up against gravity.
TEST_F(PhysicsWorldJoints, PointAndFixedJointsHoldTheirBodies)
{
	const int32_t pendulum = World->CreateSphereBody(BodyType3D::Dynamic, 0.2f, glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f), Identity, {});
	World->CreateJoint(1, pendulum, -1, glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f), -1.0f, -1.0f, false);
	const int32_t held = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(10.0f, 0.0f, 0.0f));
	World->CreateJoint(0, held, -1, glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f), -1.0f, -1.0f, false);
	Steps(60);
	EXPECT_NEAR(glm::length(Position(pendulum)), 1.0f, 0.02f);
	EXPECT_LT(Position(pendulum).y, -0.3f);
	EXPECT_NEAR(glm::distance(Position(held), glm::vec3(10.0f, 0.0f, 0.0f)), 0.0f, 0.02f);
}

TEST_F(PhysicsWorldJoints, DestroyingAJoinedBodyTakesItsJointsAlong)
{
	const int32_t a = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0.0f));
	const int32_t b = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(2.0f, 0.0f, 0.0f));
	World->CreateJoint(3, a, b, glm::vec3(0.0f), glm::vec3(2.0f, 0.0f, 0.0f), glm::vec3(0.0f), -1.0f, -1.0f, false);
	// Destroyed while the joint still refers to it. The joint has to go as well, or it would keep
	// acting on the first body.
	World->DestroyBody(b);
	Steps(30);
	EXPECT_LT(Position(a).y, -0.5f) << "falls free";
	// The first call names the body just destroyed and the second has -1 as its first body.
	// Nothing is compared afterwards: the test is that the calls and the two steps get through.
	World->CreateJoint(1, a, b, glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f), -1.0f, -1.0f, false);
	World->CreateJoint(1, -1, a, glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f), -1.0f, -1.0f, false);
	Steps(2);
}
