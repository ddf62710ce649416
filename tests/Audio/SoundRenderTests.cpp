/*
 * Renders short WAV files through the audio engine and measures the samples that come out, so what
 * a Sound's setters and transport calls do is judged by ear rather than by state alone. Three
 * fixtures build on each other: the first plays plain 2D tones, the second plays a ramp whose
 * sample values reveal the play position, and the third places tones around a fixed listener. A
 * test writes its file, loads it through the manager, plays it, and then calls Render, which moves
 * playback forward by whole quanta. Successive Render calls continue from each other, so their
 * order and counts are part of each expectation.
 */
#include "AudioTestSupport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

class SoundRender : public AudioRenderTest
{
protected:
	// A 2D sound on the engine's output, playing from the start.
	Ref<Sound> Play2D(const std::string& path, float volume = 1.0f)
	{
		// Flag 0 is used for most loads here; the streaming test passes 1 instead.
		Ref<Sound> sound = Manager().LoadSound(path, 0, nullptr);
		EXPECT_TRUE(sound->IsLoaded());
		// Without this the sound would be placed relative to the listener, and the amplitude
		// checks would no longer see the file's own level.
		sound->SetSpatialization(false);
		sound->SetVolume(volume);
		sound->Play();
		return sound;
	}
};

TEST_F(SoundRender, VolumeScalesAmplitude)
{
	Ref<Sound> sound = Play2D(WriteSine("tone.wav", 1000.0f, 1.0f), 0.5f);
	const std::vector<float> out = Render(20);
	ASSERT_EQ(out.size(), size_t(20) * TestQuantum * 2);
	const std::vector<float> left = Channel(out, 2, 0, TestQuantum);
	EXPECT_NEAR(Peak(left), 0.5f, 0.01f);
	// A sine's RMS is its peak over the square root of 2, so a volume of 0.5 gives about 0.354.
	EXPECT_NEAR(Rms(left), 0.5f / std::sqrt(2.0f), 0.01f);
	EXPECT_NEAR(Rms(Channel(out, 2, 1, TestQuantum)), Rms(left), 1e-4f);
	EXPECT_NEAR(Frequency(left), 1000.0f, 5.0f);
}

TEST_F(SoundRender, PitchTwoDoublesTheFrequency)
{
	// Two seconds of tone last one second at double pitch.
	Ref<Sound> sound = Play2D(WriteSine("tone.wav", 1000.0f, 2.0f));
	sound->SetPitch(2.0f);
	// One quantum is rendered and dropped after the pitch change, so the frequency is measured on
	// the output that follows it.
	Render(1);
	EXPECT_NEAR(Frequency(Channel(Render(20), 2, 0)), 2000.0f, 10.0f);
}

TEST_F(SoundRender, PanLeftSilencesTheRightChannel)
{
	Ref<Sound> sound = Play2D(WriteSine("tone.wav", 1000.0f, 1.0f));
	sound->SetPan(-1.0f);
	const std::vector<float> out = Render(10);
	// A full-scale sine has an RMS of about 0.707, so 0.6 leaves room while still showing that the
	// left side keeps its level.
	EXPECT_GT(Rms(Channel(out, 2, 0)), 0.6f);
	EXPECT_EQ(Peak(Channel(out, 2, 1)), 0.0f);
}

// Each output sample is the file's frame index / 48000, so the output tells the play position.
class SoundTransport : public SoundRender
{
protected:
	void SetUp() override
	{
		SoundRender::SetUp();
		// One second of mono ramp: the values run from 0 to just under 1, so nothing clips and
		// each frame has its own value.
		WriteWav("ramp.wav", Generate(TestRate, 1, [](uint32_t n) { return float(n) / TestRate; }), 1);
		m_Sound = Play2D("ramp.wav");
	}
	void TearDown() override
	{
		// The reference goes before the base fixture tears down, so the sound is not held past the
		// engine's end.
		m_Sound = nullptr;
		SoundRender::TearDown();
	}
	// Output is interleaved stereo, so frame * 2 is the left sample, and multiplying by the rate
	// undoes the ramp's division: a sample of 0.01 at 48000 means file frame 480.
	static float Position(const std::vector<float>& out, size_t frame) { return out[frame * 2] * TestRate; }
	Ref<Sound> m_Sound;
};

TEST_F(SoundTransport, PlayAgainRestartsFromTheBeginning)
{
	std::vector<float> out = Render(10);
	EXPECT_NEAR(Position(out, 10 * TestQuantum - 1), 10 * TestQuantum - 1, 2.0f);
	m_Sound->Play();
	out = Render(1);
	// Without a restart this frame would read about 11 quanta in. Silence would read as 0 and pass
	// as well, which is why IsPlaying is checked next.
	EXPECT_LT(Position(out, TestQuantum - 1), TestQuantum + 4);
	EXPECT_TRUE(m_Sound->IsPlaying());
}

TEST_F(SoundTransport, ResumeContinuesWherePauseLeftOff)
{
	Render(5);
	m_Sound->Pause();
	EXPECT_FALSE(m_Sound->IsPlaying());
	// The ramp is well above zero five quanta in, so a zero peak means silence and not a quiet
	// part of the file.
	EXPECT_EQ(Peak(Channel(Render(3), 2, 0)), 0.0f);
	m_Sound->Resume();
	const std::vector<float> out = Render(1);
	// The three quanta rendered while paused must not count: the position is 5 quanta, not 8.
	EXPECT_NEAR(Position(out, 0), 5 * TestQuantum, 4.0f);
}

TEST_F(SoundTransport, StopRewindsAndEndOfFileStops)
{
	Render(5);
	m_Sound->Stop();
	// Resume after Stop plays from the beginning, unlike Resume after Pause, which would read
	// about 6 quanta here.
	m_Sound->Resume();
	EXPECT_LT(Position(Render(1), TestQuantum - 1), TestQuantum + 4);
	Render(100);
	EXPECT_FALSE(m_Sound->IsPlaying());
}

TEST_F(SoundTransport, LoopingWrapsToTheStart)
{
	m_Sound->SetLooping(true);
	// The bound below holds only if 100 quanta end on, or just past, a whole number of passes
	// through the one-second ramp. Changing TestQuantum or the ramp's length moves that point.
	Render(100);
	const std::vector<float> out = Render(2);
	// A sound that had ended would give silence, which reads as position 0 and meets the bound
	// below, so this check is what proves the loop.
	EXPECT_TRUE(m_Sound->IsPlaying());
	EXPECT_LT(Position(out, TestQuantum), 2 * TestQuantum + 4);
}

TEST_F(SoundRender, SoundThatOutlivesTheManagerIsDetachedAndIgnoresEveryCall)
{
	Ref<Sound> playing = Play2D(WriteSine("tone.wav", 440.0f, 1.0f));
	Ref<Sound> idle = Manager().LoadSound("tone.wav", 1, nullptr);
	Render(2);
	// Destroys the manager while both references are still held, one sound playing and one never
	// started.
	m_Manager.reset();
	for (Sound* sound : { playing.Raw(), idle.Raw() })
	{
		EXPECT_FALSE(sound->IsLoaded());
		EXPECT_EQ(sound->GetVoice(), nullptr);
		sound->Play();
		sound->SetVolume(0.5f);
		sound->SetPosition(glm::vec3(1.0f));
		sound->SetOutput(nullptr, false);
		EXPECT_FALSE(sound->IsPlaying());
		EXPECT_EQ(sound->GetDirectionToListener(), glm::vec3(0.0f, 0.0f, -1.0f));
	}
	// The last references go after the manager is gone, so the destructors must cope without it as
	// well.
	playing = nullptr;
	idle = nullptr;
}

TEST_F(SoundRender, ClampsPitchAndPan)
{
	Ref<Sound> sound = Manager().LoadSound(WriteSine("tone.wav", 440.0f, 0.1f), 0, nullptr);
	// NaN compares false with everything, so a clamp must be written to catch it; here it has to
	// land on the lower bound.
	const float nan = std::nanf("");
	struct Case { float In, Out; };
	// Pitch is held to 1/16 through 16. Only the first element needs to name Case, as the list's
	// type is deduced from it.
	for (Case c : { Case{ 0.0f, 0.0625f }, { -1.0f, 0.0625f }, { nan, 0.0625f }, { 0.0625f, 0.0625f }, { 1.5f, 1.5f }, { 100.0f, 16.0f } })
	{
		sound->SetPitch(c.In);
		EXPECT_EQ(sound->GetSettings().Pitch, c.Out) << c.In;
	}
	for (Case c : { Case{ -3.0f, -1.0f }, { nan, -1.0f }, { -1.0f, -1.0f }, { 0.25f, 0.25f }, { 2.0f, 1.0f } })
	{
		sound->SetPan(c.In);
		EXPECT_EQ(sound->GetSettings().Pan, c.Out) << c.In;
	}
}

TEST_F(SoundRender, UnloadedSoundWarnsOnceAndIgnoresEveryCall)
{
	// Called before the capture starts, so whatever this call logs stays out of the exact
	// comparison below.
	Manager();
	LeveledLog capture;
	Ref<Sound> sound = Manager().LoadSound("missing.wav", 0, nullptr);
	EXPECT_FALSE(sound->IsLoaded());
	EXPECT_EQ(capture.Lines(), std::vector<std::string>{ "warning [AUDIO] Could not load sound file missing.wav" });

	WriteWav("cut.wav", std::vector<float>{ 1, 2, 3 }, 1);
	std::filesystem::resize_file("cut.wav", 20); // the header is cut short
	EXPECT_FALSE(Manager().LoadSound("cut.wav", 0, nullptr)->IsLoaded());

	sound->Play();
	sound->SetVolume(0.2f);
	sound->SetPitch(3.0f);
	sound->SetPan(0.5f);
	sound->SetLooping(true);
	sound->SetPosition({ 1, 2, 3 });
	sound->SetCone(1, 2, 0.5f);
	sound->Resume();
	EXPECT_FALSE(sound->IsPlaying());
	// The setter does not even store its value on an unloaded sound: the pitch is still the
	// default 1, not 3.
	EXPECT_EQ(sound->GetSettings().Pitch, 1.0f);
	EXPECT_EQ(sound->GetDirectionToListener(), glm::vec3(0, 0, -1));
	EXPECT_EQ(Peak(Render(3)), 0.0f);
}

TEST_F(SoundRender, StreamedSoundPlaysLikeADecodedOne)
{
	WriteSine("tone.wav", 1000.0f, 1.0f);
	Ref<Sound> streamed = Manager().LoadSound("tone.wav", 1, nullptr);
	streamed->SetSpatialization(false);
	streamed->Play();
	// The volume was left alone, so a full-scale sine's RMS of about 0.707 is expected.
	EXPECT_NEAR(Rms(Channel(Render(10), 2, 0, TestQuantum)), 1.0f / std::sqrt(2.0f), 0.01f);
}

// 3D sources: listener at the origin looking down -Z.
class SpatialRender : public SoundRender
{
protected:
	// Returns the loudness of the tone at a position as the sum of both channels' RMS, so tests
	// can compare two placements by ratio. Each call makes a new sound that starts at the
	// beginning of the file, and stops it so that it does not mix into the next call's render.
	float RmsAt(const glm::vec3& position, int32_t model, const glm::vec3& facing = glm::vec3(0, 0, 1), bool cone = false)
	{
		Ref<Sound> sound = Manager().LoadSound("tone.wav", 0, nullptr);
		sound->SetAttenuationModel(model);
		sound->SetMinDistance(1.0f);
		sound->SetMaxDistance(10.0f);
		sound->SetPosition(position);
		sound->SetDirection(facing);
		if (cone)
			sound->SetCone(TestPi * 0.5f, TestPi, 0.25f);
		sound->Play();
		const std::vector<float> out = Render(6);
		sound->Stop();
		return Rms(Channel(out, 2, 0, TestQuantum)) + Rms(Channel(out, 2, 1, TestQuantum));
	}
	void SetUp() override
	{
		SoundRender::SetUp();
		WriteSine("tone.wav", 500.0f, 1.0f);
		Manager().SetListener(glm::vec3(0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0), glm::vec3(0));
	}
};

TEST_F(SpatialRender, DistanceAttenuatesUnderEachModel)
{
	struct Case { int32_t Model; float Ratio; };
	// With a minimum of 1 and a maximum of 10, model 0 ignores distance. Models 1 and 3 match a
	// gain of 1/distance: 1/2 at 2 and 1/4 at 4, ratio 0.5. Model 2 matches a straight fall from 1
	// to 10: 8/9 and 6/9, ratio 0.75.
	for (Case c : { Case{ 0, 1.0f }, { 1, 0.5f }, { 2, 0.75f }, { 3, 0.5f } })
	{
		const float near = RmsAt({ 0, 0, -2 }, c.Model);
		const float far = RmsAt({ 0, 0, -4 }, c.Model);
		// Guards the division below and rules out two silent renders.
		ASSERT_GT(near, 0.1f);
		EXPECT_NEAR(far / near, c.Ratio, 0.01f) << "model " << c.Model;
	}
}

TEST_F(SpatialRender, ConeReducesGainOutsideIt)
{
	const float facing = RmsAt({ 0, 0, -2 }, 0, { 0, 0, 1 }, true);
	// Model 0 and an unchanged position leave the facing as the only difference, so the ratio is
	// the cone's outer gain of 0.25.
	const float away = RmsAt({ 0, 0, -2 }, 0, { 0, 0, -1 }, true);
	EXPECT_NEAR(away / facing, 0.25f, 0.01f);
}

TEST_F(SpatialRender, SourceOnTheLeftIsLouderLeft)
{
	Ref<Sound> sound = Manager().LoadSound("tone.wav", 0, nullptr);
	sound->SetPosition({ -3, 0, 0 });
	sound->Play();
	const std::vector<float> out = Render(6);
	EXPECT_GT(Rms(Channel(out, 2, 0, TestQuantum)), 4.0f * Rms(Channel(out, 2, 1, TestQuantum)));
	// The unit vector from the source at x = -3 to the listener at the origin.
	EXPECT_EQ(sound->GetDirectionToListener(), glm::vec3(1, 0, 0));
}

}
