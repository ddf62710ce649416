// libFuzzer target for the pack reader. Most inputs become a pack with a valid magic, so the
// fuzzer spends its time in the directory and entry code; flag bit 0 hands over raw bytes.
//
// Input: [flags] [mode] [key] [directory offset, u16] [body ...]
//   flags bit 0: the rest of the input is the whole file
//   flags bit 1: version 0.11 instead of 0.1

#include "Files/PackFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace Zelvane;

namespace {

// The pack lives in a memory file that the reader reopens through /proc, so no disk is touched.
int s_File = -1;
std::string s_Path;

std::vector<uint8_t> MakeFile(const uint8_t* data, size_t size)
{
	const uint8_t flags = data[0];
	if (flags & 1)
		return std::vector<uint8_t>(data + 1, data + size);
	if (size < 5)
		return {};

	std::vector<uint8_t> file(16, 0);
	std::memcpy(file.data(), "PCKF", 4);
	const float version = (flags & 2) ? 0.11f : 0.1f;
	std::memcpy(file.data() + 4, &version, 4);
	const uint32_t directoryOffset = 16u + uint32_t(data[3] | (data[4] << 8));
	std::memcpy(file.data() + 8, &directoryOffset, 4);
	file[12] = data[1] % 6; // 5 stands for every mode outside the format
	file[13] = data[2];
	file.insert(file.end(), data + 5, data + size);
	return file;
}

void Check(bool condition, const char* what)
{
	if (!condition)
	{
		std::fprintf(stderr, "invariant broken: %s\n", what);
		std::abort();
	}
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	s_File = memfd_create("zelvane-pack", 0);
	if (s_File < 0)
		std::abort();
	s_Path = "/proc/self/fd/" + std::to_string(s_File);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	const std::vector<uint8_t> file = MakeFile(data, size);
	if (ftruncate(s_File, 0) != 0 || pwrite(s_File, file.data(), file.size(), 0) != ssize_t(file.size()))
		std::abort();

	const PackFile pack(s_Path);
	if (!pack.IsOpen())
		Check(pack.GetEntries().empty(), "a closed pack has no entries");

	size_t checked = 0;
	for (const PackFileEntry& entry : pack.GetEntries())
	{
		if (++checked > 64)
			break;
		const PackFileEntry found = pack.FindEntry(entry.Name);
		Check(pack.Contains(entry.Name) == (found.DataSize != 0), "Contains agrees with FindEntry");

		uint32_t length = 0;
		uint8_t* bytes = pack.ReadBinary(entry.Name, length);
		Check(bytes ? length == found.DataSize : length == 0, "ReadBinary size");
		const bool inside = uint64_t(found.DataOffset) + found.DataSize <= file.size();
		Check(!bytes || inside, "only data inside the file is read");
		delete[] bytes;
		// ReadText drops one leading '/' before ReadBinary drops its own, so it reads the
		// entry that ReadBinary finds for the name without its first '/'.
		const std::string_view textTarget = std::string_view(entry.Name).substr(entry.Name.starts_with('/') ? 1 : 0);
		uint32_t textLength = 0;
		delete[] pack.ReadBinary(std::string(textTarget), textLength);
		const std::string text = pack.ReadText(entry.Name);
		Check(text.size() == textLength, "ReadText size");
	}
	return 0;
}
