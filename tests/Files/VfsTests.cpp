/*
 * Checks how VFS chooses between mounted packs and the disk, and how it copies pack entries out to
 * disk. The fixture mounts one scrambled pack beside a few disk files; their non-empty contents
 * start with P: or D:, so the text read back names its source. Tests that read files set
 * LookupOrder first, since one path can answer differently under each order. Paths are relative to
 * the scratch folder, and a pack has to be on disk before MountPack is called for it.
 */
#include "PackWriter.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include "OS/FileSystem.h"
#include "Files/VFS.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

// Turns a null result into nullopt, which keeps "not found" apart from an empty file, and frees
// the array that ReadBytes hands over.
std::optional<std::string> ReadBytes(const VFS& vfs, const std::string& path)
{
	uint64_t size = 0;
	std::unique_ptr<uint8_t[]> data(vfs.ReadBytes(path, size));
	if (!data)
		return std::nullopt;
	return std::string(reinterpret_cast<const char*>(data.get()), size);
}

// One pack and a few disk files: pack only, disk only, both, a size-0 entry over a disk file,
// a size-0 entry alone, and nothing.
class VfsTest : public ScratchFolderTest
{
protected:
	void SetUp() override
	{
		ScratchFolderTest::SetUp();
		PackSpec spec;
		spec.Mode = 4;
		spec.Key = 0x29;
		spec.Entries = {
			{ "pack.txt", "P:pack" },
			{ "both.txt", "P:both" },
			{ "sized0.txt", "" },
			{ "sized0_only.txt", "" },
			{ "sub/dir/file.txt", "P:nested" },
		};
		WritePack("Game.zpk", spec);
		WriteFile("disk.txt", "D:disk");
		WriteFile("both.txt", "D:both");
		WriteFile("sized0.txt", "D:sized0");
		m_Vfs.MountPack("Game.zpk");
		ASSERT_EQ(m_Vfs.GetPacks().size(), 1u);
	}

	VFS m_Vfs;
};

}

TEST_F(VfsTest, SourcesAreAskedInLookupOrder)
{
	struct Case { VfsLookupOrder Order; const char* Path; std::optional<std::string> Expected; };
	const auto packs = VfsLookupOrder::PacksFirst;
	const auto disk = VfsLookupOrder::DiskFirst;
	const auto invalid = VfsLookupOrder(7);
	// A size-0 entry does not count as present, so sized0.txt comes from disk even with packs
	// first, and sized0_only.txt is not found at all. An order outside the enum asks neither
	// source.
	const Case cases[] = {
		{ packs, "pack.txt", "P:pack" },
		{ packs, "disk.txt", "D:disk" },
		{ packs, "both.txt", "P:both" },
		{ packs, "sized0.txt", "D:sized0" },
		{ packs, "sized0_only.txt", std::nullopt },
		{ packs, "none.txt", std::nullopt },
		{ disk, "pack.txt", "P:pack" },
		{ disk, "disk.txt", "D:disk" },
		{ disk, "both.txt", "D:both" },
		{ disk, "sized0.txt", "D:sized0" },
		{ disk, "sized0_only.txt", std::nullopt },
		{ disk, "none.txt", std::nullopt },
		{ invalid, "pack.txt", std::nullopt },
		{ invalid, "disk.txt", std::nullopt },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << int(c.Order) << " " << c.Path);
		m_Vfs.LookupOrder = c.Order;
		EXPECT_EQ(m_Vfs.Exists(c.Path), c.Expected.has_value());
		EXPECT_EQ(ReadBytes(m_Vfs, c.Path), c.Expected);
		EXPECT_EQ(m_Vfs.ReadText(c.Path), c.Expected.value_or(""));
	}

	uint64_t size = 42;
	m_Vfs.LookupOrder = packs;
	EXPECT_EQ(m_Vfs.ReadBytes("none.txt", size), nullptr);
	// Unlike PackFile::ReadBinary, which sets the size to 0, ReadBytes leaves it alone when
	// nothing is found.
	EXPECT_EQ(size, 42u);
}

TEST_F(VfsTest, DiskFirstDoesNotFallBackWhenTheDiskReadFails)
{
	// A folder with the entry's name exists on disk but cannot be read as a file. With the disk
	// first, its existence settles the source, so the pack is not asked after the read fails.
	std::filesystem::create_directory("pack.txt.d");
	PackSpec spec;
	spec.Entries = { { "pack.txt.d", "P:dir" } };
	WritePack("Dir.zpk", spec);
	m_Vfs.MountPack("Dir.zpk");

	m_Vfs.LookupOrder = VfsLookupOrder::DiskFirst;
	EXPECT_EQ(ReadBytes(m_Vfs, "pack.txt.d"), std::nullopt);
	m_Vfs.LookupOrder = VfsLookupOrder::PacksFirst;
	EXPECT_EQ(ReadBytes(m_Vfs, "pack.txt.d"), "P:dir");
}

TEST_F(VfsTest, BackslashesNameTheSameFile)
{
	WriteFile("sub/dir/disk.txt", "D:nested");
	m_Vfs.LookupOrder = VfsLookupOrder::PacksFirst;
	EXPECT_TRUE(m_Vfs.IsInPack("sub\\dir\\file.txt"));
	// PackFile itself does not accept backslashes, so VFS has to turn them into '/' before the
	// lookup. The one leading separator is then dropped as in a direct pack lookup.
	EXPECT_EQ(m_Vfs.LookupPack("\\sub\\dir/file.txt"), m_Vfs.GetPacks()[0].get());
	EXPECT_TRUE(m_Vfs.Exists("sub\\dir\\file.txt"));
	EXPECT_EQ(ReadBytes(m_Vfs, "sub\\dir\\file.txt"), "P:nested");
	EXPECT_EQ(m_Vfs.ReadText("sub\\dir\\file.txt"), "P:nested");
	EXPECT_TRUE(m_Vfs.Exists("sub\\dir\\disk.txt"));
	EXPECT_EQ(m_Vfs.ReadText("sub\\dir\\disk.txt"), "D:nested");
	EXPECT_TRUE(m_Vfs.CopyToDisk("sub\\dir\\file.txt", false));
	EXPECT_EQ(FileSystem::ReadText("sub/dir/file.txt"), "P:nested");
}

TEST_F(VfsTest, CopyToDisk)
{
	m_Vfs.LookupOrder = VfsLookupOrder::PacksFirst;
	// The source must be a pack entry with data: a file that is on disk alone and a size-0 entry
	// both give false.
	EXPECT_FALSE(m_Vfs.CopyToDisk("disk.txt", true));
	EXPECT_FALSE(m_Vfs.CopyToDisk("sized0_only.txt", true));

	EXPECT_TRUE(m_Vfs.CopyToDisk("sub/dir/file.txt", false));
	EXPECT_EQ(FileSystem::ReadText("sub/dir/file.txt"), "P:nested");

	// Already on disk: kept unless asked to overwrite.
	EXPECT_TRUE(m_Vfs.CopyToDisk("both.txt", false));
	EXPECT_EQ(FileSystem::ReadText("both.txt"), "D:both");
	EXPECT_TRUE(m_Vfs.CopyToDisk("both.txt", true));
	EXPECT_EQ(FileSystem::ReadText("both.txt"), "P:both");

	// A file where a parent folder must go.
	PackSpec spec;
	spec.Entries = { { "blocker/x.txt", "X" } };
	WritePack("Blocked.zpk", spec);
	m_Vfs.MountPack("Blocked.zpk");
	WriteFile("blocker", "not a folder");
	EXPECT_FALSE(m_Vfs.CopyToDisk("blocker/x.txt", true));
}

// A copy cut short (a full disk, a crash) is made again from the pack when packs come first,
// through a replace, so a failed copy leaves the file as it was.
TEST_F(VfsTest, ACopyOfAnotherSizeIsMadeAgain)
{
	m_Vfs.LookupOrder = VfsLookupOrder::PacksFirst;
	const std::string whole = "P:" + std::string(100000, 'x');
	PackSpec spec;
	spec.Mode = 2;
	spec.Key = 0x5A;
	spec.Entries = { { "Maps/level.zvtilemap", whole } };
	WritePack("Maps.zpk", spec);
	m_Vfs.MountPack("Maps.zpk");

	// Too short, empty and one byte too long: a size that differs from the entry's 100002 bytes
	// triggers a new copy even without the overwrite flag.
	for (const std::string& damaged : { whole.substr(0, 4096), std::string(), whole + "x" })
	{
		WriteFile("Maps/level.zvtilemap", damaged);
		EXPECT_TRUE(m_Vfs.CopyToDisk("Maps/level.zvtilemap", false));
		EXPECT_EQ(FileSystem::ReadText("Maps/level.zvtilemap"), whole);
	}

	{
		WriteFile("Maps/level.zvtilemap", "cut");
		LogCapture core(Log::GetCoreLogger());
		// 64 KiB is 65536 bytes, less than the 100002 to be written, so the write fails part way.
		FileSizeLimit limit(64 * 1024);
		EXPECT_FALSE(m_Vfs.CopyToDisk("Maps/level.zvtilemap", false));
		EXPECT_TRUE(core.ContainsText("Could not write 'Maps/level.zvtilemap': File too large"));
	}
	EXPECT_EQ(FileSystem::ReadText("Maps/level.zvtilemap"), "cut");
	// The one file left is the old one, so the failed copy left no temporary file behind.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator("Maps"), std::filesystem::directory_iterator()), 1);

	// With the disk first the disk's file is what every read gives: it is left alone.
	m_Vfs.LookupOrder = VfsLookupOrder::DiskFirst;
	EXPECT_TRUE(m_Vfs.CopyToDisk("Maps/level.zvtilemap", false));
	EXPECT_EQ(FileSystem::ReadText("Maps/level.zvtilemap"), "cut");
	// Asked to overwrite, the bytes come from the pack, not from the disk file that reads first.
	EXPECT_TRUE(m_Vfs.CopyToDisk("Maps/level.zvtilemap", true));
	EXPECT_EQ(FileSystem::ReadText("Maps/level.zvtilemap"), whole);
}

TEST_F(VfsTest, CopyToDiskRefusesNamesThatLeaveTheFolder)
{
	std::filesystem::create_directory("work");
	PackSpec spec;
	spec.Entries = { { "../escaped.txt", "E" }, { "a/../../escaped2.txt", "E" }, { "inside/./ok..txt", "OK" } };
	WritePack("work/Evil.zpk", spec);
	// From inside work, an escaping name would land in the scratch folder, where the exists checks
	// below can see it.
	std::filesystem::current_path("work");
	VFS vfs;
	vfs.MountPack("Evil.zpk");
	vfs.LookupOrder = VfsLookupOrder::PacksFirst;

	LogCapture core(Log::GetCoreLogger());
	EXPECT_FALSE(vfs.CopyToDisk("../escaped.txt", true));
	EXPECT_FALSE(vfs.CopyToDisk("a\\..\\..\\escaped2.txt", true));
	// The pack ignores one leading '/', but on disk that would be the root folder.
	EXPECT_FALSE(vfs.CopyToDisk("/" + std::string("../escaped.txt"), true));
	// PackFile logs its reads to this same logger, so three lines for three refusals mean the
	// names are turned down before an entry is read.
	EXPECT_EQ(core.Lines().size(), 3u);
	for (const auto& line : core.Lines())
		EXPECT_NE(line.find("[VFS]"), std::string::npos) << line;
	EXPECT_FALSE(std::filesystem::exists(Folder() / "escaped.txt"));
	EXPECT_FALSE(std::filesystem::exists(Folder() / "escaped2.txt"));

	// Dots within a name and a "." component do not leave the folder, so the check has to compare
	// whole components with ".." instead of searching for two dots.
	EXPECT_TRUE(vfs.CopyToDisk("inside/./ok..txt", false));
	EXPECT_EQ(FileSystem::ReadText("inside/ok..txt"), "OK");
}

TEST_F(VfsTest, AbsoluteEntryNameIsNotWrittenAtTheRoot)
{
	const std::string target = (Folder() / "absolute.txt").string();
	PackSpec spec;
	// The entry lacks the leading '/', which the pack lookup drops from the requested path. The
	// absolute path is therefore found in the pack, and the refusal below has to come from the
	// copy step.
	spec.Entries = { { target.substr(1), "A" } };
	WritePack("Abs.zpk", spec);
	m_Vfs.MountPack("Abs.zpk");
	m_Vfs.LookupOrder = VfsLookupOrder::PacksFirst;

	ASSERT_TRUE(m_Vfs.IsInPack(target));
	EXPECT_FALSE(m_Vfs.CopyToDisk(target, true));
	EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(VfsTest, MountPack)
{
	LogCapture core(Log::GetCoreLogger());
	m_Vfs.MountPack("Missing.zpk");
	EXPECT_EQ(m_Vfs.GetPacks().size(), 1u);
	EXPECT_TRUE(core.Lines().empty());

	// An invalid pack is still listed, after its own error.
	WriteFile("Broken.zpk", "not a pack at all");
	LogCapture client(Log::GetClientLogger());
	m_Vfs.MountPack("Broken.zpk");
	ASSERT_EQ(m_Vfs.GetPacks().size(), 2u);
	EXPECT_TRUE(m_Vfs.GetPacks()[1]->GetEntries().empty());
	EXPECT_EQ(client.Lines(), std::vector<std::string>{ "The ZPK file Broken.zpk is not valid!" });
	// The mount line is logged for a broken pack too, so it does not prove that the pack is
	// usable.
	EXPECT_EQ(core.Lines(), std::vector<std::string>{ "ZPK Broken.zpk mounted." });

	// Mounted twice: listed twice, the first answers.
	m_Vfs.MountPack("Game.zpk");
	ASSERT_EQ(m_Vfs.GetPacks().size(), 3u);
	EXPECT_EQ(m_Vfs.LookupPack("pack.txt"), m_Vfs.GetPacks()[0].get());
}

TEST_F(VfsTest, FirstMountedPackWins)
{
	PackSpec spec;
	spec.Entries = { { "pack.txt", "second" }, { "only2.txt", "2" } };
	WritePack("Second.zpk", spec);
	m_Vfs.MountPack("Second.zpk");
	m_Vfs.LookupOrder = VfsLookupOrder::PacksFirst;
	EXPECT_EQ(m_Vfs.ReadText("pack.txt"), "P:pack");
	EXPECT_EQ(m_Vfs.ReadText("only2.txt"), "2");
}

TEST_F(VfsTest, ResolvePath)
{
	WriteFile("data/a.txt", "a");
	// Folders of a mount point are tried in order: /Game/a.txt fails in missing and is found in
	// data.
	VFS vfs({ { "Game", { "missing", "data" } }, { "Empty", {} } });

	std::string out = "untouched";
	EXPECT_FALSE(vfs.ResolvePath("", out));
	EXPECT_EQ(out, "untouched");

	EXPECT_TRUE(vfs.ResolvePath("//Game/a.txt", out));
	EXPECT_EQ(out, "data/a.txt");

	out = "untouched";
	// A known mount point without the file leaves out unchanged, in contrast to the unknown and
	// folderless ones below.
	EXPECT_FALSE(vfs.ResolvePath("/Game/b.txt", out));
	EXPECT_EQ(out, "untouched");

	// No such mount point, or one without folders: the path is itself.
	EXPECT_FALSE(vfs.ResolvePath("/Empty/a.txt", out));
	EXPECT_EQ(out, "/Empty/a.txt");
	EXPECT_TRUE(vfs.ResolvePath("data", out));
	EXPECT_EQ(out, "data");
	EXPECT_TRUE(vfs.DiskExists("data/a.txt"));
	EXPECT_FALSE(vfs.DiskExists("data/b.txt"));
}

TEST(VfsInstance, InitializeStartsDiskFirst)
{
	LogCapture core(Log::GetCoreLogger());
	// The capture has to exist by now, since Initialize logs its line straight away.
	VFS::Initialize();
	EXPECT_EQ(VFS::Get().LookupOrder, VfsLookupOrder::DiskFirst);
	EXPECT_TRUE(VFS::Get().GetPacks().empty());
	EXPECT_EQ(core.Lines(), std::vector<std::string>{ "VFS Initialized." });
}
