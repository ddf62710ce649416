// A pyramid of 1,000 boxes stepped for 600 fixed steps through the scene (components pushed,
// world stepped, poses and velocities written back, events gathered and delivered) against the
// same bodies stepped with Box2D directly, with the same sub-steps, in the same run.
#include "Application/SceneSystemSetup.h"
#include "Core/Allocator.h"
#include "ECS/Components.h"
#include "ECS/Entity.h"
#include "ECS/Scene.h"
#include "Physics/PhysicsComponents2D.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Zelvane;

namespace {

	constexpr int BoxCount = 1000;
	constexpr int Steps = 600;
	constexpr int SubSteps = 4;
	constexpr float FixedStep = 0.016666668f;
	constexpr double Limit = 1.25;

	// Box centres, row by row from a 45-box base; half extent 0.5.
	std::vector<glm::vec2> PyramidCentres()
	{
		std::vector<glm::vec2> centres;
		for (int row = 0; int(centres.size()) < BoxCount; ++row)
		{
			const int width = 45 - row;
			for (int i = 0; i < width && int(centres.size()) < BoxCount; ++i)
				centres.emplace_back(float(i) - float(width) / 2.0f + 0.0f, 0.5f + float(row) * 1.0f);
		}
		return centres;
	}

	Ref<Scene> MakeScene(const std::vector<glm::vec2>& centres)
	{
		Ref<Scene> scene = Ref<Scene>::Create();
		Entity ground = scene->CreateEntity("Ground");
		ground.GetComponent<TransformComponent>().Translation = { 0.0f, -0.5f, 0.0f };
		ground.AddComponent<BoxCollider2DComponent>().Size = { 40.0f, 0.5f };
		for (const glm::vec2& centre : centres)
		{
			Entity box = scene->CreateEntity("Box");
			box.GetComponent<TransformComponent>().Translation = glm::vec3(centre, 0.0f);
			box.AddComponent<Rigidbody2DComponent>().Type = 1;
			box.AddComponent<BoxCollider2DComponent>();
		}
		scene->IsRunning = true;
		scene->OnPhysics2DStart();
		return scene;
	}

	std::unique_ptr<b2World> MakeWorld(const std::vector<glm::vec2>& centres)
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
		add(b2_staticBody, { 0.0f, -0.5f }, { 40.0f, 0.5f });
		for (const glm::vec2& centre : centres)
			add(b2_dynamicBody, centre, { 0.5f, 0.5f });
		return world;
	}

	struct Totals
	{
		std::vector<double> Ratios;
		uint64_t WarmAllocations = 0;
		int WarmSteps = 0;
	} s_Totals;

	// Both sides from the same start, timed alternately in one iteration so that machine noise
	// falls on both.
	void BM_PyramidSceneOverBox2D(benchmark::State& state)
	{
		const std::vector<glm::vec2> centres = PyramidCentres();
		using Clock = std::chrono::steady_clock;
		for (auto _ : state)
		{
			state.PauseTiming();
			Ref<Scene> scene = MakeScene(centres);
			std::unique_ptr<b2World> world = MakeWorld(centres);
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
				scene->DoPhysics(FixedStep);
			}
			const auto end = Clock::now();
			s_Totals.WarmAllocations += Allocator::GetStats().AllocationCount - allocationsAtWarm;
			s_Totals.WarmSteps += Steps - Steps / 2;
			s_Totals.Ratios.push_back(std::chrono::duration<double>(end - middle).count() / std::chrono::duration<double>(middle - start).count());

			state.PauseTiming();
			scene->IsRunning = false;
			scene.Reset();
			world.reset();
			state.ResumeTiming();
		}
		state.counters["SceneOverBox2D"] = s_Totals.Ratios.back();
	}
	BENCHMARK(BM_PyramidSceneOverBox2D)->Unit(benchmark::kMillisecond)->Iterations(5);

}

int main(int argc, char** argv)
{
	RegisterSceneSystems();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	if (s_Totals.Ratios.empty())
		return 0;

	std::vector<double> ratios = s_Totals.Ratios;
	std::sort(ratios.begin(), ratios.end());
	const double median = ratios[ratios.size() / 2];
	const double allocationsPerStep = double(s_Totals.WarmAllocations) / double(s_Totals.WarmSteps);
	const bool fast = median <= Limit, lean = s_Totals.WarmAllocations == 0;
	std::printf("allocations per warm step through the scene: %.3f (limit 0) %s\n", allocationsPerStep, lean ? "ok" : "over");
	std::printf("ratio Physics2DPyramidSceneOverBox2D: %.3fx (limit %.2fx) %s\n", median, Limit, fast ? "ok" : "over");
	return fast && lean ? 0 : 1;
}
