#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;
typedef struct mpg123_handle_struct mpg123_handle;

namespace Zelvane {

// Reads an audio file as interleaved f32 frames: MPEG audio (MP3) through libmpg123, kept quiet
// (its warnings would go to stderr past the logger), the rest through libsndfile (WAV, FLAC,
// Ogg Vorbis, Opus). Decode mode reads the whole file into memory at open; stream mode reads from
// the file as frames are asked for.
class AudioDecoder
{
public:
	static constexpr uint32_t MaxChannels = 8;
	static constexpr uint32_t MinSampleRate = 1000;
	static constexpr uint32_t MaxSampleRate = 384000;
	// Decoding stops here rather than exhausting memory on a file that claims more.
	static constexpr uint64_t MaxDecodedSamples = uint64_t(1) << 26; // 256 MiB of samples

	AudioDecoder() = default;
	~AudioDecoder();
	AudioDecoder(const AudioDecoder&) = delete;
	AudioDecoder& operator=(const AudioDecoder&) = delete;

	bool Open(const std::string& path, bool stream);
	void Close();

	// Up to frameCount frames into out (channels x frameCount floats); fewer only at the end.
	uint32_t Read(float* out, uint32_t frameCount);
	void Rewind();
	// Decode mode: the next frameCount frames where they lie in memory, advancing past them;
	// null (and nothing read) when fewer remain or the file is streamed.
	const float* ReadInPlace(uint32_t frameCount);

	bool IsOpen() const { return m_Open; }
	uint32_t GetChannels() const { return m_Channels; }
	uint32_t GetSampleRate() const { return m_SampleRate; }

private:
	bool OpenSoundFile(const std::string& path);
	bool OpenMpeg(const std::string& path);
	bool TakeFormat(int channels, long sampleRate);
	uint32_t ReadFromFile(float* out, uint32_t frameCount);
	void CloseFile();

	// One of the two in stream mode, and while decode mode reads; null otherwise.
	SNDFILE* m_File = nullptr;
	mpg123_handle* m_Mpeg = nullptr;
	std::vector<float> m_Samples; // decode mode only
	uint64_t m_Cursor = 0;        // frame position in decode mode
	uint32_t m_Channels = 0;
	uint32_t m_SampleRate = 0;
	bool m_Open = false;
};

}
