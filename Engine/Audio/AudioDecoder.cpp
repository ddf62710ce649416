#include "Audio/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace Zelvane {

AudioDecoder::~AudioDecoder()
{
	Close();
}

bool AudioDecoder::Open(const std::string& path, bool stream)
{
	Close();
	SF_INFO info{};
	SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
	if (!file)
		return false;
	if (info.channels <= 0 || static_cast<uint32_t>(info.channels) > MaxChannels
		|| info.samplerate < static_cast<int>(MinSampleRate) || info.samplerate > static_cast<int>(MaxSampleRate))
	{
		sf_close(file);
		return false;
	}
	// Integer sources come out in [-1, 1); float files are clipped instead of blowing up the mix.
	sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
	sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
	m_Channels = static_cast<uint32_t>(info.channels);
	m_SampleRate = static_cast<uint32_t>(info.samplerate);

	if (stream)
	{
		m_File = file;
		m_Open = true;
		return true;
	}

	// The header's frame count is not trusted for the allocation: read in chunks to the end.
	constexpr sf_count_t ChunkFrames = 16384;
	std::vector<float> chunk(ChunkFrames * m_Channels);
	for (;;)
	{
		const sf_count_t read = sf_readf_float(file, chunk.data(), ChunkFrames);
		if (read <= 0)
			break;
		const size_t samples = static_cast<size_t>(read) * m_Channels;
		if (m_Samples.size() + samples > MaxDecodedSamples)
			break;
		m_Samples.insert(m_Samples.end(), chunk.begin(), chunk.begin() + samples);
		if (read < ChunkFrames)
			break;
	}
	sf_close(file);
	m_Samples.shrink_to_fit();
	m_Open = true;
	return true;
}

void AudioDecoder::Close()
{
	if (m_File)
		sf_close(m_File);
	m_File = nullptr;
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
	if (m_File)
	{
		const sf_count_t read = sf_readf_float(m_File, out, frameCount);
		return read > 0 ? static_cast<uint32_t>(read) : 0;
	}
	const uint64_t totalFrames = m_Samples.size() / m_Channels;
	const uint64_t available = totalFrames - std::min(m_Cursor, totalFrames);
	const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(available, frameCount));
	if (frames > 0)
		std::memcpy(out, m_Samples.data() + m_Cursor * m_Channels, size_t(frames) * m_Channels * sizeof(float));
	m_Cursor += frames;
	return frames;
}

const float* AudioDecoder::ReadInPlace(uint32_t frameCount)
{
	if (!m_Open || m_File || frameCount == 0 || m_Cursor + frameCount > m_Samples.size() / m_Channels)
		return nullptr;
	const float* frames = m_Samples.data() + m_Cursor * m_Channels;
	m_Cursor += frameCount;
	return frames;
}

void AudioDecoder::Rewind()
{
	if (m_File)
		sf_seek(m_File, 0, SEEK_SET);
	m_Cursor = 0;
}

}
