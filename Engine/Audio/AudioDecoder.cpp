/*
 * Decodes audio files to float frames through one of two libraries, chosen by the file's first
 * bytes. Open takes the format from the library, then either keeps the handle for streaming or
 * drains the file into memory and closes it. From then on an open handle means streaming and none
 * means memory, and Read, ReadInPlace and Rewind branch on that. The cursor counts frames, not
 * samples, and matters only for memory.
 */
#include "Audio/AudioDecoder.h"

#include "OS/FileSystem.h"

#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Zelvane {

namespace {

	// An ID3v2 tag, or the sync word of an MPEG audio frame whose layer is set (ADTS, with the
	// same sync, has none).
	bool IsMpegAudio(const std::string& path)
	{
		uint32_t length = 3;
		const std::unique_ptr<uint8_t[]> head(FileSystem::ReadRange(path, 0, length));
		if (!head)
			return false;
		// The second byte holds the rest of the sync in its top three bits and the layer in mask
		// 0x06: 0xFB gives 0x02 and passes, while the ADTS byte 0xF1 gives 0 and goes to
		// libsndfile.
		return (head[0] == 'I' && head[1] == 'D' && head[2] == '3') || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0);
	}

}

AudioDecoder::~AudioDecoder()
{
	Close();
}

bool AudioDecoder::Open(const std::string& path, bool stream)
{
	Close();
	if (!(IsMpegAudio(path) ? OpenMpeg(path) : OpenSoundFile(path)))
		return false;
	m_Open = true;
	if (stream)
		return true;

	// The header's frame count is not trusted for the allocation: read in chunks to the end.
	constexpr uint32_t ChunkFrames = 16384;
	std::vector<float> chunk(ChunkFrames * m_Channels);
	for (;;)
	{
		const uint32_t read = ReadFromFile(chunk.data(), ChunkFrames);
		if (read == 0)
			break;
		const size_t samples = static_cast<size_t>(read) * m_Channels;
		// A chunk that would cross the limit is dropped whole and the clip ends there, with Open
		// still succeeding. In stereo a chunk is 32,768 samples, so 2,048 chunks fit, about 11.6
		// minutes at 48 kHz.
		if (m_Samples.size() + samples > MaxDecodedSamples)
			break;
		m_Samples.insert(m_Samples.end(), chunk.begin(), chunk.begin() + samples);
		if (read < ChunkFrames)
			break;
	}
	// CloseFile rather than Close: the samples and format must stay, and the null handles are what
	// send Read to memory.
	CloseFile();
	m_Samples.shrink_to_fit();
	return true;
}

bool AudioDecoder::TakeFormat(int channels, long sampleRate)
{
	// Nothing is stored unless both values pass, so an open decoder has a nonzero channel count,
	// which the divisions in Read and ReadInPlace rely on.
	if (channels <= 0 || static_cast<uint32_t>(channels) > MaxChannels || sampleRate < long(MinSampleRate) || sampleRate > long(MaxSampleRate))
		return false;
	m_Channels = static_cast<uint32_t>(channels);
	m_SampleRate = static_cast<uint32_t>(sampleRate);
	return true;
}

bool AudioDecoder::OpenSoundFile(const std::string& path)
{
	// Zeroed because libsndfile wants the format field at 0 when opening for reading.
	SF_INFO info{};
	m_File = sf_open(path.c_str(), SFM_READ, &info);
	if (!m_File || !TakeFormat(info.channels, info.samplerate))
	{
		CloseFile();
		return false;
	}
	// Integer sources come out in [-1, 1); float files are clipped instead of blowing up the mix.
	sf_command(m_File, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
	sf_command(m_File, SFC_SET_CLIPPING, nullptr, SF_TRUE);
	return true;
}

bool AudioDecoder::OpenMpeg(const std::string& path)
{
	int error = MPG123_OK;
	m_Mpeg = mpg123_new(nullptr, &error);
	if (!m_Mpeg)
		return false;
	mpg123_param(m_Mpeg, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_GAPLESS, 0.0);
	long rate = 0;
	int channels = 0, encoding = 0;
	if (mpg123_open(m_Mpeg, path.c_str()) != MPG123_OK || mpg123_getformat(m_Mpeg, &rate, &channels, &encoding) != MPG123_OK
		|| !TakeFormat(channels, rate))
	{
		CloseFile();
		return false;
	}
	// One output format for the whole stream: frames of another are an error, not a new layout.
	mpg123_format_none(m_Mpeg);
	mpg123_format(m_Mpeg, rate, channels, MPG123_ENC_FLOAT_32);
	return true;
}

uint32_t AudioDecoder::ReadFromFile(float* out, uint32_t frameCount)
{
	if (m_File)
	{
		const sf_count_t read = sf_readf_float(m_File, out, frameCount);
		return read > 0 ? static_cast<uint32_t>(read) : 0;
	}
	if (!m_Mpeg)
		return 0;
	const size_t frameBytes = size_t(m_Channels) * sizeof(float);
	const size_t wanted = size_t(frameCount) * frameBytes;
	size_t total = 0;
	bool formatTold = false;
	while (total < wanted)
	{
		size_t done = 0;
		const int result = mpg123_read(m_Mpeg, reinterpret_cast<unsigned char*>(out) + total, wanted - total, &done);
		// Counted before the result is checked, since the last read can deliver bytes together
		// with the end-of-stream code.
		total += done;
		// The format is told once, before the first frames.
		if (result == MPG123_NEW_FORMAT && !formatTold)
		{
			formatTold = true;
			continue;
		}
		if (result != MPG123_OK || done == 0)
			break;
	}
	// Bytes to whole frames: stereo takes 8 bytes a frame, so 4,096 bytes are 512 frames.
	return static_cast<uint32_t>(total / frameBytes);
}

void AudioDecoder::CloseFile()
{
	if (m_File)
		sf_close(m_File);
	if (m_Mpeg)
		mpg123_delete(m_Mpeg);
	m_File = nullptr;
	m_Mpeg = nullptr;
}

void AudioDecoder::Close()
{
	CloseFile();
	m_Samples.clear();
	m_Cursor = 0;
	m_Channels = 0;
	m_SampleRate = 0;
	m_Open = false;
}

uint32_t AudioDecoder::Read(float* out, uint32_t frameCount)
{
	if (!m_Open || frameCount == 0)
		return 0;
	if (m_File || m_Mpeg)
		return ReadFromFile(out, frameCount);
	const uint64_t totalFrames = m_Samples.size() / m_Channels;
	// With 1,000 frames held and the cursor at 900, a request for 256 copies 100, and the next one
	// returns 0.
	const uint64_t available = totalFrames - std::min(m_Cursor, totalFrames);
	const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(available, frameCount));
	if (frames > 0)
		std::memcpy(out, m_Samples.data() + m_Cursor * m_Channels, size_t(frames) * m_Channels * sizeof(float));
	m_Cursor += frames;
	return frames;
}

const float* AudioDecoder::ReadInPlace(uint32_t frameCount)
{
	if (!m_Open || m_File || m_Mpeg || frameCount == 0 || m_Cursor + frameCount > m_Samples.size() / m_Channels)
		return nullptr;
	// Points into m_Samples, so it holds only until the next Close or Open.
	const float* frames = m_Samples.data() + m_Cursor * m_Channels;
	m_Cursor += frameCount;
	return frames;
}

void AudioDecoder::Rewind()
{
	if (m_File)
		sf_seek(m_File, 0, SEEK_SET);
	if (m_Mpeg)
		mpg123_seek(m_Mpeg, 0, SEEK_SET);
	m_Cursor = 0;
}

}
