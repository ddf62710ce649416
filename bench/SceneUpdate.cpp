// One scene update of 10,000 entities in a three-level hierarchy, 1,000 of them running an empty
// script. The native part of the update (the frame minus the same managed calls made directly)
// is compared with a plain loop that computes the 10,000 world transforms, in the same run.
#include "MedianRatio.h"

#include "Core/Log.h"
#include "ECS/Components.h"
#include "ECS/Entity.h"
#include "ECS/Scene.h"
#include "ScriptFixtureBench.h"
#include "Scripting/ScriptEngineData.h"
#include "Scripting/ScriptInstance.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using namespace Zelvane;

namespace {

	constexpr int Roots = 100, ChildrenPerRoot = 10, GrandchildrenPerChild = 9; // 100 + 1,000 + 9,000 entities
	constexpr int ScriptEvery = 10;                                             // 1,000 scripted entities
	constexpr double Limit = 2.0;

	// The running scene, its scripted entities started by a first frame.
	struct World
	{
		Ref<Zelvane::Scene> Scene;
		std::vector<Entity> Scripted;
		std::vector<Ref<ScriptInstance>> Instances;

		World()
		{
			Scene = Ref<Zelvane::Scene>::Create();
			int count = 0;
			auto add = [&](const Entity* parent) {
				Entity entity = Scene->CreateEntity("Entity");
				auto& transform = entity.GetComponent<TransformComponent>();
				transform.Translation = glm::vec3(float(count % 17), float(count % 5), 0.5f);
				transform.Rotation = glm::vec3(0.0f, 0.0f, 0.01f * float(count % 31));
				if (parent)
					entity.SetParent(*parent);
				if (count++ % ScriptEvery == 0)
				{
					entity.AddComponent<ScriptComponent>().AttachedEntityScripts.push_back({ "Fixture.Empty", true });
					Scripted.push_back(entity);
				}
				return entity;
			};
			for (int r = 0; r < Roots; ++r)
			{
				Entity root = add(nullptr);
				for (int c = 0; c < ChildrenPerRoot; ++c)
				{
					Entity child = add(&root);
					for (int g = 0; g < GrandchildrenPerChild; ++g)
						add(&child);
				}
			}
			Scene->IsRunning = true;
			ScriptEngine::OnRuntimeStart(Scene, false);
			for (Entity& entity : Scripted)
				ScriptEngine::OnCreateEntity(entity);
			Scene->UpdateScene(Timestep{ 1.0f / 60.0f, 0.0f }, SceneUpdateFlags::All);
			for (Entity& entity : Scripted)
				Instances.push_back(ScriptEngine::GetEntityScriptInstance(entity.GetUUID(), "Fixture.Empty"));
		}
		~World()
		{
			ScriptEngine::OnRuntimeStop(nullptr);
			Scene->IsRunning = false;
		}
	};

	World* s_World = nullptr;

	void BM_UpdateScene(benchmark::State& state)
	{
		const Timestep frame{ 1.0f / 60.0f, 0.0f };
		for (auto _ : state)
			s_World->Scene->UpdateScene(frame, SceneUpdateFlags::All);
		state.counters["entities"] = double(s_World->Scene->Registry.AliveCount());
	}

	// What the frame spends in managed code: each script's update and coroutine tick, called directly.
	void BM_ManagedScriptCalls(benchmark::State& state)
	{
		for (auto _ : state)
			for (const Ref<ScriptInstance>& instance : s_World->Instances)
			{
				instance->InvokeOnUpdate();
				instance->TickCoroutines();
			}
	}

	void BM_PlainTransformLoop(benchmark::State& state)
	{
		EntityRegistry& registry = s_World->Scene->Registry;
		for (auto _ : state)
		{
			glm::vec3 sum(0.0f);
			for (EntityId entity : registry.ViewOf<TransformComponent>())
				sum += glm::vec3(registry.Get<TransformComponent>(entity).GetWorldTransform()[3]);
			benchmark::DoNotOptimize(sum);
		}
	}

	class RatioReporter : public Bench::PlainReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			for (const Run& run : runs)
				if (run.aggregate_name.empty() ? !Times.contains(run.run_name.function_name) : run.aggregate_name == "median")
					Times[run.run_name.function_name] = run.GetAdjustedRealTime();
			ConsoleReporter::ReportRuns(runs);
		}
		std::map<std::string, double> Times;
	};

}

BENCHMARK(BM_UpdateScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ManagedScriptCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTransformLoop)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
	const fs::path startFolder = fs::current_path();
	const fs::path scratch = Bench::EnterScratchFolder();
	if (scratch.empty())
		return 1;
	Log::Init();
	if (!Bench::StartFixtureScripts())
	{
		std::fprintf(stderr, "The script host or the fixture game did not start.\n");
		return 1;
	}
	int result = 1;
	{
		World world;
		s_World = &world;
		benchmark::Initialize(&argc, argv);
		RatioReporter reporter;
		benchmark::RunSpecifiedBenchmarks(&reporter);
		const double frame = reporter.Times["BM_UpdateScene"];
		const double managed = reporter.Times["BM_ManagedScriptCalls"];
		const double plain = reporter.Times["BM_PlainTransformLoop"];
		if (frame > 0.0 && plain > 0.0)
		{
			const double ratio = (frame - managed) / plain;
			std::printf("UpdateScene per frame: %.1f us (managed script calls %.1f us)\n", frame, managed);
			std::printf("ratio UpdateSceneNative: %.2fx (limit %.0fx) %s\n", ratio, Limit, ratio <= Limit ? "ok" : "over");
			result = ratio <= Limit ? 0 : 2;
		}
		s_World = nullptr;
	}
	ScriptEngine::Shutdown();
	Log::Shutdown();
	fs::current_path(startFolder);
	std::error_code error;
	fs::remove_all(scratch, error);
	return result;
}
