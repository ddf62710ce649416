// libFuzzer target for sound files: the input becomes a file that the decoder reads whole and
// streamed, and that a Sound plays for two quanta on a lockstep engine.
//
// Input: [flags] [body ...]
//   flags bit 0: the body is the whole file
//   otherwise the body follows a WAV header whose format tag, channel count, rate and sample
//   width come from the first six body bytes, so most inputs reach the sample decoding

#include "Audio/AudioDecoder.h"
#include "Audio/AudioEngine.h"
#include "Audio/Sound.h"
#include "Core/Log.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Zelvane;

namespace {

int s_File = -1;
std::string s_Path;
std::unique_ptr<AudioEngine> s_Engine;

void Put16(std::vector<uint8_t>& out, uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); }
void Put32(std::vector<uint8_t>& out, uint32_t v) { Put16(out, uint16_t(v)); Put16(out, uint16_t(v >> 16)); }

std::vector<uint8_t> MakeFile(const uint8_t* data, size_t size)
{
	if (data[0] & 1)
		return std::vector<uint8_t>(data + 1, data + size);
	if (size < 7)
		return {};
	static const uint16_t tags[] = { 1, 3, 6, 7, 2, 0x11, 0xFFFE };
	const uint16_t tag = tags[data[1] % 7];
	const uint16_t channels = uint16_t(1 + data[2] % 8);
	const uint32_t rate = 8000u * (1 + data[3] % 12);
	const uint16_t bits = uint16_t(8 * (1 + data[4] % 4));
	const uint16_t align = uint16_t(channels * bits / 8);
	const size_t bodySize = size - 7;
	std::vector<uint8_t> file;
	file.insert(file.end(), { 'R', 'I', 'F', 'F' });
	Put32(file, uint32_t(36 + bodySize) ^ (data[5] & 0x0F)); // sizes are sometimes wrong
	file.insert(file.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
	Put32(file, 16);
	Put16(file, tag);
	Put16(file, channels);
	Put32(file, rate);
	Put32(file, rate * align);
	Put16(file, align);
	Put16(file, bits);
	file.insert(file.end(), { 'd', 'a', 't', 'a' });
	Put32(file, data[6] & 1 ? 0xFFFFFFFFu : uint32_t(bodySize));
	file.insert(file.end(), data + 7, data + size);
	return file;
}

void ReadAll(bool stream)
{
	AudioDecoder decoder;
	if (!decoder.Open(s_Path, stream))
		return;
	std::vector<float> frames(size_t(4096) * decoder.GetChannels());
	for (int pass = 0; pass < 2; ++pass)
	{
		uint64_t total = 0;
		while (uint32_t read = decoder.Read(frames.data(), 4096))
			if ((total += read) > (uint64_t(1) << 24))
				break;
		decoder.Rewind();
	}
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
	setenv("SDL_DISKAUDIODELAY", "0", 1);
	s_File = memfd_create("zelvane-sound-fuzz", 0);
	if (s_File < 0)
		std::abort();
	s_Path = "/proc/self/fd/" + std::to_string(s_File);
	s_Engine = std::make_unique<AudioEngine>();
	if (!s_Engine->Init({ 2, 48000, true }))
		std::abort();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	const std::vector<uint8_t> file = MakeFile(data, size);
	if (ftruncate(s_File, 0) != 0 || pwrite(s_File, file.data(), file.size(), 0) != ssize_t(file.size()))
		std::abort();

	ReadAll(false);
	ReadAll(true);
	for (uint32_t flags : { SoundLoadDecode, SoundLoadStream })
	{
		Ref<Sound> sound = Ref<Sound>::Create(s_Engine.get(), s_Path, flags, nullptr);
		sound->SetLooping(data[0] & 2);
		sound->SetPitch(data[0] & 4 ? 16.0f : 1.0f);
		sound->SetSpatialization(data[0] & 8);
		sound->Play();
		std::vector<float> out;
		s_Engine->Render(2, out);
	}
	return 0;
}
