/*
 * Exercises the Box2D backend through its id-based calls alone, with no scene or scripts above it.
 * A test creates bodies in the fixture's world, hangs shapes on them and steps by hand, reading
 * positions, velocities and events in between. Bodies, shapes and worlds are known only by number,
 * and 0 stands for a refused creation or a query that found nothing. The expected values follow
 * from the geometry placed in each test, so moving a body or resizing a shape means working them
 * out again.
 */
#include "Physics/Physics2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Zelvane;

namespace {

	// A world of the Box2D backend, destroyed with the fixture.
	class Box2DWorld : public testing::Test
	{
	protected:
		// Destroys whichever world the member names at the end, so a test that destroys the first
		// one must store its replacement here.
		void TearDown() override { physics.DestroyWorld(world); }

		uint64_t Body(Body2DType type, glm::vec2 position, uint64_t userData = 0)
		{
			Body2DDef def;
			def.Type = type;
			def.Position = position;
			def.UserData = userData;
			return physics.CreateBody(world, def);
		}
		// The extents are halves: { 5.0f, 0.5f } is a box 10 wide and 1 high, centred on the body,
		// with its top 0.5 above it.
		uint64_t Box(uint64_t body, glm::vec2 half, bool sensor = false, uint64_t userData = 0)
		{
			Shape2DDef def;
			def.IsSensor = sensor;
			def.UserData = userData;
			return physics.CreateBox(body, def, half, glm::vec2(0.0f), 0.0f);
		}
		// Each call advances 1/60 s in 4 sub-steps. Events last only until the next call, so tests
		// that collect them use Steps(1) in a loop.
		void Steps(int count)
		{
			for (int i = 0; i < count; ++i)
				physics.Step(world, 1.0f / 60.0f, 4);
		}

		Physics2DBackend& physics = Box2DPhysics2D();
		// Must stay declared after physics, because members are initialised in declaration order
		// and this one calls through it.
		uint32_t world = physics.CreateWorld({ 0.0f, -9.8f });
	};

	// Copies the ids out of the span, so the result outlives the step whose events it came from.
	std::vector<std::pair<uint64_t, uint64_t>> Pairs(std::span<const ShapePair2D> events)
	{
		std::vector<std::pair<uint64_t, uint64_t>> pairs;
		for (const ShapePair2D& e : events)
			pairs.emplace_back(e.ShapeA, e.ShapeB);
		return pairs;
	}

}

TEST_F(Box2DWorld, StaleAndForeignIdsAreRefused)
{
	ASSERT_NE(world, 0u);
	const uint64_t body = Body(Body2DType::Dynamic, { 1.0f, 2.0f }, 77);
	const uint64_t shape = Box(body, { 0.5f, 0.5f });
	ASSERT_TRUE(physics.IsBodyValid(body));
	ASSERT_TRUE(physics.IsShapeValid(shape));
	EXPECT_EQ(physics.GetBodyUserData(body), 77u);
	EXPECT_EQ(physics.GetShapeBody(shape), body);

	// An id of another kind, or 0, is no body.
	EXPECT_FALSE(physics.IsBodyValid(shape));
	EXPECT_FALSE(physics.IsShapeValid(body));
	EXPECT_FALSE(physics.IsBodyValid(0));

	physics.DestroyBody(body);
	EXPECT_FALSE(physics.IsBodyValid(body));
	// The shape goes with its body; nobody destroyed it separately.
	EXPECT_FALSE(physics.IsShapeValid(shape));
	// The slot is reused under a new generation: the old id still names nothing.
	const uint64_t reused = Body(Body2DType::Dynamic, { 0.0f, 0.0f });
	EXPECT_NE(reused, body);
	EXPECT_FALSE(physics.IsBodyValid(body));
	// If the generation were ignored, this would move the new body in the same slot. The next line
	// shows that body still at the origin.
	physics.SetTransform(body, { 9.0f, 9.0f }, 0.0f);
	EXPECT_EQ(physics.GetPosition(reused), glm::vec2(0.0f));
	EXPECT_EQ(physics.GetPosition(body), glm::vec2(0.0f));
	EXPECT_EQ(physics.GetBodyUserData(body), 0u);
}

TEST_F(Box2DWorld, DestroyingTheWorldInvalidatesEverythingInIt)
{
	const uint64_t body = Body(Body2DType::Static, { 0.0f, 0.0f });
	const uint64_t shape = Box(body, { 1.0f, 1.0f });
	physics.DestroyWorld(world);
	EXPECT_FALSE(physics.IsWorldValid(world));
	EXPECT_FALSE(physics.IsBodyValid(body));
	EXPECT_FALSE(physics.IsShapeValid(shape));
	// A new world in the same place has a new id; the old one stays dead.
	const uint32_t old = world;
	// Kept in the member so that TearDown destroys the new world.
	world = physics.CreateWorld({ 0.0f, 0.0f });
	EXPECT_NE(world, old);
	EXPECT_FALSE(physics.IsWorldValid(old));
	EXPECT_EQ(physics.CreateBody(old, Body2DDef{}), 0u);
}

TEST_F(Box2DWorld, PolygonHullsRefuseWhatBox2DWouldAssertOn)
{
	const uint64_t body = Body(Body2DType::Dynamic, { 0.0f, 0.0f });
	Shape2DDef def;
	const std::vector<glm::vec2> collinear = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 } };
	// Three points, but only two distinct ones, which cannot enclose an area.
	const std::vector<glm::vec2> repeated = { { 0, 0 }, { 0, 0 }, { 1, 1 } };
	// Nine corners of a regular polygon, about 40 degrees apart on the unit circle. The hull is
	// sound, but Box2D polygons hold at most 8 vertices.
	std::vector<glm::vec2> nine;
	for (int i = 0; i < 9; ++i)
		nine.emplace_back(std::cos(i * 0.698f), std::sin(i * 0.698f));
	EXPECT_EQ(physics.CreatePolygon(body, def, collinear), 0u);
	EXPECT_EQ(physics.CreatePolygon(body, def, repeated), 0u);
	EXPECT_EQ(physics.CreatePolygon(body, def, nine), 0u);
	EXPECT_EQ(physics.CreateBox(body, def, { 0.0f, 1.0f }, {}, 0.0f), 0u);

	// A square with a point on one edge and one inside keeps its four corners, counter-clockwise.
	const std::vector<glm::vec2> square = { { 1, 1 }, { -1, 1 }, { 0, 1 }, { -1, -1 }, { 0, 0 }, { 1, -1 } };
	const uint64_t shape = physics.CreatePolygon(body, def, square);
	ASSERT_NE(shape, 0u);
	const Shape2DGeometry geometry = physics.GetShapeGeometry(shape);
	ASSERT_EQ(geometry.Count, 4);
	// The shoelace sum is twice the signed area, positive only for counter-clockwise corners. The
	// 2 by 2 square gives 8, halved to 4; clockwise order would give -4.
	float area = 0.0f;
	for (int i = 0; i < 4; ++i)
		area += geometry.Points[i].x * geometry.Points[(i + 1) % 4].y - geometry.Points[(i + 1) % 4].x * geometry.Points[i].y;
	EXPECT_FLOAT_EQ(area / 2.0f, 4.0f);
}

TEST_F(Box2DWorld, EventsAreGatheredOverTheSubStepsAndKeptUntilTheNextStep)
{
	const uint64_t ground = Body(Body2DType::Static, { 0.0f, 0.0f });
	const uint64_t groundShape = Box(ground, { 5.0f, 0.5f });
	const uint64_t sensorBody = Body(Body2DType::Static, { 0.0f, 3.0f });
	const uint64_t sensor = Box(sensorBody, { 1.0f, 0.5f }, true);
	// The box starts with its underside at 3.75, above the sensor's span of 2.5 to 3.5, so
	// entering and leaving both happen during the fall. It lands after roughly 49 of the 120
	// steps.
	const uint64_t box = Body(Body2DType::Dynamic, { 0.0f, 4.0f });
	const uint64_t boxShape = Box(box, { 0.25f, 0.25f });

	std::vector<std::pair<uint64_t, uint64_t>> sensorBegin, sensorEnd, contactBegin;
	for (int i = 0; i < 120; ++i)
	{
		Steps(1);
		const Physics2DEvents events = physics.GetEvents(world);
		for (auto& p : Pairs(events.SensorBegin)) sensorBegin.push_back(p);
		for (auto& p : Pairs(events.SensorEnd)) sensorEnd.push_back(p);
		for (auto& p : Pairs(events.ContactBegin)) contactBegin.push_back(p);
	}
	using Pair = std::pair<uint64_t, uint64_t>;
	// The sensor comes first in the pair and the visitor second. Comparing whole lists also proves
	// that no event was repeated across sub-steps or steps.
	EXPECT_EQ(sensorBegin, (std::vector<Pair>{ { sensor, boxShape } }));
	EXPECT_EQ(sensorEnd, (std::vector<Pair>{ { sensor, boxShape } }));
	ASSERT_EQ(contactBegin.size(), 1u);
	// Either shape may come first in a contact pair, unlike a sensor pair.
	EXPECT_TRUE(contactBegin[0] == Pair(groundShape, boxShape) || contactBegin[0] == Pair(boxShape, groundShape));
	// Ground top 0.5 plus the box's half height 0.25.
	EXPECT_NEAR(physics.GetPosition(box).y, 0.75f, 0.02f);

	// Destroying a touching body between steps reports no end event.
	physics.DestroyBody(box);
	Steps(1);
	EXPECT_TRUE(physics.GetEvents(world).ContactEnd.empty());
}

TEST_F(Box2DWorld, CapsuleIsOneShapeInEventsAndQueries)
{
	const uint64_t ground = Body(Body2DType::Static, { 0.0f, 0.0f });
	Box(ground, { 5.0f, 0.5f });
	const uint64_t body = Body(Body2DType::Dynamic, { 0.0f, 2.0f });
	// Lying flat: box and both circles touch the ground together.
	const uint64_t capsule = physics.CreateCapsule(body, Shape2DDef{}, { -0.5f, 0.0f }, { 0.5f, 0.0f }, 0.25f);
	ASSERT_NE(capsule, 0u);
	const Shape2DGeometry geometry = physics.GetShapeGeometry(capsule);
	EXPECT_EQ(geometry.Type, Shape2DType::Capsule);
	EXPECT_FLOAT_EQ(geometry.Radius, 0.25f);

	size_t begins = 0;
	for (int i = 0; i < 120; ++i)
	{
		Steps(1);
		begins += physics.GetEvents(world).ContactBegin.size();
	}
	// One begin, not three, although several parts of the capsule land.
	EXPECT_EQ(begins, 1u);
	EXPECT_NEAR(physics.GetPosition(body).y, 0.75f, 0.02f);

	// Lifted off the ground: one end.
	physics.SetTransform(body, { 0.0f, 3.0f }, 0.0f);
	// The body has lain still long enough to fall asleep, and moving it does not wake it. Box2D
	// skips contacts without an awake moving body, so the end would go unnoticed.
	physics.SetAwake(body, true);
	Steps(1);
	EXPECT_EQ(physics.GetEvents(world).ContactEnd.size(), 1u);

	std::vector<uint64_t> shapes;
	// The callback captures nothing and reaches the list through the context pointer.
	physics.OverlapCircle(world, { 0.0f, 3.0f }, 1.0f, QueryFilter2D{}, [](uint64_t shape, uint64_t, bool, void* context) {
		static_cast<std::vector<uint64_t>*>(context)->push_back(shape);
		return true;
	}, &shapes);
	// Needed because all_of is true for an empty list.
	ASSERT_FALSE(shapes.empty());
	// The capsule may be listed more than once; what counts is that no part appears under another
	// id.
	EXPECT_TRUE(std::all_of(shapes.begin(), shapes.end(), [&](uint64_t s) { return s == capsule; }));
}

TEST_F(Box2DWorld, ClosestRaySkipsSensorsAndObeysTheFilter)
{
	const uint64_t near = Body(Body2DType::Static, { 2.0f, 0.0f });
	Box(near, { 0.5f, 0.5f }, true);
	const uint64_t far = Body(Body2DType::Static, { 5.0f, 0.0f }, 5);
	const uint64_t farShape = Box(far, { 0.5f, 0.5f });

	const RayHit2D hit = physics.CastRayClosest(world, { 0.0f, 0.0f }, { 10.0f, 0.0f }, QueryFilter2D{});
	EXPECT_EQ(hit.Shape, farShape);
	EXPECT_EQ(hit.BodyUserData, 5u);
	// The far box spans x 4.5 to 5.5, so the 10 unit ray meets it at 4.5 / 10. Stopping at the
	// sensor would give 0.15.
	EXPECT_NEAR(hit.Fraction, 0.45f, 1e-4f);
	EXPECT_NEAR(hit.Normal.x, -1.0f, 1e-4f);

	// Shapes are in category 1: a query whose mask leaves it out finds nothing.
	const RayHit2D none = physics.CastRayClosest(world, { 0.0f, 0.0f }, { 10.0f, 0.0f }, QueryFilter2D{ 1, 2 });
	EXPECT_EQ(none.Shape, 0u);
}

TEST_F(Box2DWorld, CircleOverlapIsExactNotJustBoundingBoxes)
{
	const uint64_t body = Body(Body2DType::Static, { 0.0f, 0.0f });
	Shape2DDef def;
	// A thin diagonal triangle whose bounding box covers the query circle but whose area does not.
	const std::vector<glm::vec2> triangle = { { 0, 0 }, { 4, 0 }, { 4, 4 } };
	physics.CreatePolygon(body, def, triangle);
	size_t found = 0;
	auto count = [](uint64_t, uint64_t, bool, void* context) { ++*static_cast<size_t*>(context); return true; };
	// The circle's centre is 2.5 / sqrt(2), about 1.77, from the slanted edge y = x, well beyond
	// its radius of 0.5.
	physics.OverlapCircle(world, { 0.5f, 3.0f }, 0.5f, QueryFilter2D{}, count, &found);
	EXPECT_EQ(found, 0u);
	// The counter is not reset, so the 1 expected below relies on the first query having added
	// nothing.
	physics.OverlapCircle(world, { 3.0f, 1.0f }, 0.5f, QueryFilter2D{}, count, &found);
	EXPECT_EQ(found, 1u);
}

TEST_F(Box2DWorld, ForcesActOverEverySubStep)
{
	physics.SetGravity(world, { 0.0f, 0.0f });
	const uint64_t body = Body(Body2DType::Dynamic, { 0.0f, 0.0f });
	Shape2DDef def;
	physics.CreateCircle(body, def, {}, 0.5f);
	// Area of the circle of radius 0.5 at density 1, about 0.785.
	const float mass = 3.14159265f * 0.25f;
	physics.ApplyForceToCenter(body, { mass * 60.0f, 0.0f }, true); // 60 m/s^2 for 1/60 s
	Steps(1);
	// A force dropped after the first of the 4 sub-steps would leave only 0.25 here.
	EXPECT_NEAR(physics.GetLinearVelocity(body).x, 1.0f, 1e-3f);
	Steps(1); // and then no longer
	EXPECT_NEAR(physics.GetLinearVelocity(body).x, 1.0f, 1e-3f);
}

TEST_F(Box2DWorld, MassFarFromItsBodyForItsSizeKeepsTheRotationFixed)
{
	// Box2D 2.4.1 would assert on the inertia of these bodies once they rotate.
	Shape2DDef def;
	const uint64_t dynamic = Body(Body2DType::Dynamic, { 0.0f, 0.0f });
	// Inertia about the mass centre is found by subtracting the squared offset. Per unit of mass
	// the circle's own share is 0.005² / 2 = 0.0000125 beside 100² = 10000, too small to survive
	// in a float, so the result can be zero or less.
	ASSERT_NE(physics.CreateCircle(dynamic, def, { 100.0f, 0.0f }, 0.005f), 0u);
	EXPECT_TRUE(physics.IsFixedRotation(dynamic));
	// The request is refused for as long as the mass lies this far out.
	physics.SetFixedRotation(dynamic, false);
	EXPECT_TRUE(physics.IsFixedRotation(dynamic));

	const uint64_t wall = Body(Body2DType::Static, { 0.0f, 0.0f });
	ASSERT_NE(physics.CreateBox(wall, def, { 0.005f, 0.005f }, { 0.0f, 200.0f }, 0.0f), 0u);
	// A static body has no mass to check, so the rule takes hold only when the type changes below.
	EXPECT_FALSE(physics.IsFixedRotation(wall));
	physics.SetBodyType(wall, Body2DType::Dynamic);
	EXPECT_TRUE(physics.IsFixedRotation(wall));

	// Near its origin a body turns as it should.
	const uint64_t wheel = Body(Body2DType::Dynamic, { 0.0f, 0.0f });
	// Here the circle's own share is 0.125 beside an offset of 1, which a float keeps easily.
	physics.CreateCircle(wheel, def, { 1.0f, 0.0f }, 0.5f);
	EXPECT_FALSE(physics.IsFixedRotation(wheel));
	// Steps all three bodies with no expectation after it: the point is that no Box2D assert
	// fires.
	Steps(10);
}
