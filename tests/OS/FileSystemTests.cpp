#include "Files/PackWriter.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include "OS/FileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

class FileSystemTest : public ScratchFolderTest {};

// The names in the test's folder: what a replace leaves behind besides its target.
std::vector<std::string> FolderNames()
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator("."))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

}

TEST_F(FileSystemTest, ReadBytes)
{
	WriteFile("empty", "");
	WriteFile("data", std::string("ab\0c", 4));
	std::filesystem::create_directory("folder");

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
		uint32_t length = c.Length;
		std::unique_ptr<uint8_t[]> data(FileSystem::ReadRange("ten", c.Offset, length));
		SCOPED_TRACE(testing::Message() << c.Offset << "+" << c.Length);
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
	EXPECT_EQ(state.use_count(), 3);
	FileSystem::ClearChangeListeners();
	EXPECT_EQ(state.use_count(), 1);
	EXPECT_EQ(*state, 0);
}

// Whatever step fails, the target holds the old or the new bytes, never a mix, no temporary file
// stays, and the error names the file and the reason.
TEST_F(FileSystemTest, AFailedReplaceLeavesTheOldFileOrTheNewOne)
{
	const std::string fresh(200000, 'n');
	struct Case { ReplaceStep Step; bool NewInPlace; };
	const Case cases[] = {
		{ ReplaceStep::Open, false },
		{ ReplaceStep::Write, false },
		{ ReplaceStep::SyncFile, false },
		{ ReplaceStep::Rename, false },
		{ ReplaceStep::SyncFolder, true }, // renamed already; only its durability is in doubt
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(int(c.Step));
		WriteFile("target.bin", "old contents");
		LogCapture core(Log::GetCoreLogger());
		FileSystem::FailNextReplace(c.Step, EIO);
		EXPECT_FALSE(FileSystem::WriteReplacing("target.bin", fresh));
		EXPECT_EQ(FileSystem::ReadText("target.bin"), c.NewInPlace ? fresh : "old contents");
		EXPECT_EQ(FolderNames(), std::vector<std::string>{ "target.bin" });
		EXPECT_EQ(core.Messages(), (std::vector<LogCapture::Message>{ { spdlog::level::err, "Could not write 'target.bin': Input/output error" } }));
	}

	// The injected failure is used up: the next replace goes through and keeps the file's mode.
	::chmod("target.bin", 0640);
	EXPECT_TRUE(FileSystem::WriteReplacing("target.bin", "second"));
	EXPECT_EQ(FileSystem::ReadText("target.bin"), "second");
	struct stat info {};
	ASSERT_EQ(::stat("target.bin", &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0640u);
	EXPECT_TRUE(FileSystem::WriteReplacing("new.bin", ""));
	ASSERT_EQ(::stat("new.bin", &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// Real failures: a full disk (a file-size limit) part way through the bytes, a folder where the
// file should be, and a folder that does not exist.
TEST_F(FileSystemTest, ReplaceFailuresOfTheSystemKeepTheOldFile)
{
	WriteFile("target.bin", "old contents");
	std::filesystem::create_directories("folder/inside");
	LogCapture core(Log::GetCoreLogger());
	{
		FileSizeLimit limit(64 * 1024);
		EXPECT_FALSE(FileSystem::WriteReplacing("target.bin", std::string(200000, 'n')));
	}
	EXPECT_FALSE(FileSystem::WriteReplacing("folder", "bytes"));
	EXPECT_FALSE(FileSystem::WriteReplacing("missing/file.bin", "bytes"));

	EXPECT_EQ(FileSystem::ReadText("target.bin"), "old contents");
	EXPECT_TRUE(std::filesystem::is_directory("folder/inside"));
	EXPECT_EQ(FolderNames(), (std::vector<std::string>{ "folder", "target.bin" }));
	EXPECT_EQ(core.Lines(), (std::vector<std::string>{ "Could not write 'target.bin': File too large",
		"Could not write 'folder': Is a directory", "Could not write 'missing/file.bin': No such file or directory" }));
}

// A replace killed midway leaves its temporary file, named "<target>.XXXXXX.zvtmp", and the old
// target. The first replace of a later run in that folder removes such files older than the run,
// one info line each, and leaves a fresh one and every other file.
TEST_F(FileSystemTest, AReplaceKilledMidwayLeavesATemporaryFileThatALaterRunRemoves)
{
	WriteFile("scene.zelvane", "old contents");
	const pid_t child = ::fork();
	ASSERT_GE(child, 0);
	if (child == 0)
	{
		FileSystem::WriteReplacing("scene.zelvane", std::string(size_t(256) << 20, 'n'));
		::_exit(0);
	}
	std::string temporary;
	for (int i = 0; i < 5000 && temporary.empty(); i++)
	{
		for (const std::string& name : FolderNames())
			if (name != "scene.zelvane")
				temporary = name;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	::kill(child, SIGKILL);
	int status = 0;
	ASSERT_EQ(::waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFSIGNALED(status)) << "the write finished before it was killed";
	ASSERT_FALSE(temporary.empty());
	EXPECT_TRUE(temporary.starts_with("scene.zelvane.")) << temporary;
	EXPECT_TRUE(temporary.ends_with(".zvtmp")) << temporary;
	EXPECT_EQ(temporary.size(), std::string("scene.zelvane.XXXXXX.zvtmp").size());
	EXPECT_TRUE(FileSystem::IsReplaceTemporary(temporary));
	EXPECT_EQ(FileSystem::ReadText("scene.zelvane"), "old contents");

	// As a file of an earlier run, beside a fresh one of this run and a file of another kind.
	const auto earlier = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
	std::filesystem::last_write_time(temporary, earlier);
	WriteFile("other.bin.Fr35hh.zvtmp", "this run's");
	WriteFile("notes.zvtmp", "mine");
	std::filesystem::last_write_time("notes.zvtmp", earlier);
	LogCapture core(Log::GetCoreLogger());
	EXPECT_TRUE(FileSystem::WriteReplacing("scene.zelvane", "new contents"));
	EXPECT_EQ(FolderNames(), (std::vector<std::string>{ "notes.zvtmp", "other.bin.Fr35hh.zvtmp", "scene.zelvane" }));
	ASSERT_EQ(core.Messages().size(), 1u);
	EXPECT_EQ(core.Messages()[0].Level, spdlog::level::info);
	EXPECT_EQ(core.Messages()[0].Text,
		"[FileSystem] Removed '" + (Folder() / temporary).string() + "', the temporary file of a write that did not finish");
}
