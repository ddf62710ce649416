/*
 * Assembles ZPK packs in memory, sound or damaged, and writes them to disk. BuildPack leaves room
 * for the 16-byte header, appends each entry's scrambled data, then the scrambled directory, and
 * fills the header in last because the directory offset is known by then. The key restarts for
 * each run. Numbers are copied in host byte order, so the format's little-endian layout needs a
 * little-endian host.
 */
#include "PackWriter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Zelvane::Testing {

std::string Scramble(const std::string& plain, uint8_t mode, uint8_t key)
{
	std::string stored(plain.size(), '\0');
	for (size_t i = 0; i < plain.size(); i++)
	{
		const uint8_t p = uint8_t(plain[i]);
		uint8_t s = p;
		switch (mode)
		{
		case 0: s = p; break;
		case 1: s = uint8_t(p + key); break;
		case 2: s = uint8_t(p ^ key); break;
		// The stored byte becomes the next key, so key 0x10 turns 0x30, 0x10 into 0x20, 0x30.
		case 3: s = uint8_t(p ^ key); key = s; break;
		// The cast drops the bits shifted above the byte: 0x81 gives 0x40 | 0x4080, which becomes
		// 0xC0.
		case 4: s = uint8_t(p ^ key); key = uint8_t((key >> 1) | (key << 7)); break;
		default: s = key; break; // not a format mode: only for packs that must be refused
		}
		stored[i] = char(s);
	}
	return stored;
}

std::string U32(uint32_t value)
{
	std::string bytes(4, '\0');
	std::memcpy(bytes.data(), &value, 4);
	return bytes;
}

std::string BuildPack(const PackSpec& spec)
{
	std::string file(16, '\0');
	std::string directory = U32(uint32_t(spec.Entries.size()));
	for (const PackEntrySpec& entry : spec.Entries)
	{
		const uint32_t offset = uint32_t(file.size());
		file += Scramble(entry.Data, spec.Mode, spec.Key);
		directory += U32(uint32_t(entry.Name.size())) + entry.Name;
		// An override changes the stored number alone; the data stays at its real place, so other
		// entries keep their offsets.
		directory += U32(entry.Offset.value_or(offset));
		directory += U32(entry.Size.value_or(uint32_t(entry.Data.size())));
	}

	const uint32_t directoryOffset = uint32_t(file.size());
	file += Scramble(spec.Directory.value_or(directory), spec.Mode, spec.Key);

	// A magic shorter than four bytes leaves zeros behind it and a longer one is cut.
	std::memcpy(file.data(), spec.Magic.data(), std::min<size_t>(spec.Magic.size(), 4));
	std::memcpy(file.data() + 4, &spec.Version, 4);
	const uint32_t storedOffset = spec.DirectoryOffset.value_or(directoryOffset);
	std::memcpy(file.data() + 8, &storedOffset, 4);
	file[12] = char(spec.Mode);
	file[13] = char(spec.Key);
	return file;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
	const std::filesystem::path parent = std::filesystem::path(path).parent_path();
	if (!parent.empty())
		std::filesystem::create_directories(parent);
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), std::streamsize(bytes.size()));
	if (!out)
		throw std::runtime_error("cannot write " + path);
}

void WritePack(const std::string& path, const PackSpec& spec)
{
	WriteFile(path, BuildPack(spec));
}

void WriteGamePack(const std::filesystem::path& gameFolder, const std::filesystem::path& packPath)
{
	// Mode and key stay 0, so game packs hold their files as plain bytes.
	PackSpec pack;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(gameFolder))
	{
		if (!entry.is_regular_file())
			continue;
		std::ifstream file(entry.path(), std::ios::binary);
		std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		pack.Entries.emplace_back(std::filesystem::relative(entry.path(), gameFolder).generic_string(), std::move(data));
	}
	// A fixed order keeps the pack the same from run to run.
	std::sort(pack.Entries.begin(), pack.Entries.end(), [](const PackEntrySpec& a, const PackEntrySpec& b) { return a.Name < b.Name; });
	WritePack(packPath.string(), pack);
}

}
