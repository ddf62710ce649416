// The frame of a scene whose entities all run an empty script, through Scene::UpdateScene, against
// the same managed update calls made directly from a plain array of the instances, at several
// entity counts (--sizes=1000,10000,100000). A figure per size, and the frame's growth per entity
// from the smallest size to the largest over the direct calls' own growth.
#include "MedianRatio.h"

#include "Core/Log.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "ScriptFixtureBench.h"
#include "Scripting/ScriptEngineData.h"
#include "Scripting/ScriptInstance.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace Zelvane;

namespace {

	constexpr int GroupSize = 10; // a root and nine children: the frame walks a hierarchy
	constexpr double FrameLimit = 3.0;
	constexpr double GrowthLimit = 1.5;
	const Timestep Frame{ 1.0f / 60.0f, 0.0f };

	// The running scene, started through its runtime start and warmed by a first frame.
	struct World
	{
		explicit World(long count)
		{
			Scene = Ref<Zelvane::Scene>::Create();
			Entity root;
			for (long i = 0; i < count; ++i)
			{
				Entity entity = Scene->CreateEntity("Entity");
				entity.GetComponent<TransformComponent>().Translation = glm::vec3(float(i % 17), float(i % 5), 0.5f);
				if (i % GroupSize == 0)
					root = entity;
				else
					entity.SetParent(root);
				entity.AddComponent<ScriptComponent>().AttachedEntityScripts.push_back({ "Fixture.Empty", true });
			}
			Scene->OnRuntimeStart(false);
			Scene->UpdateScene(Frame, SceneUpdateFlags::All);
			for (EntityId id : Scene->Registry.ViewOf<ScriptComponent>())
				Instances.push_back(ScriptEngine::GetEntityScriptInstance(Scene->Registry.Get<IDComponent>(id).ID, "Fixture.Empty"));
		}
		~World() { Scene->OnRuntimeStop(); }

		Ref<Zelvane::Scene> Scene;
		std::vector<Ref<ScriptInstance>> Instances;
	};

	std::unique_ptr<World> s_World;
	long s_WorldSize = 0;

	World& WorldOf(long size)
	{
		if (s_WorldSize != size)
		{
			s_World.reset();
			s_World = std::make_unique<World>(size);
			s_WorldSize = size;
		}
		return *s_World;
	}

	void UpdateSceneFrame(benchmark::State& state, long size)
	{
		World& world = WorldOf(size);
		for (auto _ : state)
			world.Scene->UpdateScene(Frame, SceneUpdateFlags::All);
	}

	// The same managed calls: every instance's OnUpdate (the empty script has no fixed update and no coroutine).
	void DirectManagedCalls(benchmark::State& state, long size)
	{
		World& world = WorldOf(size);
		for (auto _ : state)
			for (const Ref<ScriptInstance>& instance : world.Instances)
				instance->InvokeOnUpdate();
	}

	std::string Name(const char* what, long size) { return std::string(what) + "/" + std::to_string(size); }

}

int main(int argc, char** argv)
{
	const std::vector<long> sizes = Bench::TakeSizes(argc, argv, { 1000, 10000, 100000 });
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
	// Both sides of a size run one after the other on the same world.
	for (long size : sizes)
	{
		benchmark::RegisterBenchmark(Name("UpdateScene", size).c_str(), UpdateSceneFrame, size)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
		benchmark::RegisterBenchmark(Name("DirectCalls", size).c_str(), DirectManagedCalls, size)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
	}
	benchmark::Initialize(&argc, argv);
	Bench::MedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	s_World.reset();

	const auto time = [&](const char* what, long size) { return reporter.Times[Name(what, size)]; };
	for (long size : sizes)
		std::printf("per entity at %ld: frame %.1f ns, direct calls %.1f ns\n", size, 1000.0 * time("UpdateScene", size) / double(size),
			1000.0 * time("DirectCalls", size) / double(size));
	Bench::Figures figures;
	for (long size : sizes)
	{
		const std::string name = Name("scripted-frame-over-direct-calls", size);
		if (const std::optional<double> ratio = reporter.RatioOf(Name("UpdateScene", size), Name("DirectCalls", size)))
			figures.Add(name, *ratio, FrameLimit);
		else
			figures.Missing(name, FrameLimit);
	}
	if (sizes.size() > 1)
	{
		const long small = sizes.front(), large = sizes.back();
		const double frameGrowth = Bench::Growth(time("UpdateScene", small), small, time("UpdateScene", large), large);
		const double callGrowth = Bench::Growth(time("DirectCalls", small), small, time("DirectCalls", large), large);
		const std::string name = "scripted-frame-growth-over-direct-calls-growth";
		if (frameGrowth > 0.0 && callGrowth > 0.0)
			figures.Add(name, frameGrowth / callGrowth, GrowthLimit);
		else
			figures.Missing(name, GrowthLimit);
	}
	ScriptEngine::Shutdown();
	Log::Shutdown();
	fs::current_path(startFolder);
	std::error_code error;
	fs::remove_all(scratch, error);
	return figures.ExitCode();
}
