#pragma once

// Shared by the renderer benchmarks, which time a frame submitted through a renderer against a
// plain reference that writes the same bytes.

#include "support/FakeDevice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>

namespace Zelvane::Bench {

// Copies what the renderer uploads into Target (up to Capacity bytes) while Target is set, so
// that the reference can write the very same bytes; Offset counts every byte uploaded.
class CapturingVertexBuffer : public Testing::FakeVertexBuffer
{
public:
	void SetData(const void* data, uint32_t size) override
	{
		if (Target && Offset + size <= Capacity)
			std::memcpy(Target + Offset, data, size);
		Offset += size;
	}
	uint8_t* Target = nullptr;
	size_t Capacity = 0;
	size_t Offset = 0;
};

struct AlternatingTimes
{
	std::chrono::steady_clock::duration Measured{};
	std::chrono::steady_clock::duration Reference{};
	uint64_t Iterations = 0;
};

// Runs measured, then reference, in every iteration, so that both see the same machine state;
// their ratio becomes the counter "SubmitOverPlain".
template<typename Measured, typename Reference>
AlternatingTimes TimeAlternately(benchmark::State& state, Measured&& measured, Reference&& reference)
{
	using Clock = std::chrono::steady_clock;
	AlternatingTimes times;
	for (auto _ : state)
	{
		const auto start = Clock::now();
		measured();
		const auto middle = Clock::now();
		reference();
		times.Reference += Clock::now() - middle;
		times.Measured += middle - start;
		times.Iterations++;
	}
	state.counters["SubmitOverPlain"] = double(times.Measured.count()) / double(times.Reference.count());
	return times;
}

}
