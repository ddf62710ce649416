#include "Files/PackFile.h"

#include "Core/Log.h"
#include "OS/FileSystem.h"
#include "Utils/BinaryReader.h"

#include <bit>
#include <cstring>
#include <memory>

namespace Zelvane {

namespace {

	constexpr uint8_t HighestScrambleMode = 4;
	// Name length, data offset and data size: the least an entry occupies.
	constexpr uint64_t MinEntrySize = 12;

	std::string_view WithoutLeadingSlash(std::string_view name)
	{
		if (!name.empty() && name.front() == '/')
			name.remove_prefix(1);
		return name;
	}

	uint8_t RotateRight(uint8_t value) { return uint8_t((value >> 1) | (value << 7)); }

}

PackFile::PackFile(const std::string& path)
	: m_Path(path)
{
	if (!ReadHeader())
		return;
	m_Open = true;
	ReadDirectory();
}

void PackFile::ReportError(const std::string& text) const
{
	ZV_ERROR("{}", text);
	ZV_CONSOLE_ERROR("{}", text);
}

bool PackFile::ReadHeader()
{
	uint32_t length = sizeof(PackFileHeader);
	std::unique_ptr<uint8_t[]> bytes(FileSystem::ReadRange(m_Path, 0, length));
	if (bytes)
		std::memcpy(&m_Header, bytes.get(), sizeof(PackFileHeader));

	if (!bytes || std::memcmp(m_Header.Magic, "PCKF", 4) != 0)
	{
		ReportError(fmt::format("The ZPK file {0} is not valid!", m_Path));
		return false;
	}
	// Written so that a NaN version counts as newer, not as accepted.
	if (!(m_Header.Version <= 0.1f))
	{
		ReportError(fmt::format("The ZPK file {0} is a newer than supported version!", m_Path));
		return false;
	}
	// Modes above 4 are outside the format; their runs could not be undone.
	if (m_Header.ScrambleMode > HighestScrambleMode)
	{
		ReportError(fmt::format("The ZPK file {0} is not valid!", m_Path));
		return false;
	}
	return true;
}

void PackFile::ReadDirectory()
{
	uint32_t length = 0;
	std::unique_ptr<uint8_t[]> run(FileSystem::ReadRange(m_Path, m_Header.DirectoryOffset, length));
	bool parsed = false;
	if (run)
	{
		Unscramble(run.get(), length, m_Header.ScrambleMode, m_Header.Key);
		parsed = ParseDirectory(run.get(), length);
	}
	if (!parsed)
	{
		m_Open = false;
		m_Entries.clear();
		ReportError(fmt::format("The directory structure for the file {0} cannot be read.", m_Path));
	}
}

// An entry whose data lies outside the file stays listed: its read gives null, and the
// other entries of the pack stay readable.
bool PackFile::ParseDirectory(const uint8_t* data, uint64_t size)
{
	BinaryReader reader(data, size_t(size));
	uint32_t count = 0;
	if (!reader.Read(count) || !reader.FitsRecords(count, MinEntrySize))
		return false;

	std::vector<PackFileEntry> entries;
	entries.reserve(count);
	for (uint32_t i = 0; i < count; i++)
	{
		PackFileEntry entry;
		if (!reader.ReadString(entry.Name) || !reader.Read(entry.DataOffset) || !reader.Read(entry.DataSize))
			return false;
		entries.push_back(std::move(entry));
	}
	m_Entries = std::move(entries);
	return true;
}

const PackFileEntry* PackFile::Lookup(std::string_view name) const
{
	name = WithoutLeadingSlash(name);
	for (const PackFileEntry& entry : m_Entries)
	{
		if (entry.Name == name)
			return &entry;
	}
	return nullptr;
}

bool PackFile::Contains(std::string_view name) const
{
	const PackFileEntry* entry = Lookup(name);
	return entry && entry->DataSize != 0;
}

PackFileEntry PackFile::FindEntry(std::string_view name) const
{
	const PackFileEntry* entry = Lookup(name);
	return entry ? *entry : PackFileEntry{};
}

uint8_t* PackFile::ReadBinary(const std::string& name, uint32_t& outSize) const
{
	ZV_CORE_INFO("Reading {} as binary", name);
	outSize = 0;
	const PackFileEntry* entry = Lookup(name);
	if (!entry || entry->DataSize == 0)
		return nullptr;

	// Refused before allocating when the entry's data lies outside the file.
	uint32_t length = entry->DataSize;
	uint8_t* data = FileSystem::ReadRange(m_Path, entry->DataOffset, length);
	if (!data)
		return nullptr;
	Unscramble(data, length, m_Header.ScrambleMode, m_Header.Key);
	outSize = length;
	return data;
}

std::string PackFile::ReadText(const std::string& name) const
{
	ZV_CORE_INFO("Reading {} as text", name);
	uint32_t size = 0;
	std::unique_ptr<uint8_t[]> data(ReadBinary(std::string(WithoutLeadingSlash(name)), size));
	if (!data)
		return {};
	return std::string(reinterpret_cast<const char*>(data.get()), size);
}

void PackFile::Unscramble(uint8_t* data, size_t size, uint8_t mode, uint8_t key)
{
	switch (mode)
	{
	case 1:
		for (size_t i = 0; i < size; i++)
			data[i] = uint8_t(data[i] - key);
		break;
	case 2:
		for (size_t i = 0; i < size; i++)
			data[i] ^= key;
		break;
	case 3:
		// Each stored byte is the key of the next one.
		for (size_t i = 0; i < size; i++)
		{
			const uint8_t stored = data[i];
			data[i] = uint8_t(stored ^ key);
			key = stored;
		}
		break;
	case 4:
	{
		// Rotating an 8-bit key repeats after eight bytes: XOR whole words with the cycle.
		uint8_t cycle[8];
		for (uint8_t& k : cycle)
		{
			k = key;
			key = RotateRight(key);
		}
		uint64_t pattern = 0;
		std::memcpy(&pattern, cycle, sizeof(pattern));
		size_t i = 0;
		for (; i + sizeof(pattern) <= size; i += sizeof(pattern))
		{
			uint64_t word;
			std::memcpy(&word, data + i, sizeof(word));
			word ^= pattern;
			std::memcpy(data + i, &word, sizeof(word));
		}
		for (; i < size; i++)
			data[i] ^= cycle[i % 8];
		break;
	}
	default:
		break;
	}
}

}
