#include "Audio/HRTF/SofaSet.h"

#include "Core/ThreadPool.h"

#include <mysofa.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Zelvane {

namespace {

// Few slices: the set is made beside the player's start, whose threads need the CPUs more (on a
// virtual machine, busy CPUs slow each other down); more would only finish a set used later.
constexpr unsigned SliceCount = 4;

// mysofa resamples each filter on its own from a fresh resampler state, so slices of the set
// resample apart alike, bit for bit. A slice is a shallow copy of the set over its measurements
// with filters of its own; the first carries the onset delays, which the resampling scales once.
bool ResampleInSlices(MYSOFA_HRTF& hrtf, float sampleRate)
{
	if (hrtf.DataSamplingRate.elements != 1 || hrtf.DataSamplingRate.values[0] == sampleRate || hrtf.M == 0)
		return mysofa_resample(&hrtf, sampleRate) == MYSOFA_OK; // its own checks, or nothing to do

	const size_t filterFloats = size_t(hrtf.R) * hrtf.N;
	const unsigned measurementsPerSlice = (hrtf.M + SliceCount - 1) / SliceCount;
	const unsigned sliceCount = (hrtf.M + measurementsPerSlice - 1) / measurementsPerSlice;
	std::vector<MYSOFA_HRTF> slices(sliceCount, hrtf);
	std::vector<float> rates(sliceCount, hrtf.DataSamplingRate.values[0]);
	std::vector<int> results(sliceCount, MYSOFA_NO_MEMORY);
	ThreadPool::ForEach(sliceCount, [&](size_t index) {
		MYSOFA_HRTF& slice = slices[index];
		const unsigned first = unsigned(index) * measurementsPerSlice;
		slice.M = std::min(measurementsPerSlice, hrtf.M - first);
		slice.DataIR.elements = unsigned(slice.M * filterFloats);
		slice.DataIR.values = static_cast<float*>(std::malloc(slice.DataIR.elements * sizeof(float)));
		slice.DataSamplingRate.values = &rates[index];
		if (index > 0)
			slice.DataDelay = MYSOFA_ARRAY{ nullptr, 0, nullptr };
		if (!slice.DataIR.values)
			return;
		std::memcpy(slice.DataIR.values, hrtf.DataIR.values + first * filterFloats, slice.DataIR.elements * sizeof(float));
		results[index] = mysofa_resample(&slice, sampleRate);
	});

	const bool resampled = std::all_of(results.begin(), results.end(), [](int result) { return result == MYSOFA_OK; });
	const size_t newFilterFloats = size_t(hrtf.R) * slices[0].N;
	float* values = resampled ? static_cast<float*>(std::malloc(hrtf.M * newFilterFloats * sizeof(float))) : nullptr;
	for (unsigned index = 0; index < sliceCount; index++)
	{
		if (values)
			std::memcpy(values + size_t(index) * measurementsPerSlice * newFilterFloats, slices[index].DataIR.values,
				slices[index].M * newFilterFloats * sizeof(float));
		std::free(slices[index].DataIR.values);
	}
	if (!values)
		return false;
	std::free(hrtf.DataIR.values);
	hrtf.DataIR.values = values;
	hrtf.DataIR.elements = unsigned(hrtf.M * newFilterFloats);
	hrtf.N = slices[0].N;
	hrtf.DataSamplingRate.values[0] = rates[0];
	return true;
}

}

MYSOFA_EASY* OpenSofaSet(const char* path, float sampleRate)
{
	int error = MYSOFA_OK;
	MYSOFA_HRTF* hrtf = mysofa_load(path, &error);
	if (!hrtf)
		return nullptr;
	if (error != MYSOFA_OK || mysofa_check(hrtf) != MYSOFA_OK || !ResampleInSlices(*hrtf, sampleRate))
	{
		mysofa_free(hrtf);
		return nullptr;
	}
	mysofa_loudness(hrtf);
	mysofa_tocartesian(hrtf);

	auto* set = static_cast<MYSOFA_EASY*>(std::calloc(1, sizeof(MYSOFA_EASY)));
	if (!set)
	{
		mysofa_free(hrtf);
		return nullptr;
	}
	set->hrtf = hrtf;
	set->lookup = mysofa_lookup_init(hrtf);
	set->neighborhood = set->lookup ? mysofa_neighborhood_init(hrtf, set->lookup) : nullptr;
	set->fir = static_cast<float*>(std::malloc(size_t(hrtf->N) * hrtf->R * sizeof(float)));
	if (!set->lookup || !set->neighborhood || !set->fir)
	{
		mysofa_close(set);
		return nullptr;
	}
	return set;
}

}
