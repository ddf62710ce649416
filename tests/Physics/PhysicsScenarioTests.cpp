// Whole-world sanity: falling, stacking, bouncing and a distance joint, against the physics.
#include "PhysicsTestSupport.h"

#include <cmath>

using namespace Zelvane;

namespace {

	using PhysicsScenarios = PhysicsWorldTest;

}

// The box falls 10 units before it touches, which takes sqrt(20 / 9.81), about 1.43 s or 86 steps.
// The tolerance of 0.05 s allows three steps either way.
TEST_F(PhysicsScenarios, ADroppedBoxLandsOnTimeAndRests)
{
	Floor(1);
	const int32_t box = Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0.0f, 10.5f, 0.0f), 2);
	const float expected = std::sqrt(2.0f * 10.0f / 9.81f);
	int landedStep = -1;
	// Ends at the first enter event; 600 steps only bound the wait should the box never land.
	for (int step = 1; step <= 600 && landedStep < 0; ++step)
	{
		World->Step(Step60);
		for (const ContactEvent& event : Events())
			if (event.IsEnter)
				landedStep = step;
	}
	ASSERT_GT(landedStep, 0);
	EXPECT_NEAR(float(landedStep) * Step60, expected, 0.05f);
	// Three more seconds let the landing settle before the rest pose and speed are checked.
	Steps(180);
	EXPECT_NEAR(Position(box).y, 0.5f, 0.02f);
	EXPECT_LT(glm::length(World->GetLinearVelocity(box)), 0.01f);
}

// The boxes start exactly touching, with centres at 0.5, 1.5 and so on up to 9.5, so movement over
// the five seconds is sinking or drift of the stack and not a landing.
TEST_F(PhysicsScenarios, AStackOfTenBoxesStands)
{
	Floor();
	std::vector<int32_t> boxes;
	for (int i = 0; i < 10; ++i)
		boxes.push_back(Box(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0.0f, 0.5f + float(i), 0.0f)));
	Steps(300);
	for (int i = 0; i < 10; ++i)
	{
		const glm::vec3 at = Position(boxes[size_t(i)]);
		EXPECT_NEAR(at.y, 0.5f + float(i), 0.1f) << i;
		EXPECT_LT(std::abs(at.x) + std::abs(at.z), 0.1f) << i;
	}
}

// Speed after the bounce is 0.8 of the speed before it, and height goes with the square of speed,
// so a drop of 5 should return to about 3.2, a ratio of 0.64.
TEST_F(PhysicsScenarios, ABouncyBallReturnsToItsRestitutionSquared)
{
	Floor();
	BodyMaterial3D bouncy;
	bouncy.Restitution = 0.8f;
	const float drop = 5.0f;
	const int32_t ball = World->CreateSphereBody(BodyType3D::Dynamic, 0.25f, glm::vec3(0.0f), glm::vec3(0.0f, 0.25f + drop, 0.0f), Identity, bouncy);
	bool bounced = false;
	float peak = 0.0f;
	for (int step = 0; step < 240; ++step)
	{
		World->Step(Step60);
		const float vy = World->GetLinearVelocity(ball).y;
		if (vy > 0.0f)
			bounced = true;
		// The peak is followed only after the velocity has turned upwards, or the starting height
		// would count. The loop stops once the ball falls again.
		if (bounced)
		{
			peak = std::max(peak, Position(ball).y - 0.25f);
			if (vy < 0.0f)
				break;
		}
	}
	ASSERT_TRUE(bounced);
	EXPECT_NEAR(peak / drop, 0.64f, 0.07f);
}

TEST_F(PhysicsScenarios, ADistanceJointKeepsItsLengthWithinItsLimits)
{
	const int32_t ball = World->CreateSphereBody(BodyType3D::Dynamic, 0.2f, glm::vec3(0.0f), glm::vec3(1.5f, 0.0f, 0.0f), Identity, {});
	// Type 3 is the distance joint, and -1 in place of the second body ties the ball to the world.
	// The limits are 1 and 2.
	World->CreateJoint(3, ball, -1, glm::vec3(1.5f, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f), 1.0f, 2.0f, false);
	// The joint reaches from the ball to the world point where it was made.
	float longest = 0.0f;
	World->SetLinearVelocity(ball, glm::vec3(0.0f, 0.0f, 0.0f));
	for (int step = 0; step < 240; ++step)
	{
		World->Step(Step60);
		const float length = glm::distance(Position(ball), glm::vec3(1.5f, 0.0f, 0.0f));
		longest = std::max(longest, length);
	}
	EXPECT_LT(longest, 2.0f + 0.05f);
	EXPECT_GT(longest, 1.9f) << "hangs at its longest";

	const int32_t pushed = World->CreateSphereBody(BodyType3D::Dynamic, 0.2f, glm::vec3(0.0f), glm::vec3(10.0f, 0.0f, 0.0f), Identity, {});
	// Negative limits stand for the length at creation, here 0, so the speed of 3 given below must
	// not carry the ball away.
	World->CreateJoint(3, pushed, -1, glm::vec3(10.0f, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f), -1.0f, -1.0f, false);
	World->SetGravityFactor(pushed, 0.0f);
	World->SetLinearVelocity(pushed, glm::vec3(3.0f, 0.0f, 0.0f));
	// Between two bodies, default limits keep the distance they were made at.
	const int32_t a = World->CreateSphereBody(BodyType3D::Dynamic, 0.2f, glm::vec3(0.0f), glm::vec3(20.0f, 0.0f, 0.0f), Identity, {});
	const int32_t b = World->CreateSphereBody(BodyType3D::Dynamic, 0.2f, glm::vec3(0.0f), glm::vec3(21.5f, 0.0f, 0.0f), Identity, {});
	// The lower limit is 1 and the negative upper one becomes the made length of 1.5. Both balls
	// fall alike, so only the push on the first one changes their distance.
	World->CreateJoint(3, a, b, glm::vec3(20.0f, 0.0f, 0.0f), glm::vec3(21.5f, 0.0f, 0.0f), glm::vec3(0.0f), 1.0f, -1.0f, false);
	World->SetLinearVelocity(a, glm::vec3(-2.0f, 0.0f, 0.0f));
	float widest = 0.0f, narrowest = 10.0f;
	for (int step = 0; step < 120; ++step)
	{
		World->Step(Step60);
		widest = std::max(widest, glm::distance(Position(a), Position(b)));
		narrowest = std::min(narrowest, glm::distance(Position(a), Position(b)));
	}
	EXPECT_LT(glm::distance(Position(pushed), glm::vec3(10.0f, 0.0f, 0.0f)), 0.05f) << "both limits at the made length: a rod of length 0";
	EXPECT_LT(widest, 1.5f + 0.05f);
	EXPECT_GT(narrowest, 1.0f - 0.05f);
}
