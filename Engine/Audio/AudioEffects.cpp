/*
 * Builds the effects that FAudio voices run: a delay line, the library's reverb and a binaural
 * renderer with a submix voice of its own. InPlaceEffect adapts a C++ struct to FAudio's callback
 * table: Make creates it, Lock stores the channel count and calls Prepare, and Run then calls
 * Process for each buffer. Settings must therefore be in place before the effect joins a voice.
 * Binaural direction is the exception: it passes through atomics in the node, which the processor
 * reads while running.
 */
#include "Audio/AudioEffects.h"

#include <FAPOBase.h>
#include <FAudio.h>
#include <FAudioFX.h>

#include <algorithm>
#include <cmath>

namespace Zelvane {

namespace {

FAPORegistrationProperties MakeProperties(uint32_t id)
{
	FAPORegistrationProperties properties{};
	// The id goes into the last byte, which alone tells the class ids of these effects apart.
	properties.clsid = { 0x5a766175u, 0x6469u, 0x6f00u, { 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, static_cast<uint8_t>(id) } };
	properties.MajorVersion = 1;
	// The default flags include in-place support and matching channel counts, and Run and the
	// Process methods count on both.
	properties.Flags = FAPOBASE_DEFAULT_FLAG;
	properties.MinInputBufferCount = properties.MaxInputBufferCount = 1;
	properties.MinOutputBufferCount = properties.MaxOutputBufferCount = 1;
	return properties;
}

const FAPORegistrationProperties DelayProperties = MakeProperties(1);
const FAPORegistrationProperties BinauralProperties = MakeProperties(2);

// Our effects process in place on f32 frames; the FAPOBase struct leads so FAudio can call it.
template<typename Derived>
struct InPlaceEffect
{
	// The callbacks cast this member's address straight to Derived, so nothing may come before it;
	// a virtual method in a derived effect would typically put a table pointer there.
	FAPOBase Base;
	uint32_t Channels = 0;

	static Derived* Make(const FAPORegistrationProperties& properties)
	{
		auto* effect = new Derived;
		CreateFAPOBase(&effect->Base, &properties, nullptr, 0, 0);
		// Set after CreateFAPOBase, which fills the table with its defaults and would overwrite
		// them.
		effect->Base.base.LockForProcess = &InPlaceEffect::Lock;
		effect->Base.base.Process = &InPlaceEffect::Run;
		effect->Base.Destructor = [](void* self) { delete static_cast<Derived*>(self); };
		return effect;
	}

	static uint32_t Lock(void* self, uint32_t inputCount, const FAPOLockForProcessBufferParameters* input,
		uint32_t outputCount, const FAPOLockForProcessBufferParameters* output)
	{
		auto* effect = static_cast<Derived*>(self);
		// Stored before Prepare, because the delay line is sized from it.
		effect->Channels = input[0].pFormat->nChannels;
		effect->Prepare(input[0].pFormat->nSamplesPerSec);
		return FAPOBase_LockForProcess(&effect->Base, inputCount, input, outputCount, output);
	}

	static void Run(void* self, uint32_t, const FAPOProcessBufferParameters* input, uint32_t,
		FAPOProcessBufferParameters* output, int32_t enabled)
	{
		auto* effect = static_cast<Derived*>(self);
		output[0].ValidFrameCount = input[0].ValidFrameCount;
		output[0].BufferFlags = FAPO_BUFFER_VALID;
		auto* frames = static_cast<float*>(output[0].pBuffer);
		// A silent buffer's contents are not meaningful, so they are zeroed. Process still runs on
		// the zeros and the output is marked valid, which lets echoes ring on after the input
		// stops.
		if (input[0].BufferFlags == FAPO_BUFFER_SILENT)
			std::fill(frames, frames + size_t(input[0].ValidFrameCount) * effect->Channels, 0.0f);
		// When disabled, the samples stay as they came, since input and output share the buffer.
		if (enabled)
			effect->Process(frames, input[0].ValidFrameCount);
	}
};

struct DelayEffect : InPlaceEffect<DelayEffect>
{
	uint32_t DelayFrames = 1;
	float Decay = 0.0f;
	std::vector<float> Line;
	uint32_t Cursor = 0;

	// Allocates here so that Process never has to. Locking again clears any echo still in the
	// line.
	void Prepare(uint32_t) { Line.assign(size_t(DelayFrames) * Channels, 0.0f); Cursor = 0; }

	void Process(float* frames, uint32_t count)
	{
		const float wet = 1.0f, dry = 1.0f;
		// Picks which side of the line is heard. Take a mono impulse of 1 and DelayFrames 3: with
		// Decay 0.5 the output is 1 at frame 0, 0.5 at frame 3 and 0.25 at frame 6; with Decay 0
		// it is a single 1 at frame 3.
		const bool delayedStart = Decay == 0.0f;
		for (uint32_t frame = 0; frame < count; ++frame)
		{
			float* line = Line.data() + size_t(Cursor) * Channels;
			float* sample = frames + size_t(frame) * Channels;
			for (uint32_t c = 0; c < Channels; ++c)
			{
				if (delayedStart)
				{
					// Read before the slot is overwritten, so this is the sample from DelayFrames
					// ago.
					const float out = line[c] * wet;
					line[c] = line[c] * Decay + sample[c] * dry;
					sample[c] = out;
				}
				else
				{
					line[c] = line[c] * Decay + sample[c] * dry;
					sample[c] = line[c] * wet;
				}
			}
			Cursor = Cursor + 1 == DelayFrames ? 0 : Cursor + 1;
		}
	}
};

}

struct BinauralProcessor : InPlaceEffect<BinauralProcessor>
{
	// Not owned. It is set before the voice exists, and the node is deleted only after the voice,
	// so Process uses it unchecked.
	BinauralNode* Node = nullptr;

	void Prepare(uint32_t) {}

	void Process(float* frames, uint32_t count)
	{
		BinauralNode& node = *Node;
		BinauralEffectParams params;
		// Loaded once per call, so every block of this buffer uses the same direction.
		params.Direction = { node.DirectionX.load(std::memory_order_relaxed), node.DirectionY.load(std::memory_order_relaxed),
			node.DirectionZ.load(std::memory_order_relaxed) };
		params.Interpolation = HrtfInterpolation::Nearest;
		params.SpatialBlend = 1.0f;
		params.Hrtf = node.Hrtf;
		const uint32_t frameSize = static_cast<uint32_t>(node.FrameSize);
		float* left = node.Output.data();
		float* right = left + frameSize;
		for (uint32_t start = 0; start < count; start += frameSize)
		{
			// Buffers longer than the node's block are split: 1,200 frames at a block size of 512
			// run as 512, 512 and 176, the last padded with 336 zeros.
			const uint32_t block = std::min(frameSize, count - start);
			float* at = frames + size_t(start) * Channels;
			// InputChannels describes the source, while Channels is the stride of the voice's
			// buffer. Halving the stereo sum keeps its level: 0.8 and 0.2 give 0.5.
			for (uint32_t i = 0; i < block; ++i)
				node.Input[i] = node.InputChannels == 2 ? 0.5f * (at[i * Channels] + at[i * Channels + 1]) : at[i * Channels];
			std::fill(node.Input.begin() + block, node.Input.end(), 0.0f);
			BinauralEffectApply(node.Effect, params, node.Input.data(), block, left, right);
			for (uint32_t i = 0; i < block; ++i)
			{
				at[i * Channels] = left[i];
				at[i * Channels + 1] = right[i];
			}
		}
	}
};

FAPO* CreateDelayEffect(uint32_t delayFrames, float decay)
{
	DelayEffect* effect = DelayEffect::Make(DelayProperties);
	// At least one frame, because Process indexes the line even for the shortest delay. Both
	// fields are set before any voice can lock the effect.
	effect->DelayFrames = std::max(delayFrames, 1u);
	effect->Decay = decay;
	return &effect->Base.base;
}

FAPO* CreateReverbEffect(uint32_t channels, uint32_t sampleRate)
{
	if (channels < 1 || channels > 2 || sampleRate < 22050 || sampleRate > 176400)
		return nullptr;
	FAPO* reverb = nullptr;
	if (FAudioCreateReverb(&reverb, 0) != 0)
		return nullptr;
	return reverb;
}

void SetReverbParameters(AudioNode* voice, uint32_t effectIndex, float roomSize, float wetLevel)
{
	const float room = std::clamp(roomSize, 0.0f, 1.0f);
	// The whole struct is sent, so a field left out below would be sent as 0, not as the library's
	// default.
	FAudioFXReverbParameters parameters{};
	parameters.WetDryMix = 100.0f; // only the reverberated signal
	parameters.ReflectionsDelay = FAUDIOFX_REVERB_DEFAULT_REFLECTIONS_DELAY;
	parameters.ReverbDelay = FAUDIOFX_REVERB_DEFAULT_REVERB_DELAY;
	parameters.RearDelay = FAUDIOFX_REVERB_DEFAULT_REAR_DELAY;
	parameters.PositionLeft = parameters.PositionRight = FAUDIOFX_REVERB_DEFAULT_POSITION;
	parameters.PositionMatrixLeft = parameters.PositionMatrixRight = FAUDIOFX_REVERB_DEFAULT_POSITION_MATRIX;
	parameters.EarlyDiffusion = FAUDIOFX_REVERB_DEFAULT_EARLY_DIFFUSION;
	parameters.LateDiffusion = FAUDIOFX_REVERB_DEFAULT_LATE_DIFFUSION;
	parameters.LowEQGain = FAUDIOFX_REVERB_DEFAULT_LOW_EQ_GAIN;
	parameters.LowEQCutoff = FAUDIOFX_REVERB_DEFAULT_LOW_EQ_CUTOFF;
	parameters.HighEQGain = FAUDIOFX_REVERB_DEFAULT_HIGH_EQ_GAIN;
	parameters.HighEQCutoff = FAUDIOFX_REVERB_DEFAULT_HIGH_EQ_CUTOFF;
	parameters.RoomFilterFreq = FAUDIOFX_REVERB_DEFAULT_ROOM_FILTER_FREQ;
	parameters.RoomFilterMain = FAUDIOFX_REVERB_DEFAULT_ROOM_FILTER_MAIN;
	parameters.RoomFilterHF = -6.0f; // damping
	// Linear level to decibels: 1 gives 0, 0.5 about -6 and 0.1 gives -20. Zero has no logarithm
	// and takes the -100 floor directly.
	const float wetDb = wetLevel > 0.0f ? std::max(20.0f * std::log10(wetLevel), -100.0f) : -100.0f;
	parameters.ReflectionsGain = std::min(wetDb, 20.0f);
	parameters.ReverbGain = std::min(wetDb, 20.0f);
	// Room 0 to 1 maps to a decay of 0.2 to 5 seconds and, below, a size of 1 to 100; 0.5 gives
	// 2.6 seconds and 50.5.
	parameters.DecayTime = 0.2f + room * 4.8f;
	parameters.Density = 100.0f;
	parameters.RoomSize = 1.0f + room * 99.0f;
	FAudioVoice_SetEffectParameters(voice, effectIndex, &parameters, sizeof(parameters), FAUDIO_COMMIT_NOW);
}

BinauralNode* CreateBinauralNode(AudioEngine* engine, HrtfContext* context, HrtfSet* hrtf, int32_t sampleRate, uint32_t frameSize, uint32_t inputChannels)
{
	// A zero frame size is refused because the processor steps through buffers by it and would
	// never finish.
	if (!engine || !engine->IsReady() || !context || !hrtf || (inputChannels != 1 && inputChannels != 2) || frameSize == 0)
		return nullptr;
	auto* node = new BinauralNode;
	node->Context = context;
	node->Hrtf = hrtf;
	node->SampleRate = sampleRate;
	node->FrameSize = static_cast<int32_t>(frameSize);
	node->InputChannels = inputChannels;

	// The effect and its buffers exist before the voice, whose processing may start at once.
	if (BinauralEffectCreate(context, sampleRate, static_cast<int32_t>(frameSize), hrtf, &node->Effect) != HrtfSuccess)
	{
		delete node;
		return nullptr;
	}
	node->Input.assign(frameSize, 0.0f);
	node->Output.assign(size_t(2) * frameSize, 0.0f);

	BinauralProcessor* processor = BinauralProcessor::Make(BinauralProperties);
	processor->Node = node;
	// Starts enabled, with two output channels for the left and right results.
	FAudioEffectDescriptor descriptor{ &processor->Base.base, 1, 2 };
	FAudioEffectChain chain{ 1, &descriptor };
	// Plays to the engine's output until SetBinauralNodeOutput redirects it, which matches the
	// null Target.
	FAudioSendDescriptor send{ 0, engine->GetEndpoint() };
	FAudioVoiceSends sends{ 1, &send };
	// Stage 0: binaural nodes mix before every mixer group they feed.
	const uint32_t created = FAudio_CreateSubmixVoice(engine->GetAudio(), &node->Voice, 2, static_cast<uint32_t>(sampleRate), 0, 0, &sends, &chain);
	// Drops the creator's reference. The new voice holds its own; if creation failed, this frees
	// the processor.
	FAPOBase_Release(&processor->Base);
	if (created != 0)
	{
		BinauralEffectRelease(&node->Effect);
		delete node;
		return nullptr;
	}
	return node;
}

void DestroyBinauralNode(BinauralNode* node)
{
	if (!node)
		return;
	// The voice goes first: its processor reads the node and the effect, so both must outlive it.
	FAudioVoice_DestroyVoice(node->Voice);
	BinauralEffectRelease(&node->Effect);
	delete node;
}

void SetBinauralNodeDirection(BinauralNode* node, float x, float y, float z)
{
	if (!node)
		return;
	node->DirectionX.store(x, std::memory_order_relaxed);
	node->DirectionY.store(y, std::memory_order_relaxed);
	node->DirectionZ.store(z, std::memory_order_relaxed);
}

void SetBinauralNodeOutput(AudioEngine* engine, BinauralNode* node, AudioNode* target)
{
	if (!engine || !node)
		return;
	// Replaces the whole send list, so the node feeds one voice at a time.
	FAudioSendDescriptor send{ 0, target ? target : engine->GetEndpoint() };
	FAudioVoiceSends sends{ 1, &send };
	FAudioVoice_SetOutputVoices(node->Voice, &sends);
	node->Target = target;
}

}
