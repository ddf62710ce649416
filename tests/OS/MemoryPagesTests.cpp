#include "OS/MemoryPages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace Zelvane;

namespace {
	constexpr size_t Pages = 64;

	// How many pages of a mapping are resident.
	size_t ResidentPages(void* mapping, size_t size)
	{
		const size_t page = size_t(sysconf(_SC_PAGESIZE));
		std::vector<unsigned char> resident((size + page - 1) / page);
		if (mincore(mapping, size, resident.data()) != 0)
			return 0;
		size_t count = 0;
		for (unsigned char flags : resident)
			count += flags & 1;
		return count;
	}
}

TEST(MemoryPagesTest, FreshPagesAreMappedInAndWrittenPagesKeepTheirBytes)
{
	const size_t page = size_t(sysconf(_SC_PAGESIZE));
	const size_t size = Pages * page;
	void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(mapping, MAP_FAILED);
	auto* bytes = static_cast<uint8_t*>(mapping);
	// Some pages written before, one only read (the shared zero page): all must keep what they hold.
	for (size_t i = 0; i < 8; i++)
		std::memset(bytes + i * 3 * page, int(0x40 + i), page);
	volatile uint8_t read = bytes[40 * page];
	(void)read;
	ASSERT_LT(ResidentPages(mapping, size), Pages);

	// From inside the first page to inside the last: only the whole pages between are asked for.
	ASSERT_TRUE(MemoryPages::PopulateWritable(bytes + 100, size - 200));
	EXPECT_EQ(ResidentPages(bytes + page, size - 2 * page), Pages - 2);
	for (size_t i = 0; i < 8; i++)
		EXPECT_EQ(bytes[i * 3 * page + page / 2], uint8_t(0x40 + i)) << "page " << i * 3;
	EXPECT_EQ(bytes[40 * page], 0);
	EXPECT_EQ(bytes[41 * page + 7], 0);
	munmap(mapping, size);
}

TEST(MemoryPagesTest, RangesWithoutAWholePageAreRefused)
{
	const size_t page = size_t(sysconf(_SC_PAGESIZE));
	std::vector<uint8_t> small(page, 1);
	EXPECT_FALSE(MemoryPages::PopulateWritable(nullptr, 4 * page));
	EXPECT_FALSE(MemoryPages::PopulateWritable(small.data(), 0));
	EXPECT_FALSE(MemoryPages::PopulateWritable(small.data() + 1, page - 2)) << "no whole page inside";
	EXPECT_EQ(small[0], 1);
}
