/*
 * Gathers physical and virtual memory figures from sysconf, getrlimit and /proc, and writes them
 * to the core log. GetMemoryInfo reads the figures, with fallbacks where a source may give
 * nothing; MemoryInfo::Log turns them into text through FormatByteSize. The formatter works in one
 * shared buffer without a lock, so calls to it must not overlap.
 */
#include "Core/SystemInfo.h"
#include "Core/Log.h"

#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Zelvane {

namespace {
	constexpr size_t ByteSizeBufferSize = 10240;
	// Only the main thread formats sizes, during start-up.
	char* s_ByteSizeBuffer = new char[ByteSizeBufferSize];

	// A "Key:   1234 kB" line of a /proc file, in bytes; 0 when absent.
	uint64_t ReadProcKilobytes(const char* path, const std::string& key)
	{
		std::ifstream in(path);
		std::string line;
		while (std::getline(in, line))
		{
			// The colon must follow the key directly, so a longer name with the same start is
			// passed over. "VmSize:   1234 kB" gives 1234 * 1024 = 1263616.
			if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() || line[key.size()] != ':')
				continue;
			std::istringstream fields(line.substr(key.size() + 1));
			uint64_t kilobytes = 0;
			fields >> kilobytes;
			return kilobytes * 1024;
		}
		return 0;
	}

	// The end of the main stack mapping lies at the top of the user address space.
	uint64_t UserAddressSpaceSize()
	{
		std::ifstream in("/proc/self/maps");
		std::string line;
		while (std::getline(in, line))
		{
			if (line.find("[stack]") == std::string::npos)
				continue;
			const size_t dash = line.find('-');
			if (dash == std::string::npos)
				break;
			const uint64_t end = std::stoull(line.substr(dash + 1), nullptr, 16);
			// Rounds up to a power of two: an end of 0x7ffd12345000 gives 0x800000000000, which is
			// 2^47.
			return std::bit_ceil(end);
		}
		return uint64_t(1) << 47;
	}

	uint64_t TotalAddressSpace()
	{
		rlimit limit{};
		// A finite RLIMIT_AS caps what the process may map, so it takes precedence over the
		// address space size.
		if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
			return limit.rlim_cur;
		return UserAddressSpaceSize();
	}
}

SystemInfo& SystemInfo::Get()
{
	static SystemInfo instance;
	return instance;
}

MemoryInfo SystemInfo::GetMemoryInfo() const
{
	MemoryInfo info;
	const uint64_t pageSize = uint64_t(sysconf(_SC_PAGESIZE));
	info.TotalPhysical = uint64_t(sysconf(_SC_PHYS_PAGES)) * pageSize;
	info.AvailablePhysical = ReadProcKilobytes("/proc/meminfo", "MemAvailable");
	// 0 means the line was not found; the free page count then stands in, which leaves out
	// reclaimable cache.
	if (info.AvailablePhysical == 0)
		info.AvailablePhysical = uint64_t(sysconf(_SC_AVPHYS_PAGES)) * pageSize;

	info.TotalVirtual = TotalAddressSpace();
	const uint64_t used = ReadProcKilobytes("/proc/self/status", "VmSize");
	// The subtraction is unsigned and would wrap to a huge value if use exceeded the total.
	info.AvailableVirtual = info.TotalVirtual > used ? info.TotalVirtual - used : 0;
	return info;
}

void MemoryInfo::Log(const MemoryInfo& info)
{
	const std::string availablePhysical = FormatByteSize(int64_t(info.AvailablePhysical));
	const std::string totalPhysical = FormatByteSize(int64_t(info.TotalPhysical));
	const std::string availableVirtual = FormatByteSize(int64_t(info.AvailableVirtual));
	const std::string totalVirtual = FormatByteSize(int64_t(info.TotalVirtual));
	ZV_CORE_INFO("");
	ZV_CORE_INFO("Memory Info:");
	ZV_CORE_INFO("\tPhysical Memory (Avail/Total): {0}/{1}", availablePhysical, totalPhysical);
	ZV_CORE_INFO("\tVirtual Memory  (Avail/Total): {0}/{1}", availableVirtual, totalVirtual);
	ZV_CORE_INFO("");
}

std::string FormatByteSize(int64_t bytes)
{
	const float value = float(bytes);
	constexpr float KB = 1024.0f, MB = KB * 1024.0f, GB = MB * 1024.0f;
	std::memset(s_ByteSizeBuffer, 0, ByteSizeBufferSize);
	// The comparisons are strict, so exactly 1048576 bytes print as "1024.00 KB"; negative counts
	// fall through to bytes.
	if (value > GB)
		std::snprintf(s_ByteSizeBuffer, ByteSizeBufferSize, "%.2f GB", value / GB);
	else if (value > MB)
		std::snprintf(s_ByteSizeBuffer, ByteSizeBufferSize, "%.2f MB", value / MB);
	else if (value > KB)
		std::snprintf(s_ByteSizeBuffer, ByteSizeBufferSize, "%.2f KB", value / KB);
	else
		std::snprintf(s_ByteSizeBuffer, ByteSizeBufferSize, "%.2f bytes", value);
	// The returned std::string copies the text, so the next call may overwrite the buffer.
	return s_ByteSizeBuffer;
}

}
