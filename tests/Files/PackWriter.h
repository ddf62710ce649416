#pragma once

// Test-only writer of ZPK packs, including damaged ones. The player never writes packs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Zelvane::Testing {

struct PackEntrySpec
{
	PackEntrySpec(std::string name, std::string data) : Name(std::move(name)), Data(std::move(data)) {}

	std::string Name;
	std::string Data;
	std::optional<uint32_t> Offset; // stored instead of the real data offset
	std::optional<uint32_t> Size;   // stored instead of the real data size
};

struct PackSpec
{
	std::string Magic = "PCKF";
	float Version = 0.1f;
	uint8_t Mode = 0;
	uint8_t Key = 0;
	std::vector<PackEntrySpec> Entries;
	std::optional<uint32_t> DirectoryOffset; // stored instead of the real one
	std::optional<std::string> Directory;    // plain directory bytes used instead of the built one
};

// Scrambles one run as the format stores it; the key starts at `key`.
std::string Scramble(const std::string& plain, uint8_t mode, uint8_t key);

// Little-endian u32 as four bytes, for hand-made directories.
std::string U32(uint32_t value);

std::string BuildPack(const PackSpec& spec);
void WriteFile(const std::string& path, const std::string& bytes);
void WritePack(const std::string& path, const PackSpec& spec);

// Packs every file under gameFolder into a pack at packPath, named by its path relative to the
// folder with '/' separators, in name order.
void WriteGamePack(const std::filesystem::path& gameFolder, const std::filesystem::path& packPath);

}
