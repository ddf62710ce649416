#include "AudioTestSupport.h"

#include "Audio/AudioDecoder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

class AudioDecoderTest : public ScratchFolderTest {};

// What the process writes to its standard error while the capture lives.
class StderrCapture
{
public:
	StderrCapture() : m_Saved(::dup(2))
	{
		const int file = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
		::dup2(file, 2);
		::close(file);
	}
	~StderrCapture() { Restore(); }
	std::string Text()
	{
		Restore();
		std::ifstream file("stderr.txt", std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(file), {});
	}

private:
	void Restore()
	{
		if (m_Saved < 0)
			return;
		::dup2(m_Saved, 2);
		::close(m_Saved);
		m_Saved = -1;
	}
	int m_Saved;
};

}

// An MP3 whose Xing header no longer matches its size (bytes added at its end, as a cut or
// joined download leaves it): the decoder library's warning went straight to stderr. The file
// decodes whole, in both modes, and nothing reaches stderr.
TEST_F(AudioDecoderTest, Mp3DecodesWithoutWritingToStderr)
{
	SF_INFO info{};
	info.samplerate = 44100;
	info.channels = 1;
	info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
	SNDFILE* file = sf_open("tone.mp3", SFM_WRITE, &info);
	ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
	const std::vector<float> written = Generate(44100, 1, [](uint32_t n) { return 0.5f * std::sin(2.0f * TestPi * 441.0f * n / 44100.0f); });
	sf_writef_float(file, written.data(), sf_count_t(written.size()));
	sf_close(file);
	std::ofstream("tone.mp3", std::ios::binary | std::ios::app) << std::string(4000, '\0');

	StderrCapture capture;
	AudioDecoder decoded;
	ASSERT_TRUE(decoded.Open("tone.mp3", false));
	EXPECT_EQ(decoded.GetChannels(), 1u);
	EXPECT_EQ(decoded.GetSampleRate(), 44100u);
	std::vector<float> whole(50000);
	whole.resize(decoded.Read(whole.data(), uint32_t(whole.size())));

	AudioDecoder streamed;
	ASSERT_TRUE(streamed.Open("tone.mp3", true));
	std::vector<float> first(1000), again(1000);
	ASSERT_EQ(streamed.Read(first.data(), 1000), 1000u);
	streamed.Rewind();
	ASSERT_EQ(streamed.Read(again.data(), 1000), 1000u);
	EXPECT_EQ(again, first);
	uint32_t frames = 1000;
	for (uint32_t read; (read = streamed.Read(again.data(), 1000)) > 0;)
		frames += read;

	EXPECT_EQ(capture.Text(), "");
	EXPECT_EQ(whole.size(), 44100u) << "gapless: the frames that were written";
	EXPECT_EQ(frames, 44100u);
	EXPECT_EQ(std::vector<float>(whole.begin(), whole.begin() + 1000), first);
	EXPECT_NEAR(Rms(whole), 0.5f / std::sqrt(2.0f), 0.02f);
}
