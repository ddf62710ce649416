#include "Audio/HRTF/Hrtf.h"
#include "Audio/HRTF/SofaSet.h"

#include <mysofa.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <mutex>
#include <new>
#include <vector>

namespace Zelvane {

namespace {

constexpr uint32_t MaxDelayFrames = 64; // onset delays beyond this (1.3 ms at 48 kHz) are cut

const char* FindDefaultSofaFile()
{
	static constexpr std::array candidates = {
		"/usr/share/libmysofa/default.sofa",
		"/usr/local/share/libmysofa/default.sofa",
	};
	for (const char* path : candidates)
	{
		std::error_code error;
		if (std::filesystem::is_regular_file(path, error))
			return path;
	}
	return nullptr;
}

// mysofa's cache of loaded sets is a plain list: every look-up, store and release takes this lock.
// A load holds it too, so a creation waits for a prefetch of its rate instead of loading again.
std::mutex s_CacheMutex;
// The prefetch, joined at exit at the latest so that no load runs while the process tears down,
// and the rate it loads or is promised to load; HrtfCreate reads both from any thread.
std::mutex s_PrefetchMutex;
std::future<void> s_Prefetch;
float s_PrefetchRate = 0.0f;

// True while a prefetch of the rate is promised or loading.
bool PrefetchCovers(float rate)
{
	std::scoped_lock lock(s_PrefetchMutex);
	return s_PrefetchRate == rate && (!s_Prefetch.valid() || s_Prefetch.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
}

MYSOFA_EASY* OpenShared(const char* path, float rate)
{
	std::scoped_lock lock(s_CacheMutex);
	if (MYSOFA_EASY* data = mysofa_cache_lookup(path, rate))
		return data;
	MYSOFA_EASY* opened = OpenSofaSet(path, rate);
	if (!opened || opened->hrtf->N == 0)
	{
		if (opened)
			mysofa_close(opened);
		return nullptr;
	}
	return mysofa_cache_store(opened, path, rate);
}

// Dot product of two runs; four accumulators so that the compiler vectorises it.
float Dot(const float* a, const float* b, uint32_t count)
{
	float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
	uint32_t i = 0;
	for (; i + 4 <= count; i += 4)
	{
		s0 += a[i] * b[i];
		s1 += a[i + 1] * b[i + 1];
		s2 += a[i + 2] * b[i + 2];
		s3 += a[i + 3] * b[i + 3];
	}
	for (; i < count; ++i)
		s0 += a[i] * b[i];
	return (s0 + s1) + (s2 + s3);
}

}

struct HrtfContext
{
	uint32_t ApiVersion = 0;
};

struct HrtfSet
{
	MYSOFA_EASY* Data = nullptr; // null while a prefetch of its rate still runs
	int32_t FilterLength = 0;
	int32_t SampleRate = 0;
	const char* Path = nullptr;
};

namespace {

// A set made while the prefetch of its rate still ran takes its data at its first effect.
bool ResolveData(HrtfSet& set)
{
	if (set.Data)
		return true;
	set.Data = OpenShared(set.Path, static_cast<float>(set.SampleRate));
	if (!set.Data)
		return false;
	set.FilterLength = static_cast<int32_t>(set.Data->hrtf->N);
	return true;
}

}

struct BinauralEffect
{
	HrtfSet* Hrtf = nullptr;
	uint32_t FrameSize = 0;
	uint32_t TapCount = 0;           // filter length plus the longest onset delay
	glm::vec3 Direction = glm::vec3(NAN);
	std::vector<float> ReversedLeft; // taps in reverse order, so each output is one dot product
	std::vector<float> ReversedRight;
	std::vector<float> Window;       // TapCount - 1 samples of history, then the block
	std::vector<float> MeasuredLeft, MeasuredRight;
};

HrtfResult HrtfContextCreate(uint32_t apiVersion, HrtfContext** context)
{
	if (!context)
		return HrtfFailure;
	*context = new (std::nothrow) HrtfContext{ apiVersion };
	return *context ? HrtfSuccess : HrtfOutOfMemory;
}

void HrtfContextRelease(HrtfContext** context)
{
	if (!context)
		return;
	delete *context;
	*context = nullptr;
}

HrtfResult HrtfCreate(HrtfContext* context, int32_t sampleRate, int32_t frameSize, HrtfSet** hrtf)
{
	if (!context || !hrtf || sampleRate <= 0 || frameSize <= 0)
		return HrtfFailure;
	*hrtf = nullptr;
	const char* path = FindDefaultSofaFile();
	if (!path)
		return HrtfFailure;
	// Loading and resampling the set takes a while; sets of one rate are shared through the cache.
	// Nothing reads the data before a binaural effect is made, so a creation does not wait for
	// a prefetch still loading it, nor load a set that a prefetch is promised to.
	auto* created = new HrtfSet{ nullptr, 0, sampleRate, path };
	if (!PrefetchCovers(static_cast<float>(sampleRate)) && !ResolveData(*created))
	{
		delete created;
		return HrtfFailure;
	}
	*hrtf = created;
	return HrtfSuccess;
}

void HrtfPrefetch(int32_t sampleRate)
{
	const char* path = FindDefaultSofaFile();
	if (!path || sampleRate <= 0)
		return;
	std::scoped_lock lock(s_PrefetchMutex);
	if (s_Prefetch.valid())
		return;
	// The prefetch keeps its reference: the set stays loaded for the process.
	s_PrefetchRate = static_cast<float>(sampleRate);
	s_Prefetch = std::async(std::launch::async, [path, rate = static_cast<float>(sampleRate)] { OpenShared(path, rate); });
}

void HrtfPrefetchLater(int32_t sampleRate)
{
	// Without a set to load there is nothing to promise, and HrtfCreate fails before asking.
	if (sampleRate <= 0)
		return;
	std::scoped_lock lock(s_PrefetchMutex);
	if (!s_Prefetch.valid())
		s_PrefetchRate = static_cast<float>(sampleRate);
}

void HrtfRelease(HrtfSet** hrtf)
{
	if (!hrtf || !*hrtf)
		return;
	if ((*hrtf)->Data)
	{
		std::scoped_lock lock(s_CacheMutex);
		mysofa_close_cached((*hrtf)->Data);
	}
	delete *hrtf;
	*hrtf = nullptr;
}

HrtfResult BinauralEffectCreate(HrtfContext* context, int32_t sampleRate, int32_t frameSize, HrtfSet* hrtf, BinauralEffect** effect)
{
	if (!context || !hrtf || !effect || frameSize <= 0 || sampleRate != hrtf->SampleRate || !ResolveData(*hrtf))
		return HrtfFailure;
	auto* created = new BinauralEffect;
	created->Hrtf = hrtf;
	created->FrameSize = static_cast<uint32_t>(frameSize);
	created->TapCount = static_cast<uint32_t>(hrtf->FilterLength) + MaxDelayFrames;
	created->ReversedLeft.assign(created->TapCount, 0.0f);
	created->ReversedRight.assign(created->TapCount, 0.0f);
	created->Window.assign(created->TapCount - 1 + created->FrameSize, 0.0f);
	created->MeasuredLeft.resize(hrtf->FilterLength);
	created->MeasuredRight.resize(hrtf->FilterLength);
	*effect = created;
	return HrtfSuccess;
}

namespace {

// Picks the nearest measurement for the direction and lays it out reversed, onset delay included.
void SelectFilter(BinauralEffect& effect, const glm::vec3& direction)
{
	effect.Direction = direction;
	// The data set's axes: +X ahead, +Y left, +Z up.
	float delayLeft = 0.0f, delayRight = 0.0f;
	mysofa_getfilter_float_nointerp(effect.Hrtf->Data, -direction.z, -direction.x, direction.y,
		effect.MeasuredLeft.data(), effect.MeasuredRight.data(), &delayLeft, &delayRight);

	const uint32_t length = static_cast<uint32_t>(effect.Hrtf->FilterLength);
	auto layOut = [&](const std::vector<float>& measured, float delaySeconds, std::vector<float>& reversed) {
		const float delayFrames = std::round(delaySeconds * static_cast<float>(effect.Hrtf->SampleRate));
		const uint32_t delay = delayFrames > 0.0f ? std::min<uint32_t>(static_cast<uint32_t>(delayFrames), MaxDelayFrames) : 0;
		std::fill(reversed.begin(), reversed.end(), 0.0f);
		for (uint32_t tap = 0; tap < length; ++tap)
			reversed[effect.TapCount - 1 - (tap + delay)] = measured[tap];
	};
	layOut(effect.MeasuredLeft, delayLeft, effect.ReversedLeft);
	layOut(effect.MeasuredRight, delayRight, effect.ReversedRight);
}

}

void BinauralEffectApply(BinauralEffect* effect, const BinauralEffectParams& params, const float* input, uint32_t frames, float* left, float* right)
{
	if (!effect || !input || !left || !right)
		return;
	frames = std::min(frames, effect->FrameSize);
	glm::vec3 direction = params.Direction;
	const float length = glm::length(direction);
	direction = length > 1e-6f ? direction / length : glm::vec3(0.0f, 0.0f, -1.0f);
	if (direction != effect->Direction)
		SelectFilter(*effect, direction);

	const uint32_t history = effect->TapCount - 1;
	float* window = effect->Window.data();
	std::copy(input, input + frames, window + history);
	const float blend = std::clamp(params.SpatialBlend, 0.0f, 1.0f);
	for (uint32_t frame = 0; frame < frames; ++frame)
	{
		const float* run = window + frame;
		const float dry = input[frame] * (1.0f - blend);
		left[frame] = Dot(effect->ReversedLeft.data(), run, effect->TapCount) * blend + dry;
		right[frame] = Dot(effect->ReversedRight.data(), run, effect->TapCount) * blend + dry;
	}
	if (frames > 0)
		std::copy(window + frames, window + frames + history, window);
}

void BinauralEffectRelease(BinauralEffect** effect)
{
	if (!effect)
		return;
	delete *effect;
	*effect = nullptr;
}

}
