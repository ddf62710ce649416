// Tracked new/delete of 64-byte blocks against the C library's malloc/free, in the same run,
// on one and on four threads. The figure to hold: tracked within 1.3x of malloc/free.
#include "MedianRatio.h"

#include <benchmark/benchmark.h>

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

	// Prints tracked / malloc per thread count from the median CPU times of the repetitions.
	class RatioReporter : public Zelvane::Bench::PlainReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			ConsoleReporter::ReportRuns(runs);
			for (const Run& run : runs)
				if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
					m_CpuTimes[run.run_name.str()] = run.GetAdjustedCPUTime();
		}

		int Figures() const
		{
			Zelvane::Bench::Figures figures;
			for (const int threads : { 1, 4 })
			{
				const std::string suffix = "/repeats:15/threads:" + std::to_string(threads);
				const std::string name = "tracked-new-delete-over-malloc-" + std::to_string(threads) + "-threads";
				const auto tracked = m_CpuTimes.find("BM_TrackedNewDelete64" + suffix), reference = m_CpuTimes.find("BM_MallocFree64" + suffix);
				if (tracked == m_CpuTimes.end() || reference == m_CpuTimes.end() || reference->second <= 0.0)
					figures.Missing(name, Limit);
				else
					figures.Add(name, tracked->second / reference->second, Limit);
			}
			return figures.ExitCode();
		}

	private:
		std::map<std::string, double> m_CpuTimes;
	};
}

BENCHMARK(BM_MallocFree64)->Threads(1)->Threads(4)->Repetitions(15)->ReportAggregatesOnly();
BENCHMARK(BM_TrackedNewDelete64)->Threads(1)->Threads(4)->Repetitions(15)->ReportAggregatesOnly();

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return reporter.Figures();
}
