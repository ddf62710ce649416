// The cost of copying and releasing a Ref (count plus the live-reference registry) beside
// std::shared_ptr's, in the same run.
#include "Core/Ref.h"

#include <benchmark/benchmark.h>

#include <memory>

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

BENCHMARK(BM_SharedPtrCopyRelease)->Threads(1)->Threads(4);
BENCHMARK(BM_RefCopyRelease)->Threads(1)->Threads(4);

BENCHMARK_MAIN();
