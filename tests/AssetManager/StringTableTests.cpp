/*
 * Drives the string table serializer and the lookup with small in-memory tables and YAML texts
 * written to disk. The fixture's two Read helpers write a text, load it and check the reference,
 * handle and type, while MakeTable builds a table directly and indexes it, so lookups can be
 * tested without a file. Load tests compare languages, entries and log output with a table of
 * cases. The round trip goes through Serialize and Load, and finally compares the exact text on
 * disk.
 */
#include "AssetTestSupport.h"

#include "AssetManager/StringTableSerializer.h"
#include "OS/FileSystem.h"

#include <gtest/gtest.h>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

using Texts = std::vector<std::string>;

class StringTableTest : public AssetTest
{
protected:
	// Reports the load result through loaded and returns null on failure, so callers that expect a
	// failure can use it without a failed expectation. On success the handle must be the 21 given
	// in the record.
	Ref<StringTable> Read(const std::string& text, bool& loaded)
	{
		WriteText("t.zvstringtable", text);
		// The reference starts out non-null, because only then can the pointer comparison show
		// that a failed load left it alone.
		Ref<Asset> asset = Ref<StringTable>::Create();
		Asset* marker = asset.Raw();
		loaded = StringTableAssetSerializer().Load({ 21, AssetType::StringTable, "t.zvstringtable", false, false }, asset);
		if (!loaded)
		{
			EXPECT_EQ(asset.Raw(), marker);
			return nullptr;
		}
		EXPECT_EQ(uint64_t(asset->Handle), 21u);
		EXPECT_EQ(asset->GetAssetType(), AssetType::StringTable);
		return asset.As<StringTable>();
	}

	// For texts that must load. It still returns null after a failed load, so callers check the
	// pointer before using it.
	Ref<StringTable> Read(const std::string& text)
	{
		bool loaded = false;
		Ref<StringTable> table = Read(text, loaded);
		EXPECT_TRUE(loaded) << text;
		return table;
	}
};

// IndexKeys runs last because it needs the finished entry list. Tests that alter Entries
// afterwards do so on purpose, to look up through an outdated index.
Ref<StringTable> MakeTable(Texts languages, std::vector<StringTableEntry> entries)
{
	Ref<StringTable> table = Ref<StringTable>::Create();
	table->Languages = std::move(languages);
	table->Entries = std::move(entries);
	table->IndexKeys();
	return table;
}

}

TEST_F(StringTableTest, LanguagesAndEntriesAsTheFileGivesThem)
{
	struct Case
	{
		const char* Text;
		Texts Languages;
		std::vector<std::pair<std::string, Texts>> Entries;
	};
	// Absent or empty languages give English. A map is walked like a sequence whose items have no
	// text, so {a: 1, b: 2} gives two empty strings. A bare ~ reads as the text "null" while a
	// quoted '~' stays "~", and a nested map or list becomes "". A scalar where a list belongs
	// counts as an empty list.
	const Case cases[] = {
		{ "StringTable: {}", { "English" }, {} },
		{ "StringTable:", { "English" }, {} },
		{ "StringTable: {Languages: [], Entries: []}", { "English" }, {} },
		{ "StringTable: {Languages: [German, French]}", { "German", "French" }, {} },
		{ "StringTable: {Languages: {a: 1, b: 2}, Entries: 5}", { "", "" }, {} },
		{ "StringTable: {Languages: [~, null, [x], {y: 1}, '']}", { "null", "null", "", "", "" }, {} },
		{ "StringTable:\n  Entries:\n    - Values: [a]\n    - Key: k\n    - Key: ~\n      Values: [~, '~', {m: 1}, [n]]\n"
		  "    - Key: [x]\n      Values: {p: 1, q: 2}\n    - Key: s\n      Values: scalar\n",
			{ "English" },
			{ { "", { "a" } }, { "k", {} }, { "null", { "null", "~", "", "" } }, { "", { "", "" } }, { "s", {} } } },
		{ "Unknown: 1\nStringTable:\n  Extra: 3\n  Entries:\n    - Key: x\n      Values: [X]\n      Note: 1\n",
			{ "English" }, { { "x", { "X" } } } },
	};
	for (const Case& c : cases)
	{
		LogCapture core(Log::GetCoreLogger());
		Ref<StringTable> table = Read(c.Text);
		ASSERT_NE(table, nullptr);
		EXPECT_EQ(table->Languages, c.Languages) << c.Text;
		// Stops the test on a size mismatch, since the loop below indexes both lists by the
		// expected size.
		ASSERT_EQ(table->Entries.size(), c.Entries.size()) << c.Text;
		for (size_t i = 0; i < c.Entries.size(); i++)
		{
			EXPECT_EQ(table->Entries[i].Key, c.Entries[i].first) << c.Text;
			EXPECT_EQ(table->Entries[i].Values, c.Entries[i].second) << c.Text;
		}
		EXPECT_TRUE(core.Messages().empty()) << c.Text;
	}
}

TEST_F(StringTableTest, DamagedFilesFailWithTheFileNamed)
{
	struct Case { const char* Text; bool Logged; };
	// Logged separates two kinds of failure: a text without the StringTable root fails silently,
	// while one that cannot be parsed or has the wrong shape gives one error.
	const Case cases[] = {
		{ "", false },
		{ "Tile: {}", false },
		{ "StringTable: {Languages: [English", true },
		{ "a plain scalar", true },
		{ "StringTable: 7", true },
		{ "StringTable:\n  Entries:\n    - just text\n", true },
		{ "StringTable:\n  Entries:\n    - Key: a\n      Values: [x, \"y", true }, // cut short
	};
	for (const Case& c : cases)
	{
		LogCapture core(Log::GetCoreLogger());
		// Starts as true so that the false checked below must come from the load.
		bool loaded = true;
		Read(c.Text, loaded);
		EXPECT_FALSE(loaded) << c.Text;
		const auto messages = core.Messages();
		ASSERT_EQ(messages.size(), c.Logged ? 1u : 0u) << c.Text;
		if (c.Logged)
		{
			EXPECT_EQ(messages[0].Level, spdlog::level::err);
			EXPECT_TRUE(messages[0].Text.starts_with("[Asset] Could not read 't.zvstringtable': ")) << messages[0].Text;
		}
	}
}

TEST(StringTableLookup, LanguagePositionFirstEntryElseTheKey)
{
	// The language's position picks the value inside an entry. German is position 1, so "bye"
	// gives "Tschuess", but "greeting" has a single value and position 1 falls back to the key
	// itself, not to the English text.
	Ref<StringTable> table = MakeTable({ "English", "German", "German" }, {
		{ "greeting", { "Hallo" } },
		{ "bye", { "Bye", "Tschuess" } },
		{ "bye", { "Second", "Zweite" } },
		{ "", { "empty key" } },
	});
	struct Case { std::string Key; std::string Language; std::string Text; };
	const Case cases[] = {
		{ "greeting", "German", "greeting" }, // the entry has no German text
		{ "greeting", "English", "Hallo" },
		{ "greeting", "english", "Hallo" },   // no exact name: position 0
		{ "bye", "German", "Tschuess" },      // the first of duplicate keys and languages
		{ "bye", "Klingon", "Bye" },
		{ "missing", "English", "missing" },
		{ "Greeting", "English", "Greeting" },
		{ "", "English", "empty key" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(table->Lookup(c.Key, c.Language), c.Text) << c.Key << " " << c.Language;
	EXPECT_EQ(table->GetLanguageIndex("German"), 1u);
	// With no languages at all the position is still 0, the same answer as for an unknown name.
	EXPECT_EQ(MakeTable({}, {})->GetLanguageIndex("English"), 0u);

	// Entries changed after indexing are still found, in list order.
	table->Entries.insert(table->Entries.begin(), { "bye", { "New" } });
	EXPECT_EQ(table->Lookup("bye", "English"), "New");
	// Removes the new "bye", "greeting" and the original "bye". What remains is the entry with
	// "Second" and the one with the empty key, so every position indexed earlier is now wrong.
	table->Entries.erase(table->Entries.begin(), table->Entries.begin() + 3);
	EXPECT_EQ(table->Lookup("greeting", "English"), "greeting");
	EXPECT_EQ(table->Lookup("bye", "English"), "Second");
}

// Keys and names are compared word by word where they are short: one byte changed anywhere, at
// every length around the word sizes, must still tell them apart.
TEST(StringTableLookup, EveryByteOfKeysAndNamesCounts)
{
	// Sizes 0 to 40 give 41 keys of different lengths, each also used as a language name, so an
	// entry's position equals its key's length. Size 3, for example, gives "dkr": offsets 3, 10
	// and 17 from 'a'.
	std::vector<StringTableEntry> entries;
	Texts languages;
	for (size_t size = 0; size <= 40; size++)
	{
		std::string key(size, 'k');
		for (size_t i = 0; i < size; i++)
			key[i] = char('a' + (i * 7 + size) % 26);
		entries.push_back({ key, { "text " + std::to_string(size) } });
		languages.push_back(key);
	}
	Ref<StringTable> table = MakeTable(languages, entries);
	for (size_t size = 0; size <= 40; size++)
	{
		const std::string& key = entries[size].Key;
		EXPECT_EQ(table->Lookup(key, 0), "text " + std::to_string(size)) << key;
		EXPECT_EQ(table->GetLanguageIndex(key), size) << key;
		for (size_t i = 0; i < size; i++)
		{
			std::string changed = key;
			// The letters are all below 0x80, so flipping the top bit yields a byte that no stored
			// key contains. The changed key can therefore not match another entry by accident.
			changed[i] = char(changed[i] ^ 0x80);
			EXPECT_EQ(table->Lookup(changed, 0), changed) << key << " byte " << i;
			// An unknown name gives position 0, which is also the position of the empty name.
			EXPECT_EQ(table->GetLanguageIndex(changed), 0u) << key << " byte " << i;
		}
		// A key with a zero byte added must not match. A comparison that pads short keys with
		// zeros and leaves out the length would take the two as equal.
		EXPECT_EQ(table->Lookup(key + '\0', 0), key + '\0') << key;
	}
}

TEST_F(StringTableTest, RoundTripsKeepEveryText)
{
	// Serialize writes below the active project's asset directory, so a project must be set up
	// before the first call.
	StartApplication(false);
	Project::SetActive(Ref<Project>::Create());
	Project::GetActive()->GetConfig().ProjectDirectory = Folder();
	Project::GetActive()->GetConfig().AssetDirectory = "Assets";
	std::filesystem::create_directories("Assets");
	const AssetMetadata record{ 4, AssetType::StringTable, "s.zvstringtable", false, false };

	// The texts are ones that YAML would read as something else if left unquoted: null, markers,
	// comments, padding and line breaks. They must come back byte for byte.
	const std::vector<Ref<StringTable>> tables = {
		MakeTable({ "English", "German" }, { { "a", { "null", "~", "" } }, { "null", {} }, { "", { "x: y", "- z", "[w]", "'q'" } },
			{ "\xC3\xA4 utf-8", { "line\nbreak", " padded ", "#hash", "true" } } }),
		MakeTable({ "~", "null", "" }, {}),
		MakeTable({ "Eng\rlish" }, { { "S\r", { "a\r", "\r" } }, { "\r\n", { "b\r\nc" } } }), // carriage returns kept
		MakeTable({}, { { "k", { "v" } } }),
	};
	for (const Ref<StringTable>& table : tables)
	{
		StringTableAssetSerializer().Serialize(record, table);
		Ref<Asset> asset;
		ASSERT_TRUE(StringTableAssetSerializer().Load(record, asset));
		const StringTable& read = *asset.As<StringTable>();
		// An empty language list is the one value that does not survive: it is written as [] and
		// reads back as English.
		EXPECT_EQ(read.Languages, table->Languages.empty() ? Texts{ "English" } : table->Languages);
		ASSERT_EQ(read.Entries.size(), table->Entries.size());
		for (size_t i = 0; i < read.Entries.size(); i++)
		{
			EXPECT_EQ(read.Entries[i].Key, table->Entries[i].Key);
			EXPECT_EQ(read.Entries[i].Values, table->Entries[i].Values);
		}
	}
	// Checks the file left by the last table of the loop, the one without languages, so the order
	// of that list matters here.
	EXPECT_EQ(FileSystem::ReadText("Assets/s.zvstringtable"),
		"StringTable:\n  Languages: []\n  Entries:\n    - Key: k\n      Values: [v]\n");
	StringTableAssetSerializer().Serialize(record, MakeTable({ "English" }, {}));
	EXPECT_EQ(FileSystem::ReadText("Assets/s.zvstringtable"), "StringTable:\n  Languages: [English]\n  Entries:\n    []\n");
}
