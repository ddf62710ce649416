#pragma once

#include <glm/glm.hpp>

#include <cstdint>

// A small binaural layer: a context, an HRTF data set and per-source binaural effects, with the
// create / apply / release shape of the HRTF library the engine was designed around, so that
// another implementation can take this one's place. Every call that can fail returns
// HrtfSuccess (0) or an error.
namespace Zelvane {

struct HrtfContext;
struct HrtfSet;
struct BinauralEffect;

enum HrtfResult : int32_t
{
	HrtfSuccess = 0,
	HrtfFailure = 1,
	HrtfOutOfMemory = 2,
};

enum class HrtfInterpolation : int32_t
{
	Nearest = 0,
};

struct BinauralEffectParams
{
	glm::vec3 Direction = glm::vec3(0.0f, 0.0f, -1.0f); // listener space: -Z ahead, +X right, +Y up
	HrtfInterpolation Interpolation = HrtfInterpolation::Nearest;
	float SpatialBlend = 1.0f; // 0 = unprocessed, 1 = fully binaural
	HrtfSet* Hrtf = nullptr;
};

HrtfResult HrtfContextCreate(uint32_t apiVersion, HrtfContext** context);
void HrtfContextRelease(HrtfContext** context);

// The default data set (the KEMAR measurements), resampled to the sample rate.
HrtfResult HrtfCreate(HrtfContext* context, int32_t sampleRate, int32_t frameSize, HrtfSet** hrtf);
void HrtfRelease(HrtfSet** hrtf);
// Starts loading the default set at the rate on a worker thread, once per process. A HrtfCreate
// at that rate while it runs returns at once and its set takes the data at its first effect; a
// creation at another rate loads as usual.
void HrtfPrefetch(int32_t sampleRate);
// Promises a HrtfPrefetch at the rate: until it starts, creations at the rate return at once as
// while it runs, and the first effect loads the set if the prefetch has not started by then.
void HrtfPrefetchLater(int32_t sampleRate);

HrtfResult BinauralEffectCreate(HrtfContext* context, int32_t sampleRate, int32_t frameSize, HrtfSet* hrtf, BinauralEffect** effect);
// Renders frames (at most the frame size) of mono input into left and right; the effect keeps
// the input tail, so consecutive calls form one continuous stream.
void BinauralEffectApply(BinauralEffect* effect, const BinauralEffectParams& params, const float* input, uint32_t frames, float* left, float* right);
void BinauralEffectRelease(BinauralEffect** effect);

}
