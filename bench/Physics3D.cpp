// Dynamic boxes dropped onto a static ground and stepped 600 fixed steps through the engine's
// PhysicsWorld (overlap filter, contact enter/exit tracking, speed limits) against the same bodies
// in a plain Bullet world, in the same run, at several box counts ("--sizes=250,4000"); the boxes
// stand apart in rows of 32 and settle within a second.
// Then a pile of 512 boxes falling onto the ground and onto each other, timed over the steps in
// which they collide, the same way. Last a frame of 100 characters walking over a 256 x 256
// height field is timed and reported.
#include "MedianRatio.h"
#include "Physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Zelvane;

namespace {

	constexpr int Side = 32; // boxes in a row, 1.5 m apart, every box 5 cm above the ground
	constexpr int Steps = 600;
	constexpr float FixedStep = 1.0f / 60.0f;
	constexpr double Limit = 1.2;
	constexpr double GrowthLimit = 1.5;
	const glm::vec3 Gravity(0.0f, -9.81f, 0.0f);
	const glm::quat Identity(1.0f, 0.0f, 0.0f, 0.0f);
	// The ground's half extent: wide enough for the rows of any count, and for the pile.
	const glm::vec3 PileGround(100.0f, 0.5f, 100.0f);

	std::vector<glm::vec3> BoxCentres(int count)
	{
		std::vector<glm::vec3> centres;
		for (int i = 0; i < count; ++i)
			centres.emplace_back(float(i % Side) * 1.5f - 24.0f, 0.55f + float(i % 3) * 0.01f, float(i / Side) * 1.5f - 24.0f);
		return centres;
	}
	glm::vec3 GroundUnder(int count)
	{
		const float rows = float((count + Side - 1) / Side);
		return { PileGround.x, PileGround.y, std::max(PileGround.z, rows * 1.5f) };
	}

	// Eight layers of 8 x 8 boxes, every other layer shifted by half a box so that each box lands
	// on the edges of those below and the pile topples as it falls.
	constexpr int PileSide = 8, PileLayers = 8, PileSteps = 240;
	std::vector<glm::vec3> PileCentres()
	{
		std::vector<glm::vec3> centres;
		for (int layer = 0; layer < PileLayers; ++layer)
		{
			const float shift = layer % 2 ? 0.5f : 0.0f;
			for (int i = 0; i < PileSide * PileSide; ++i)
				centres.emplace_back(float(i % PileSide) * 1.05f + shift - 4.0f, 0.6f + float(layer) * 1.3f, float(i / PileSide) * 1.05f + shift - 4.0f);
		}
		return centres;
	}

	std::unique_ptr<PhysicsWorld> MakeEngineWorld(const std::vector<glm::vec3>& centres, const glm::vec3& ground)
	{
		std::unique_ptr<PhysicsWorld> world = PhysicsWorld::Init(Gravity);
		world->CreateBoxBody(BodyType3D::Static, ground, glm::vec3(0.0f), glm::vec3(0.0f, -0.5f, 0.0f), Identity, {});
		for (size_t i = 0; i < centres.size(); ++i)
			world->SetBodyUserData(world->CreateBoxBody(BodyType3D::Dynamic, glm::vec3(0.5f), glm::vec3(0.0f), centres[i], Identity, {}), i + 1);
		return world;
	}

	// The same bodies, settings and step in Bullet alone.
	struct PlainWorld
	{
		PlainWorld(const std::vector<glm::vec3>& centres, const glm::vec3& half) : ground(btVector3(half.x, half.y, half.z))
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
		btBoxShape ground;
		btBoxShape box{ btVector3(0.5f, 0.5f, 0.5f) };
		std::vector<std::unique_ptr<btRigidBody>> bodies;
	};

	std::map<long, std::vector<double>> s_Ratios; // by box count
	std::vector<double> s_PileRatios;
	size_t s_PileContacts = 0;
	std::vector<double> s_CharacterFrames;

	// Both sides from the same start, timed alternately in one iteration, in the process's CPU
	// time, so that machine noise falls on both. The engine's events are taken every step, as the
	// scene does.
	void StepBoth(benchmark::State& state, const std::vector<glm::vec3>& centres, const glm::vec3& ground, int steps, std::vector<double>& ratios,
		size_t* contacts)
	{
		using Clock = Bench::ProcessCpuClock;
		std::vector<ContactEvent> events;
		for (auto _ : state)
		{
			state.PauseTiming();
			auto plain = std::make_unique<PlainWorld>(centres, ground);
			std::unique_ptr<PhysicsWorld> engine = MakeEngineWorld(centres, ground);
			state.ResumeTiming();

			const auto start = Clock::now();
			for (int step = 0; step < steps; ++step)
				plain->world.stepSimulation(FixedStep, 0, FixedStep);
			const auto middle = Clock::now();
			size_t enters = 0;
			for (int step = 0; step < steps; ++step)
			{
				engine->Step(FixedStep);
				engine->TakeContactEvents(events);
				enters += size_t(std::count_if(events.begin(), events.end(), [](const ContactEvent& e) { return e.IsEnter; }));
			}
			const auto end = Clock::now();
			ratios.push_back(std::chrono::duration<double>(end - middle).count() / std::chrono::duration<double>(middle - start).count());
			if (contacts)
				*contacts = enters;

			state.PauseTiming();
			engine->Shutdown();
			engine.reset();
			plain.reset();
			state.ResumeTiming();
		}
		state.counters["EngineOverBullet"] = ratios.back();
	}

	void BoxesOverBullet(benchmark::State& state, long count)
	{
		StepBoth(state, BoxCentres(int(count)), GroundUnder(int(count)), Steps, s_Ratios[count], nullptr);
	}

	void BM_PileOverBullet(benchmark::State& state) { StepBoth(state, PileCentres(), PileGround, PileSteps, s_PileRatios, &s_PileContacts); }
	BENCHMARK(BM_PileOverBullet)->Unit(benchmark::kMillisecond)->Iterations(7);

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
	const std::vector<long> sizes = Bench::TakeSizes(argc, argv, { 250, 1000, 4000 });
	for (long size : sizes)
		benchmark::RegisterBenchmark(("BM_BoxesOverBullet/" + std::to_string(size)).c_str(), BoxesOverBullet, size)
			->Unit(benchmark::kMillisecond)->Iterations(5);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	if (!s_CharacterFrames.empty())
	{
		std::sort(s_CharacterFrames.begin(), s_CharacterFrames.end());
		std::printf("frame of 100 characters over a 256x256 height field: %.3f ms (median)\n", s_CharacterFrames[s_CharacterFrames.size() / 2]);
	}
	if (s_PileContacts)
		std::printf("pile of %d boxes: %zu body pairs began touching in %d steps\n", PileSide * PileSide * PileLayers, s_PileContacts, PileSteps);
	Bench::Figures figures;
	std::vector<double> boxRatios; // by size, smallest first
	for (const auto& [size, ratios] : s_Ratios)
		if (!ratios.empty())
		{
			boxRatios.push_back(Bench::Median(ratios));
			figures.Add("Physics3DBoxesOverBullet-" + std::to_string(size), boxRatios.back(), Limit);
		}
	if (boxRatios.size() > 1)
		// Each ratio is the engine over Bullet at one size, so their change is the engine's growth over Bullet's.
		figures.Add("Physics3DBoxesGrowthOverBulletGrowth", boxRatios.back() / boxRatios.front(), GrowthLimit);
	if (!s_PileRatios.empty())
		figures.Add("Physics3DPileOverBullet", Bench::Median(s_PileRatios), Limit);
	return figures.ExitCode();
}
