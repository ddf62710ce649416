/*
 * Checks how byte counts are turned into text and how the machine's memory figures are read and
 * logged, the latter by searching the core log file.
 */
#include "Core/SystemInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Zelvane;

TEST(FormatByteSize, PicksTheLargestUnitTheCountExceeds)
{
	// A unit is left only when the count is strictly above 1024 of it: 1024 stays in bytes, while
	// 1025 / 1024 prints as 1.00 KB. GB is the last unit, so 3 * 2^39 bytes print as 1536.00 GB.
	const std::pair<int64_t, const char*> cases[] = {
		{0, "0.00 bytes"},
		{1024, "1024.00 bytes"},
		{1025, "1.00 KB"},
		{1536, "1.50 KB"},
		{1048576, "1024.00 KB"},
		{1048577, "1.00 MB"},
		{int64_t(8) << 30, "8.00 GB"},
		{int64_t(3) << 39, "1536.00 GB"},
	};
	for (auto [bytes, text] : cases)
		EXPECT_EQ(FormatByteSize(bytes), text) << bytes;
}

TEST(SystemInfo, MemoryFiguresAreConsistentAndLogged)
{
	const MemoryInfo info = SystemInfo::Get().GetMemoryInfo();
	EXPECT_GT(info.TotalPhysical, 0u);
	EXPECT_GT(info.AvailablePhysical, 0u);
	EXPECT_LE(info.AvailablePhysical, info.TotalPhysical);
	EXPECT_GT(info.TotalVirtual, info.AvailableVirtual);
	EXPECT_GT(info.AvailableVirtual, 0u);

	// Invented figures that make each logged number predictable, in the order available and total
	// physical, then available and total virtual.
	MemoryInfo::Log({1536, 8ull << 30, 1048577, 1024});
	std::ifstream in("logs/Zelvane.log");
	std::stringstream log;
	log << in.rdbuf();
	// An empty message ends its line at once; the bracket opens the next record.
	EXPECT_NE(log.str().find("[info] ZELVANE: \n"
		"[") , std::string::npos);
	EXPECT_NE(log.str().find("] [info] ZELVANE: Memory Info:\n"), std::string::npos);
	EXPECT_NE(log.str().find("] [info] ZELVANE: \tPhysical Memory (Avail/Total): 1.50 KB/8.00 GB\n"), std::string::npos);
	EXPECT_NE(log.str().find("] [info] ZELVANE: \tVirtual Memory  (Avail/Total): 1.00 MB/1024.00 bytes\n"), std::string::npos);
}
