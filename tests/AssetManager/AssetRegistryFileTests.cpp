#include "AssetTestSupport.h"

#include "AssetManager/EditorAssetManager.h"
#include "Content/TileAsset.h"
#include "OS/FileSystem.h"

#include <gtest/gtest.h>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

using Level = spdlog::level::level_enum;
using Message = LogCapture::Message;

// The project's folder is the test's folder, its assets lie in "Assets", its registry file is
// "assets.zvreg"; the scan is what the runtime flag off implies.
class RegistryFileTest : public AssetTest
{
protected:
	void SetUp() override
	{
		AssetTest::SetUp();
		StartApplication(false);
		std::filesystem::create_directories("Assets");
	}

	Ref<EditorAssetManager> Open(const std::string& registry)
	{
		WriteText("assets.zvreg", registry);
		Ref<Project> project = Ref<Project>::Create();
		project->GetConfig().AssetDirectory = "Assets";
		Project::SetActive(project);
		return Project::GetAssetManager().As<EditorAssetManager>();
	}

	static void Touch(const std::string& path) { WriteText("Assets/" + path, "x"); }

	// The registry's messages, the first info line left out.
	static std::vector<Message> RegistryMessages(const LogCapture& capture)
	{
		std::vector<Message> messages = capture.Messages();
		EXPECT_FALSE(messages.empty());
		if (!messages.empty())
		{
			EXPECT_EQ(messages.front(), (Message{ Level::info, "[AssetManager] Loading the Asset Registry" }));
			messages.erase(messages.begin());
		}
		return messages;
	}
};

const std::string Corrupted = "[AssetManager] Asset Registry appears to be corrupted!";
const std::string Mismatch = "[AssetManager] Mismatch between stored AssetType and extension type when reading asset registry!";

}

TEST_F(RegistryFileTest, WrittenInHandleOrderWithForwardSlashes)
{
	for (const char* file : { "a.png", "Textures/b.png", "c.zvtile", "gone.png" })
		Touch(file);
	Ref<EditorAssetManager> manager = Open(RegistryText({
		{ 9, "Texture", "a.png" }, { 3, "Texture", "Textures\\b.png" }, { 12, "Tile", "c.zvtile" }, { 5, "Texture", "gone.png" } }));
	Ref<Asset> memory = Ref<TileAsset>::Create();
	memory->Handle = 2;
	manager->AddMemoryAsset(memory);
	std::filesystem::remove("Assets/gone.png");

	manager->SerializeAssetRegistry();
	EXPECT_EQ(FileSystem::ReadText("assets.zvreg"), "Assets:\n"
		"  - Handle: 3\n    FilePath: Textures/b.png\n    Type: Texture\n"
		"  - Handle: 9\n    FilePath: a.png\n    Type: Texture\n"
		"  - Handle: 12\n    FilePath: c.zvtile\n    Type: Tile\n");

	// Paths YAML would read otherwise are quoted, and read back as they were.
	const std::vector<std::string> odd = { "#x: y.png", "- z.png", "~.png", "null.png", "[a].png", "new\nline.png", "'q'.png", "sp ace.png", "\xC3\xA4.png" };
	for (const std::string& path : odd)
		Touch(path);
	manager = nullptr;
	Project::SetActive(nullptr);
	manager = Open(FileSystem::ReadText("assets.zvreg"));
	for (const std::string& path : odd)
		EXPECT_NE(manager->GetAssetHandleFromFilePath(path), 0u) << path;
	const std::string written = FileSystem::ReadText("assets.zvreg");
	manager = nullptr;
	Project::SetActive(nullptr);
	manager = Open(written);
	for (const std::string& path : odd)
		EXPECT_EQ(manager->GetMetadata(manager->GetAssetHandleFromFilePath(path)).FilePath, path) << path;
	EXPECT_EQ(FileSystem::ReadText("assets.zvreg"), written);

	std::filesystem::remove_all("Assets");
	std::filesystem::create_directories("Assets");
	manager = nullptr;
	Project::SetActive(nullptr);
	manager = Open("");
	EXPECT_EQ(FileSystem::ReadText("assets.zvreg"), "Assets:\n  []\n");
}

// The extension decides a real disagreement; the stored kind stays where the extension cannot
// tell, so a record survives being written and read again.
TEST_F(RegistryFileTest, StoredTypesAgainstTheExtension)
{
	struct Case { const char* Type; const char* Path; AssetType Stored; bool Warns; };
	const Case cases[] = {
		{ "Texture", "a.png", AssetType::Texture, false },
		{ "Mesh", "b.png", AssetType::Texture, true },
		{ "Animation", "walk.fbx", AssetType::Animation, false },
		{ "MeshSource", "hero.fbx", AssetType::MeshSource, false },
		{ "Texture", "c.xyz", AssetType::Texture, false },
		{ "Scene", "d.zelvane", AssetType::Scene, false },
		{ "None", "e.png", AssetType::None, false },
		{ "texture", "f.png", AssetType::None, false },
		{ "~", "g.png", AssetType::None, false },
	};
	std::vector<RegistryRecord> records;
	uint64_t handle = 100;
	for (const Case& c : cases)
	{
		Touch(c.Path);
		records.push_back({ handle++, c.Type, c.Path });
	}
	for (int round = 0; round < 2; round++)
	{
		LogCapture core(Log::GetCoreLogger());
		Ref<EditorAssetManager> manager = round == 0 ? Open(RegistryText(records)) : Open(FileSystem::ReadText("assets.zvreg"));
		handle = 100;
		for (const Case& c : cases)
		{
			const AssetMetadata& record = manager->GetMetadata(AssetHandle(handle++));
			// Skipped records come back from the scan with a new handle, when the file has a kind.
			EXPECT_EQ(record.Type, c.Stored) << c.Type << " " << c.Path;
		}
		const size_t warnings = round == 0 ? 1 : 0;
		EXPECT_EQ(core.Count(Mismatch), warnings);
		EXPECT_EQ(core.Messages().size(), 1u + warnings);
	}
}

TEST_F(RegistryFileTest, AMovedFileIsRelocatedByScoreInEitherWalkOrder)
{
	// Which same-named file the walk meets first depends on the file system; both orders are
	// checked against the messages the walk wrote.
	for (const char* other : { "Art", "Zz" })
	{
		std::filesystem::remove_all("Assets");
		Touch(std::string(other) + "/a.png");
		Touch("Textures/a.png");
		LogCapture core(Log::GetCoreLogger());
		Ref<EditorAssetManager> manager = Open(RegistryText({ { 5, "Texture", "Textures/Old/a.png" } }));
		EXPECT_EQ(manager->GetMetadata(AssetHandle(5)).FilePath, "Textures/a.png");

		const std::vector<Message> messages = RegistryMessages(core);
		ASSERT_EQ(messages.size(), 5u);
		const std::string low = "Assets/" + std::string(other) + "/a.png", high = "Assets/Textures/a.png";
		const bool highFirst = messages[1].Text.starts_with("'" + high);
		std::vector<Message> expected = {
			{ Level::warn, "[AssetManager] Missing asset 'Textures/Old/a.png' detected in registry file, trying to locate..." },
			highFirst ? Message{ Level::warn, "'" + high + "' has a score of 2, best score is 0" }
					  : Message{ Level::warn, "'" + low + "' has a score of 1, best score is 0" },
			{ Level::warn, "[AssetManager] Multiple candidates found ..." },
			highFirst ? Message{ Level::warn, "'" + low + "' has a score of 1, best score is 2" }
					  : Message{ Level::warn, "'" + high + "' has a score of 2, best score is 1" },
			{ Level::warn, "[AssetManager] Found most likely match 'Textures/a.png'" },
		};
		EXPECT_EQ(messages, expected);
		manager = nullptr;
		Project::SetActive(nullptr);
	}
}

// A leading '\' roots the path for the reader as it does for the writer, so the record is
// relocated under its own handle instead of being kept, left out of the next write and scanned
// again under a new one.
TEST_F(RegistryFileTest, APathBeginningWithABackslashIsRelocatedAndWritten)
{
	Touch("Textures/a.png");
	for (const char* stored : { "\\Textures/a.png", "\\\\\\Textures\\a.png" })
	{
		Ref<EditorAssetManager> manager = Open(RegistryText({ { 3, "Texture", stored } }));
		EXPECT_EQ(manager->GetMetadata(AssetHandle(3)).FilePath, "Textures/a.png") << stored;
		manager->SerializeAssetRegistry();
		EXPECT_EQ(FileSystem::ReadText("assets.zvreg"), "Assets:\n  - Handle: 3\n    FilePath: Textures/a.png\n    Type: Texture\n") << stored;
		manager = nullptr;
		Project::SetActive(nullptr);
	}
}

TEST_F(RegistryFileTest, RelocationTiesAndMisses)
{
	Touch("X/b.png");
	Touch("Y/b.png");
	LogCapture core(Log::GetCoreLogger());
	Ref<EditorAssetManager> manager = Open(RegistryText({ { 5, "Texture", "Old/b.png" }, { 6, "Texture", "Old/c.png" } }));

	// Equal scores: the candidate met first stays.
	const std::vector<Message> messages = RegistryMessages(core);
	ASSERT_GE(messages.size(), 2u);
	const std::string first = messages[1].Text.substr(1, messages[1].Text.find('\'', 1) - 1);
	EXPECT_EQ(std::filesystem::path("Assets") / manager->GetMetadata(AssetHandle(5)).FilePath, first);

	EXPECT_FALSE(manager->IsValidAssetHandle(6));
	EXPECT_EQ(messages.back(), (Message{ Level::warn, "[AssetManager] Failed to locate a potential match for 'Old/c.png'" }));
}

TEST_F(RegistryFileTest, TheAssetsNodeAndZeroHandles)
{
	Touch("a.png");
	struct Case { std::string Text; std::vector<Message> Messages; bool Recorded; };
	const Case cases[] = {
		{ "Other: 1\n", { { Level::err, Corrupted } }, false },
		{ "Assets:\n", {}, false },
		{ "Assets: 5\n", {}, false },
		{ "Assets: []\n", {}, false },
		{ RegistryText({ { 0, "Texture", "a.png" } }), { { Level::warn, "[AssetManager] AssetHandle for a.png is 0, this shouldn't happen." } }, false },
		{ RegistryText({ { 77, "Texture", "a.png" } }), {}, true },
	};
	for (const Case& c : cases)
	{
		LogCapture core(Log::GetCoreLogger());
		Ref<EditorAssetManager> manager = Open(c.Text);
		EXPECT_EQ(RegistryMessages(core), c.Messages) << c.Text;
		EXPECT_EQ(manager->IsValidAssetHandle(77), c.Recorded) << c.Text;
		// The scan records the file in any case.
		EXPECT_NE(manager->GetAssetHandleFromFilePath("a.png"), 0u) << c.Text;
		manager = nullptr;
		Project::SetActive(nullptr);
	}
}

// A registry that does not read is reported once, keeps what was read before the damage, and
// is never written over: the next write would lose every record after it.
TEST_F(RegistryFileTest, ADamagedRegistryFileIsLeftByteForByte)
{
	for (const char* file : { "a.png", "b.png", "c.png" })
		Touch(file);
	const std::string whole = RegistryText({ { 1, "Texture", "a.png" }, { 2, "Texture", "b.png" }, { 3, "Texture", "c.png" } });
	const size_t second = whole.find("  - Handle: 2");
	std::string overwritten = whole;
	overwritten.replace(second + 12, 1, "zz");
	const struct { std::string Text; bool KeepsFirst; } cases[] = {
		{ overwritten, true },                                                    // a word over the second handle
		{ whole.substr(0, second) + "  - Handle: -2\n    FilePath: b.png\n    Type: Texture\n", true }, // a negative handle
		{ whole.substr(0, second) + "  - Handle: 2\n    FilePath: \"b.p", false }, // cut inside a quoted text: nothing parses
		{ whole.substr(0, second) + "  - Handle: 2\n", true },                    // cut after a key
		{ whole.substr(0, second) + "  - just text\n", true },
		{ "Assets: [\n" + whole.substr(8), false },
		{ "a plain scalar\n", false },
	};
	for (const auto& c : cases)
	{
		LogCapture core(Log::GetCoreLogger());
		Ref<EditorAssetManager> manager = Open(c.Text);
		EXPECT_EQ(RegistryMessages(core), (std::vector<Message>{ { Level::err, Corrupted } })) << c.Text;
		EXPECT_EQ(manager->IsValidAssetHandle(1), c.KeepsFirst) << c.Text;
		manager->SerializeAssetRegistry();
		manager = nullptr;
		Project::SetActive(nullptr);
		EXPECT_EQ(FileSystem::ReadText("assets.zvreg"), c.Text);
	}

	// An empty file holds nothing to lose: reported, then written.
	LogCapture core(Log::GetCoreLogger());
	Ref<EditorAssetManager> manager = Open("");
	EXPECT_EQ(RegistryMessages(core), (std::vector<Message>{ { Level::err, Corrupted } }));
	EXPECT_NE(FileSystem::ReadText("assets.zvreg"), "");
}

// A registry that is there but cannot be read (here a folder in its place; as root, permissions
// cannot withhold it) is not taken as empty: reported once, and never written over while the
// project is open, though the scan still records the files in memory.
TEST_F(RegistryFileTest, AnUnreadableRegistryIsReportedAndKept)
{
	Touch("a.png");
	std::filesystem::create_directories("assets.zvreg/kept");
	LogCapture core(Log::GetCoreLogger());
	Ref<Project> project = Ref<Project>::Create();
	project->GetConfig().AssetDirectory = "Assets";
	Project::SetActive(project);
	Ref<EditorAssetManager> manager = Project::GetAssetManager().As<EditorAssetManager>();
	ASSERT_TRUE(manager);
	EXPECT_NE(manager->GetAssetHandleFromFilePath("a.png"), 0u);
	manager->SerializeAssetRegistry();
	manager = nullptr;
	Project::SetActive(nullptr);

	EXPECT_EQ(RegistryMessages(core), (std::vector<Message>{ { Level::err, "[AssetManager] Could not read the Asset Registry 'assets.zvreg'; it is left as it is" } }));
	EXPECT_TRUE(std::filesystem::is_directory("assets.zvreg/kept"));
}
