/*
 * Tests the Linux file reading functions on small files in a scratch folder, and the removal of
 * change listeners. The whole-file and range readers hand back a new array that the caller owns,
 * and null means failure, so an empty result and a failed one stay distinct. The text reader
 * returns an empty string in both cases.
 */
#include "PackWriter.h"
#include "support/ScratchFolder.h"

#include "Platform/Linux/FileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

class FileSystemTest : public ScratchFolderTest {};

}

TEST_F(FileSystemTest, ReadBytes)
{
	WriteFile("empty", "");
	// The explicit length keeps the zero byte; a plain literal would end at "ab".
	WriteFile("data", std::string("ab\0c", 4));
	std::filesystem::create_directory("folder");

	// Starts at 99 so that a size of 0 afterwards proves the function wrote it.
	uint64_t size = 99;
	std::unique_ptr<uint8_t[]> empty(FileSystem::ReadBytes("empty", size));
	EXPECT_NE(empty, nullptr);
	EXPECT_EQ(size, 0u);

	std::unique_ptr<uint8_t[]> data(FileSystem::ReadBytes("data", size));
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(data.get()), size), std::string("ab\0c", 4));

	for (const char* path : { "missing", "folder" })
	{
		size = 99;
		EXPECT_EQ(FileSystem::ReadBytes(path, size), nullptr) << path;
		EXPECT_EQ(size, 0u) << path;
	}
}

TEST_F(FileSystemTest, ReadRange)
{
	WriteFile("ten", "0123456789");
	// A Length of 0 asks for everything from Offset to the end, and an Expected without a value
	// stands for a null result.
	struct Case { uint32_t Offset; uint32_t Length; std::optional<std::string> Expected; };
	const Case cases[] = {
		{ 0, 0, "0123456789" },
		{ 4, 0, "456789" },
		{ 10, 0, "" }, // at the end: an empty buffer, not null
		{ 11, 0, std::nullopt },
		{ 4, 6, "456789" },
		{ 4, 7, std::nullopt },
		{ 10, 1, std::nullopt },
		{ 0, 0xFFFFFFFF, std::nullopt }, // refused before a 4 GiB buffer is made
	};
	for (const Case& c : cases)
	{
		// The length is passed by reference and holds the number of bytes read afterwards, so each
		// case works on a copy: { 4, 0 } comes back as 6.
		uint32_t length = c.Length;
		std::unique_ptr<uint8_t[]> data(FileSystem::ReadRange("ten", c.Offset, length));
		SCOPED_TRACE(testing::Message() << c.Offset << "+" << c.Length);
		// Stops at a mismatch, since the comparison below dereferences Expected whenever data was
		// returned. On the ten-byte file, 4 + 6 just fits and 4 + 7 does not.
		ASSERT_EQ(data != nullptr, c.Expected.has_value());
		if (data)
		{
			EXPECT_EQ(std::string(reinterpret_cast<char*>(data.get()), length), *c.Expected);
		}
	}
	uint32_t length = 0;
	EXPECT_EQ(FileSystem::ReadRange("missing", 0, length), nullptr);
}

TEST_F(FileSystemTest, ReadTextKeepsZeroBytes)
{
	WriteFile("text", std::string("x\0y\0", 4));
	EXPECT_EQ(FileSystem::ReadText("text"), std::string("x\0y\0", 4));
	// A missing file gives the same result as an empty one, so callers cannot tell them apart
	// here.
	EXPECT_EQ(FileSystem::ReadText("missing"), "");
}

TEST_F(FileSystemTest, ReadFullyNeedsEveryByte)
{
	WriteFile("four", "abcd");
	char buffer[16] = {};
	EXPECT_FALSE(FileSystem::ReadFully(-1, buffer, 4));

	const int fd = ::open("four", O_RDONLY);
	ASSERT_GE(fd, 0);
	EXPECT_FALSE(FileSystem::ReadFully(fd, nullptr, 4));
	EXPECT_FALSE(FileSystem::ReadFully(fd, buffer, -1));
	EXPECT_TRUE(FileSystem::ReadFully(fd, buffer, 0));
	// Reading moves the descriptor's position, so the order of these calls matters: after three of
	// the four bytes, the final request for two must fail.
	EXPECT_TRUE(FileSystem::ReadFully(fd, buffer, 3));
	EXPECT_EQ(std::string(buffer, 3), "abc");
	// One byte is left: asking for more is what a file that shrank looks like.
	EXPECT_FALSE(FileSystem::ReadFully(fd, buffer, 2));
	::close(fd);
}

// A sysfs attribute claims 4096 bytes and delivers a few: the same as a file that shrank
// between the size query and the read.
TEST(FileSystemShortFile, ReadsThatEndEarlyGiveNothing)
{
	const char* path = "/sys/devices/system/cpu/online";
	std::error_code error;
	// The error is read after file_size has set it. Systems without this file, or with another
	// reported size, skip the test.
	if (std::filesystem::file_size(path, error) != 4096 || error)
		GTEST_SKIP() << path << " does not report 4096 bytes here";

	uint64_t size = 99;
	EXPECT_EQ(FileSystem::ReadBytes(path, size), nullptr);
	EXPECT_EQ(size, 0u);
	EXPECT_EQ(FileSystem::ReadText(path), "");
}

TEST(FileSystemChangeListeners, ClearDestroysTheStoredCallbacks)
{
	auto state = std::make_shared<int>(0);
	FileSystem::AddChangeListener([state](const FileSystemChangedEvent&) { ++*state; });
	FileSystem::AddChangeListener([state](const FileSystemChangedEvent&) { ++*state; });
	// One reference is held here and one by each of the two stored callbacks. Back at 1 after
	// clearing, the count shows that the captures were destroyed, not merely that the listeners
	// went quiet.
	EXPECT_EQ(state.use_count(), 3);
	FileSystem::ClearChangeListeners();
	EXPECT_EQ(state.use_count(), 1);
	// Neither adding nor clearing may call a listener.
	EXPECT_EQ(*state, 0);
}
