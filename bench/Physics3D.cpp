// 1,000 dynamic boxes dropped onto a static ground and stepped 600 fixed steps through the
// engine's PhysicsWorld (overlap filter, contact enter/exit tracking, speed limits) against the
// same bodies in a plain Bullet world, in the same run. Then a frame of 100 characters walking
// over a 256 x 256 height field is timed and reported.
#include "Physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Zelvane;

namespace {

	constexpr int Side = 32; // 1,024 boxes: a 32 x 32 grid, every box 5 cm above the ground
	constexpr int BoxCount = 1000;
	constexpr int Steps = 600;
	constexpr float FixedStep = 1.0f / 60.0f;
	constexpr double Limit = 1.2;
	const glm::vec3 Gravity(0.0f, -9.81f, 0.0f);
	const glm::quat Identity(1.0f, 0.0f, 0.0f, 0.0f);

	std::vector<glm::vec3> BoxCentres()
	{
		std::vector<glm::vec3> centres;
		for (int i = 0; i < BoxCount; ++i)
			centres.emplace_back(float(i % Side) * 1.5f - 24.0f, 0.55f + float(i % 3) * 0.01f, float(i / Side) * 1.5f - 24.0f);
		return centres;
	}

	std::unique_ptr<PhysicsWorld> MakeEngineWorld(const std::vector<glm::vec3>& centres)
	{
		std::unique_ptr<PhysicsWorld> world = PhysicsWorld::Init(Gravity);
		world->CreateBoxBody(BodyType3D::Static, glm::vec3(100.0f, 0.5f, 100.0f), glm::vec3(0.0f), glm::vec3(0.0f, -0.5f, 0.0f), Identity, {});
		for (size_t i = 0; i < centres.size(); ++i)
			world->SetBodyUserData(world->CreateBoxBody(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0.0f), centres[i], Identity, {}), i + 1);
		return world;
	}

	// The same bodies, settings and step in Bullet alone.
	struct PlainWorld
	{
		explicit PlainWorld(const std::vector<glm::vec3>& centres)
		{
			world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
			auto add = [&](btCollisionShape& shape, float mass, const btVector3& at) {
				btVector3 inertia(0, 0, 0);
				if (mass > 0.0f)
					shape.calculateLocalInertia(mass, inertia);
				btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
				info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), at);
				info.m_friction = 0.5f;
				info.m_linearDamping = 0.05f;
				info.m_angularDamping = 0.05f;
				bodies.push_back(std::make_unique<btRigidBody>(info));
				world.addRigidBody(bodies.back().get());
			};
			ground.setMargin(0.05f);
			box.setMargin(0.05f);
			add(ground, 0.0f, btVector3(0.0f, -0.5f, 0.0f));
			for (const glm::vec3& centre : centres)
				add(box, 1000.0f, btVector3(centre.x, centre.y, centre.z));
		}
		~PlainWorld()
		{
			for (auto& body : bodies)
				world.removeRigidBody(body.get());
		}

		btDefaultCollisionConfiguration configuration;
		btCollisionDispatcher dispatcher{ &configuration };
		btDbvtBroadphase broadphase;
		btSequentialImpulseConstraintSolver solver;
		btDiscreteDynamicsWorld world{ &dispatcher, &broadphase, &solver, &configuration };
		btBoxShape ground{ btVector3(100.0f, 0.5f, 100.0f) };
		btBoxShape box{ btVector3(0.5f, 0.5f, 0.5f) };
		std::vector<std::unique_ptr<btRigidBody>> bodies;
	};

	std::vector<double> s_Ratios;
	std::vector<double> s_CharacterFrames;

	// Both sides from the same start, timed alternately in one iteration so that machine noise
	// falls on both.
	void BM_BoxesOverBullet(benchmark::State& state)
	{
		const std::vector<glm::vec3> centres = BoxCentres();
		using Clock = std::chrono::steady_clock;
		std::vector<ContactEvent> events;
		for (auto _ : state)
		{
			state.PauseTiming();
			auto plain = std::make_unique<PlainWorld>(centres);
			std::unique_ptr<PhysicsWorld> engine = MakeEngineWorld(centres);
			state.ResumeTiming();

			const auto start = Clock::now();
			for (int step = 0; step < Steps; ++step)
				plain->world.stepSimulation(FixedStep, 0, FixedStep);
			const auto middle = Clock::now();
			for (int step = 0; step < Steps; ++step)
			{
				engine->Step(FixedStep);
				engine->TakeContactEvents(events);
			}
			const auto end = Clock::now();
			s_Ratios.push_back(std::chrono::duration<double>(end - middle).count() / std::chrono::duration<double>(middle - start).count());

			state.PauseTiming();
			engine->Shutdown();
			engine.reset();
			plain.reset();
			state.ResumeTiming();
		}
		state.counters["EngineOverBullet"] = s_Ratios.back();
	}
	BENCHMARK(BM_BoxesOverBullet)->Unit(benchmark::kMillisecond)->Iterations(5);

	void BM_CharactersOnHeightField(benchmark::State& state)
	{
		constexpr uint32_t Samples = 256;
		std::vector<float> heights(Samples * Samples);
		for (uint32_t z = 0; z < Samples; ++z)
			for (uint32_t x = 0; x < Samples; ++x)
				heights[z * Samples + x] = 0.5f * std::sin(float(x) * 0.15f) * std::cos(float(z) * 0.11f);
		std::unique_ptr<PhysicsWorld> world = PhysicsWorld::Init(Gravity);
		world->CreateHeightFieldBody(BodyType3D::Static, heights.data(), Samples, glm::vec3(-128.0f, 0.0f, -128.0f), glm::vec3(1.0f), glm::vec3(0.0f), Identity, 0.5f, 0.0f);
		std::vector<int32_t> characters;
		for (int i = 0; i < 100; ++i)
			characters.push_back(world->CreateCharacter(0.3f, 0.6f, glm::vec3(0.0f), glm::vec3(float(i % 10) * 8.0f - 40.0f, 2.0f, float(i / 10) * 8.0f - 40.0f), Identity, 0.785f, uint64_t(i)));
		// Settle onto the ground before timing.
		for (int step = 0; step < 60; ++step)
			world->Step(FixedStep);
		int frame = 0;
		for (auto _ : state)
		{
			const float angle = float(frame++) * 0.01f;
			for (size_t i = 0; i < characters.size(); ++i)
			{
				const float heading = angle + float(i);
				const float vertical = world->GetCharacterVelocity(characters[i]).y;
				world->SetCharacterVelocity(characters[i], glm::vec3(3.0f * std::cos(heading), vertical, 3.0f * std::sin(heading)));
			}
			const auto start = std::chrono::steady_clock::now();
			world->Step(FixedStep);
			s_CharacterFrames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
		}
		world->Shutdown();
	}
	BENCHMARK(BM_CharactersOnHeightField)->Unit(benchmark::kMillisecond)->Iterations(300);

}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	if (!s_CharacterFrames.empty())
	{
		std::sort(s_CharacterFrames.begin(), s_CharacterFrames.end());
		std::printf("frame of 100 characters over a 256x256 height field: %.3f ms (median)\n", s_CharacterFrames[s_CharacterFrames.size() / 2]);
	}
	if (s_Ratios.empty())
		return 0;
	std::vector<double> ratios = s_Ratios;
	std::sort(ratios.begin(), ratios.end());
	const double median = ratios[ratios.size() / 2];
	const bool fast = median <= Limit;
	std::printf("ratio Physics3DBoxesOverBullet: %.3fx (limit %.2fx) %s\n", median, Limit, fast ? "ok" : "over");
	return fast ? 0 : 1;
}
