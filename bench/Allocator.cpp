// Tracked new/delete of 64-byte blocks against the C library's malloc/free, in the same run,
// on one and on four threads. Each thread times a batch of each in turn, so that both sides see
// the same machine state; a figure is the median over the repetitions of the threads' mean ratio.
// The figure to hold: tracked within 1.3x of malloc/free.
// The run ends with one line per figure, and exits 1 when one is over or not measured:
// "ratio tracked-new-delete-over-malloc-1-threads: VALUEx (limit 1.3x) ok" (or "over");
// "ratio tracked-new-delete-over-malloc-4-threads: VALUEx (limit 1.3x) ok" (or "over").
#include "MedianRatio.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
	constexpr size_t BlockSize = 64;
	constexpr int Batch = 512;
	constexpr double Limit = 1.3;

	void MallocFree()
	{
		for (int i = 0; i < Batch; i++)
		{
			void* block = std::malloc(BlockSize);
			benchmark::DoNotOptimize(block);
			std::free(block);
		}
	}

	void TrackedNewDelete()
	{
		for (int i = 0; i < Batch; i++)
		{
			void* block = ::operator new(BlockSize);
			benchmark::DoNotOptimize(block);
			::operator delete(block);
		}
	}

	void BM_TrackedOverMalloc(benchmark::State& state)
	{
		using Clock = std::chrono::steady_clock;
		Clock::duration tracked{}, reference{};
		for (auto _ : state)
		{
			const auto start = Clock::now();
			TrackedNewDelete();
			const auto middle = Clock::now();
			MallocFree();
			reference += Clock::now() - middle;
			tracked += middle - start;
		}
		state.counters["TrackedOverMalloc"] = benchmark::Counter(double(tracked.count()) / double(reference.count()), benchmark::Counter::kAvgThreads);
		state.SetItemsProcessed(state.iterations() * Batch);
	}

	// Keeps each repetition's counters under their name and thread count.
	class ByThreads : public Zelvane::Bench::CounterReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			ConsoleReporter::ReportRuns(runs);
			for (const Run& run : runs)
				if (!run.error_occurred && run.run_type == Run::RT_Iteration)
					for (const auto& [name, counter] : run.counters)
						Counters[name + "/" + std::to_string(run.threads)].push_back(counter.value);
		}
	};
}

BENCHMARK(BM_TrackedOverMalloc)->Threads(1)->Threads(4)->MinTime(0.2)->Repetitions(15);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	ByThreads byThreads;
	benchmark::RunSpecifiedBenchmarks(&byThreads);
	benchmark::Shutdown();

	Zelvane::Bench::Figures figures;
	for (const int threads : { 1, 4 })
		figures.Add("tracked-new-delete-over-malloc-" + std::to_string(threads) + "-threads",
			byThreads.MedianIfMeasured("TrackedOverMalloc/" + std::to_string(threads)), Limit);
	return figures.ExitCode();
}
