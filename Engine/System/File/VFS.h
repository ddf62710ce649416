#pragma once

#include <cstdint>
#include <string>

namespace Zelvane {

enum class VfsLookupOrder : int32_t
{
	PacksFirst = 0,
	DiskFirst = 1,
};

// Process-wide view of the mounted pack files and the disk.
class VFS
{
public:
	static void Initialize();
	static VFS& Get();

	void MountPack(const std::string& path);
	bool Exists(const std::string& path);
	// The whole file; the caller frees it with delete[]. Null when no source has it.
	uint8_t* ReadBytes(const std::string& path, uint64_t& outSize);
	std::string ReadText(const std::string& path);

	VfsLookupOrder LookupOrder = VfsLookupOrder::DiskFirst;
};

}
