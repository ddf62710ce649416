/*
 * Drives characters in the physics world one fixed step at a time and checks their position,
 * velocity and ground state afterwards. A test builds static geometry, creates a character whose
 * centre lies Standing above its feet, then sets velocities and steps the world. Velocity is state
 * that the world changes during a step, so a test that keeps a character walking reads the
 * vertical part back before it writes the horizontal one. Slopes go through the origin, which lets
 * a test measure distance from the surface with a dot product.
 */
#include "PhysicsTestSupport.h"

#include <glm/gtc/constants.hpp>

using namespace Zelvane;

namespace {

	constexpr float Radius = 0.3f;
	// Leaves out the radius, so the centre of a standing character is 0.3 + 0.5 = 0.8 above the
	// floor.
	constexpr float HalfHeight = 0.5f;
	constexpr float Standing = Radius + HalfHeight; // centre over the feet

	class PhysicsCharacters : public PhysicsWorldTest
	{
	protected:
		// Takes the slope limit in degrees and passes it on in radians: 45 becomes about 0.785.
		int32_t Character(glm::vec3 position, float maxSlopeDegrees = 45.0f, uint64_t userData = 0)
		{
			return World->CreateCharacter(Radius, HalfHeight, glm::vec3(0.0f), position, Identity, glm::radians(maxSlopeDegrees), userData);
		}
		// Walks for the given time at the given horizontal speed, pressing on every step.
		void Walk(int32_t character, glm::vec3 velocity, int steps)
		{
			for (int i = 0; i < steps; ++i)
			{
				// The vertical speed is read back each step. Writing 0 here would throw away the
				// fall speed that gravity has built up.
				const float vertical = World->GetCharacterVelocity(character).y;
				World->SetCharacterVelocity(character, glm::vec3(velocity.x, vertical, velocity.z));
				World->Step(Step60);
			}
		}
		// The box is 0.5 thick on each side of its centre, and the centre is moved 0.5 down along
		// the tilted normal, so the top surface passes through the origin at every angle. A
		// positive angle rises towards +x.
		int32_t Ramp(float degrees)
		{
			const glm::quat tilt = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
			return World->CreateBoxBody(BodyType3D::Static, glm::vec3(10.0f, 0.5f, 3.0f), glm::vec3(0.0f), tilt * glm::vec3(0.0f, -0.5f, 0.0f), tilt, {});
		}
	};

}

TEST_F(PhysicsCharacters, FallsThroughAirAndStandsOnGround)
{
	Floor();
	const int32_t character = Character(glm::vec3(0.0f, 3.0f, 0.0f));
	World->Step(Step60);
	EXPECT_EQ(World->GetCharacterGroundState(character), CharacterGroundState::InAir);
	EXPECT_NEAR(World->GetCharacterVelocity(character).y, -9.81f * Step60, 1e-4f);
	World->Step(Step60);
	EXPECT_NEAR(World->GetCharacterVelocity(character).y, -2.0f * 9.81f * Step60, 1e-4f) << "gravity x dt per step";

	// The feet start 3.0 - 0.8 = 2.2 above the floor, a fall of about 0.67 seconds, so these steps
	// also leave time to settle.
	Steps(90);
	EXPECT_EQ(World->GetCharacterGroundState(character), CharacterGroundState::OnGround);
	EXPECT_NEAR(World->GetCharacterPosition(character).y, Standing, 0.03f);

	World->SetCharacterVelocity(character, glm::vec3(0.0f, -5.0f, 0.0f));
	World->Step(Step60);
	EXPECT_EQ(World->GetCharacterVelocity(character).y, 0.0f) << "ground takes a downward speed";
	World->SetCharacterVelocity(character, glm::vec3(0.0f, 4.0f, 0.0f));
	World->Step(Step60);
	EXPECT_EQ(World->GetCharacterVelocity(character).y, 4.0f) << "and keeps an upward one, for jumps";
	EXPECT_GT(World->GetCharacterPosition(character).y, Standing + 0.05f);
	// The state is checked a few steps after the jump, once the character is well clear of the
	// floor.
	Steps(3);
	EXPECT_EQ(World->GetCharacterGroundState(character), CharacterGroundState::InAir);
}

TEST_F(PhysicsCharacters, WalksAlongFloorsAndIsStoppedByWalls)
{
	Floor();
	// Half extents come first, then the centre, so the near face is at x = 3.0 - 0.5 = 2.5 and the
	// character's centre stops at 2.5 - 0.3 = 2.2.
	Box(BodyType3D::Static, glm::vec3(0.5f, 2.0f, 5.0f), glm::vec3(3.0f, 2.0f, 0.0f));
	const int32_t character = Character(glm::vec3(0.0f, Standing + 0.005f, 0.0f));
	Walk(character, glm::vec3(3.0f, 0.0f, 0.0f), 120);
	const glm::vec3 at = World->GetCharacterPosition(character);
	EXPECT_NEAR(at.x, 2.5f - Radius, 0.03f) << "against the wall";
	EXPECT_NEAR(at.y, Standing, 0.03f);
	EXPECT_EQ(World->GetCharacterGroundState(character), CharacterGroundState::OnGround);

	// The x part still presses into the wall and must be lost, while the z part must carry on.
	Walk(character, glm::vec3(3.0f, 0.0f, 3.0f), 30);
	EXPECT_GT(World->GetCharacterPosition(character).z, 1.0f) << "slides along it";
	EXPECT_LT(World->GetCharacterPosition(character).x, 2.5f - Radius + 0.01f);
}

TEST_F(PhysicsCharacters, StepsUpLowStairsButNotHighOnes)
{
	Floor();
	Box(BodyType3D::Static, glm::vec3(1.0f, 0.15f, 2.0f), glm::vec3(2.0f, 0.15f, 0.0f));   // 0.3 high
	Box(BodyType3D::Static, glm::vec3(1.0f, 0.3f, 2.0f), glm::vec3(2.0f, 0.3f, 10.0f));     // 0.6 high
	// The two lanes are 10 apart in z and the boxes reach 2 to each side, so neither character
	// meets the other's box.
	const int32_t low = Character(glm::vec3(0.0f, Standing + 0.005f, 0.0f));
	const int32_t high = Character(glm::vec3(0.0f, Standing + 0.005f, 10.0f));
	// Both velocities are set before the one shared step. Calling Walk for each character would
	// step the world twice as often.
	for (int i = 0; i < 90; ++i)
	{
		for (int32_t character : { low, high })
			World->SetCharacterVelocity(character, glm::vec3(2.0f, World->GetCharacterVelocity(character).y, 0.0f));
		World->Step(Step60);
	}
	const glm::vec3 up = World->GetCharacterPosition(low);
	EXPECT_GT(up.x, 1.5f);
	EXPECT_NEAR(up.y, 0.3f + Standing, 0.05f) << "stands on the step";
	EXPECT_EQ(World->GetCharacterGroundState(low), CharacterGroundState::OnGround);
	const glm::vec3 blocked = World->GetCharacterPosition(high);
	// The high box begins at x = 2.0 - 1.0 = 1.0, so a blocked centre stays near 0.7.
	EXPECT_LT(blocked.x, 1.0f - Radius + 0.02f);
	EXPECT_NEAR(blocked.y, Standing, 0.05f);
}

TEST_F(PhysicsCharacters, SlidesDownSlopesSteeperThanItsLimit)
{
	Ramp(60.0f);
	// Over the slope's surface near the middle, a little above it.
	const glm::vec3 normal = glm::angleAxis(glm::radians(60.0f), glm::vec3(0, 0, 1)) * glm::vec3(0, 1, 0);
	// The surface contains the origin, so a point at normal x d lies d away from it. The default
	// limit of 45 degrees makes this 60 degree ramp too steep.
	const int32_t character = Character(normal * (Standing + 0.05f));
	// The short drop onto the slope happens before the start is recorded, so it counts little
	// towards the slide.
	Steps(2);
	const glm::vec3 start = World->GetCharacterPosition(character);
	Steps(30);
	const glm::vec3 end = World->GetCharacterPosition(character);
	EXPECT_LT(end.y, start.y - 0.3f) << "slides down";
	EXPECT_EQ(World->GetCharacterGroundState(character), CharacterGroundState::OnSteepGround);
	// The upright character touches this slope with its centre about 0.3 + 0.5 x cos 60 = 0.55
	// from the surface, less than Standing, hence the bound of 0.8 - 0.3 = 0.5.
	EXPECT_GT(glm::dot(end - glm::vec3(0.0f), normal), Standing - 0.3f) << "along the surface, not through it";

	// A new world drops the steep ramp, which would otherwise cross the gentle one at the origin.
	// Ids from the old world must not be used after this.
	World->Shutdown();
	World = PhysicsWorld::Init(glm::vec3(0.0f, -9.81f, 0.0f));
	Ramp(30.0f);
	const glm::vec3 gentle = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1)) * glm::vec3(0, 1, 0);
	const int32_t stander = Character(gentle * (Standing + 0.05f));
	// Lets the character drop onto the slope first, so that the distance below measures only
	// creep.
	Steps(10);
	const glm::vec3 standing = World->GetCharacterPosition(stander);
	Steps(60);
	EXPECT_EQ(World->GetCharacterGroundState(stander), CharacterGroundState::OnGround);
	EXPECT_LT(glm::distance(World->GetCharacterPosition(stander), standing), 0.02f) << "a walkable slope holds it";
}

TEST_F(PhysicsCharacters, OtherBodiesMeetTheInnerBody)
{
	Floor();
	// Asks for a radius of 0.01. With the least radius of 0.05 the feet are 0.05 + 0.5 = 0.55
	// below the centre, so a height of 0.56 leaves 0.01 to the floor.
	World->CreateCharacter(0.01f, HalfHeight, glm::vec3(0.0f), glm::vec3(0.0f, 0.56f, 0.0f), Identity, 0.785f, 33);
	RaycastHit hit;
	ASSERT_TRUE(World->Raycast(glm::vec3(5.0f, 0.56f, 0.0f), glm::vec3(-1, 0, 0), 10.0f, hit, {}));
	EXPECT_EQ(hit.EntityID, 33u);
	EXPECT_NEAR(hit.Point.x, 0.05f, 1e-3f) << "the radius is at least 0.05";

	const int32_t box = Box(BodyType3D::Dynamic, glm::vec3(0.3f), glm::vec3(0.0f, 2.0f, 0.0f), 4);
	Steps(60);
	// The character's top is near 1.1, so a box resting on it has its centre near 1.4. On the
	// floor it would be at 0.3.
	EXPECT_GT(Position(box).y, 1.0f) << "lands on the character";
	bool touched = false;
	// The pair may be reported in either order, so both sides are compared with both ids.
	for (const ContactEvent& event : Events())
		touched |= event.IsEnter && (event.UserDataA == 33 || event.UserDataB == 33) && (event.UserDataA == 4 || event.UserDataB == 4);
	EXPECT_TRUE(touched);
}

TEST_F(PhysicsCharacters, ADisabledCharacterStaysPutAndOutOfTheWorld)
{
	const int32_t character = Character(glm::vec3(0.0f, 5.0f, 0.0f), 45.0f, 9);
	World->SetCharacterEnabled(character, false);
	// Disabling twice must have the same effect as once.
	World->SetCharacterEnabled(character, false);
	Steps(10);
	EXPECT_EQ(World->GetCharacterPosition(character), glm::vec3(0.0f, 5.0f, 0.0f));
	EXPECT_EQ(World->GetCharacterVelocity(character), glm::vec3(0.0f));
	RaycastHit hit;
	// There is no floor in this test, so a hit could only be the character.
	EXPECT_FALSE(World->Raycast(glm::vec3(0.0f, 10.0f, 0.0f), glm::vec3(0, -1, 0), 20.0f, hit, {}));

	World->SetCharacterPosition(character, glm::vec3(1.0f, 6.0f, 0.0f));
	World->SetCharacterEnabled(character, true);
	// Cast before the next step: enabling alone must put the body back, at the position set while
	// it was disabled.
	ASSERT_TRUE(World->Raycast(glm::vec3(1.0f, 10.0f, 0.0f), glm::vec3(0, -1, 0), 20.0f, hit, {}));
	EXPECT_NEAR(hit.Point.y, 6.0f + Standing, 1e-3f) << "back where it was put";
	World->Step(Step60);
	EXPECT_LT(World->GetCharacterPosition(character).y, 6.0f);
	// An id that names no character reads as InAir.
	EXPECT_EQ(World->GetCharacterGroundState(7), CharacterGroundState::InAir);
}
