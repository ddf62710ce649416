/*
 * Shared tools for audio tests: they make test signals as WAV files, render the engine's output
 * into memory and measure it. AudioRenderTest prepares a scratch folder and the disk driver,
 * creates its manager on the first Manager call and hands back interleaved samples from Render.
 * Channel then picks one side of them, and Rms, Peak, Frequency and Db turn it into numbers to
 * compare. LeveledLog does the same for log lines.
 */
#pragma once

#include "Audio/AudioManager.h"
#include "Core/Log.h"
#include "support/ScratchFolder.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zelvane::Testing {

constexpr uint32_t TestRate = 48000;
// 480 frames, or 10 ms; tests convert between quanta and frames with this.
constexpr uint32_t TestQuantum = TestRate / 100;
constexpr float TestPi = 3.14159265358979f;

// SDL's disk driver writes to the null device as fast as it is fed; with a lockstep engine the
// test decides when each quantum is mixed, so the output is exact.
inline void UseDiskAudioDriver()
{
	// SDL reads these when audio starts, so they must be set before a manager is created. The last
	// argument overwrites values from the environment.
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
	setenv("SDL_DISKAUDIODELAY", "0", 1);
}

inline AudioManagerConfig LockstepConfig(uint32_t channels = 2, bool hrtf = true)
{
	AudioManagerConfig config;
	config.Engine = { channels, TestRate, true };
	config.UseHrtf = hrtf;
	return config;
}

// Writes interleaved f32 frames as a float WAV file.
inline void WriteWav(const std::string& path, const std::vector<float>& samples, uint32_t channels, uint32_t rate = TestRate)
{
	SF_INFO info{};
	info.samplerate = static_cast<int>(rate);
	info.channels = static_cast<int>(channels);
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
	// A fatal assertion returns from this helper only; the calling test runs on, with the failure
	// recorded.
	ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
	// The count is in frames, not samples: 960 stereo samples are 480 frames.
	sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
	sf_close(file);
}

inline std::vector<float> Generate(uint32_t frames, uint32_t channels, const std::function<float(uint32_t frame)>& fn)
{
	// Widened before multiplying, so that a long signal with many channels can't overflow 32 bits.
	std::vector<float> samples(size_t(frames) * channels);
	for (uint32_t frame = 0; frame < frames; ++frame)
		for (uint32_t c = 0; c < channels; ++c)
			samples[size_t(frame) * channels + c] = fn(frame);
	return samples;
}

inline std::string WriteSine(const std::string& path, float frequency, float seconds, uint32_t channels = 1, float amplitude = 1.0f)
{
	// The length is cut to whole frames, so 0.5 seconds give 24000. Every channel holds the same
	// signal.
	WriteWav(path, Generate(static_cast<uint32_t>(seconds * TestRate), channels,
		[&](uint32_t n) { return amplitude * std::sin(2.0f * TestPi * frequency * n / TestRate); }), channels);
	return path;
}

// One channel of interleaved output, from frame first on.
inline std::vector<float> Channel(const std::vector<float>& out, uint32_t channels, uint32_t channel, size_t first = 0)
{
	std::vector<float> result;
	// The start skips whole frames: with two channels, channel 1 and first 480, reading begins at
	// index 961 and takes every second sample.
	for (size_t i = first * channels + channel; i < out.size(); i += channels)
		result.push_back(out[i]);
	return result;
}

inline float Rms(const std::vector<float>& samples)
{
	// Summed in double, since adding many small squares in float would lose precision.
	double sum = 0.0;
	for (float s : samples)
		sum += double(s) * s;
	return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / samples.size()));
}

inline float Peak(const std::vector<float>& samples)
{
	float peak = 0.0f;
	for (float s : samples)
		peak = std::max(peak, std::abs(s));
	return peak;
}

// Frequency from upward zero crossings.
inline float Frequency(const std::vector<float>& samples, uint32_t rate = TestRate)
{
	int crossings = 0;
	size_t first = 0, last = 0;
	for (size_t i = 1; i < samples.size(); ++i)
		if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
		{
			if (crossings == 0)
				first = i;
			last = i;
			++crossings;
		}
	// N crossings span N - 1 periods. Crossings at 48, 96 and 144 at 48000 Hz give 2 * 48000 / 96
	// = 1000 Hz. Fewer than two span no period, so the result is 0.
	return crossings < 2 ? 0.0f : (crossings - 1) * float(rate) / float(last - first);
}

// The core logger's lines as "level message", while it lives.
class LeveledLog
{
public:
	// The ring keeps the last 256 messages; older ones are overwritten and no longer found by
	// Contains.
	LeveledLog() : m_Sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256))
	{
		// The empty line ending lets Contains compare whole lines without a trailing newline.
		m_Sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%l %v", spdlog::pattern_time_type::local, ""));
		Log::GetCoreLogger()->sinks().push_back(m_Sink);
	}
	// The sink is removed by pointer, so other sinks added in the meantime stay.
	~LeveledLog() { std::erase(Log::GetCoreLogger()->sinks(), m_Sink); }
	std::vector<std::string> Lines() const { return m_Sink->last_formatted(); }
	bool Contains(const std::string& line) const
	{
		const auto lines = Lines();
		return std::find(lines.begin(), lines.end(), line) != lines.end();
	}

private:
	std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_Sink;
};

// The floor keeps silence finite: a ratio of 0 gives -240 dB instead of minus infinity.
inline float Db(float ratio) { return 20.0f * std::log10(std::max(ratio, 1e-12f)); }

// A fresh lockstep manager per test, in its own scratch folder.
class AudioRenderTest : public ScratchFolderTest
{
protected:
	void SetUp() override
	{
		ScratchFolderTest::SetUp();
		UseDiskAudioDriver();
	}
	void TearDown() override
	{
		// The manager goes before the scratch folder whose files it may have loaded.
		m_Manager.reset();
		ScratchFolderTest::TearDown();
	}

	AudioManager& Manager(const AudioManagerConfig& config = LockstepConfig())
	{
		// Only the first call in a test uses its config; later calls return the existing manager
		// and ignore theirs.
		if (!m_Manager)
			m_Manager = std::make_unique<AudioManager>(config);
		return *m_Manager;
	}

	std::vector<float> Render(uint32_t quanta)
	{
		std::vector<float> out;
		// Manager must have been called before, as this uses m_Manager directly.
		m_Manager->GetEngine().Render(quanta, out);
		return out;
	}

	std::unique_ptr<AudioManager> m_Manager;
};

}
