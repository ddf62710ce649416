#pragma once

#include "Audio/AudioEngine.h"
#include "Audio/HRTF/Hrtf.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct FAPO;

namespace Zelvane {

// The effect kinds of a mixer group's chain, in the order they are applied.
enum class MixerEffectKind : int32_t
{
	LowPass = 0,
	HighPass = 1,
	Echo = 2,
	Reverb = 3,
};

// Echo: a delay line with feedback (FAudio's own echo is an empty stub). With a decay the
// output is the input plus its repeats every delayFrames; without one, the input delayed.
FAPO* CreateDelayEffect(uint32_t delayFrames, float decay);

// Reverb (FAudioFX), fully wet. Null outside 1 or 2 channels and 22,050 to 176,400 Hz.
FAPO* CreateReverbEffect(uint32_t channels, uint32_t sampleRate);
// Room size and wet level (both 0..1) for the reverb at effectIndex of the voice's chain.
void SetReverbParameters(AudioNode* voice, uint32_t effectIndex, float roomSize, float wetLevel);

struct BinauralProcessor;

// A two-channel submix voice that renders its input binaurally for one source: the source's
// first channel (mono) or the mean of two (stereo) is convolved with the HRTF of the direction.
struct BinauralNode
{
	AudioNode* Voice = nullptr;
	HrtfContext* Context = nullptr;
	HrtfSet* Hrtf = nullptr;
	int32_t SampleRate = 0;
	int32_t FrameSize = 0;
	BinauralEffect* Effect = nullptr;
	uint32_t InputChannels = 0;
	std::vector<float> Input;  // one frame-size block, zero-padded when the quantum is shorter
	std::vector<float> Output; // left block, then right block
	std::atomic<float> DirectionX{ 0.0f }, DirectionY{ 0.0f }, DirectionZ{ -1.0f };
	AudioNode* Target = nullptr;
};

// Null for a missing engine, context or HRTF, or an input channel count other than 1 or 2.
BinauralNode* CreateBinauralNode(AudioEngine* engine, HrtfContext* context, HrtfSet* hrtf, int32_t sampleRate, uint32_t frameSize, uint32_t inputChannels);
void DestroyBinauralNode(BinauralNode* node);
void SetBinauralNodeDirection(BinauralNode* node, float x, float y, float z);
// Sends the node's output to target (null: the engine's output).
void SetBinauralNodeOutput(AudioEngine* engine, BinauralNode* node, AudioNode* target);

}
