/*
 * Checks how entity components become bodies, shapes and joints of a 2D physics world, and how
 * poses, velocities, queries and events travel between the two. Each test builds entities first
 * and then calls Start, because creation reads the component values present at that moment. After
 * that the tests step the scene or call ScenePhysics2D directly, and compare the components with
 * what the backend reports for the stored runtime handles. A handle of 0 means that nothing was
 * made. The scene and the physics backend come from the fixture, and expected numbers rest on a
 * step of 1/60 s and a gravity of -9.8.
 */
#include "Physics/Physics2D/Physics2DTestSupport.h"

#include "Core/Allocator.h"
#include "Core/Log.h"
#include "SceneSystems/ScenePhysics.h"
#include "SceneSystems/ScenePhysics2D.h"
#include "support/CollisionEventRecorder.h"
#include "support/LogCapture.h"

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <limits>
#include <map>
#include <set>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

	// Gathers the ids of the shapes a circle query reports, using the default filter. The lambda
	// captures nothing and gets the set through the context pointer instead, so the set has to
	// outlive the call. Being a set, it counts a shape once however often it is reported.
	std::set<uint64_t> ShapesTouching(Physics2DBackend& physics, uint32_t world, glm::vec2 center, float radius)
	{
		std::set<uint64_t> shapes;
		physics.OverlapCircle(world, center, radius, QueryFilter2D{}, [](uint64_t shape, uint64_t, bool, void* context) {
			static_cast<std::set<uint64_t>*>(context)->insert(shape);
			return true;
		}, &shapes);
		return shapes;
	}

	// Averages the vertices, which for a rectangle is its centre whatever vertex the list starts
	// at. Count must not be 0, since it is the divisor.
	glm::vec2 Centroid(const Shape2DGeometry& geometry)
	{
		glm::vec2 sum(0.0f);
		for (int i = 0; i < geometry.Count; ++i)
			sum += geometry.Points[i];
		return sum / float(geometry.Count);
	}

}

TEST_F(Physics2DScene, StartMakesTheWorldAndAnImplicitStaticBodyForColliderOnlyEntities)
{
	// No rigid body component is added here; Start has to supply both the component and the body
	// that the two colliders hang on.
	Entity wall = Make("Wall", { 1.0f, 2.0f });
	wall.AddComponent<BoxCollider2DComponent>();
	wall.AddComponent<CircleCollider2DComponent>();
	Start();

	EXPECT_EQ(physics.GetGravity(ScenePhysics2D::GetWorld(*scene)), glm::vec2(0.0f, -9.8f));
	// ASSERT rather than EXPECT, because the next line takes a reference to the component and
	// cannot go on without it.
	ASSERT_TRUE(wall.HasComponent<Rigidbody2DComponent>());
	const auto& rigidbody = wall.GetComponent<Rigidbody2DComponent>();
	EXPECT_EQ(rigidbody.Type, 0);
	EXPECT_TRUE(rigidbody.FixedRotation);
	EXPECT_EQ(rigidbody.GravityScale, 1.0f);
	ASSERT_TRUE(physics.IsBodyValid(rigidbody.RuntimeBody));
	EXPECT_EQ(physics.GetBodyType(rigidbody.RuntimeBody), Body2DType::Static);
	EXPECT_TRUE(physics.IsFixedRotation(rigidbody.RuntimeBody));
	EXPECT_EQ(physics.GetPosition(rigidbody.RuntimeBody), glm::vec2(1.0f, 2.0f));
	// Body and shape both carry the entity's UUID as user data, which ties a backend handle back
	// to its entity.
	EXPECT_EQ(physics.GetBodyUserData(rigidbody.RuntimeBody), uint64_t(wall.GetUUID()));
	const uint64_t box = wall.GetComponent<BoxCollider2DComponent>().RuntimeShape;
	EXPECT_EQ(physics.GetShapeUserData(box), uint64_t(wall.GetUUID()));
	EXPECT_EQ(physics.GetShapeBody(box), rigidbody.RuntimeBody);
	// The implicit body is not a rigid body added at run time.
	EXPECT_FALSE(ScenePhysics::State(*scene).NewRigidBodiesPending);
}

TEST_F(Physics2DScene, BodyTypesAndDisabledBodies)
{
	Entity dynamic = Make("Dynamic", {}, 1);
	Entity kinematic = Make("Kinematic", {}, 2);
	// 7 lies outside the known types 0 to 2. It still gets a valid body, and that body is static.
	Entity seven = Make("Seven", {}, 7);
	Entity disabled = Make("Disabled", {}, 1);
	disabled.GetComponent<Rigidbody2DComponent>().Enabled = false;
	disabled.AddComponent<BoxCollider2DComponent>();
	Start();
	EXPECT_EQ(physics.GetBodyType(BodyOf(dynamic)), Body2DType::Dynamic);
	EXPECT_EQ(physics.GetBodyType(BodyOf(kinematic)), Body2DType::Kinematic);
	EXPECT_TRUE(physics.IsBodyValid(BodyOf(seven)));
	EXPECT_EQ(physics.GetBodyType(BodyOf(seven)), Body2DType::Static);
	// A disabled rigid body differs from a missing one: no implicit static body takes its place,
	// so the collider has nothing to attach to and its shape handle stays 0 too.
	EXPECT_EQ(BodyOf(disabled), 0u);
	EXPECT_EQ(disabled.GetComponent<BoxCollider2DComponent>().RuntimeShape, 0u);
}

TEST_F(Physics2DScene, ScaleAppliesToBoxesAndCircleRadiiButNotCircleOffsets)
{
	Entity entity = Make("Scaled", {}, 1);
	// The factors differ on x and y so that the checks can tell which axis was used where.
	entity.GetComponent<TransformComponent>().Scale = { 2.0f, 3.0f, 1.0f };
	auto& circle = entity.AddComponent<CircleCollider2DComponent>();
	circle.Radius = 1.0f;
	circle.Offset = { 1.0f, 1.0f };
	entity.AddComponent<BoxCollider2DComponent>().Offset = { 1.0f, 1.0f };
	Start();

	const Shape2DGeometry c = physics.GetShapeGeometry(entity.GetComponent<CircleCollider2DComponent>().RuntimeShape);
	EXPECT_EQ(c.Type, Shape2DType::Circle);
	// Radius 1 under scale (2, 3) becomes 2, so the larger factor does not decide the radius.
	EXPECT_FLOAT_EQ(c.Radius, 2.0f);
	// The circle's offset stays (1, 1), while the same offset on the box below is scaled to (2,
	// 3). Aligning the two rules would shift existing colliders.
	EXPECT_EQ(c.Points[0], glm::vec2(1.0f, 1.0f));
	const Shape2DGeometry b = physics.GetShapeGeometry(entity.GetComponent<BoxCollider2DComponent>().RuntimeShape);
	ASSERT_EQ(b.Type, Shape2DType::Polygon);
	ASSERT_EQ(b.Count, 4);
	EXPECT_NEAR(Centroid(b).x, 2.0f, 1e-5f);
	EXPECT_NEAR(Centroid(b).y, 3.0f, 1e-5f);
	// Half extents (0.5 x 2, 0.5 x 3).
	for (int i = 0; i < 4; ++i)
	{
		// Taking the distance from the centre on each axis makes the check independent of the
		// order of the four corners.
		EXPECT_NEAR(std::abs(b.Points[i].x - 2.0f), 1.0f, 1e-5f);
		EXPECT_NEAR(std::abs(b.Points[i].y - 3.0f), 1.5f, 1e-5f);
	}
}

TEST_F(Physics2DScene, CapsuleRadiusAndSegmentFollowTheDirection)
{
	// The expected half is the vector from the capsule's centre to one end of its inner segment,
	// not to the tip of the cap.
	struct Case { glm::vec2 size; int32_t direction; float radius; glm::vec2 half; };
	// The radius is half the size across the direction, and the segment reaches half the length
	// minus the radius. Size (1, 3) upright gives 1.5 - 0.5 = 1, and (4, 1) lying gives 2 - 0.5 =
	// 1.5. Size (1, 1) would give 0, so the half segment is held at 0.01. Direction 9 acts like 1:
	// in these cases only 0 is upright.
	const Case cases[] = {
		{ { 1.0f, 1.0f }, 0, 0.5f, { 0.0f, 0.01f } },
		{ { 1.0f, 3.0f }, 0, 0.5f, { 0.0f, 1.0f } },
		{ { 4.0f, 1.0f }, 1, 0.5f, { 1.5f, 0.0f } },
		{ { 4.0f, 1.0f }, 9, 0.5f, { 1.5f, 0.0f } },
	};
	std::vector<Entity> entities;
	for (const Case& c : cases)
	{
		Entity entity = Make("Capsule", {}, 1);
		auto& capsule = entity.AddComponent<CapsuleCollider2DComponent>();
		capsule.Size = c.size;
		capsule.Direction = c.direction;
		capsule.Offset = { 1.0f, 0.0f };
		entities.push_back(entity);
	}
	Start();
	for (size_t i = 0; i < entities.size(); ++i)
	{
		const Shape2DGeometry g = physics.GetShapeGeometry(entities[i].GetComponent<CapsuleCollider2DComponent>().RuntimeShape);
		ASSERT_EQ(g.Type, Shape2DType::Capsule) << i;
		EXPECT_FLOAT_EQ(g.Radius, cases[i].radius) << i;
		// The offset of 1 on x moves both ends alike, so the first point is at 1 - half and the
		// second at 1 + half. The order of the points matters to this check.
		EXPECT_NEAR(g.Points[0].x, 1.0f - cases[i].half.x, 1e-6f) << i;
		EXPECT_NEAR(g.Points[0].y, -cases[i].half.y, 1e-6f) << i;
		EXPECT_NEAR(g.Points[1].x, 1.0f + cases[i].half.x, 1e-6f) << i;
		EXPECT_NEAR(g.Points[1].y, cases[i].half.y, 1e-6f) << i;
	}
}

TEST_F(Physics2DScene, PolygonsThatCannotBeShapesWarnOnceAndGetNone)
{
	Entity nine = Make("Nine", {}, 1);
	auto& ninePoints = nine.AddComponent<PolygonCollider2DComponent>().Points;
	ninePoints.clear();
	// Nine points about 40 degrees apart on the unit circle form a sound convex outline, so only
	// their number can be the reason for refusing them.
	for (int i = 0; i < 9; ++i)
		ninePoints.emplace_back(std::cos(i * 0.698f), std::sin(i * 0.698f));
	Entity line = Make("Line", {}, 1);
	// Five points on one line pass a check of the count but span no area, which reaches the second
	// kind of warning.
	line.AddComponent<PolygonCollider2DComponent>().Points = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 } };
	Entity two = Make("Two", {}, 1);
	two.AddComponent<PolygonCollider2DComponent>().Points = { { 0, 0 }, { 1, 1 } };
	Entity good = Make("Good", {}, 1);
	// Points are left at their defaults, which yield a four-cornered shape centred on the entity,
	// so its centroid shows the offset alone.
	good.AddComponent<PolygonCollider2DComponent>().Offset = { 1.0f, 0.0f };

	// The capture has to exist before Start, since the warnings are logged while the shapes are
	// being made.
	LogCapture capture(Log::GetCoreLogger());
	Start();
	EXPECT_EQ(nine.GetComponent<PolygonCollider2DComponent>().RuntimeShape, 0u);
	EXPECT_EQ(line.GetComponent<PolygonCollider2DComponent>().RuntimeShape, 0u);
	EXPECT_EQ(two.GetComponent<PolygonCollider2DComponent>().RuntimeShape, 0u);
	const Shape2DGeometry g = physics.GetShapeGeometry(good.GetComponent<PolygonCollider2DComponent>().RuntimeShape);
	EXPECT_EQ(g.Count, 4);
	EXPECT_NEAR(Centroid(g).x, 1.0f, 1e-6f);

	EXPECT_EQ(capture.Count("[Physics] The polygon collider of 'Nine' has 9 points"), 1u);
	EXPECT_EQ(capture.Count("[Physics] The polygon collider of 'Line' encloses no area"), 1u);
	EXPECT_EQ(capture.Count("'Two'"), 0u); // too few points is silent
	// The total of 2 shows that neither 'Good' nor 'Two' logged a physics message of another
	// wording.
	EXPECT_EQ(capture.Count("[Physics]"), 2u);
}

// An open line of n points gives n - 1 segments and a loop gives n: three points make 2 or 3
// shapes. The entities stand 10 apart so that a query around one cannot reach the next.
TEST_F(Physics2DScene, EdgesMakeOneSegmentPerPairAndCloseLoops)
{
	auto edgeEntity = [&](std::vector<glm::vec2> points, bool loop, glm::vec2 at) {
		Entity entity = Make("Edge", at);
		auto& edge = entity.AddComponent<EdgeCollider2DComponent>();
		edge.Points = std::move(points);
		edge.Loop = loop;
		return entity;
	};
	const std::vector<glm::vec2> abc = { { 0, 0 }, { 1, 0 }, { 1, 1 } };
	edgeEntity(abc, false, { 0.0f, 0.0f });
	edgeEntity(abc, true, { 10.0f, 0.0f });
	edgeEntity({ { 0, 0 }, { 1, 0 } }, true, { 20.0f, 0.0f });
	Start();

	const uint32_t world = ScenePhysics2D::GetWorld(*scene);
	EXPECT_EQ(ShapesTouching(physics, world, { 0.5f, 0.5f }, 2.0f).size(), 2u);
	// The closing edge from (1, 1) to (0, 0) would run straight through (0.5, 0.5), whereas the
	// other two edges are 0.5 away. A circle of radius 0.1 there therefore finds the closing edge
	// or nothing.
	EXPECT_EQ(ShapesTouching(physics, world, { 0.5f, 0.5f }, 0.1f).size(), 0u); // no CA
	EXPECT_EQ(ShapesTouching(physics, world, { 10.5f, 0.5f }, 2.0f).size(), 3u);
	EXPECT_EQ(ShapesTouching(physics, world, { 10.5f, 0.5f }, 0.1f).size(), 1u);
	// A loop of two points is not reduced to one segment: the way back lies exactly on the way
	// out, and both are separate shapes.
	EXPECT_EQ(ShapesTouching(physics, world, { 20.5f, 0.0f }, 0.1f).size(), 2u); // AB and BA
}

TEST_F(Physics2DScene, DistanceJointLengthsAndTheSharedGroundBody)
{
	Entity a = Make("A", { 1.0f, 1.0f }, 1);
	a.AddComponent<CircleCollider2DComponent>();
	auto& same = a.AddComponent<DistanceJoint2DComponent>();
	// Without a connected body the second anchor belongs to the ground body at the origin, so its
	// local coordinates are world coordinates.
	same.LocalAnchorB = { 1.0f, 1.0f }; // the world point where A's anchor is
	Entity b = Make("B", { 4.0f, 5.0f }, 1);
	b.AddComponent<CircleCollider2DComponent>();
	auto& toA = b.AddComponent<DistanceJoint2DComponent>();
	toA.ConnectedBody = a.GetUUID();
	Entity fixed = Make("Fixed", {}, 1);
	auto& set = fixed.AddComponent<DistanceJoint2DComponent>();
	// With AutoLength off, Length is taken as given and the distance between the anchors plays no
	// part.
	set.AutoLength = false;
	set.Length = 2.5f;
	Entity h1 = Make("H1", { 2.0f, 0.0f }, 1);
	h1.AddComponent<HingeJoint2DComponent>();
	Entity h2 = Make("H2", { 3.0f, 0.0f }, 1);
	h2.AddComponent<HingeJoint2DComponent>().ConnectedBody = UUID(12345); // names nothing: the ground
	Entity h3 = Make("H3", { 4.0f, 0.0f }, 1);
	h3.AddComponent<HingeJoint2DComponent>().ConnectedBody = h1.GetUUID();
	Entity off = Make("Off", {}, 1);
	off.AddComponent<HingeJoint2DComponent>().Enabled = false;
	Start();

	// The two anchors coincide, so the measured length is 0 and is raised to 0.005.
	EXPECT_FLOAT_EQ(physics.GetDistanceJointLength(a.GetComponent<DistanceJoint2DComponent>().RuntimeJoint), 0.005f);
	// From (4, 5) to (1, 1) is 3 across and 4 down, which gives a length of 5.
	EXPECT_FLOAT_EQ(physics.GetDistanceJointLength(b.GetComponent<DistanceJoint2DComponent>().RuntimeJoint), 5.0f);
	EXPECT_FLOAT_EQ(physics.GetDistanceJointLength(fixed.GetComponent<DistanceJoint2DComponent>().RuntimeJoint), 2.5f);
	EXPECT_EQ(physics.GetJointBodyB(b.GetComponent<DistanceJoint2DComponent>().RuntimeJoint), BodyOf(a));

	const uint64_t j1 = h1.GetComponent<HingeJoint2DComponent>().RuntimeJoint;
	const uint64_t j2 = h2.GetComponent<HingeJoint2DComponent>().RuntimeJoint;
	const uint64_t ground = physics.GetJointBodyB(j1);
	EXPECT_EQ(physics.GetJointBodyA(j1), BodyOf(h1));
	// Checked apart from the comparison that follows, because two missing grounds would also be
	// equal.
	EXPECT_NE(ground, 0u);
	EXPECT_EQ(physics.GetJointBodyB(j2), ground);
	EXPECT_EQ(physics.GetBodyType(ground), Body2DType::Static);
	// The ground has to sit at the world origin, or anchors given as world points would land
	// elsewhere.
	EXPECT_EQ(physics.GetPosition(ground), glm::vec2(0.0f));
	// The distance joint of A used the same ground.
	EXPECT_EQ(physics.GetJointBodyB(a.GetComponent<DistanceJoint2DComponent>().RuntimeJoint), ground);
	EXPECT_EQ(physics.GetJointBodyB(h3.GetComponent<HingeJoint2DComponent>().RuntimeJoint), BodyOf(h1));
	// A disabled joint component makes no joint, just as a disabled rigid body makes no body.
	EXPECT_EQ(off.GetComponent<HingeJoint2DComponent>().RuntimeJoint, 0u);

	// Destroying a body takes its joints along.
	scene->DestroyEntity(h1);
	EXPECT_FALSE(physics.IsJointValid(j1));
	// The second hinge joins H2 to the ground and does not involve H1, so it has to survive.
	EXPECT_TRUE(physics.IsJointValid(j2));
}

TEST_F(Physics2DScene, HingeHoldsTheBodyAtItsWorldAnchor)
{
	Entity pendulum = Make("Pendulum", { 2.0f, 0.0f }, 1);
	pendulum.AddComponent<CircleCollider2DComponent>();
	pendulum.AddComponent<HingeJoint2DComponent>().LocalAnchorA = { -2.0f, 0.0f }; // pivot at the origin
	Start();
	Steps(30);
	const glm::vec2 p = glm::vec2(pendulum.GetComponent<TransformComponent>().Translation);
	// A hinge that holds keeps the body's centre 2 from the pivot whatever the angle. The
	// tolerance leaves room for the solver's small error.
	EXPECT_NEAR(glm::length(p), 2.0f, 0.02f);
	EXPECT_LT(p.y, -0.5f); // it swung down
}

TEST_F(Physics2DScene, RigidBodyAddedWhileRunningGetsItsBodyAtTheNextFixedStep)
{
	Start();
	Entity late = Make("Late", { 0.0f, 3.0f });
	late.AddComponent<BoxCollider2DComponent>();
	late.AddComponent<Rigidbody2DComponent>().Type = 1;
	// Adding the component only raises a flag; the body does not exist until pending bodies are
	// handled, so the handle is still 0 here.
	EXPECT_TRUE(ScenePhysics::State(*scene).NewRigidBodiesPending);
	EXPECT_EQ(BodyOf(late), 0u);
	// Called directly instead of through a step, so that nothing moves and only the creation is
	// seen. The box added before the rigid body gets its shape in the same call.
	ScenePhysics::AddNewRigidBodies(*scene);
	ASSERT_TRUE(physics.IsBodyValid(BodyOf(late)));
	EXPECT_NE(late.GetComponent<BoxCollider2DComponent>().RuntimeShape, 0u);

	// A collider added to an entity that has its body reaches nothing.
	late.AddComponent<CircleCollider2DComponent>();
	const uint64_t body = BodyOf(late);
	ScenePhysics::AddNewRigidBodies(*scene);
	EXPECT_EQ(BodyOf(late), body);
	EXPECT_EQ(late.GetComponent<CircleCollider2DComponent>().RuntimeShape, 0u);
}

TEST_F(Physics2DScene, DynamicTransformsArePushedStaticOnesAreNot)
{
	Entity dynamic = Make("Dynamic", {}, 1);
	// Without gravity the step leaves the pushed position untouched, which allows the exact
	// comparison below.
	dynamic.GetComponent<Rigidbody2DComponent>().GravityScale = 0.0f;
	Entity kinematic = Make("Kinematic", {}, 2);
	Entity fixed = Make("Static", {}, 0);
	Start();

	for (Entity e : { dynamic, kinematic, fixed })
	{
		e.GetComponent<TransformComponent>().Translation = { 5.0f, 1.0f, 0.0f };
		e.GetComponent<TransformComponent>().Rotation.z = 0.5f;
	}
	Steps(1);
	EXPECT_EQ(physics.GetPosition(BodyOf(dynamic)), glm::vec2(5.0f, 1.0f));
	EXPECT_NEAR(physics.GetAngle(BodyOf(dynamic)), 0.5f, 1e-6f);
	EXPECT_EQ(physics.GetPosition(BodyOf(kinematic)), glm::vec2(5.0f, 1.0f));
	// The body of a static entity stays where Start put it, at the origin. Changing the transform
	// alone does not move its collision shape.
	EXPECT_EQ(physics.GetPosition(BodyOf(fixed)), glm::vec2(0.0f));
	// The static entity's transform is not written back either.
	EXPECT_EQ(fixed.GetComponent<TransformComponent>().Translation, glm::vec3(5.0f, 1.0f, 0.0f));
}

TEST_F(Physics2DScene, VelocityIsPushedBeforeTheStepAndReadBackAfterIt)
{
	Entity ball = Make("Ball", { 0.0f, 10.0f }, 1);
	ball.AddComponent<CircleCollider2DComponent>();
	Start();
	// The reference is kept across the step on purpose: the values written through it go to the
	// body, and the results come back into the same component.
	auto& rigidbody = ball.GetComponent<Rigidbody2DComponent>();
	rigidbody.Velocity = { 3.0f, 0.0f };
	rigidbody.AngularVelocity = 2.0f;
	Steps(1);
	EXPECT_NEAR(rigidbody.Velocity.x, 3.0f, 1e-5f);
	// One step of gravity adds -9.8 / 60, about -0.163, to a vertical velocity that started at 0.
	EXPECT_NEAR(rigidbody.Velocity.y, -9.8f * FixedStep, 1e-4f);
	EXPECT_NEAR(rigidbody.AngularVelocity, 2.0f, 1e-5f);
	// Exact equality holds because the component is a copy of the body's velocity after the step,
	// not a calculation of its own.
	EXPECT_EQ(rigidbody.Velocity, physics.GetLinearVelocity(BodyOf(ball)));
	const glm::vec3 t = ball.GetComponent<TransformComponent>().Translation;
	// The new velocity is already used for the move: 3 / 60 is 0.05 on x, and the turn is 2 / 60,
	// about 0.033 radians.
	EXPECT_NEAR(t.x, 3.0f * FixedStep, 1e-4f);
	EXPECT_NEAR(ball.GetComponent<TransformComponent>().Rotation.z, 2.0f * FixedStep, 1e-4f);

	// Gravity scale reaches the body before the step.
	rigidbody.GravityScale = 0.0f;
	// The velocity is cleared too, since the fall from the first step would otherwise carry on
	// even without gravity.
	rigidbody.Velocity = glm::vec2(0.0f);
	Steps(1);
	EXPECT_EQ(physics.GetGravityScale(BodyOf(ball)), 0.0f);
	EXPECT_NEAR(rigidbody.Velocity.y, 0.0f, 1e-6f);
}

TEST_F(Physics2DScene, WriteBackUnderAParentKeepsTheWorldPose)
{
	Entity parent = Make("Parent", { 10.0f, 0.0f });
	parent.GetComponent<TransformComponent>().Rotation.z = glm::half_pi<float>();
	parent.GetComponent<TransformComponent>().Scale = { 2.0f, 2.0f, 1.0f };
	Entity child = Make("Child", {}, 1);
	child.SetParentRaw(parent);
	child.GetComponent<TransformComponent>().Translation = { 1.0f, 0.0f, 3.0f };
	child.GetComponent<Rigidbody2DComponent>().GravityScale = 0.0f;
	child.GetComponent<Rigidbody2DComponent>().Velocity = { 0.0f, 6.0f };
	Start();
	// The local (1, 0) is scaled to (2, 0), turned by 90 degrees to (0, 2) and moved by the parent
	// to (10, 2). The body lives in world space, so that is its position.
	EXPECT_NEAR(physics.GetPosition(BodyOf(child)).x, 10.0f, 1e-5f);
	EXPECT_NEAR(physics.GetPosition(BodyOf(child)).y, 2.0f, 1e-5f);
	Steps(1); // moves 0.1 up in the world
	const TransformComponent& t = child.GetComponent<TransformComponent>();
	// 0.1 in the world divided by the parent's scale 2 is 0.05, added to the 1 it began with.
	EXPECT_NEAR(t.Translation.x, 1.05f, 1e-4f); // world +Y is the parent's local +X at scale 2
	EXPECT_NEAR(t.Translation.y, 0.0f, 1e-4f);
	// Physics knows nothing of z, so writing back must keep the depth the entity had.
	EXPECT_EQ(t.Translation.z, 3.0f);
	// The body's world angle is 90 degrees, all of it from the parent. Writing it back without
	// taking the parent's rotation off would turn the child twice.
	EXPECT_NEAR(t.Rotation.z, 0.0f, 1e-5f);

	// This is the parent's own world pose, so the child's local position and rotation have to come
	// out as 0.
	child.SetWorldTransform2D({ 10.0f, 0.0f }, glm::half_pi<float>());
	EXPECT_NEAR(t.Translation.x, 0.0f, 1e-5f);
	EXPECT_NEAR(t.Translation.y, 0.0f, 1e-5f);
	EXPECT_NEAR(t.Rotation.z, 0.0f, 1e-5f);
}

TEST_F(Physics2DScene, SetPositionTeleportsAndStopsTheBody)
{
	Entity mover = Make("Mover", {}, 1);
	mover.AddComponent<CircleCollider2DComponent>();
	mover.GetComponent<TransformComponent>().Rotation.z = 0.25f;
	Entity plain = Make("Plain", {});
	Start();
	mover.GetComponent<Rigidbody2DComponent>().Velocity = { 4.0f, 4.0f };
	Steps(3);
	// The velocity has to be cleared in the component as well as in the body. The component is
	// pushed before each step, so a value left there would set the body moving again.
	ScenePhysics2D::SetPosition2D(*scene, mover, { 7.0f, -2.0f });
	const auto& rigidbody = mover.GetComponent<Rigidbody2DComponent>();
	EXPECT_EQ(rigidbody.Velocity, glm::vec2(0.0f));
	EXPECT_EQ(physics.GetLinearVelocity(BodyOf(mover)), glm::vec2(0.0f));
	EXPECT_EQ(physics.GetPosition(BodyOf(mover)), glm::vec2(7.0f, -2.0f));
	EXPECT_NEAR(mover.GetComponent<TransformComponent>().Rotation.z, physics.GetAngle(BodyOf(mover)), 1e-6f);

	// An entity without a body just has its transform moved.
	ScenePhysics2D::SetPosition2D(*scene, plain, { 1.0f, 2.0f });
	EXPECT_EQ(plain.GetComponent<TransformComponent>().Translation, glm::vec3(1.0f, 2.0f, 0.0f));
}

TEST_F(Physics2DScene, RecreateBodyKeepsVelocitiesAndTakesNewColliderValues)
{
	Entity entity = Make("Box", {}, 1);
	auto& box = entity.AddComponent<BoxCollider2DComponent>();
	Start();
	const uint64_t oldBody = BodyOf(entity);
	const uint64_t oldShape = box.RuntimeShape;
	auto& rigidbody = entity.GetComponent<Rigidbody2DComponent>();
	// No step runs between here and the recreation, so the old body never receives these values.
	// The new body can only get them from the component.
	rigidbody.Velocity = { 1.0f, 2.0f };
	rigidbody.AngularVelocity = 3.0f;
	entity.GetComponent<BoxCollider2DComponent>().Size = { 2.0f, 2.0f };
	entity.GetComponent<BoxCollider2DComponent>().IsTrigger = true;
	ScenePhysics2D::RecreateBody2D(*scene, entity);

	// Both old handles are dead after the call. Code that keeps a body or shape id across a
	// recreation has to read it again from the components.
	EXPECT_FALSE(physics.IsBodyValid(oldBody));
	EXPECT_FALSE(physics.IsShapeValid(oldShape));
	const uint64_t shape = entity.GetComponent<BoxCollider2DComponent>().RuntimeShape;
	EXPECT_TRUE(physics.IsShapeSensor(shape));
	// Size holds half extents, so a size of 2 puts this corner 2 from the centre.
	EXPECT_NEAR(physics.GetShapeGeometry(shape).Points[2].x, 2.0f, 1e-6f);
	EXPECT_EQ(physics.GetLinearVelocity(BodyOf(entity)), glm::vec2(1.0f, 2.0f));
	EXPECT_EQ(physics.GetAngularVelocity(BodyOf(entity)), 3.0f);

	// Disabled: no body comes back.
	entity.GetComponent<Rigidbody2DComponent>().Enabled = false;
	ScenePhysics2D::RecreateBody2D(*scene, entity);
	EXPECT_EQ(BodyOf(entity), 0u);
	EXPECT_EQ(entity.GetComponent<BoxCollider2DComponent>().RuntimeShape, 0u);
}

TEST_F(Physics2DScene, InactiveEntityHasItsBodyDisabledAndEnabledAgainInSync)
{
	Entity parent = Make("Parent", {});
	Entity box = Make("Box", { 0.0f, 5.0f }, 1);
	box.SetParentRaw(parent);
	box.AddComponent<BoxCollider2DComponent>();
	Entity sensor = Make("Sensor", { 0.0f, 5.0f });
	sensor.AddComponent<BoxCollider2DComponent>().IsTrigger = true;
	Start();
	// Only the parent is switched off; the child's body follows because activity is inherited.
	// This happens before the first step, so the box has never been simulated inside the sensor.
	parent.GetComponent<IDComponent>().Active = false;
	Steps(1);
	EXPECT_FALSE(physics.IsEnabled(BodyOf(box)));
	// Inside the sensor, but out of the simulation: no events.
	EXPECT_TRUE(physics.GetEvents(ScenePhysics2D::GetWorld(*scene)).SensorBegin.empty());
	// Gravity would move an enabled body within these steps, so an unchanged translation shows
	// that it is out of the simulation.
	const glm::vec3 held = box.GetComponent<TransformComponent>().Translation;
	Steps(5);
	EXPECT_EQ(box.GetComponent<TransformComponent>().Translation, held);
	EXPECT_TRUE(physics.GetEvents(ScenePhysics2D::GetWorld(*scene)).SensorBegin.empty());

	// Moved while its body is disabled. When the body returns it has to start from this position
	// and not from the one it was disabled at.
	box.GetComponent<TransformComponent>().Translation = { 3.0f, 8.0f, 0.0f };
	parent.GetComponent<IDComponent>().Active = true;
	Steps(1);
	EXPECT_TRUE(physics.IsEnabled(BodyOf(box)));
	EXPECT_NEAR(box.GetComponent<TransformComponent>().Translation.x, 3.0f, 1e-5f);
	// Below 8 shows that the first step after enabling already simulates the body rather than just
	// placing it.
	EXPECT_LT(box.GetComponent<TransformComponent>().Translation.y, 8.0f);
}

TEST_F(Physics2DScene, RayCastCases)
{
	Entity wall = Make("Wall", { 5.0f, 0.0f });
	wall.AddComponent<BoxCollider2DComponent>();
	wall.GetComponent<IDComponent>().Layer = 3;
	Entity sensor = Make("Sensor", { 2.0f, 0.0f });
	sensor.AddComponent<BoxCollider2DComponent>().IsTrigger = true;
	Start();

	RaycastHit2D hit;
	// Direction (0, 0) is +X; an infinite distance is 1e9 and the distance comes out true.
	ASSERT_TRUE(ScenePhysics2D::CastRay2D(*scene, { 0.0f, 0.0f }, { 0.0f, 0.0f }, std::numeric_limits<float>::infinity(), -1, hit, false));
	EXPECT_EQ(hit.EntityID, wall.GetUUID());
	// The wall's centre is at 5 and its half width is 0.5, so its near face is at 4.5. The sensor
	// stands closer but is passed over, as triggers are not asked for.
	EXPECT_NEAR(hit.Distance, 4.5f, 1e-3f);
	EXPECT_NEAR(hit.Point.x, 4.5f, 1e-3f);
	EXPECT_NEAR(hit.Normal.x, -1.0f, 1e-5f);

	// The direction has length 3, yet the distance comes out as 1.5, the near face of the sensor:
	// directions are normalised and the distance is in world units.
	ASSERT_TRUE(ScenePhysics2D::CastRay2D(*scene, { 0.0f, 0.0f }, { 3.0f, 0.0f }, 10.0f, -1, hit, true));
	EXPECT_EQ(hit.EntityID, sensor.GetUUID());
	EXPECT_NEAR(hit.Distance, 1.5f, 1e-5f);

	EXPECT_FALSE(ScenePhysics2D::CastRay2D(*scene, { 0.0f, 0.0f }, { 1.0f, 0.0f }, 4.0f, -1, hit, false)); // too short
	EXPECT_FALSE(ScenePhysics2D::CastRay2D(*scene, { 0.0f, 0.0f }, { -1.0f, 0.0f }, 10.0f, -1, hit, true));
	// A layer is selected by its bit: the wall is on layer 3, so 1 << 3 finds it and 1 << 2 does
	// not.
	EXPECT_TRUE(ScenePhysics2D::CastRay2D(*scene, { 0.0f, 0.0f }, { 1.0f, 0.0f }, 10.0f, 1 << 3, hit, false));
	EXPECT_FALSE(ScenePhysics2D::CastRay2D(*scene, { 0.0f, 0.0f }, { 1.0f, 0.0f }, 10.0f, 1 << 2, hit, false));
	EXPECT_TRUE(ScenePhysics2D::CastRay2D(*scene, { 0.0f, 0.0f }, { 1.0f, 0.0f }, 10.0f, 1 << 3 | 1, hit, true)); // layer 0 sensor, layer 3 wall
	EXPECT_EQ(hit.EntityID, sensor.GetUUID());

	// A body whose entity is gone: reported with mask -1, skipped with any other.
	const UUID id = wall.GetUUID();
	// Removes only the lookup entry. Body and shape stay in the world, so the ray still strikes
	// something that has no entity behind it.
	scene->EntityMap.erase(id);
	ASSERT_TRUE(ScenePhysics2D::CastRay2D(*scene, { 0.0f, 0.0f }, { 1.0f, 0.0f }, 10.0f, -1, hit, false));
	EXPECT_EQ(hit.EntityID, id);
	// ~0 << 1 selects all layers but 0, the wall's layer 3 among them. The miss therefore comes
	// from the missing entity and not from the mask.
	EXPECT_FALSE(ScenePhysics2D::CastRay2D(*scene, { 0.0f, 0.0f }, { 1.0f, 0.0f }, 10.0f, ~0 << 1, hit, false));
}

TEST_F(Physics2DScene, OverlapListsEachEntityOnce)
{
	Entity twoShapes = Make("Two", {}, 0);
	twoShapes.AddComponent<BoxCollider2DComponent>();
	// The offset keeps both shapes of this entity inside the query circle, so the backend can
	// report the same UUID twice.
	twoShapes.AddComponent<CircleCollider2DComponent>().Offset = { 0.5f, 0.0f };
	Entity trigger = Make("Trigger", { 1.0f, 0.0f });
	trigger.AddComponent<CircleCollider2DComponent>().IsTrigger = true;
	trigger.GetComponent<IDComponent>().Layer = 4;
	Entity away = Make("Away", { 10.0f, 0.0f });
	away.AddComponent<CircleCollider2DComponent>();
	Start();

	// The stale 99 shows that a query replaces the list rather than adding to it.
	std::vector<uint64_t> found = { 99 };
	EXPECT_EQ(ScenePhysics2D::OverlapCircle2D(*scene, { 0.5f, 0.0f }, 1.0f, -1, found, false), 1);
	EXPECT_EQ(found, (std::vector<uint64_t>{ twoShapes.GetUUID() }));
	EXPECT_EQ(ScenePhysics2D::OverlapCircle2D(*scene, { 0.5f, 0.0f }, 1.0f, -1, found, true), 2);
	EXPECT_EQ(ScenePhysics2D::OverlapCircle2D(*scene, { 0.5f, 0.0f }, 1.0f, 1 << 4, found, true), 1);
	EXPECT_EQ(found, (std::vector<uint64_t>{ trigger.GetUUID() }));

	// Without a world every query is empty.
	uint32_t& world = ScenePhysics::State(*scene).World2D;
	// World2D is held by reference, so setting it to 0 changes the scene's own state. Without that
	// the scene would go on using the handle of a destroyed world.
	Physics2D::DestroyWorld(world);
	world = 0;
	EXPECT_EQ(ScenePhysics2D::OverlapCircle2D(*scene, { 0.5f, 0.0f }, 1.0f, -1, found, true), 0);
	EXPECT_TRUE(found.empty());
	RaycastHit2D hit;
	EXPECT_FALSE(ScenePhysics2D::CastRay2D(*scene, {}, { 1.0f, 0.0f }, 10.0f, -1, hit, true));
	// Has no expectation of its own: the call just has to return when there is no world to step.
	ScenePhysics2D::DoPhysics(*scene, FixedStep);
}

TEST_F(Physics2DScene, DestroyedEntityDropsItsEvents)
{
	Entity ground = Make("Ground", {});
	ground.AddComponent<BoxCollider2DComponent>().Size = { 5.0f, 0.5f };
	// The ground's top is at 0.5 and the underside of the box at 0.76 - 0.25 = 0.51, so 0.01
	// separates them before the step.
	Entity box = Make("Box", { 0.0f, 0.76f }, 1);
	box.AddComponent<BoxCollider2DComponent>().Size = { 0.25f, 0.25f };
	Start();
	ScenePhysics2D::DoPhysics(*scene, FixedStep); // the boxes touch in this step
	EXPECT_EQ(physics.GetEvents(ScenePhysics2D::GetWorld(*scene)).ContactBegin.size(), 1u);

	// The shapes the events name are gone once the entity is destroyed.
	const ShapePair2D pair = physics.GetEvents(ScenePhysics2D::GetWorld(*scene)).ContactBegin[0];
	scene->DestroyEntity(box);
	// Only the box's shape is gone, and it may be either side of the pair, so the check asks that
	// the two are not both valid.
	EXPECT_FALSE(physics.IsShapeValid(pair.ShapeA) && physics.IsShapeValid(pair.ShapeB));
	ScenePhysics2D::DoPhysics(*scene, FixedStep);
	// An end event would name a shape that can no longer be traced to an entity, so none may
	// appear after the destruction.
	EXPECT_TRUE(physics.GetEvents(ScenePhysics2D::GetWorld(*scene)).ContactEnd.empty());
}

TEST_F(Physics2DScene, StepsAllocateNothingOnceWarm)
{
	Entity ground = Make("Ground", {});
	ground.AddComponent<BoxCollider2DComponent>().Size = { 5.0f, 0.5f };
	Entity band = Make("Band", { 0.0f, 1.5f });
	band.AddComponent<BoxCollider2DComponent>().IsTrigger = true;
	Entity ball = Make("Ball", { 0.0f, 3.0f }, 1);
	// Full restitution keeps the ball bouncing, so that contacts and trigger passes still occur in
	// the measured part.
	ball.AddComponent<CircleCollider2DComponent>().Restitution = 1.0f;
	Start();
	// Four seconds of warming up let buffers grow to the size this scene needs, before the count
	// is taken.
	Steps(240);

	size_t events = 0;
	const uint64_t before = Allocator::GetStats().AllocationCount;
	for (int i = 0; i < 240; ++i)
	{
		ScenePhysics2D::DoPhysics(*scene, FixedStep);
		const Physics2DEvents e = physics.GetEvents(ScenePhysics2D::GetWorld(*scene));
		// Only sizes are added up, because storing the events here could allocate and spoil the
		// count.
		events += e.SensorBegin.size() + e.SensorEnd.size() + e.ContactBegin.size() + e.ContactEnd.size();
	}
	EXPECT_EQ(Allocator::GetStats().AllocationCount - before, 0u);
	// Without this a ball at rest would pass the allocation check while the event paths were
	// hardly used.
	EXPECT_GE(events, 4u); // the ball kept bouncing through the band
}

TEST_F(Physics2DScene, HingeLimitsHoldWhileBodiesTurnPastAHalfTurn)
{
	auto hinged = [&](const std::string& name, glm::vec2 at, glm::vec2 halfSize) {
		Entity entity = Make(name, at, 1);
		entity.AddComponent<BoxCollider2DComponent>().Size = halfSize;
		return entity;
	};
	auto limit = [&](Entity a, Entity b, glm::vec2 anchor, float lower, float upper) {
		auto& hinge = a.AddComponent<HingeJoint2DComponent>();
		hinge.ConnectedBody = b.GetUUID();
		hinge.LocalAnchorA = anchor;
		hinge.EnableLimit = true;
		hinge.LowerAngle = lower;
		hinge.UpperAngle = upper;
	};
	// The difference is wrapped because two bodies can lie on either side of the half turn: angles
	// of 3.1 and -3.1 differ by -6.2, which wraps to about 0.083, the real angle between them.
	auto relative = [](Entity a, Entity b) {
		return Physics2D::WrapAngle(b.GetComponent<TransformComponent>().Rotation.z - a.GetComponent<TransformComponent>().Rotation.z);
	};

	// Two boxes spinning together without gravity.
	Entity left = hinged("Left", { 0.0f, 0.0f }, { 0.5f, 0.5f });
	Entity right = hinged("Right", { 1.0f, 0.0f }, { 0.5f, 0.5f });
	limit(left, right, { 0.5f, 0.0f }, -0.1f, 0.1f);
	for (Entity e : { left, right })
	{
		e.GetComponent<Rigidbody2DComponent>().GravityScale = 0.0f;
		e.GetComponent<Rigidbody2DComponent>().AngularVelocity = 4.0f;
	}
	// A chain of four limbs, thrown spinning.
	std::vector<Entity> limbs;
	// The limbs are 1 apart with a half height of 0.5, so the anchor (0, -0.5) of each upper limb
	// lies where it meets the next. They start at x = 20, clear of the pair.
	for (int i = 0; i < 4; ++i)
		limbs.push_back(hinged("Limb", { 20.0f, -float(i) }, { 0.1f, 0.5f }));
	const float lower[3] = { -0.5f, -0.2f, -0.7f }, upper[3] = { 0.3f, 1.0f, 0.7f };
	for (int i = 0; i < 3; ++i)
		limit(limbs[i], limbs[i + 1], { 0.0f, -0.5f }, lower[i], upper[i]);
	limbs[0].GetComponent<Rigidbody2DComponent>().AngularVelocity = 8.0f;
	limbs[0].GetComponent<Rigidbody2DComponent>().Velocity = { 3.0f, 5.0f };
	Start();

	float turned = 0.0f, worstPair = 0.0f, worstChain = 0.0f;
	for (int step = 0; step < 600; ++step)
	{
		Steps(1);
		// Sums speed times step instead of reading the rotation, which would not show full turns.
		// 4 radians a second over 600 steps comes to about 40.
		turned += std::abs(left.GetComponent<Rigidbody2DComponent>().AngularVelocity) * FixedStep;
		worstPair = std::max(worstPair, std::abs(relative(left, right)));
		for (int i = 0; i < 3; ++i)
		{
			const float angle = relative(limbs[i], limbs[i + 1]);
			// Both terms are negative while the angle is within its limits, and the worst value
			// starts at 0, so only an excess counts. With limits -0.5 and 0.3, an angle of 0.32
			// gives -0.82 and 0.02, and 0.02 is kept.
			worstChain = std::max({ worstChain, lower[i] - angle, angle - upper[i] });
		}
	}
	EXPECT_GT(turned, 12.0f); // two full turns and more
	EXPECT_LE(worstPair, 0.1f + 0.01f);
	EXPECT_LE(worstChain, 0.01f);
}

TEST_F(Physics2DScene, EachPairChangesAtMostOncePerStepAndEndsAsItTouches)
{
	CollisionEventRecorder recorder;
	// A box of walls, a trigger band across it, and 120 balls dropped in to pile up.
	struct Box { glm::vec2 Center, Half; };
	// Centre and half size are kept by UUID, so that the gap to a wall or to the band can be
	// worked out independently of the backend after the run.
	std::map<uint64_t, Box> boxes;
	auto wall = [&](glm::vec2 at, glm::vec2 half, bool trigger) {
		Entity entity = Make("Wall", at);
		auto& box = entity.AddComponent<BoxCollider2DComponent>();
		box.Size = half;
		box.IsTrigger = trigger;
		boxes[entity.GetUUID()] = { at, half };
		return entity;
	};
	wall({ 0.0f, -0.5f }, { 6.0f, 0.5f }, false);
	wall({ -6.5f, 8.0f }, { 0.5f, 9.0f }, false);
	wall({ 6.5f, 8.0f }, { 0.5f, 9.0f }, false);
	const uint64_t band = wall({ 0.0f, 2.5f }, { 6.0f, 0.75f }, true).GetUUID();
	std::map<uint64_t, std::pair<Entity, float>> balls;
	// Twelve columns and ten rows, 0.9 apart, with odd rows shifted by 0.1 so that the balls do
	// not stack straight. Ball 13 is column 1 of row 1, at (-4.0, 2.4).
	for (int i = 0; i < 120; ++i)
	{
		Entity ball = Make("Ball", { -5.0f + float(i % 12) * 0.9f + 0.1f * float(i / 12 % 2), 1.5f + float(i / 12) * 0.9f }, 1);
		auto& circle = ball.AddComponent<CircleCollider2DComponent>();
		// The radii cycle through 0.3, 0.35 and 0.4. Two of the largest span 0.8, less than the
		// spacing of 0.9, so no balls overlap at the start.
		circle.Radius = 0.3f + 0.05f * float(i * 7 % 3);
		circle.Restitution = 0.3f;
		balls[ball.GetUUID()] = { ball, circle.Radius };
	}
	Start();
	Steps(1800);

	// Delivered events per pair (either order), in delivery order.
	std::map<std::pair<uint64_t, uint64_t>, std::vector<std::string>> pairs;
	for (const auto& event : recorder.Events)
		pairs[std::minmax(event.A, event.B)].push_back(event.Method);

	// Box2D touches circles within their radii, and polygons within their 0.01 skin; pairs within
	// a float's rounding of the edge are not judged.
	auto gap = [&](uint64_t a, uint64_t b) {
		// Positions are read from the transforms after the last step, so the gaps describe the
		// same moment as the last events delivered.
		auto centre = [&](uint64_t id) { return glm::vec2(balls.at(id).first.GetComponent<TransformComponent>().Translation); };
		if (balls.count(a) && balls.count(b))
			return glm::length(centre(a) - centre(b)) - balls[a].second - balls[b].second;
		// At least one of the two has to be a ball; at() throws if neither is, as a pair of two
		// walls has no place here.
		const uint64_t ball = balls.count(a) ? a : b;
		const Box& box = boxes.at(balls.count(a) ? b : a);
		// Distance from a point to an upright box, 0 when the point is inside. A ball of radius
		// 0.3 at (0, 0.29) is 0.29 above the floor, and 0.29 - 0.3 - 0.01 = -0.02 counts as
		// touching.
		const glm::vec2 outside = glm::max(glm::abs(centre(ball) - box.Center) - box.Half, glm::vec2(0.0f));
		return glm::length(outside) - balls[ball].second - 0.01f;
	};
	size_t triggerPairs = 0, touchingAtEnd = 0, judged = 0;
	for (const auto& [pair, methods] : pairs)
	{
		const bool trigger = pair.first == band || pair.second == band;
		triggerPairs += trigger;
		const std::string enter = trigger ? "OnTrigger2DEnter" : "OnCollision2DEnter";
		const std::string exit = trigger ? "OnTrigger2DExit" : "OnCollision2DExit";
		// Strict turns starting with an enter rule out a doubled enter, a doubled exit and an exit
		// without an enter.
		for (size_t i = 0; i < methods.size(); ++i)
			ASSERT_EQ(methods[i], i % 2 == 0 ? enter : exit) << "event " << i << " of a pair";
		const float g = gap(pair.first, pair.second);
		if (std::abs(g) < 1e-5f)
			continue;
		++judged;
		touchingAtEnd += methods.back() == enter;
		// The last event has to agree with the geometry: a pair left on enter must touch, and one
		// left on exit must not.
		EXPECT_EQ(methods.back() == enter, g < 0.0f) << "gap " << g << " after " << methods.size() << " events";
	}
	// The lower bounds keep the test from passing on a run with hardly any contacts.
	EXPECT_GT(triggerPairs, 40u);
	EXPECT_GT(touchingAtEnd, 150u);
	// At most 5 pairs may be too close to call. Adding 5 on the left avoids an unsigned
	// subtraction that could wrap for a small map.
	EXPECT_GE(judged + 5, pairs.size());
}

TEST_F(Physics2DScene, ABodyDisabledInATriggerLeavesItAndEntersAgain)
{
	CollisionEventRecorder recorder;
	Entity plate = Make("Plate", {});
	auto& box = plate.AddComponent<BoxCollider2DComponent>();
	box.Size = { 2.0f, 0.5f };
	box.IsTrigger = true;
	Entity ground = Make("Ground", { 0.0f, -1.0f });
	ground.AddComponent<BoxCollider2DComponent>().Size = { 5.0f, 0.5f };
	// The crate starts inside the plate, which gives the trigger event first. It then drops 0.25
	// onto the ground's top at -0.5 and rests at -0.25, still within the plate, so no exit follows
	// by itself.
	Entity crate = Make("Crate", { 0.0f, 0.0f }, 1);
	crate.AddComponent<BoxCollider2DComponent>().Size = { 0.25f, 0.25f };
	Start();
	Steps(60);
	const uint64_t id = crate.GetUUID();
	const std::vector<std::string> entered = { "OnTrigger2DEnter", "OnCollision2DEnter" };
	ASSERT_EQ(recorder.MethodsOf(id), entered);

	// Switching the entity off has to end both touches, although the crate has not moved.
	crate.GetComponent<IDComponent>().Active = false;
	Steps(30);
	const std::vector<std::string> left = { "OnTrigger2DEnter", "OnCollision2DEnter", "OnTrigger2DExit", "OnCollision2DExit" };
	EXPECT_EQ(recorder.MethodsOf(id), left);
	crate.GetComponent<IDComponent>().Active = true;
	Steps(30);
	// The history is never cleared up to here, so the expected list is the earlier events followed
	// by a second pair of enters.
	std::vector<std::string> back = left;
	back.insert(back.end(), entered.begin(), entered.end());
	EXPECT_EQ(recorder.MethodsOf(id), back);
	// The plate heard all three from the crate.
	EXPECT_EQ(recorder.MethodsOf(plate.GetUUID()), (std::vector<std::string>{ "OnTrigger2DEnter", "OnTrigger2DExit", "OnTrigger2DEnter" }));

	// A body retyped in place keeps touching: no event.
	recorder.Events.clear();
	// Both changes fall between two steps, so the next step finds the crate dynamic and touching
	// as before.
	physics.SetBodyType(BodyOf(crate), Body2DType::Kinematic);
	physics.SetBodyType(BodyOf(crate), Body2DType::Dynamic);
	Steps(5);
	EXPECT_TRUE(recorder.Events.empty());
}

TEST_F(Physics2DScene, MirroredBodiesStayUprightAndSleep)
{
	Entity floor = Make("Floor", { 0.0f, -0.5f });
	floor.AddComponent<BoxCollider2DComponent>().Size = { 20.0f, 0.5f };
	struct Case { glm::vec3 scale; float rotationX; };
	// The upright sprite first, for comparison.
	const Case cases[] = { { { 1, 1, 1 }, 0.0f }, { { -1, 1, 1 }, 0.0f }, { { 1, -1, 1 }, 0.0f }, { { -1, -1, 1 }, 0.0f }, { { 1, 1, 1 }, glm::pi<float>() } };
	std::vector<Entity> sprites;
	for (const Case& c : cases)
	{
		Entity sprite = Make("Sprite", { float(sprites.size()) * 3.0f, 1.0f }, 1);
		sprite.GetComponent<TransformComponent>().Scale = c.scale;
		sprite.GetComponent<TransformComponent>().Rotation.x = c.rotationX;
		sprite.AddComponent<CircleCollider2DComponent>().Radius = 0.25f;
		sprites.push_back(sprite);
	}
	// An offset collider mirrors with its sprite: a left-facing sprite has it on its left.
	Entity facingLeft = Make("FacingLeft", { -5.0f, 5.0f });
	facingLeft.GetComponent<TransformComponent>().Scale.x = -1.0f;
	facingLeft.AddComponent<BoxCollider2DComponent>().Offset = { 0.25f, 0.0f };
	Start();
	const Shape2DGeometry mirrored = physics.GetShapeGeometry(facingLeft.GetComponent<BoxCollider2DComponent>().RuntimeShape);
	// The offset 0.25 times the scale -1 gives -0.25. The angle stays 0, so the mirroring is in
	// the shape and not in the body's rotation.
	EXPECT_NEAR(Centroid(mirrored).x, -0.25f, 1e-5f);
	EXPECT_NEAR(physics.GetAngle(BodyOf(facingLeft)), 0.0f, 1e-6f);

	for (int step = 0; step < 300; ++step)
	{
		Steps(1);
		for (size_t i = 0; i < sprites.size(); ++i)
		{
			const TransformComponent& t = sprites[i].GetComponent<TransformComponent>();
			// Tested after each step, since a sprite that flips and flips back would look right at
			// the end.
			ASSERT_NEAR(t.Rotation.z, 0.0f, 1e-4f) << "case " << i << ", step " << step;
			ASSERT_EQ(t.Scale, cases[i].scale) << "case " << i;
		}
	}
	for (size_t i = 0; i < sprites.size(); ++i)
	{
		// The floor's top is at 0, so a circle of radius 0.25 rests with its centre at 0.25.
		EXPECT_NEAR(sprites[i].GetComponent<TransformComponent>().Translation.y, 0.25f, 0.02f) << "case " << i;
		// Passing the pose back and forth must not keep waking a body that has come to rest,
		// whichever way its sprite is mirrored.
		EXPECT_FALSE(physics.IsAwake(BodyOf(sprites[i]))) << "case " << i;
	}
}
