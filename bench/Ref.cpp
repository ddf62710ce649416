// The cost of copying and releasing a Ref (count plus the live-reference registry) beside
// std::shared_ptr's, in the same run, on one and on four threads sharing the object. A copy of a
// held object only counts, as a shared_ptr copy does: the figure holds Ref within 1.5x.
#include "MedianRatio.h"

#include "Core/Ref.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

namespace {
	struct Object : Zelvane::RefCounted
	{
		virtual ~Object() = default;
		int Value = 0;
	};

	void BM_SharedPtrCopyRelease(benchmark::State& state)
	{
		static std::shared_ptr<Object> shared = std::make_shared<Object>();
		for (auto _ : state)
		{
			std::shared_ptr<Object> copy = shared;
			benchmark::DoNotOptimize(copy);
		}
	}

	void BM_RefCopyRelease(benchmark::State& state)
	{
		static Zelvane::Ref<Object> shared = Zelvane::Ref<Object>::Create();
		for (auto _ : state)
		{
			Zelvane::Ref<Object> copy = shared;
			benchmark::DoNotOptimize(copy);
		}
	}
}

constexpr double Limit = 1.5;

BENCHMARK(BM_SharedPtrCopyRelease)->Threads(1)->Threads(4)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_RefCopyRelease)->Threads(1)->Threads(4)->Repetitions(9)->ReportAggregatesOnly();

int main(int argc, char** argv)
{
	// The engine always runs threads: without one, libstdc++ counts shared_ptr copies without
	// atomics, which the reference would get for free.
	std::thread([] {}).join();
	benchmark::Initialize(&argc, argv);
	Zelvane::Bench::MedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Zelvane::Bench::Figures figures;
	for (const int threads : { 1, 4 })
	{
		const std::string suffix = "/threads:" + std::to_string(threads);
		const std::string name = "ref-copy-over-shared-ptr-copy-" + std::to_string(threads) + "-threads";
		if (const auto ratio = reporter.RatioOfRuns("BM_RefCopyRelease" + suffix, "BM_SharedPtrCopyRelease" + suffix))
			figures.Add(name, *ratio, Limit);
		else
			figures.Missing(name, Limit);
	}
	return figures.ExitCode();
}
