/*
 * Checks the ZPK reader against packs that the PackWriter helpers build in a scratch folder, and
 * the unscrambling step against byte tables worked by hand. A typical test fills a PackSpec,
 * writes it, opens a PackFile on it and compares entries, contents and log lines. Log captures are
 * created before the PackFile they watch, so messages logged while it opens are caught. Pack names
 * are relative, so the fixture's scratch folder has to be the working directory.
 */
#include "PackWriter.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include "Files/PackFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

// ReadBinary hands over an array the caller must delete, which unique_ptr does here. Null becomes
// "<null>" so that a refused read shows in a comparison, and the explicit size keeps embedded zero
// bytes.
std::string Read(const PackFile& pack, const std::string& name)
{
	uint32_t size = 0;
	std::unique_ptr<uint8_t[]> data(pack.ReadBinary(name, size));
	if (!data)
		return "<null>";
	return std::string(reinterpret_cast<const char*>(data.get()), size);
}

std::string Bytes(std::initializer_list<int> values)
{
	std::string bytes;
	for (int v : values)
		bytes += char(v);
	return bytes;
}

// 37 is odd, so i * 37 + 11 modulo 256 takes each byte value once before repeating: 11, 48, 85 and
// so on. A length of 256 or more therefore covers the whole byte range.
std::string AllByteValues(size_t length)
{
	std::string bytes(length, '\0');
	for (size_t i = 0; i < length; i++)
		bytes[i] = char((i * 37 + 11) & 0xFF);
	return bytes;
}

class PackFileTest : public ScratchFolderTest {};

}

TEST(PackFileUnscramble, KnownRuns)
{
	struct Case { uint8_t Mode; uint8_t Key; std::string Stored; std::string Plain; };
	// Both columns are written out rather than made with Scramble, so an error shared by writer
	// and reader would still show. Mode 1 subtracts the key and wraps, 0x02 - 3 = 0xFF. The
	// all-zero runs of mode 4 expose the key itself as it rotates right.
	const Case cases[] = {
		{ 0, 0x5A, Bytes({ 1, 2, 3 }), Bytes({ 1, 2, 3 }) },
		// Key 0 leaves modes 1, 2 and 4 plain; mode 3 keeps only its first byte.
		{ 1, 0, Bytes({ 9, 8, 7 }), Bytes({ 9, 8, 7 }) },
		{ 2, 0, Bytes({ 9, 8, 7 }), Bytes({ 9, 8, 7 }) },
		{ 4, 0, Bytes({ 9, 8, 7 }), Bytes({ 9, 8, 7 }) },
		{ 3, 0, Bytes({ 0x09, 0x08, 0x07 }), Bytes({ 0x09, 0x08 ^ 0x09, 0x07 ^ 0x08 }) },
		{ 1, 3, Bytes({ 0x02, 0x10 }), Bytes({ 0xFF, 0x0D }) },
		{ 2, 0xF0, Bytes({ 0x0F, 0xF0 }), Bytes({ 0xFF, 0x00 }) },
		// Mode 3: the first byte uses the key, every later one the stored byte before it.
		{ 3, 0x10, Bytes({ 0x20, 0x30, 0x40 }), Bytes({ 0x30, 0x10, 0x70 }) },
		// Mode 4 from key 0x01: 0x01, 0x80, 0x40, 0x20, ... over more than one 8-byte cycle.
		{ 4, 0x01, std::string(11, '\0'), Bytes({ 0x01, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x80, 0x40 }) },
		{ 4, 0x81, std::string(3, '\0'), Bytes({ 0x81, 0xC0, 0x60 }) },
	};
	for (const Case& c : cases)
	{
		std::string run = c.Stored;
		PackFile::Unscramble(reinterpret_cast<uint8_t*>(run.data()), run.size(), c.Mode, c.Key);
		EXPECT_EQ(run, c.Plain) << "mode " << int(c.Mode) << " key " << int(c.Key);
	}
}

TEST_F(PackFileTest, EveryModeAndKeyReadsBackWithTheKeyRestartedPerRun)
{
	const std::string big = AllByteValues(1000);
	for (uint8_t mode = 0; mode <= 4; mode++)
	{
		// Rotation leaves 0x00 and 0xFF unchanged, so mode 4 acts like mode 2 for them; 0x01 and
		// 0xA7 make its key move.
		for (uint8_t key : { 0x00, 0x01, 0xA7, 0xFF })
		{
			PackSpec spec;
			spec.Mode = mode;
			spec.Key = key;
			spec.Entries = { { "Scenes/Main.zelvane", "Scene: main" }, { "big.bin", big }, { "x", "y" } };
			WritePack("modes.zpk", spec);

			PackFile pack("modes.zpk");
			SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " key " << int(key));
			ASSERT_TRUE(pack.IsOpen());
			ASSERT_EQ(pack.GetEntries().size(), 3u);
			EXPECT_EQ(pack.GetEntries()[0].Name, "Scenes/Main.zelvane");
			// Reading out of stored order and twice over shows that a run starts from the pack's
			// key and not from where another run left it. In mode 4 the 11 bytes of "Scene: main"
			// would otherwise leave the key rotated by three places for big.bin.
			EXPECT_EQ(Read(pack, "big.bin"), big);
			EXPECT_EQ(Read(pack, "big.bin"), big);
			EXPECT_EQ(Read(pack, "Scenes/Main.zelvane"), "Scene: main");
			EXPECT_EQ(Read(pack, "x"), "y");
		}
	}
}

TEST_F(PackFileTest, VersionUpToPointOneIsAccepted)
{
	struct Case { float Version; bool Accepted; };
	// 0.1f is slightly above the double 0.1, so the limit has to be compared as a float for the
	// first case to pass. NAN fails every ordered comparison, so the reader must accept on version
	// <= limit instead of refusing on version > limit.
	const Case cases[] = { { 0.1f, true }, { 0.05f, true }, { 0.0f, true }, { 0.11f, false }, { 1.0f, false }, { NAN, false } };
	for (const Case& c : cases)
	{
		PackSpec spec;
		spec.Version = c.Version;
		spec.Entries = { { "a", "b" } };
		WritePack("v.zpk", spec);

		LogCapture client(Log::GetClientLogger());
		LogCapture console(Log::GetConsoleLogger());
		PackFile pack("v.zpk");
		SCOPED_TRACE(c.Version);
		EXPECT_EQ(pack.IsOpen(), c.Accepted);
		EXPECT_EQ(pack.Contains("a"), c.Accepted);
		const std::string message = "The ZPK file v.zpk is a newer than supported version!";
		EXPECT_EQ(client.Contains(message), !c.Accepted);
		EXPECT_EQ(console.Contains(message), !c.Accepted);
	}
}

TEST_F(PackFileTest, DamagedPacksAreReportedAndHoldNoEntries)
{
	const std::string notValid = "The ZPK file bad.zpk is not valid!";
	const std::string noDirectory = "The directory structure for the file bad.zpk cannot be read.";
	const std::string oneEntry = U32(1) + U32(1) + "a" + U32(16) + U32(1);

	struct Case { const char* What; std::string Bytes; std::string Message; };
	// Starts from a sound mode 3 pack and lets each case spoil one field. BuildPack scrambles
	// after the edit, so a hand-made directory is given as plain bytes.
	auto pack = [](auto edit) {
		PackSpec spec;
		spec.Mode = 3;
		spec.Key = 0x3C;
		spec.Entries = { { "a", "data" } };
		edit(spec);
		return BuildPack(spec);
	};
	// "Count beyond the entries" has 13 + 11 = 24 bytes after the count, enough for two entries
	// with empty names, yet the second one here is a byte short. The huge name length plus the 8
	// bytes before it and the 8 after makes 2^32, which a 32-bit sum would wrap to 0. In "name
	// past the end" the nine letters fit, but no offset or size follows.
	const Case cases[] = {
		{ "fewer than 16 bytes", std::string("PCKF\0\0", 6), notValid },
		{ "wrong magic", pack([](PackSpec& s) { s.Magic = "PCKG"; }), notValid },
		{ "mode 5", pack([](PackSpec& s) { s.Mode = 5; }), notValid },
		{ "mode 255", pack([](PackSpec& s) { s.Mode = 255; }), notValid },
		{ "directory offset past the end", pack([](PackSpec& s) { s.DirectoryOffset = 10000; }), noDirectory },
		{ "empty directory run", pack([](PackSpec& s) { s.Directory = ""; }), noDirectory },
		{ "three-byte directory", pack([](PackSpec& s) { s.Directory = std::string(3, '\0'); }), noDirectory },
		{ "huge count", pack([](PackSpec& s) { s.Directory = U32(0xFFFFFFFF) + std::string(40, '\0'); }), noDirectory },
		{ "count beyond the entries", pack([&](PackSpec& s) { s.Directory = U32(2) + oneEntry.substr(4) + std::string(11, '\0'); }), noDirectory },
		{ "huge name length", pack([](PackSpec& s) { s.Directory = U32(1) + U32(0xFFFFFFF0) + std::string(20, 'n'); }), noDirectory },
		{ "name past the end", pack([](PackSpec& s) { s.Directory = U32(1) + U32(9) + "abcdefghi"; }), noDirectory },
		{ "entry cut short", pack([&](PackSpec& s) { s.Directory = oneEntry.substr(0, oneEntry.size() - 1); }), noDirectory },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.What);
		WriteFile("bad.zpk", c.Bytes);
		LogCapture client(Log::GetClientLogger());
		LogCapture console(Log::GetConsoleLogger());
		PackFile pack("bad.zpk");
		EXPECT_FALSE(pack.IsOpen());
		// Entries parsed before the fault must go too: "count beyond the entries" starts with one
		// whole entry.
		EXPECT_TRUE(pack.GetEntries().empty());
		EXPECT_FALSE(pack.Contains("a"));
		EXPECT_EQ(Read(pack, "a"), "<null>");
		EXPECT_EQ(client.Lines(), std::vector<std::string>{ c.Message });
		EXPECT_EQ(console.Lines(), std::vector<std::string>{ c.Message });
	}

	LogCapture client(Log::GetClientLogger());
	PackFile missing("missing.zpk");
	EXPECT_FALSE(missing.IsOpen());
	EXPECT_TRUE(client.Contains("The ZPK file missing.zpk is not valid!"));
}

TEST_F(PackFileTest, AnEntryWhoseDataLiesOutsideTheFileReadsNullAndTheOthersStillRead)
{
	PackSpec spec;
	spec.Mode = 3;
	spec.Key = 0x3C;
	spec.Entries = { { "first", "one" }, { "damaged", "two" }, { "last", "three" } };
	// Overwriting a directory word keeps the file's size; "damaged" starts after the header and "one".
	const uint32_t fileSize = uint32_t(BuildPack(spec).size());
	const uint32_t damagedOffset = 16 + 3;

	struct Case { const char* What; std::optional<uint32_t> Offset; std::optional<uint32_t> Size; };
	// The wrapping case adds up to 0x10 in 32 bits, which is where "first" starts, so the end has
	// to be computed in a wider type or checked by subtraction. The last case is 19 + 65 = 84 in a
	// file of 83 bytes.
	const Case cases[] = {
		{ "offset overwritten past the end", 0x7FFFFFFF, {} },
		{ "size overwritten past the end", {}, 0xFFFFFFFF },
		{ "offset plus size wraps 32 bits", 0xFFFFFFF0, 0x20 },
		{ "data runs one byte past the end", {}, fileSize - damagedOffset + 1 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.What);
		spec.Entries[1].Offset = c.Offset;
		spec.Entries[1].Size = c.Size;
		WritePack("damaged.zpk", spec);

		LogCapture client(Log::GetClientLogger());
		PackFile pack("damaged.zpk");
		ASSERT_TRUE(pack.IsOpen());
		ASSERT_EQ(pack.GetEntries().size(), 3u);
		EXPECT_TRUE(pack.Contains("damaged"));
		EXPECT_EQ(Read(pack, "damaged"), "<null>");
		EXPECT_EQ(pack.ReadText("damaged"), "");
		EXPECT_EQ(Read(pack, "first"), "one");
		EXPECT_EQ(Read(pack, "last"), "three");
		EXPECT_TRUE(client.Lines().empty());
	}

	// Data that ends exactly at the end of the file still reads.
	spec.Entries[1].Offset = {};
	spec.Entries[1].Size = {};
	// "last" starts at 22, so a size of 61 takes it through the directory to the end at 83. What
	// it reads is "three" plus directory bytes, hence the comparison of lengths.
	spec.Entries[2].Size = fileSize - (damagedOffset + 3);
	WritePack("edge.zpk", spec);
	PackFile edge("edge.zpk");
	EXPECT_EQ(Read(edge, "last").size(), fileSize - (damagedOffset + 3));
}

TEST_F(PackFileTest, NameLookup)
{
	PackSpec spec;
	spec.Mode = 2;
	spec.Key = 0x77;
	spec.Entries = {
		{ "Textures/Hero.png", "first" },
		{ "Textures/Hero.png", "second" },
		{ "empty.txt", "" },
		{ "zeros.bin", std::string("a\0b\0\0", 5) },
	};
	WritePack("names.zpk", spec);
	PackFile pack("names.zpk");
	ASSERT_TRUE(pack.IsOpen());

	EXPECT_EQ(Read(pack, "Textures/Hero.png"), "first");
	EXPECT_EQ(Read(pack, "/Textures/Hero.png"), "first");
	EXPECT_TRUE(pack.Contains("/Textures/Hero.png"));
	EXPECT_FALSE(pack.Contains("//Textures/Hero.png"));
	EXPECT_FALSE(pack.Contains("textures/hero.png"));
	EXPECT_FALSE(pack.Contains("Textures\\Hero.png"));

	const PackFileEntry found = pack.FindEntry("/Textures/Hero.png");
	EXPECT_EQ(found.Name, "Textures/Hero.png");
	EXPECT_EQ(found.DataSize, 5u);
	const PackFileEntry none = pack.FindEntry("nothing");
	EXPECT_TRUE(none.Name.empty());
	EXPECT_EQ(none.DataOffset, 0u);
	EXPECT_EQ(none.DataSize, 0u);

	// A size-0 entry exists in the directory but is not contained.
	EXPECT_EQ(pack.FindEntry("empty.txt").Name, "empty.txt");
	EXPECT_FALSE(pack.Contains("empty.txt"));
	// A non-zero start value shows that a failed ReadBinary sets the size to 0.
	uint32_t size = 123;
	EXPECT_EQ(pack.ReadBinary("empty.txt", size), nullptr);
	EXPECT_EQ(size, 0u);
	EXPECT_EQ(pack.ReadText("empty.txt"), "");

	const std::string text = pack.ReadText("/zeros.bin");
	EXPECT_EQ(text.size(), 5u);
	EXPECT_EQ(text, std::string("a\0b\0\0", 5));
	EXPECT_EQ(pack.ReadText("missing"), "");
}

TEST_F(PackFileTest, ReadsLogTheNameAsPassed)
{
	PackSpec spec;
	spec.Entries = { { "a.txt", "A" } };
	WritePack("log.zpk", spec);
	PackFile pack("log.zpk");

	LogCapture core(Log::GetCoreLogger());
	pack.ReadText("/a.txt");
	Read(pack, "/a.txt");
	// ReadText logs, drops the leading '/' and then calls ReadBinary, which logs again with the
	// shorter name. A direct ReadBinary logs before dropping its own slash.
	const std::vector<std::string> expected = { "Reading /a.txt as text", "Reading a.txt as binary", "Reading /a.txt as binary" };
	EXPECT_EQ(core.Lines(), expected);
}

TEST_F(PackFileTest, EntryThatCanNoLongerBeReadGivesNull)
{
	PackSpec spec;
	spec.Entries = { { "a", "0123456789" }, { "b", "xyz" } };
	WritePack("shrunk.zpk", spec);
	PackFile pack("shrunk.zpk");
	ASSERT_TRUE(pack.Contains("b"));

	// The directory was read while the file was whole. Cut to 20 bytes, "b" at offset 26 lies past
	// the end and "a" keeps four of its ten bytes; neither may come back in part.
	std::filesystem::resize_file("shrunk.zpk", 20);
	uint32_t size = 7;
	EXPECT_EQ(pack.ReadBinary("b", size), nullptr);
	EXPECT_EQ(size, 0u);
	EXPECT_EQ(pack.ReadText("a"), "");
}
