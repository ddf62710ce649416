#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Zelvane {

// The first 16 bytes of a ZPK file, as stored.
struct PackFileHeader
{
	char Magic[4] = {};
	float Version = 0.0f;
	uint32_t DirectoryOffset = 0;
	uint8_t ScrambleMode = 0;
	uint8_t Key = 0;
	uint8_t Reserved[2] = {};
};
static_assert(sizeof(PackFileHeader) == 16);

struct PackFileEntry
{
	std::string Name;
	uint32_t DataOffset = 0;
	uint32_t DataSize = 0;
};

// A read-only ZPK pack. The header and directory are read once at construction; every
// entry read opens the file again, so one pack may be read from several threads.
class PackFile
{
public:
	explicit PackFile(const std::string& path);

	bool Contains(std::string_view name) const;
	PackFileEntry FindEntry(std::string_view name) const;
	// The entry's unscrambled bytes (new[], the caller deletes them), or null with size 0.
	uint8_t* ReadBinary(const std::string& name, uint32_t& outSize) const;
	std::string ReadText(const std::string& name) const;

	const std::vector<PackFileEntry>& GetEntries() const { return m_Entries; }
	bool IsOpen() const { return m_Open; }

	// Undoes one scrambled run in place; the key starts at `key` for every run.
	static void Unscramble(uint8_t* data, size_t size, uint8_t mode, uint8_t key);

private:
	bool ReadHeader();
	void ReadDirectory();
	bool ParseDirectory(const uint8_t* data, uint64_t size);
	const PackFileEntry* Lookup(std::string_view name) const;
	void ReportError(const std::string& text) const;

	std::string m_Path;
	PackFileHeader m_Header;
	std::vector<PackFileEntry> m_Entries;
	bool m_Open = false;
};

}
