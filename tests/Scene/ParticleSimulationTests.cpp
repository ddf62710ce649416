// The CPU particle update: emission by rate, bursts and scripts, emitter shapes and spaces,
// integration and sub-emitters, all from the seeded global generator.
#include "support/LogCapture.h"

#include "Content/ParticleComponents.h"
#include "Scene/ComponentCopy.h"
#include "Scene/Components.h"
#include "Scene/Effects/ParticleSimulation.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Utils/Random.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

namespace Zelvane::Testing {

namespace {
	constexpr float Frame = 1.0f / 60.0f;

	// Each test gets one playing emitter and a seeded generator. Tests change the shared Effect
	// asset or the component directly, step the scene with Run and read the pool back; a change
	// made between two Runs acts from the next frame on.
	class ParticleTest : public ::testing::Test
	{
	protected:
		// Works on whatever scene SceneRef holds. Tests that loop over a case table put a fresh
		// scene there and call this again, which reseeds the generator and replaces Effect and
		// Emitter, so no particles or Time carry over from the last case.
		void SetUp() override
		{
			SeedRandom(7);
			Effect = Ref<ParticleAsset>::Create();
			// Longer than the time these tests simulate, so a count of live particles equals the
			// number emitted unless a test shortens it.
			Effect->StartLifetime = glm::vec2(100.0f);
			Emitter = SceneRef->CreateEntity("Emitter");
			auto& system = Emitter.AddComponent<ParticleSystemComponent>();
			system.LoadedAsset = Effect;
			system.Playing = true;
		}

		// Looked up at each call because adding more components of this type can move the stored
		// ones and leave a kept reference dangling.
		ParticleSystemComponent& System() { return Emitter.GetComponent<ParticleSystemComponent>(); }
		void Run(int frames, float dt = Frame)
		{
			for (int i = 0; i < frames; ++i)
				SceneRef->UpdateParticles(dt);
		}
		static int Alive(const std::vector<Particle>& pool)
		{
			int count = 0;
			for (const Particle& particle : pool)
				count += particle.Alive ? 1 : 0;
			return count;
		}
		int Alive() { return Alive(System().Particles); }
		// The reference points into the pool and shows the values of later frames, so a test that
		// compares before and after copies the field first. With no live particle there is nothing
		// to refer to, and the throw fails the test.
		const Particle& FirstAlive()
		{
			for (const Particle& particle : System().Particles)
				if (particle.Alive)
					return particle;
			throw std::runtime_error("no live particle");
		}
		// Only bursts emit.
		void BurstsOnly(float duration, bool looping, std::vector<ParticleBurst> bursts)
		{
			Effect->RateOverTime = 0.0f;
			Effect->Duration = duration;
			Effect->Looping = looping;
			Effect->Bursts = std::move(bursts);
		}

		Ref<Scene> SceneRef = Ref<Scene>::Create();
		Ref<ParticleAsset> Effect;
		Entity Emitter;
	};

	void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance, const char* what)
	{
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " [" << i << "]";
	}
}

// At 20 a second, each frame of 1/60 s is owed a third of a particle. Truncating that per frame
// would emit nothing at all; carrying the rest gives one particle every third frame, so 10 in 30
// frames.
TEST_F(ParticleTest, RateEmissionCarriesItsRemainderBetweenFrames)
{
	Run(30);
	EXPECT_EQ(Alive(), 10);
	Run(30);
	EXPECT_EQ(Alive(), 20) << "20 particles in the first second at a rate of 20";
	EXPECT_EQ(System().Particles.size(), 1000u) << "the pool has MaxParticles records";
}

// Steps of 0.125 are exact in binary, so Time meets Duration exactly at frame 8. The seven frames
// before it owe 7 * 2.5 = 17.5 particles, of which 17 are emitted. In all 20 frames run, hence the
// final Time of 2.5, past the end of the last particle's 1.5 s.
TEST_F(ParticleTest, NonLoopingSystemEmitsUntilItsDurationAndItsParticlesStillLive)
{
	Effect->Looping = false;
	Effect->Duration = 1.0f;
	Effect->StartLifetime = glm::vec2(1.5f);
	Run(7, 0.125f);
	EXPECT_EQ(Alive(), 17) << "2.5 a frame while the new Time is below 1";
	Run(1, 0.125f);
	EXPECT_EQ(Alive(), 17) << "the frame reaching Duration emits nothing";
	const glm::vec3 before = FirstAlive().Position;
	Run(2, 0.125f);
	EXPECT_EQ(Alive(), 17);
	EXPECT_NE(FirstAlive().Position, before) << "particles keep moving";
	Run(10, 0.125f);
	EXPECT_EQ(Alive(), 0) << "and they die";
	EXPECT_EQ(System().Time, 2.5f) << "Time runs on";
}

// With steps of 0.25 and a cycle of 2 s, the checks come after frames 1, 4, 10 and 18. A burst at
// 0.5 is crossed at 0.5, 2.5 and 4.5 s, giving 4, 8 and 12 particles. Looping bursts at 0 and at 2
// are both met at the wraps, at 2 and 4 s, so they give 4 and 8.
TEST_F(ParticleTest, BurstsFireOncePerCycleAsTheCycleCrossesThem)
{
	const struct
	{
		const char* Name;
		float Time;
		bool Looping;
		std::vector<int> AliveAfterFrames; // after 1 frame, 1 s, 2.5 s and 4.5 s
	} cases[] = {
		{ "a burst inside the cycle", 0.5f, true, { 0, 4, 8, 12 } },
		{ "a burst at 0 fires on the wrap, not in the first frame", 0.0f, true, { 0, 0, 4, 8 } },
		{ "a burst at Duration fires in the frame that wraps", 2.0f, true, { 0, 0, 4, 8 } },
		{ "a burst at Duration never fires without looping", 2.0f, false, { 0, 0, 0, 0 } },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		SceneRef = Ref<Scene>::Create();
		SetUp();
		BurstsOnly(2.0f, c.Looping, { { c.Time, 4 } });
		Run(1, 0.25f);
		EXPECT_EQ(Alive(), c.AliveAfterFrames[0]);
		Run(3, 0.25f);
		EXPECT_EQ(Alive(), c.AliveAfterFrames[1]);
		Run(6, 0.25f);
		EXPECT_EQ(Alive(), c.AliveAfterFrames[2]);
		Run(8, 0.25f);
		EXPECT_EQ(Alive(), c.AliveAfterFrames[3]);
	}
}

// Step 1 takes Time from 0 to 0.2, past the burst at 0.1, and 10 of its 50 particles find a slot.
// A particle ages in its birth frame too, so the lifetime of 0.5 is passed in the third step, at
// 0.6.
TEST_F(ParticleTest, FullPoolDropsWhatDoesNotFitAndStopsEmitting)
{
	Effect->MaxParticles = 10;
	BurstsOnly(2.0f, true, { { 0.1f, 50 } });
	Effect->StartLifetime = glm::vec2(0.5f);
	Run(1, 0.2f);
	EXPECT_EQ(Alive(), 10);
	System().PendingEmit = 5;
	Run(1, 0.2f);
	EXPECT_EQ(Alive(), 10) << "no free slot until one dies";
	// The request is cleared although nothing could be placed: what does not fit is dropped, not
	// kept for a later frame.
	EXPECT_EQ(System().PendingEmit, 0);
	Run(2, 0.2f);
	EXPECT_EQ(Alive(), 0);

	// Requests far beyond the pool end at the first full pool instead of looping on.
	Effect->Bursts = { { 0.5f, std::numeric_limits<int32_t>::max() } };
	Effect->StartLifetime = glm::vec2(100.0f);
	System().PendingEmit = std::numeric_limits<int32_t>::max();
	const auto start = std::chrono::steady_clock::now();
	Run(20, 0.2f);
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
	EXPECT_EQ(Alive(), 10);
}

// The search for a free slot starts past the slots known to be taken, so that filling a large
// pool costs the same per particle as a small one; the lowest free slot still wins.
TEST_F(ParticleTest, EmissionTakesTheLowestFreeSlotsAtTheSameCostInAnyPool)
{
	Effect->RateOverTime = 0.0f;
	Effect->MaxParticles = 6;
	Effect->StartLifetime = glm::vec2(0.25f);
	System().PendingEmit = 3;
	Run(1);
	Effect->StartLifetime = glm::vec2(100.0f);
	System().PendingEmit = 3;
	// With the frame before, 18 frames or 0.3 s pass, beyond the first group's 0.25 s. The second
	// group is placed in the first of these 17 frames, while slots 0 to 2 are still taken, so it
	// lands in slots 3 to 5.
	Run(17);
	ASSERT_EQ(Alive(), 3) << "the first three died";
	// Lifetime is stored in the particle at spawn, so changing the asset marks the new particles
	// without touching the old: slot 0 reads 50 and slot 3 still 100.
	Effect->StartLifetime = glm::vec2(50.0f);
	System().PendingEmit = 2;
	Run(1);
	const std::vector<Particle>& pool = System().Particles;
	EXPECT_TRUE(pool[0].Alive && pool[1].Alive && !pool[2].Alive) << "the slots the dead left, from the front";
	EXPECT_EQ(pool[0].Lifetime, 50.0f);
	EXPECT_EQ(pool[3].Lifetime, 100.0f);

	KillAllParticles(System()); // as a script's Clear does
	// The kill has to bring the search start back to the front as well; a start left past slot 0
	// would place this particle further along.
	System().PendingEmit = 1;
	Run(1);
	EXPECT_TRUE(pool[0].Alive);
	EXPECT_EQ(Alive(), 1);

	Effect->MaxParticles = 200000;
	const auto start = std::chrono::steady_clock::now();
	// Scanning from slot 0 for each particle would take about 200000 * 200000 / 2 = 20 billion
	// checks, which the time limit below would expose.
	System().PendingEmit = 200000;
	Run(1);
	EXPECT_EQ(Alive(), 200000);
	System().PendingEmit = 1000;
	Run(1);
	EXPECT_EQ(Alive(), 200000) << "a full pool drops the rest";
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// An infinite rate gives an infinite count, which is cut down to what fits. The remainder must end
// at 0, since infinity minus infinity is NaN and would spoil the frames after.
TEST_F(ParticleTest, RateCountsBeyondAnIntOrNotANumberAreClamped)
{
	Effect->MaxParticles = 5;
	Effect->RateOverTime = std::numeric_limits<float>::infinity();
	Run(1);
	EXPECT_EQ(Alive(), 5);
	EXPECT_EQ(System().EmissionRemainder, 0.0f);

	// The NaN spreads to the whole sum, and the sum counts as 0. Resetting just the old remainder
	// and then adding 20 / 60 would leave 0.33 here.
	System().EmissionRemainder = std::numeric_limits<float>::quiet_NaN();
	Effect->RateOverTime = 20.0f;
	Run(1);
	EXPECT_EQ(System().EmissionRemainder, 0.0f) << "NaN counts as 0";
}

// A refused pool sets PoolAllocationFailed, and later frames skip the attempt. Without the flag
// each of the three frames would ask for the 2147483647 records again and log another error.
TEST_F(ParticleTest, APoolThatCannotBeAllocatedLeavesTheSystemEmptyWithOneError)
{
	Effect->MaxParticles = std::numeric_limits<int32_t>::max();
	LogCapture log(Log::GetCoreLogger());
	Run(3);
	EXPECT_TRUE(System().Particles.empty());
	const auto messages = log.Messages();
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].Level, spdlog::level::err);
	EXPECT_NE(messages[0].Text.find("[Particles]"), std::string::npos) << messages[0].Text;

	// Growing the storage moves the component: it stays off, with no second error.
	for (int i = 0; i < 64; ++i)
		SceneRef->CreateEntity().AddComponent<ParticleSystemComponent>();
	// The flag has to survive a move of the component yet be cleared in a copy. Losing it in the
	// move would bring a second attempt and a second message in this frame.
	Run(1);
	EXPECT_EQ(log.Messages().size(), 1u);
	EXPECT_TRUE(System().PoolAllocationFailed);

	// Copies and the next runtime start try again.
	Effect->MaxParticles = 10;
	Entity copy = SceneRef->CreateEntity("Copy");
	Scene::CopyEntityComponents(copy, Emitter);
	EXPECT_FALSE(copy.GetComponent<ParticleSystemComponent>().PoolAllocationFailed);
	Entity carried = SceneRef->CreateEntity("Carried");
	// The registry copy is a second path beside CopyEntityComponents; both must leave the flag
	// unset in the new component.
	CopyRegistryComponents(SceneRef->Registry, carried.GetHandle(), SceneRef->Registry, Emitter.GetHandle());
	EXPECT_FALSE(carried.GetComponent<ParticleSystemComponent>().PoolAllocationFailed);
	EXPECT_TRUE(System().PoolAllocationFailed) << "the source keeps its flag";
	SceneRef->OnRuntimeStart(false);
	EXPECT_FALSE(System().PoolAllocationFailed);
	Run(1);
	EXPECT_EQ(System().Particles.size(), 10u);
	EXPECT_EQ(copy.GetComponent<ParticleSystemComponent>().Particles.size(), 10u);
	const auto after = log.Messages();
	const auto particleErrors = std::count_if(after.begin(), after.end(), [](const LogCapture::Message& m) { return m.Text.starts_with("[Particles]"); });
	EXPECT_EQ(particleErrors, 1) << "the runtime start may log its audio";
}

// A lifetime of 0 is raised to 0.01 at spawn. With steps of 0.004 counted from the birth frame,
// the age is 0.004, 0.008 and then 0.012, so the third step kills the particle.
TEST_F(ParticleTest, ZeroLifetimeLivesOneHundredthOfASecond)
{
	Effect->StartLifetime = glm::vec2(0.0f);
	Effect->RateOverTime = 0.0f;
	System().PendingEmit = 1;
	Run(1, 0.004f);
	ASSERT_EQ(Alive(), 1);
	EXPECT_EQ(FirstAlive().Lifetime, 0.01f);
	Run(1, 0.004f);
	EXPECT_EQ(Alive(), 1);
	Run(1, 0.004f);
	EXPECT_EQ(Alive(), 0);
}

// With no speed and a radius of 0, the particle starts exactly on the emitter's origin, so the
// emitter's move from x = 1 to x = 5 alone decides the result. Position is kept in the simulation
// space but trail points in world space: a local particle stays at 0 while leaving points at 1 and
// 5.
TEST_F(ParticleTest, WorldSpaceParticlesStayBehindAMovingEmitterAndLocalOnesFollowIt)
{
	for (int32_t space : { int32_t(ParticleSimulationSpace::World), int32_t(ParticleSimulationSpace::Local) })
	{
		SCOPED_TRACE(space);
		SceneRef = Ref<Scene>::Create();
		SetUp();
		Effect->Space = space;
		Effect->RateOverTime = 0.0f;
		Effect->StartSpeed = glm::vec2(0.0f);
		Effect->ShapeRadius = 0.0f;
		Effect->Trails = true;
		Emitter.GetComponent<TransformComponent>().Translation = glm::vec3(1, 0, 0);
		System().PendingEmit = 1;
		Run(1);
		Emitter.GetComponent<TransformComponent>().Translation = glm::vec3(5, 0, 0);
		Run(1);
		const Particle& particle = FirstAlive();
		ASSERT_EQ(particle.TrailCount, 2);
		if (space == int32_t(ParticleSimulationSpace::World))
		{
			ExpectNear(particle.Position, glm::vec3(1, 0, 0), 1e-5f, "world position");
			ExpectNear(particle.Trail[1], glm::vec3(1, 0, 0), 1e-5f, "world trail");
		}
		else
		{
			ExpectNear(particle.Position, glm::vec3(0.0f), 1e-5f, "in the emitter's frame");
			ExpectNear(particle.Trail[0], glm::vec3(1, 0, 0), 1e-5f, "trail point taken where the emitter was");
			ExpectNear(particle.Trail[1], glm::vec3(5, 0, 0), 1e-5f, "trail point in world space");
		}
	}
}

// Gravity acts in world space, but a local particle's velocity is kept in the emitter's frame, so
// the pull is turned by the inverse rotation. One step of 0.1 s at 9.81 gives 0.981; applying the
// rotation itself would give +X instead of -X.
TEST_F(ParticleTest, LocalSpaceTakesGravityInThroughTheEmittersInverse)
{
	Effect->Space = int32_t(ParticleSimulationSpace::Local);
	Effect->GravityModifier = 1.0f;
	Effect->RateOverTime = 0.0f;
	Effect->StartSpeed = glm::vec2(0.0f);
	Emitter.GetComponent<TransformComponent>().Rotation = glm::vec3(0, 0, glm::half_pi<float>());
	System().PendingEmit = 1;
	Run(1, 0.1f);
	ExpectNear(FirstAlive().Velocity, glm::vec3(-0.981f, 0, 0), 1e-4f, "world -Y is local -X after a quarter turn about Z");
}

// SpawnParticle turns the sampled direction by the rotation it is given. A quarter turn maps the
// box onto itself, so the default half width of 0.5 bounds each axis whether turned or not.
// SampleEmitterShape takes no rotation, so the circle is checked in the emitter's own frame.
TEST_F(ParticleTest, BoxStartsAlongTheEmittersYAndCircleLiesInItsXYPlane)
{
	const glm::mat3 quarterTurnZ = glm::mat3(glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(0, 0, 1)));
	ParticleAsset box;
	box.EmitterShape = int32_t(ParticleEmitterShape::Box);
	ParticleAsset circle;
	circle.EmitterShape = int32_t(ParticleEmitterShape::Circle);
	for (int i = 0; i < 50; ++i)
	{
		Particle particle;
		SpawnParticle(particle, box, glm::vec3(0.0f), quarterTurnZ, true);
		ExpectNear(glm::normalize(particle.Velocity), glm::vec3(-1, 0, 0), 1e-5f, "box: emitter +Y after the rotation");
		for (int axis = 0; axis < 3; ++axis)
			EXPECT_LE(std::abs(particle.Position[axis]), 0.5f);

		const EmitterSample sample = SampleEmitterShape(circle);
		EXPECT_EQ(sample.Position.z, 0.0f);
		EXPECT_LE(glm::length(sample.Position), 0.5f + 1e-6f);
		EXPECT_EQ(sample.Direction, glm::vec3(0, 1, 0));
	}
}

// Parents live 0.1 s and steps are 0.06 s, so they survive step 1 and die in step 2 at age 0.12.
// Each death emits 3 sparks, which die in step 3.
TEST_F(ParticleTest, DeathSubEmitterEmitsAtEachDeathInWorldSpaceAndTriggersNothingFurther)
{
	auto sparks = Ref<ParticleAsset>::Create();
	sparks->MaxParticles = 100;
	sparks->StartLifetime = glm::vec2(0.1f);
	sparks->StartSpeed = glm::vec2(0.0f);
	sparks->ShapeRadius = 0.0f;
	// The sparks name their own asset as death sub-emitter. If that second level were followed,
	// the 6 deaths in step 3 would start 18 new sparks.
	sparks->SubEmitters = { { int32_t(SubEmitterTrigger::Death), 0, 3, sparks } };
	Effect->RateOverTime = 0.0f;
	Effect->StartLifetime = glm::vec2(0.1f);
	Effect->StartSpeed = glm::vec2(0.0f);
	Effect->ShapeRadius = 0.0f;
	Effect->SubEmitters = { { int32_t(SubEmitterTrigger::Death), 0, 3, sparks } };
	Emitter.GetComponent<TransformComponent>().Translation = glm::vec3(2, 3, 4);
	System().PendingEmit = 2;
	Run(1, 0.06f);
	ASSERT_EQ(System().SubEmitterParticles.size(), 1u);
	EXPECT_EQ(System().SubEmitterParticles[0].size(), 100u);
	EXPECT_EQ(Alive(System().SubEmitterParticles[0]), 0);
	Run(1, 0.06f);
	EXPECT_EQ(Alive(), 0);
	const auto& sub = System().SubEmitterParticles[0];
	ASSERT_EQ(Alive(sub), 6) << "3 for each of the 2 deaths";
	for (const Particle& particle : sub)
		if (particle.Alive)
			ExpectNear(particle.Position, glm::vec3(2, 3, 4), 1e-5f, "at the death position");
	Run(1, 0.06f);
	EXPECT_EQ(Alive(System().SubEmitterParticles[0]), 0) << "their deaths set off nothing";
}

// A particle from a point, straight up at a fixed speed, stepped once.
TEST_F(ParticleTest, OneStepAppliesGravityAccelerationAndDamping)
{
	// The start velocity is (0, 2, 0). In a step of 0.1 s gravity takes off 0.981, leaving 1.019,
	// the acceleration adds 0.1 along X, and damping then multiplies by 1 - 2 * 0.1 = 0.8. The
	// clamps matter at both ends: a damping of 20 would give a factor of -1 and turn the particle
	// back, and -5 would give 1.5 and speed it up.
	const struct
	{
		const char* Name;
		bool VelocityOverLifetime;
		float Damping;
		glm::vec3 Velocity;
	} cases[] = {
		{ "acceleration and gravity, then damping", true, 2.0f, glm::vec3(0.1f, 1.019f, 0.0f) * 0.8f },
		{ "both off without VelocityOverLifetime", false, 2.0f, glm::vec3(0.0f, 1.019f, 0.0f) },
		{ "a negative damping counts as 0", true, -5.0f, glm::vec3(0.1f, 1.019f, 0.0f) },
		{ "damping beyond the step stops the particle", true, 20.0f, glm::vec3(0.0f) },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		SceneRef = Ref<Scene>::Create();
		SetUp();
		Effect->RateOverTime = 0.0f;
		Effect->ShapeRadius = 0.0f;
		Effect->ConeAngle = 0.0f;
		Effect->StartSpeed = glm::vec2(2.0f);
		Effect->GravityModifier = 1.0f;
		Effect->VelocityOverLifetime = c.VelocityOverLifetime;
		Effect->VelocityAccel = glm::vec3(1, 0, 0);
		Effect->Damping = c.Damping;
		System().PendingEmit = 1;
		Run(1, 0.1f);
		ExpectNear(FirstAlive().Velocity, c.Velocity, 1e-5f, "velocity");
		// Moving by the old velocity would put y at 0.2 in the first case instead of about 0.0815.
		ExpectNear(FirstAlive().Position, c.Velocity * 0.1f, 1e-6f, "position moved by the new velocity");
	}
}

// Steps of 0.25 along +Y at speed 1: point i of the path is (0, 0.25 i, 0).
TEST_F(ParticleTest, TrailsShiftOnceFullWithTheirLengthClamped)
{
	// TrailPoints is held between 2 and 12. Once the trail is full, each step drops the oldest
	// point and shifts the rest down, so the first point kept comes from step Steps - Count + 1:
	// 14 steps with 12 points begin at step 3.
	const struct
	{
		int32_t TrailPoints;
		int Steps;
		int32_t Count;
		int FirstStep; // the step whose position is the oldest point kept
	} cases[] = {
		{ 3, 2, 2, 1 },
		{ 3, 5, 3, 3 },
		{ 40, 14, 12, 3 },
		{ 1, 4, 2, 3 },
		{ -3, 3, 2, 2 },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.TrailPoints);
		SCOPED_TRACE(c.Steps);
		SceneRef = Ref<Scene>::Create();
		SetUp();
		Effect->RateOverTime = 0.0f;
		Effect->ShapeRadius = 0.0f;
		Effect->ConeAngle = 0.0f;
		Effect->StartSpeed = glm::vec2(1.0f);
		Effect->Trails = true;
		Effect->TrailPoints = c.TrailPoints;
		System().PendingEmit = 1;
		Run(c.Steps, 0.25f);
		const Particle& particle = FirstAlive();
		ASSERT_EQ(particle.TrailCount, c.Count);
		for (int32_t i = 0; i < c.Count; ++i)
			EXPECT_EQ(particle.Trail[i], glm::vec3(0.0f, 0.25f * float(c.FirstStep + i), 0.0f)) << "point " << i;
	}
}

// Each shape against the draws of its table made here from the same seed.
TEST(ParticleShapes, SphereBoxCircleAndUnknownShapesFollowTheirDraws)
{
	constexpr float TwoPi = 6.2831855f;
	constexpr float R = 1.5f;
	const struct
	{
		const char* Name;
		int32_t Shape;
		std::function<EmitterSample()> Expected;
	} cases[] = {
		{ "sphere", int32_t(ParticleEmitterShape::Sphere), [] {
			// A uniform height z with a uniform angle spreads directions evenly over the sphere;
			// the cube root of the third draw fills the volume evenly instead of crowding the
			// centre.
			const float z = 2.0f * RandomFloat(0.0f, 1.0f) - 1.0f;
			const float a = TwoPi * RandomFloat(0.0f, 1.0f);
			const float r = std::cbrt(RandomFloat(0.0f, 1.0f));
			const glm::vec3 direction(std::cos(a) * std::sqrt(1.0f - z * z), std::sin(a) * std::sqrt(1.0f - z * z), z);
			return EmitterSample{ direction * r * R, direction }; } },
		{ "box", int32_t(ParticleEmitterShape::Box), [] {
			// Each draw goes into a named local first, since C++ leaves the evaluation order of
			// constructor arguments open and the order of draws is what is being compared.
			const float x = RandomFloat(-R, R);
			const float y = RandomFloat(-R, R);
			const float z = RandomFloat(-R, R);
			return EmitterSample{ glm::vec3(x, y, z), glm::vec3(0, 1, 0) }; } },
		{ "circle", int32_t(ParticleEmitterShape::Circle), [] {
			const float a = RandomFloat(0.0f, TwoPi);
			const float s = std::sqrt(RandomFloat(0.0f, 1.0f));
			return EmitterSample{ glm::vec3(std::cos(a) * s * R, std::sin(a) * s * R, 0.0f), glm::vec3(0, 1, 0) }; } },
		{ "an unknown shape is a cone", 9, [] {
			const float a = TwoPi * RandomFloat(0.0f, 1.0f);
			const float s = std::sqrt(RandomFloat(0.0f, 1.0f));
			const float p = std::sqrt(RandomFloat(0.0f, 1.0f));
			const float b = TwoPi * RandomFloat(0.0f, 1.0f);
			// 25 degrees is the asset's default cone angle, turned into radians here, and p scales
			// it between the axis and the rim. The base disc lies in the XZ plane with +Y as the
			// axis.
			const float theta = 25.0f * 0.017453292f * p;
			const glm::vec3 direction(std::cos(b) * std::sin(theta), std::cos(theta), std::sin(b) * std::sin(theta));
			return EmitterSample{ glm::vec3(std::cos(a) * s * R, 0.0f, std::sin(a) * s * R), glm::normalize(direction) }; } },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		ParticleAsset asset;
		asset.EmitterShape = c.Shape;
		asset.ShapeRadius = R;
		for (uint32_t seed : { 3u, 41u, 977u })
		{
			SeedRandom(seed);
			const EmitterSample sample = SampleEmitterShape(asset);
			// Seeding again rewinds the generator, so the expected sample replays the same draws.
			// A swapped or inserted draw in SampleEmitterShape shifts the values after it and
			// shows as a mismatch.
			SeedRandom(seed);
			const EmitterSample expected = c.Expected();
			ExpectNear(sample.Position, expected.Position, 1e-5f, "position");
			ExpectNear(sample.Direction, expected.Direction, 1e-5f, "direction");
		}
	}
}

// Sub-emitter particles start where their parent is born or dies, in world space: for a local
// parent, its position is carried out by the emitter's matrix.
TEST_F(ParticleTest, SubEmittersStartAtBirthsAndDeathsInWorldSpace)
{
	// Birth sub-emitters start before the parent's first move, at the emitter's place. In the
	// death case the parent moves 10 * 0.06 = 0.6 in step 1; step 2 takes its age to 0.12, past
	// 0.1, and kills it without a further move. Hence x is 2 - 0.6 = 1.4.
	const struct
	{
		const char* Name;
		SubEmitterTrigger On;
		int32_t Space;
		int Frames;
		glm::vec3 At;
	} cases[] = {
		{ "birth, world parent", SubEmitterTrigger::Birth, int32_t(ParticleSimulationSpace::World), 1, glm::vec3(2, 3, 4) },
		{ "birth, local parent", SubEmitterTrigger::Birth, int32_t(ParticleSimulationSpace::Local), 1, glm::vec3(2, 3, 4) },
		// Local +Y (0, 0.6, 0) after a quarter turn about Z is (-0.6, 0, 0).
		{ "death, local parent", SubEmitterTrigger::Death, int32_t(ParticleSimulationSpace::Local), 2, glm::vec3(1.4f, 3, 4) },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		SceneRef = Ref<Scene>::Create();
		SetUp();
		auto sparks = Ref<ParticleAsset>::Create();
		sparks->MaxParticles = 50;
		sparks->StartLifetime = glm::vec2(10.0f);
		sparks->StartSpeed = glm::vec2(0.0f);
		sparks->ShapeRadius = 0.0f;
		Effect->Space = c.Space;
		Effect->RateOverTime = 0.0f;
		Effect->StartLifetime = glm::vec2(0.1f);
		Effect->StartSpeed = glm::vec2(10.0f);
		Effect->ConeAngle = 0.0f;
		Effect->ShapeRadius = 0.0f;
		Effect->SubEmitters = { { int32_t(c.On), 0, 3, sparks } };
		auto& transform = Emitter.GetComponent<TransformComponent>();
		transform.Translation = glm::vec3(2, 3, 4);
		transform.Rotation = glm::vec3(0, 0, glm::half_pi<float>());
		System().PendingEmit = 2;
		Run(c.Frames, 0.06f);
		const auto& pool = System().SubEmitterParticles.at(0);
		ASSERT_EQ(Alive(pool), 6) << "3 for each of the 2 parents";
		for (const Particle& particle : pool)
			if (particle.Alive)
				ExpectNear(particle.Position, c.At, 1e-5f, "start");
	}
}

// Paused and stopped differ: a paused system skips its update and keeps PendingEmit, while a
// stopped one still serves the request and clears it.
TEST_F(ParticleTest, PauseFreezesEverythingAndKeepsScriptRequests)
{
	Run(6);
	const int alive = Alive();
	const glm::vec3 position = FirstAlive().Position;
	const float time = System().Time;
	System().Paused = true;
	System().PendingEmit = 3;
	Run(10);
	EXPECT_EQ(Alive(), alive);
	EXPECT_EQ(FirstAlive().Position, position);
	EXPECT_EQ(System().Time, time);
	EXPECT_EQ(System().PendingEmit, 3);
	System().Paused = false;
	System().Playing = false;
	Run(1);
	EXPECT_EQ(Alive(), alive + 3) << "script requests are served also while stopped";
	EXPECT_EQ(System().PendingEmit, 0);
}

// NaN fails every ordered comparison, so a guard written as dt <= 0 would let it through; the step
// has to be required to be above 0. The request waits, and not even the pool is allocated.
TEST_F(ParticleTest, ANonPositiveStepLeavesEverySystemUnchanged)
{
	System().PendingEmit = 2;
	for (float dt : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() })
	{
		Run(1, dt);
		EXPECT_TRUE(System().Particles.empty());
		EXPECT_EQ(System().Time, 0.0f);
		EXPECT_EQ(System().PendingEmit, 2);
	}
}

// A GPU effect runs the emission part but places nothing in the pool; the total is left in
// GpuEmitCount beside the step's length. At a rate of 20, 0.05 s owe 1 particle, and the burst at
// 0.01 lies within the step.
TEST_F(ParticleTest, GpuEffectsOnlyCountTheirEmission)
{
	Effect->GpuSimulate = true;
	Effect->Bursts = { { 0.01f, 7 } };
	System().PendingEmit = 2;
	Run(1, 0.05f);
	EXPECT_TRUE(System().Particles.empty());
	EXPECT_EQ(System().GpuEmitCount, 2 + 1 + 7) << "requests, one from the rate, the burst";
	EXPECT_EQ(System().GpuDeltaTime, 0.05f);
	EXPECT_EQ(System().PendingEmit, 0);
}

// Repeatable effects for a given seed depend on this order. The four ranges differ, so swapping
// two draws in SpawnParticle would give other values.
TEST(ParticleDraws, SpawnDrawsShapeLifetimeSizeRotationSpeedInThatOrder)
{
	ParticleAsset cone;
	cone.StartLifetime = glm::vec2(1.0f, 3.0f);
	cone.StartSize = glm::vec2(0.1f, 0.2f);
	cone.StartRotation = glm::vec2(-1.0f, 1.0f);
	cone.StartSpeed = glm::vec2(2.0f, 4.0f);
	cone.ConeAngle = 40.0f;
	SeedRandom(99);
	Particle particle;
	SpawnParticle(particle, cone, glm::vec3(0.0f), glm::mat3(1.0f), true);

	SeedRandom(99);
	const float a = 6.2831855f * RandomFloat(0.0f, 1.0f);
	const float s = std::sqrt(RandomFloat(0.0f, 1.0f));
	const float p = std::sqrt(RandomFloat(0.0f, 1.0f));
	const float b = 6.2831855f * RandomFloat(0.0f, 1.0f);
	const float lifetime = RandomFloat(1.0f, 3.0f);
	const float size = RandomFloat(0.1f, 0.2f);
	const float rotation = RandomFloat(-1.0f, 1.0f);
	const float speed = RandomFloat(2.0f, 4.0f);
	const float theta = 40.0f * 0.017453292f * p;
	const glm::vec3 direction(std::cos(b) * std::sin(theta), std::cos(theta), std::sin(b) * std::sin(theta));

	ExpectNear(particle.Position, glm::vec3(std::cos(a) * s * 0.5f, 0.0f, std::sin(a) * s * 0.5f), 1e-6f, "cone base");
	EXPECT_FLOAT_EQ(particle.Lifetime, lifetime);
	EXPECT_FLOAT_EQ(particle.Size, size);
	EXPECT_FLOAT_EQ(particle.Rotation, rotation);
	ExpectNear(particle.Velocity, speed * glm::normalize(direction), 1e-5f, "cone direction times speed");
}

}
