// Tracked new/delete of 64-byte blocks against the C library's malloc/free, in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

namespace {
	constexpr size_t BlockSize = 64;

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
}

BENCHMARK(BM_MallocFree64)->Threads(1)->Threads(4);
BENCHMARK(BM_TrackedNewDelete64)->Threads(1)->Threads(4);

BENCHMARK_MAIN();
