// Script call costs, each against a reference measured in the same run:
// - one lifecycle call (OnUpdate of an empty method) against an empty call through an unmanaged
//   function pointer into managed code;
// - a transform read from C# (TransformComponent_GetTranslation through its wrapper), a sprite
//   colour set and a camera orthographic size get (the last two timed in turn with the
//   reference), each against an empty unmanaged call from C# into native code.
// The frame of scripted entities is bench_SceneUpdate's.
#include "MedianRatio.h"

#include "Core/Log.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "ScriptFixtureBench.h"
#include "Scripting/ScriptEngineData.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

namespace fs = std::filesystem;
using namespace Zelvane;

namespace {

	void (*s_EmptyManagedCall)() = nullptr;

	void ReceiveEmptyCall(void* function) { s_EmptyManagedCall = reinterpret_cast<void (*)()>(function); }
	void EmptyNative() {}

	constexpr int32_t CallsPerLoop = 10000;

	// The fixture game with the empty-call hooks published.
	bool StartScripts()
	{
		if (!Bench::StartFixtureScripts())
			return false;
		ScriptEngineData* data = ScriptEngine::GetData();
		data->AppAssembly->AddInternalCall("Fixture.TestHooks", "Publish_Native", reinterpret_cast<void*>(&ReceiveEmptyCall));
		data->AppAssembly->AddInternalCall("Fixture.CallLoops", "EmptyNative_Native", reinterpret_cast<void*>(&EmptyNative));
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

	// C# loops of CallsPerLoop calls; the time reported is per call.
	void BM_EmptyNativeCallFromCSharp(benchmark::State& state)
	{
		const Coral::Type loops = ScriptEngine::GetData()->AppAssembly->GetType("Fixture.CallLoops");
		const Coral::MethodName method("EmptyNativeCalls");
		for (auto _ : state)
			loops.InvokeStaticMethod(method, CallsPerLoop);
		state.SetItemsProcessed(state.iterations() * CallsPerLoop);
	}

	void BM_TranslationReadFromCSharp(benchmark::State& state)
	{
		Ref<Scene> scene = Ref<Scene>::Create();
		for (int i = 0; i < 1000; ++i) // a realistic UUID index, not a single entry
			scene->CreateEntity("Filler");
		scene->CreateEntity("Target").GetComponent<TransformComponent>().Translation = glm::vec3(1.0f, 2.0f, 3.0f);
		ScriptEngine::SetSceneContext(scene);
		const Coral::Type loops = ScriptEngine::GetData()->AppAssembly->GetType("Fixture.CallLoops");
		const Coral::MethodName method("TranslationReads");
		Coral::ScopedString target("Target");
		int32_t sum = 0;
		for (auto _ : state)
			sum = loops.InvokeStaticMethodRet<int32_t>(method, target.Get(), CallsPerLoop);
		if (sum != CallsPerLoop)
			state.SkipWithError("the script did not read the translation");
		ScriptEngine::SetSceneContext(nullptr);
		state.SetItemsProcessed(state.iterations() * CallsPerLoop);
	}

	// A C# loop over a component property of one entity among 1,000, timed in turn with the C#
	// loop of empty native calls in every iteration, so that both see the same state of the shared
	// machine; their ratio becomes the counter. The script's result tells whether its calls arrived.
	void PropertyLoop(benchmark::State& state, const char* method, const char* counter, const std::function<void(Entity&)>& make)
	{
		using Clock = std::chrono::steady_clock;
		Ref<Scene> scene = Ref<Scene>::Create();
		for (int i = 0; i < 1000; ++i)
			scene->CreateEntity("Filler");
		Entity target = scene->CreateEntity("Target");
		make(target);
		ScriptEngine::SetSceneContext(scene);
		const Coral::Type loops = ScriptEngine::GetData()->AppAssembly->GetType("Fixture.CallLoops");
		const Coral::MethodName name(method), empty("EmptyNativeCalls");
		Coral::ScopedString targetName("Target");
		int32_t result = 0;
		Clock::duration measured{}, reference{};
		for (auto _ : state)
		{
			const auto start = Clock::now();
			loops.InvokeStaticMethod(empty, CallsPerLoop);
			const auto middle = Clock::now();
			result = loops.InvokeStaticMethodRet<int32_t>(name, targetName.Get(), CallsPerLoop);
			measured += Clock::now() - middle;
			reference += middle - start;
		}
		if (result != CallsPerLoop)
			state.SkipWithError("the script's calls did not arrive");
		ScriptEngine::SetSceneContext(nullptr);
		state.counters[counter] = double(measured.count()) / double(reference.count());
	}

	void BM_SpriteColorSetFromCSharp(benchmark::State& state)
	{
		PropertyLoop(state, "SpriteColorSets", "SpriteColorSetOverEmptyCall", [](Entity& target) { target.AddComponent<SpriteComponent>(); });
	}

	void BM_OrthographicSizeGetFromCSharp(benchmark::State& state)
	{
		PropertyLoop(state, "OrthographicSizeReads", "OrthographicSizeGetOverEmptyCall",
			[](Entity& target) { target.AddComponent<CameraComponent>().Camera.OrthographicSize = 1.0f; });
	}

	class RatioReporter : public Bench::CounterReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			// With repetitions the median stands for the benchmark.
			for (const Run& run : runs)
				if (run.aggregate_name.empty() ? !Times.contains(run.run_name.function_name) : run.aggregate_name == "median")
					Times[run.run_name.function_name] = run.GetAdjustedRealTime();
			CounterReporter::ReportRuns(runs);
		}
		std::map<std::string, double> Times;
	};

}

BENCHMARK(BM_EmptyUnmanagedCall)->Repetitions(9);
BENCHMARK(BM_LifecycleOnUpdate)->Repetitions(9);
BENCHMARK(BM_EmptyNativeCallFromCSharp)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_TranslationReadFromCSharp)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_SpriteColorSetFromCSharp)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_OrthographicSizeGetFromCSharp)->Unit(benchmark::kMicrosecond)->Repetitions(9);

int main(int argc, char** argv)
{
	const fs::path startFolder = fs::current_path();
	const fs::path scratch = Bench::EnterScratchFolder();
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
	std::cout << std::endl; // the reporter writes through the stream and may end on a colour code
	Bench::Figures figures;
	const auto ratio = [&](const char* name, const char* measured, const char* reference, double limit) {
		if (reporter.Times[reference] > 0.0 && reporter.Times[measured] > 0.0)
			figures.Add(name, reporter.Times[measured] / reporter.Times[reference], limit);
		else
			figures.Missing(name, limit);
	};
	ratio("OnUpdate-call-over-empty-unmanaged-call", "BM_LifecycleOnUpdate", "BM_EmptyUnmanagedCall", 3.0);
	ratio("transform-read-from-CSharp-over-empty-native-call", "BM_TranslationReadFromCSharp", "BM_EmptyNativeCallFromCSharp", 3.0);
	const auto counted = [&](const char* name, const char* counter, double limit) {
		if (const double value = reporter.MedianOf(counter); value > 0.0)
			figures.Add(name, value, limit);
		else
			figures.Missing(name, limit);
	};
	counted("sprite-colour-set-from-CSharp-over-empty-native-call", "SpriteColorSetOverEmptyCall", 3.0);
	counted("camera-orthographic-size-get-from-CSharp-over-empty-native-call", "OrthographicSizeGetOverEmptyCall", 3.0);
	const int result = figures.ExitCode();
	ScriptEngine::Shutdown();
	Log::Shutdown();
	fs::current_path(startFolder);
	std::error_code error;
	fs::remove_all(scratch, error);
	return result;
}
