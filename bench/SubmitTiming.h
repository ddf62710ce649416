#pragma once

// Shared by the renderer benchmarks, which time a frame submitted through a renderer against a
// plain reference that writes the same bytes.

#include "MedianRatio.h"
#include "support/FakeDevice.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <utility>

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

// Runs measured, then reference, in every iteration; their ratio becomes the counter "SubmitOverPlain".
template<typename Measured, typename Reference>
AlternatingTimes TimeAlternately(benchmark::State& state, Measured&& measured, Reference&& reference)
{
	return TimeAlternatelyAs(state, "SubmitOverPlain", std::forward<Measured>(measured), std::forward<Reference>(reference));
}

}
