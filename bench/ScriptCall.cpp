// One lifecycle call (OnUpdate of an empty method) against an empty call through an unmanaged
// function pointer into managed code, in the same run; and one frame of 10,000 scripted entities.
#include "Core/Log.h"
#include "ECS/Components.h"
#include "ECS/Entity.h"
#include "ECS/Scene.h"
#include "Scripting/ScriptEngineData.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using namespace Zelvane;

namespace {

	class BenchApplication final : public ScriptApplication
	{
	public:
		bool IsRuntime() const override { return true; }
		void ScheduleOnMainThread(std::function<void()>) override {}
		ScriptEngineConfig GetScriptEngineConfig() const override { return { "ZelvaneScriptBridge.dll" }; }
	};

	BenchApplication s_Application;
	void (*s_EmptyManagedCall)() = nullptr;

	void ReceiveEmptyCall(void* function) { s_EmptyManagedCall = reinterpret_cast<void (*)()>(function); }

	// A fresh working directory for the logs and the copied assemblies; removed at the end.
	fs::path EnterScratchFolder()
	{
		std::string pattern = (fs::temp_directory_path() / "zelvane-bench-XXXXXX").string();
		if (!mkdtemp(pattern.data()))
			return {};
		fs::current_path(pattern);
		return pattern;
	}

	// The host, the core assembly and the fixture game, in the working directory.
	bool StartScripts()
	{
		const fs::path output = ZELVANE_OUTPUT_DIR;
		const fs::path fixture = SCRIPT_FIXTURE_DIR;
		fs::create_directories("Game");
		for (const char* file : { "Coral.Managed.dll", "Coral.Managed.runtimeconfig.json", "ZelvaneScriptBridge.dll" })
			fs::copy_file(output / file, file);
		for (const char* file : { "Fixture.dll", "FixtureLib.dll" })
			fs::copy_file(fixture / file, fs::path("Game") / file);

		ScriptApplication::Set(&s_Application);
		ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
		ScriptEngine::LoadGameLibraries("Game/Fixture.dll");
		ScriptEngine::LoadAppAssembly("Game/Fixture.dll");
		ScriptEngine::RegisterEntityTypes();
		ScriptEngineData* data = ScriptEngine::GetData();
		if (!data->AppAssembly || !ScriptEngine::EntityClassExists("Fixture.Empty"))
			return false;
		data->AppAssembly->AddInternalCall("Fixture.TestHooks", "Publish_Native", reinterpret_cast<void*>(&ReceiveEmptyCall));
		data->AppAssembly->UploadInternalCalls();
		data->AppAssembly->GetType("Fixture.TestHooks").InvokeStaticMethod(Coral::MethodName("PublishEmptyCall"));
		return s_EmptyManagedCall != nullptr;
	}

	Ref<ScriptInstance> MakeEmpty(uint64_t id)
	{
		return Ref<ScriptInstance>::Create(ScriptEngine::GetData()->EntityClasses.at("Fixture.Empty"), UUID(id));
	}

	void BM_EmptyUnmanagedCall(benchmark::State& state)
	{
		for (auto _ : state)
			s_EmptyManagedCall();
	}

	void BM_LifecycleOnUpdate(benchmark::State& state)
	{
		Ref<ScriptInstance> instance = MakeEmpty(1);
		for (auto _ : state)
			instance->InvokeOnUpdate();
	}

	// The per-frame script update of a running scene with 10,000 scripted entities.
	void BM_FrameOf10000ScriptedEntities(benchmark::State& state)
	{
		Ref<Scene> scene = Ref<Scene>::Create();
		scene->IsRunning = true;
		std::vector<Entity> entities;
		for (int i = 0; i < 10000; ++i)
		{
			Entity entity = scene->CreateEntity("Scripted");
			entity.AddComponent<ScriptComponent>().AttachedEntityScripts.push_back({ "Fixture.Empty", true });
			entities.push_back(entity);
		}
		ScriptEngine::OnRuntimeStart(scene, false);
		for (Entity& entity : entities)
			ScriptEngine::OnCreateEntity(entity);
		const Timestep frame{ 1.0f / 60.0f, 0.0f };
		for (auto _ : state)
			for (Entity& entity : entities)
				ScriptEngine::OnUpdateEntity(entity, frame);
		ScriptEngine::OnRuntimeStop(nullptr);
		scene->IsRunning = false;
		state.counters["entities"] = double(entities.size());
		state.counters["entity updates/s"] = benchmark::Counter(double(entities.size()), benchmark::Counter::kIsIterationInvariantRate);
	}

	class RatioReporter : public benchmark::ConsoleReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			// With repetitions the median stands for the benchmark.
			for (const Run& run : runs)
				if (run.aggregate_name.empty() ? !Times.contains(run.run_name.function_name) : run.aggregate_name == "median")
					Times[run.run_name.function_name] = run.GetAdjustedRealTime();
			ConsoleReporter::ReportRuns(runs);
		}
		std::map<std::string, double> Times;
	};

}

BENCHMARK(BM_EmptyUnmanagedCall);
BENCHMARK(BM_LifecycleOnUpdate);
BENCHMARK(BM_FrameOf10000ScriptedEntities)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
	const fs::path startFolder = fs::current_path();
	const fs::path scratch = EnterScratchFolder();
	if (scratch.empty())
		return 1;
	Log::Init();
	if (!StartScripts())
	{
		std::fprintf(stderr, "The script host or the fixture game did not start.\n");
		return 1;
	}
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	const double reference = reporter.Times["BM_EmptyUnmanagedCall"];
	const double lifecycle = reporter.Times["BM_LifecycleOnUpdate"];
	int result = 0;
	if (reference > 0.0 && lifecycle > 0.0)
	{
		const double ratio = lifecycle / reference;
		std::printf("OnUpdate lifecycle call / empty unmanaged call: %.2fx (limit 3x)\n", ratio);
		result = ratio <= 3.0 ? 0 : 2;
	}
	ScriptEngine::Shutdown();
	Log::Shutdown();
	fs::current_path(startFolder);
	std::error_code error;
	fs::remove_all(scratch, error);
	return result;
}
