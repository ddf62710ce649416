#pragma once

#include <cstdint>
#include <string>

namespace Zelvane {

// Memory figures in bytes, taken once at start-up for the system-information banner.
struct MemoryInfo
{
	uint64_t AvailablePhysical = 0;
	uint64_t TotalPhysical = 0;
	uint64_t AvailableVirtual = 0;
	uint64_t TotalVirtual = 0;

	static void Log(const MemoryInfo& info);
};

class SystemInfo
{
public:
	static SystemInfo& Get();

	// Physical memory from the kernel; the virtual figures are this process's address space.
	MemoryInfo GetMemoryInfo() const;
};

// "1.50 KB", "1024.00 bytes": two decimals, the largest unit the count exceeds.
std::string FormatByteSize(int64_t bytes);

}
