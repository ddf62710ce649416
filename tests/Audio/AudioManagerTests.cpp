/*
 * Tests the audio manager by calling it directly, rendering blocks of output on demand and
 * measuring the samples. The fixture writes a short tone file before each test, and most tests
 * then take the shared manager from Manager(); those that need another channel count, no HRTF or a
 * broken driver build their own. Covered are the output modes, the lifetime of one-shots and
 * sources, and the routing of sources through binaural nodes. Sources are addressed by a numeric
 * id, and changes to one-shots show up only after Update. The last test checks that a manager
 * without an engine can still be called.
 */
#include "AudioTestSupport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

class AudioManagerTest : public AudioRenderTest
{
protected:
	void SetUp() override
	{
		// The base class has to set up first, since the tone is written into the environment it
		// prepares.
		AudioRenderTest::SetUp();
		WriteSine("tone.wav", 1000.0f, 0.5f);
	}
};

TEST_F(AudioManagerTest, OutputModeDecidesBinauralRendering)
{
	// Active is the expected result. Mode 0 turns binaural rendering on only for stereo output
	// with HRTF, mode 1 keeps it off, and mode 2 turns it on for six channels too, but not without
	// HRTF.
	struct Case { uint32_t Channels; bool Hrtf; int32_t Mode; bool Active; };
	const Case cases[] = {
		{ 2, true, 0, true }, { 6, true, 0, false }, { 2, true, 1, false }, { 6, true, 1, false },
		{ 2, true, 2, true }, { 6, true, 2, true }, { 2, false, 0, false }, { 2, false, 2, false },
	};
	for (const Case& c : cases)
	{
		AudioManager manager(LockstepConfig(c.Channels, c.Hrtf));
		ASSERT_TRUE(manager.IsReady());
		EXPECT_EQ(manager.GetEngine().GetChannels(), c.Channels);
		manager.SetOutputMode(c.Mode);
		manager.UpdateBinauralAvailability();
		EXPECT_EQ(manager.IsBinauralActive(), c.Active) << c.Channels << " channels, hrtf " << c.Hrtf << ", mode " << c.Mode;
		EXPECT_EQ(manager.GetOutputMode(), c.Mode);
	}
	// Unknown modes are stored and leave the flag as it was.
	AudioManager& manager = Manager();
	// Mode 1 first brings the flag to a known false, so the check after mode 7 shows that it was
	// left alone.
	manager.SetOutputMode(1);
	manager.SetOutputMode(7);
	EXPECT_EQ(manager.GetOutputMode(), 7);
	EXPECT_FALSE(manager.IsBinauralActive());
}

TEST_F(AudioManagerTest, HrtfFailureIsLoggedAtErrorLevel)
{
	// The capture has to exist before the manager, because the message is logged while the manager
	// is constructed.
	LeveledLog capture;
	AudioManager manager(LockstepConfig(2, false));
	EXPECT_TRUE(capture.Contains("error [AUDIO] Steam Audio: iplContextCreate failed; HRTF unavailable."));
	EXPECT_TRUE(manager.IsReady());
}

TEST_F(AudioManagerTest, UpdateDropsEveryStoppedOneShot)
{
	AudioManager& manager = Manager();
	for (int i = 0; i < 3; ++i)
		manager.PlayOneShot("tone.wav", 0, 1.0f, 1.0f, 0.0f);
	// This is a reference to the manager's own list, so the size checks below see what Update
	// removes.
	const std::vector<Ref<Sound>>& shots = manager.GetOneShots();
	ASSERT_EQ(shots.size(), 3u);
	// The first and last shots are stopped and the middle one is remembered by address. This
	// catches a removal loop that skips an entry or drops the wrong one.
	Sound* playing = shots[1].Raw();
	shots[0]->Stop();
	shots[2]->Stop();
	manager.Update();
	ASSERT_EQ(shots.size(), 1u);
	EXPECT_EQ(shots[0].Raw(), playing);
	Render(60); // past the end of the file
	manager.Update();
	EXPECT_TRUE(shots.empty());
}

TEST_F(AudioManagerTest, OneShotPlaysClampedAndUnlooped)
{
	AudioManager& manager = Manager();
	// Pitch 100 is clamped to 16 and pan -5 to -1, so the 1000 Hz tone comes out at 16 kHz, on the
	// left channel only.
	manager.PlayOneShot("tone.wav", 0, 0.5f, 100.0f, -5.0f);
	const Sound& shot = *manager.GetOneShots().front();
	EXPECT_EQ(shot.GetSettings().Pitch, 16.0f);
	EXPECT_EQ(shot.GetSettings().Pan, -1.0f);
	EXPECT_FALSE(shot.IsLooping());
	const std::vector<float> out = Render(2);
	const float peak = Peak(Channel(out, 2, 0, TestQuantum));
	EXPECT_GT(peak, 0.4f); // a 16 kHz tone: its peaks fall between samples
	EXPECT_LE(peak, 0.501f);
	EXPECT_EQ(Peak(Channel(out, 2, 1)), 0.0f);
	// A file that cannot be loaded adds no entry, so the count stays at the one shot from above.
	manager.PlayOneShot("missing.wav", 0, 1.0f, 1.0f, 0.0f);
	EXPECT_EQ(manager.GetOneShots().size(), 1u);
}

TEST_F(AudioManagerTest, SourcesAreCreatedReplacedAndRemoved)
{
	AudioManager& manager = Manager();
	Ref<Sound> first = manager.CreateSource(7, "tone.wav", 0, nullptr);
	ASSERT_TRUE(first);
	EXPECT_EQ(manager.GetSource(7), first);
	first->Play();

	Ref<Sound> second = manager.CreateSource(7, "tone.wav", 0, nullptr);
	EXPECT_EQ(manager.GetSource(7), second);
	EXPECT_TRUE(first->IsPlaying()); // released, not stopped

	// A failed creation still removes the source that held the id before, so 7 ends up with none.
	EXPECT_FALSE(manager.CreateSource(7, "missing.wav", 0, nullptr));
	EXPECT_FALSE(manager.GetSource(7));

	manager.CreateSource(1, "tone.wav", 0, nullptr);
	manager.CreateSource(2, "tone.wav", 0, nullptr)->Play();
	Ref<Sound> kept = manager.CreateSource(3, "tone.wav", 0, nullptr);
	// This reference keeps the sound alive after its source is destroyed, so the test can see that
	// it was stopped. Replacing a source, as above, leaves the old sound playing.
	Ref<Sound> dropped = manager.GetSource(2);
	manager.DestroySourcesExcept({ 3 });
	EXPECT_FALSE(manager.GetSource(1));
	EXPECT_FALSE(manager.GetSource(2));
	EXPECT_FALSE(dropped->IsPlaying());
	EXPECT_EQ(manager.GetSource(3), kept);

	// Removing an id that has no source is allowed and leaves the others alone.
	manager.RemoveSource(99);
	manager.RemoveSource(3);
	EXPECT_EQ(manager.GetSourceCount(), 0u);
}

TEST_F(AudioManagerTest, BinauralRoutingFollowsTheWish)
{
	AudioManager& manager = Manager();
	manager.SetOutputMode(2);
	Ref<Sound> sound = manager.CreateSource(5, "tone.wav", 0, nullptr);
	manager.SetSourceBinaural(5, true, nullptr);
	ASSERT_TRUE(manager.HasBinauralNode(5));
	EXPECT_FALSE(sound->GetSettings().Spatialization);
	// The node's address is compared after the repeated call, to show that the sound's output was
	// not rerouted.
	AudioNode* node = sound->GetOutput();
	manager.SetSourceBinaural(5, true, nullptr); // same wish: nothing changes
	EXPECT_EQ(sound->GetOutput(), node);

	manager.SetSourceBinaural(5, false, nullptr);
	EXPECT_FALSE(manager.HasBinauralNode(5));
	EXPECT_EQ(sound->GetOutput(), nullptr);
	EXPECT_FALSE(sound->GetSettings().Spatialization);

	manager.SetOutputMode(1); // speakers: a 3D wish keeps the engine's own panning
	manager.SetSourceBinaural(5, true, nullptr);
	EXPECT_FALSE(manager.HasBinauralNode(5));
	manager.SetOutputMode(2);
	manager.SetSourceBinaural(5, true, nullptr);
	// Removing the source has to take its binaural node along, though nobody withdrew the wish
	// first.
	manager.RemoveSource(5);
	EXPECT_FALSE(manager.HasBinauralNode(5));
	manager.SetSourceBinaural(6, true, nullptr); // no source: nothing
	EXPECT_FALSE(manager.HasBinauralNode(6));
}

TEST_F(AudioManagerTest, SixChannelFileGetsNoBinauralNode)
{
	WriteWav("six.wav", Generate(4800, 6, [](uint32_t n) { return 0.1f; }), 6);
	AudioManager& manager = Manager();
	manager.SetOutputMode(2);
	Ref<Sound> sound = manager.CreateSource(5, "six.wav", 0, nullptr);
	ASSERT_TRUE(sound);
	manager.SetSourceBinaural(5, true, nullptr);
	EXPECT_FALSE(manager.HasBinauralNode(5));
	// With no node for six channels, the sound keeps the engine's own spatialization and so
	// remains positioned.
	EXPECT_TRUE(sound->GetSettings().Spatialization);
}

TEST_F(AudioManagerTest, BinauralNodeTakesOneOrTwoChannels)
{
	AudioManager& manager = Manager();
	AudioEngine& engine = manager.GetEngine();
	// Without a context and HRTF set no node is made, even though one channel would be accepted.
	EXPECT_EQ(CreateBinauralNode(&engine, nullptr, nullptr, TestRate, 512, 1), nullptr);
	HrtfContext* context = nullptr;
	HrtfSet* hrtf = nullptr;
	ASSERT_EQ(HrtfContextCreate(0x40601, &context), HrtfSuccess);
	ASSERT_EQ(HrtfCreate(context, TestRate, 512, &hrtf), HrtfSuccess);
	EXPECT_EQ(CreateBinauralNode(&engine, context, hrtf, TestRate, 512, 3), nullptr);
	EXPECT_EQ(CreateBinauralNode(&engine, context, hrtf, TestRate, 512, 0), nullptr);
	BinauralNode* node = CreateBinauralNode(&engine, context, hrtf, TestRate, 512, 2);
	ASSERT_NE(node, nullptr);
	// The node goes first, then the HRTF set, then the context, the reverse of their creation, as
	// each was made from the one before it. Destroying a null node is allowed.
	DestroyBinauralNode(node);
	DestroyBinauralNode(nullptr);
	HrtfRelease(&hrtf);
	HrtfContextRelease(&context);
}

// Deterministic broadband noise, so the ears' lag shows in the cross-correlation.
std::vector<float> Noise(uint32_t frames)
{
	uint32_t state = 12345;
	return Generate(frames, 1, [&](uint32_t) {
		// The unsigned state wraps on overflow, which is well defined, so each run yields the same
		// samples. The top 24 bits fit a float exactly and are scaled to the range from -0.5 up
		// to, but not including, 0.5.
		state = state * 1664525u + 1013904223u;
		return (float(state >> 8) / float(1u << 24)) * 1.0f - 0.5f;
	});
}

// Tries each shift from -60 to 60 samples and returns the one where the channels match best. A
// positive result means the right channel is late: if right[i + 20] equals left[i], the answer is
// 20.
int LagOfRightBehindLeft(const std::vector<float>& left, const std::vector<float>& right)
{
	int best = 0;
	double bestValue = -1e30;
	for (int lag = -60; lag <= 60; ++lag)
	{
		double sum = 0.0;
		// Starting at 60 and stopping 60 short of the end keeps i + lag inside the buffer for each
		// shift; both channels must have the same length.
		for (size_t i = 60; i + 60 < left.size(); ++i)
			sum += double(left[i]) * right[i + lag];
		if (sum > bestValue)
		{
			bestValue = sum;
			best = lag;
		}
	}
	return best;
}

TEST_F(AudioManagerTest, BinauralSourceBehindOnTheLeftReachesTheLeftEarFirstAndLouder)
{
	WriteWav("noise.wav", Noise(TestRate), 1);
	AudioManager& manager = Manager();
	manager.SetOutputMode(2);
	manager.SetListener(glm::vec3(0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0), glm::vec3(0));
	Ref<Sound> sound = manager.CreateSource(9, "noise.wav", 0, nullptr);
	// The listener sits at the origin looking along -Z with +Y up, so -X is to its left and +Z is
	// behind it.
	sound->SetPosition({ -2, 0, 1 });
	manager.SetSourceBinaural(9, true, nullptr);
	ASSERT_TRUE(manager.HasBinauralNode(9));
	// Negated, because the node wants the direction from the listener to the source.
	manager.SetSourceBinauralDirection(9, -sound->GetDirectionToListener());
	sound->Play();
	const std::vector<float> out = Render(20);
	const std::vector<float> left = Channel(out, 2, 0, 2 * TestQuantum);
	const std::vector<float> right = Channel(out, 2, 1, 2 * TestQuantum);
	// 6 dB means the left ear gets about twice the amplitude of the right.
	EXPECT_GT(Db(Rms(left) / Rms(right)), 6.0f);
	const int lag = LagOfRightBehindLeft(left, right);
	EXPECT_GE(lag, 10); // about 0.5 ms at 48 kHz
	EXPECT_LE(lag, 40);
}

TEST_F(AudioManagerTest, DeadEngineMakesEveryOperationANoOp)
{
	// A driver name that SDL does not know makes the engine fail to start; it has to be set before
	// the manager is constructed.
	setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
	LeveledLog capture;
	AudioManager manager(LockstepConfig());
	EXPECT_EQ(capture.Lines(), std::vector<std::string>{ "error [AUDIO] Failed to create the engine." });
	EXPECT_FALSE(manager.IsReady());
	EXPECT_FALSE(manager.CreateSource(1, "tone.wav", 0, nullptr));
	manager.PlayOneShot("tone.wav", 0, 1, 1, 0);
	EXPECT_TRUE(manager.GetOneShots().empty());
	Ref<AudioMixer> mixer = Ref<AudioMixer>::Create();
	mixer->Handle = 3;
	mixer->Groups.push_back({ .ID = 1 });
	manager.EnsureMixer(mixer);
	EXPECT_EQ(manager.GetMixerGroupNode(3, 1), nullptr);
	manager.SetListener(glm::vec3(1), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0), glm::vec3(0));
	manager.SetMixerParameter("x", 1.0f);
	manager.Update();
	manager.SetOutputMode(2);
	EXPECT_FALSE(manager.IsBinauralActive());
	// Loading still returns a sound object without an engine, so callers can use it, but Play has
	// no effect.
	Ref<Sound> sound = manager.LoadSound("tone.wav", 0, nullptr);
	sound->Play();
	EXPECT_FALSE(sound->IsPlaying());
}

}
