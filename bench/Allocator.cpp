// Tracked new/delete of 64-byte blocks against the C library's malloc/free, in the same run,
// on one and on four threads. The figure to hold: tracked within 1.3x of malloc/free.
#include "MedianRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {
	constexpr size_t BlockSize = 64;
	constexpr double Limit = 1.3;

	void BM_MallocFree64(benchmark::State& state)
	{
		for (auto _ : state)
		{
			void* block = std::malloc(BlockSize);
			benchmark::DoNotOptimize(block);
			std::free(block);
		}
	}

	void BM_TrackedNewDelete64(benchmark::State& state)
	{
		for (auto _ : state)
		{
			void* block = ::operator new(BlockSize);
			benchmark::DoNotOptimize(block);
			::operator delete(block);
		}
	}

	// On a shared machine the fastest repetition is the least disturbed one.
	double Fastest(const std::vector<double>& values)
	{
		return *std::min_element(values.begin(), values.end());
	}

	// Prints tracked / malloc per thread count from the "min" aggregates.
	class RatioReporter : public Zelvane::Bench::PlainReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			ConsoleReporter::ReportRuns(runs);
			for (const Run& run : runs)
				if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
					m_CpuTimes[run.run_name.str()] = run.GetAdjustedCPUTime();
		}

		void Finalize() override
		{
			ConsoleReporter::Finalize();
			for (const int threads : { 1, 4 })
			{
				const std::string suffix = "/repeats:10/threads:" + std::to_string(threads);
				const double tracked = m_CpuTimes["BM_TrackedNewDelete64" + suffix];
				const double reference = m_CpuTimes["BM_MallocFree64" + suffix];
				if (reference > 0)
					std::printf("ratio tracked-new-delete-over-malloc-%d-threads: %.2fx (limit %gx) %s\n", threads, tracked / reference, Limit,
						Zelvane::Bench::Verdict(tracked / reference, Limit));
			}
		}

	private:
		std::map<std::string, double> m_CpuTimes;
	};
}

BENCHMARK(BM_MallocFree64)->Threads(1)->Threads(4)->Repetitions(10)->ReportAggregatesOnly()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_TrackedNewDelete64)->Threads(1)->Threads(4)->Repetitions(10)->ReportAggregatesOnly()->ComputeStatistics("min", Fastest);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
