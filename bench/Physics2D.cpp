// Pyramids of 250 boxes side by side on one ground, stepped for 600 fixed steps through the scene
// (components pushed, world stepped, poses and velocities written back, events gathered and
// delivered) against the same bodies stepped with Box2D directly, with the same sub-steps, in the
// same run, at several box counts ("--sizes=250,4000").
#include "MedianRatio.h"

#include "App/SceneSystemSetup.h"
#include "Core/Allocator.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneSystems/ScenePhysics2D.h"
#include "Physics/PhysicsComponents2D.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Zelvane;

namespace {

	constexpr int PyramidBoxes = 250; // rows from a 22-box base
	constexpr float PyramidSpacing = 30.0f;
	constexpr int Steps = 600;
	constexpr int SubSteps = 4;
	constexpr float FixedStep = 0.016666668f;
	constexpr double Limit = 1.25;
	constexpr double GrowthLimit = 1.5;

	// Box centres, pyramid by pyramid along x, row by row; half extent 0.5.
	std::vector<glm::vec2> PyramidCentres(int count)
	{
		std::vector<glm::vec2> centres;
		for (int pyramid = 0; int(centres.size()) < count; ++pyramid)
		{
			const float middle = float(pyramid) * PyramidSpacing;
			int inPyramid = 0;
			for (int row = 0; inPyramid < PyramidBoxes && int(centres.size()) < count; ++row)
			{
				const int width = 22 - row;
				for (int i = 0; i < width && inPyramid < PyramidBoxes && int(centres.size()) < count; ++i, ++inPyramid)
					centres.emplace_back(middle + float(i) - float(width) / 2.0f, 0.5f + float(row) * 1.0f);
			}
		}
		return centres;
	}

	// The ground under every pyramid: its centre and half extent.
	struct Ground
	{
		glm::vec2 Centre;
		glm::vec2 Half;
	};
	Ground GroundUnder(int count)
	{
		const int pyramids = (count + PyramidBoxes - 1) / PyramidBoxes;
		const float span = float(pyramids - 1) * PyramidSpacing;
		return { { span / 2.0f, -0.5f }, { span / 2.0f + PyramidSpacing, 0.5f } };
	}

	Ref<Scene> MakeScene(const std::vector<glm::vec2>& centres, const Ground& under)
	{
		Ref<Scene> scene = Ref<Scene>::Create();
		Entity ground = scene->CreateEntity("Ground");
		ground.GetComponent<TransformComponent>().Translation = glm::vec3(under.Centre, 0.0f);
		ground.AddComponent<BoxCollider2DComponent>().Size = under.Half;
		for (const glm::vec2& centre : centres)
		{
			Entity box = scene->CreateEntity("Box");
			box.GetComponent<TransformComponent>().Translation = glm::vec3(centre, 0.0f);
			box.AddComponent<Rigidbody2DComponent>().Type = 1;
			box.AddComponent<BoxCollider2DComponent>();
		}
		scene->IsRunning = true;
		ScenePhysics2D::OnPhysics2DStart(*scene);
		return scene;
	}

	std::unique_ptr<b2World> MakeWorld(const std::vector<glm::vec2>& centres, const Ground& under)
	{
		auto world = std::make_unique<b2World>(b2Vec2(0.0f, -9.8f));
		world->SetAutoClearForces(false);
		auto add = [&](b2BodyType type, glm::vec2 at, glm::vec2 half) {
			b2BodyDef def;
			def.type = type;
			def.position.Set(at.x, at.y);
			b2Body* body = world->CreateBody(&def);
			b2PolygonShape shape;
			shape.SetAsBox(half.x, half.y);
			b2FixtureDef fixture;
			fixture.shape = &shape;
			fixture.density = 1.0f;
			fixture.friction = 0.5f;
			body->CreateFixture(&fixture);
		};
		add(b2_staticBody, under.Centre, under.Half);
		for (const glm::vec2& centre : centres)
			add(b2_dynamicBody, centre, { 0.5f, 0.5f });
		return world;
	}

	struct Totals
	{
		std::map<long, std::vector<double>> Ratios; // by box count
		uint64_t WarmAllocations = 0;
		int WarmSteps = 0;
	} s_Totals;

	// Both sides from the same start, timed alternately in one iteration, in the process's CPU
	// time, so that machine noise falls on both.
	void PyramidsSceneOverBox2D(benchmark::State& state, long count)
	{
		const std::vector<glm::vec2> centres = PyramidCentres(int(count));
		const Ground under = GroundUnder(int(count));
		using Clock = Bench::ProcessCpuClock;
		for (auto _ : state)
		{
			state.PauseTiming();
			Ref<Scene> scene = MakeScene(centres, under);
			std::unique_ptr<b2World> world = MakeWorld(centres, under);
			state.ResumeTiming();

			const auto start = Clock::now();
			for (int step = 0; step < Steps; ++step)
			{
				for (int i = 0; i < SubSteps; ++i)
					world->Step(FixedStep / SubSteps, 8, 3);
				world->ClearForces();
			}
			const auto middle = Clock::now();
			uint64_t allocationsAtWarm = 0;
			for (int step = 0; step < Steps; ++step)
			{
				if (step == Steps / 2)
					allocationsAtWarm = Allocator::GetStats().AllocationCount;
				ScenePhysics2D::DoPhysics(*scene, FixedStep);
			}
			const auto end = Clock::now();
			s_Totals.WarmAllocations += Allocator::GetStats().AllocationCount - allocationsAtWarm;
			s_Totals.WarmSteps += Steps - Steps / 2;
			s_Totals.Ratios[count].push_back(std::chrono::duration<double>(end - middle).count() / std::chrono::duration<double>(middle - start).count());

			state.PauseTiming();
			scene->IsRunning = false;
			scene.Reset();
			world.reset();
			state.ResumeTiming();
		}
		state.counters["SceneOverBox2D"] = s_Totals.Ratios[count].back();
	}

}

int main(int argc, char** argv)
{
	const std::vector<long> sizes = Bench::TakeSizes(argc, argv, { 250, 1000, 4000 });
	for (long size : sizes)
		benchmark::RegisterBenchmark(("BM_PyramidsSceneOverBox2D/" + std::to_string(size)).c_str(), PyramidsSceneOverBox2D, size)
			->Unit(benchmark::kMillisecond)->Iterations(5);
	RegisterSceneSystems();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	if (s_Totals.Ratios.empty())
		return 0; // filtered out

	const double allocationsPerStep = double(s_Totals.WarmAllocations) / double(s_Totals.WarmSteps);
	std::printf("allocations per warm step through the scene: %.3f (limit 0) %s\n", allocationsPerStep, s_Totals.WarmAllocations == 0 ? "ok" : "over");
	Bench::Figures figures;
	for (const auto& [size, ratios] : s_Totals.Ratios)
		figures.Add("Physics2DPyramidsSceneOverBox2D-" + std::to_string(size), Bench::Median(ratios), Limit);
	if (s_Totals.Ratios.size() > 1)
	{
		// Each ratio is the scene over Box2D at one size, so their change is the scene's growth over Box2D's.
		const double growth = Bench::Median(s_Totals.Ratios.rbegin()->second) / Bench::Median(s_Totals.Ratios.begin()->second);
		figures.Add("Physics2DSceneGrowthOverBox2DGrowth", growth, GrowthLimit);
	}
	return s_Totals.WarmAllocations == 0 ? figures.ExitCode() : 1;
}
