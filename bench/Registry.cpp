// The registry against plain arrays: a two-component view should cost at most twice a loop over
// two arrays of the same components, and a UUID look-up should not grow with the entity count.
#include "MedianRatio.h"

#include "Scene/Entity.h"
#include "Scene/Registry/Registry.h"
#include "Scene/Scene.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <chrono>
#include <random>
#include <vector>

using namespace Zelvane;

namespace {
	struct Position { glm::vec3 Value = glm::vec3(0.0f); };
	struct Velocity { glm::vec3 Value = glm::vec3(1.0f, 0.5f, 0.25f); };

	constexpr int64_t EntityCount = 1'000'000;
	constexpr float Step = 0.016f;
	constexpr double ViewLimit = 2.0;

	struct World
	{
		EntityRegistry Registry;
		std::vector<Position> Positions;
		std::vector<Velocity> Velocities;

		World() : Positions(EntityCount), Velocities(EntityCount)
		{
			for (int64_t i = 0; i < EntityCount; ++i)
			{
				const EntityId entity = Registry.Create();
				Registry.Emplace<Position>(entity);
				Registry.Emplace<Velocity>(entity);
			}
		}
		void PlainLoop()
		{
			for (size_t i = 0; i < Positions.size(); ++i)
				Positions[i].Value += Velocities[i].Value * Step;
			benchmark::DoNotOptimize(Positions.data());
		}
		void ViewLoop()
		{
			Registry.ViewOf<Position, Velocity>().Each([](Position& p, const Velocity& v) { p.Value += v.Value * Step; });
			benchmark::DoNotOptimize(Registry.GetPool<Position>());
		}
	};

	World& SharedWorld()
	{
		static World world;
		return world;
	}

	void BM_CreateEntitiesWithTwoComponents(benchmark::State& state)
	{
		for (auto _ : state)
		{
			EntityRegistry registry;
			for (int64_t i = 0; i < EntityCount; ++i)
			{
				const EntityId entity = registry.Create();
				registry.Emplace<Position>(entity);
				registry.Emplace<Velocity>(entity);
			}
			benchmark::DoNotOptimize(registry.AliveCount());
		}
		state.SetItemsProcessed(state.iterations() * EntityCount);
	}
	BENCHMARK(BM_CreateEntitiesWithTwoComponents)->Unit(benchmark::kMillisecond)->Iterations(3);

	void BM_PlainArrays(benchmark::State& state)
	{
		World& world = SharedWorld();
		for (auto _ : state)
			world.PlainLoop();
		state.SetItemsProcessed(state.iterations() * EntityCount);
	}
	BENCHMARK(BM_PlainArrays)->Unit(benchmark::kMillisecond);

	void BM_TwoComponentView(benchmark::State& state)
	{
		World& world = SharedWorld();
		for (auto _ : state)
			world.ViewLoop();
		state.SetItemsProcessed(state.iterations() * EntityCount);
	}
	BENCHMARK(BM_TwoComponentView)->Unit(benchmark::kMillisecond);

	// Both loops timed alternately in one benchmark; the counter ViewOverPlain must stay <= 2.
	void BM_ViewOverPlainArrays(benchmark::State& state)
	{
		World& world = SharedWorld();
		using Clock = std::chrono::steady_clock;
		Clock::duration plain{}, view{};
		for (auto _ : state)
		{
			auto start = Clock::now();
			world.PlainLoop();
			auto middle = Clock::now();
			world.ViewLoop();
			view += Clock::now() - middle;
			plain += middle - start;
		}
		state.counters["ViewOverPlain"] = double(view.count()) / double(plain.count());
	}
	BENCHMARK(BM_ViewOverPlainArrays)->Unit(benchmark::kMillisecond)->Repetitions(9);

	struct LookupFixture
	{
		Ref<Scene> Owner = Ref<Scene>::Create();
		std::vector<UUID> Queries;

		explicit LookupFixture(int64_t count)
		{
			std::vector<UUID> ids;
			for (int64_t i = 0; i < count; ++i)
				ids.push_back(Owner->CreateEntity().GetUUID());
			std::mt19937 random(1);
			std::uniform_int_distribution<size_t> pick(0, ids.size() - 1);
			for (int i = 0; i < 4096; ++i)
				Queries.push_back(ids[pick(random)]);
		}
	};

	// GetEntityByUUID at growing entity counts, beside the bare find in the same map: the
	// difference is the handle (a counted scene reference) and stays the same at every size; what
	// grows with the count is the map's memory, not the look-up's work.
	void BM_GetEntityByUUID(benchmark::State& state)
	{
		LookupFixture fixture(state.range(0));
		size_t next = 0;
		for (auto _ : state)
			benchmark::DoNotOptimize(fixture.Owner->GetEntityByUUID(fixture.Queries[next++ & 4095]).GetHandle());
	}
	BENCHMARK(BM_GetEntityByUUID)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);

	void BM_EntityMapFind(benchmark::State& state)
	{
		LookupFixture fixture(state.range(0));
		size_t next = 0;
		for (auto _ : state)
			benchmark::DoNotOptimize(fixture.Owner->EntityMap.find(fixture.Queries[next++ & 4095])->second);
	}
	BENCHMARK(BM_EntityMapFind)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	Bench::CounterReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Bench::Figures figures;
	if (const double ratio = reporter.MedianOf("ViewOverPlain"); ratio > 0.0)
		figures.Add("two-component-view-over-plain-arrays", ratio, ViewLimit);
	else
		figures.Missing("two-component-view-over-plain-arrays", ViewLimit);
	return figures.ExitCode();
}
