#include "AssetTestSupport.h"

#include "AssetManager/EditorAssetManager.h"
#include "Content/StringTable.h"
#include "Core/Allocator.h"
#include "OS/FileSystem.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <chrono>
#include <map>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

// An editor-mode application with a project whose folder is the test's folder and whose assets
// lie in "Assets".
class EditorAssetTest : public AssetTest
{
protected:
	void SetUp() override
	{
		AssetTest::SetUp();
		StartApplication(false);
		std::filesystem::create_directories("Assets");
	}

	// The project in the folder ("" for the test's own) made active, and its manager.
	static Ref<EditorAssetManager> Open(const std::string& folder = {})
	{
		Ref<Project> project = Ref<Project>::Create();
		if (!folder.empty())
			project->GetConfig().ProjectDirectory = folder;
		project->GetConfig().AssetDirectory = "Assets";
		Project::SetActive(project);
		return Project::GetAssetManager().As<EditorAssetManager>();
	}

	static void Touch(const std::string& path) { WriteText("Assets/" + path, "x"); }

	// The registry file's entries: handle -> (path, type).
	static std::map<uint64_t, std::pair<std::string, std::string>> WrittenRegistry()
	{
		std::map<uint64_t, std::pair<std::string, std::string>> entries;
		for (const YAML::Node& entry : YAML::LoadFile("assets.zvreg")["Assets"])
			entries[entry["Handle"].as<uint64_t>()] = { entry["FilePath"].as<std::string>(), entry["Type"].as<std::string>() };
		return entries;
	}
};

std::filesystem::path Absolute(const std::string& path)
{
	return std::filesystem::current_path() / path;
}

// Messages of the level that hold the text.
size_t CountAt(const LogCapture& capture, spdlog::level::level_enum level, const std::string& text)
{
	size_t count = 0;
	for (const LogCapture::Message& message : capture.Messages())
		count += message.Level == level && message.Text.find(text) != std::string::npos;
	return count;
}

}

TEST_F(EditorAssetTest, TheConstructionScanRecordsNewFilesAndWritesThem)
{
	WriteText("assets.zvreg", RegistryText({ { 41, "Texture", "Textures/old.png" } }));
	for (const char* file : { "Textures/old.png", "Textures/new.png", "notes.txt", "obj/a.png", "bin/b.png", ".vs/c.png",
			 "Bin/d.png", "Deep/er/e.zvtile", "Sub/obj.png" })
		Touch(file);

	Ref<EditorAssetManager> manager = Open();
	struct Expected { const char* Path; AssetType Type; };
	for (const Expected& expected : { Expected{ "Textures/new.png", AssetType::Texture }, Expected{ "Bin/d.png", AssetType::Texture },
			 Expected{ "Deep/er/e.zvtile", AssetType::Tile }, Expected{ "Sub/obj.png", AssetType::Texture } })
	{
		const AssetMetadata& record = manager->GetMetadata(std::filesystem::path(expected.Path));
		EXPECT_NE(uint64_t(record.Handle), 0u) << expected.Path;
		EXPECT_EQ(record.Type, expected.Type) << expected.Path;
		EXPECT_EQ(record.FilePath, expected.Path);
		EXPECT_FALSE(record.IsLoaded);
	}
	for (const char* skipped : { "notes.txt", "obj/a.png", "bin/b.png", ".vs/c.png" })
		EXPECT_EQ(manager->GetAssetHandleFromFilePath(skipped), 0u) << skipped;
	EXPECT_EQ(manager->GetAssetHandleFromFilePath("Textures/old.png"), 41u);

	const auto written = WrittenRegistry();
	ASSERT_EQ(written.size(), 5u);
	EXPECT_EQ(written.at(41), (std::pair<std::string, std::string>{ "Textures/old.png", "Texture" }));
	EXPECT_EQ(written.at(manager->GetAssetHandleFromFilePath("Textures/new.png")),
		(std::pair<std::string, std::string>{ "Textures/new.png", "Texture" }));

	// A recorded file keeps its handle and adds nothing; a file of no kind gives 0.
	EXPECT_EQ(manager->ImportAsset(Absolute("Assets/Textures/old.png")), 41u);
	EXPECT_EQ(manager->ImportAsset(Absolute("Assets/notes.txt")), 0u);
	EXPECT_EQ(manager->GetAllAssetsOfType(AssetType::Texture).size(), 4u);
}

TEST_F(EditorAssetTest, PathsCompareByComponentWithEitherSeparator)
{
	WriteText("assets.zvreg", RegistryText({ { 7, "Texture", "Textures/a.png" } }));
	Touch("Textures/a.png");
	Ref<EditorAssetManager> manager = Open();

	for (const std::filesystem::path& path : { std::filesystem::path("Textures\\a.png"), std::filesystem::path("Textures//a.png"),
			 std::filesystem::path("./Textures/./a.png"), Absolute("Assets/Textures/a.png"), Absolute("Assets\\Textures\\a.png"),
			 std::filesystem::path("Assets/Textures/../Textures/a.png") })
		EXPECT_EQ(manager->GetAssetHandleFromFilePath(path), 7u) << path;
	EXPECT_EQ(manager->GetAssetHandleFromFilePath("Textures/b.png"), 0u);
	EXPECT_EQ(manager->GetAssetHandleFromFilePath("textures/a.png"), 0u);
	EXPECT_EQ(manager->GetMetadata(AssetHandle(8)).Handle, 0u);
	EXPECT_EQ(manager->GetMetadata(AssetHandle(7)).FilePath, "Textures/a.png");

	// Outside the asset directory, including a sibling whose name begins the same way.
	EXPECT_EQ(manager->GetRelativePath(Absolute("Outside/../Outside/x.png")), Absolute("Outside/x.png"));
	EXPECT_EQ(manager->GetRelativePath(Absolute("Assets2/a.png")), Absolute("Assets2/a.png"));
	EXPECT_EQ(manager->GetRelativePath(Absolute("Assets/Sub/x.png")), "Sub/x.png");
	WriteText("Assets2/a.png", "x");
	const AssetHandle outside = manager->ImportAsset(Absolute("Assets2/a.png"));
	EXPECT_EQ(manager->GetMetadata(outside).FilePath, Absolute("Assets2/a.png"));
	EXPECT_EQ(manager->GetAssetHandleFromFilePath(Absolute("Assets2\\a.png")), outside);

	EXPECT_EQ(EditorAssetManager::GetAssetTypeFromPath("Dir.d\\x.PNG"), AssetType::Texture);
	EXPECT_EQ(EditorAssetManager::GetAssetTypeFromPath("x.png\\dir"), AssetType::None);
	EXPECT_EQ(EditorAssetManager::GetAssetTypeFromPath(".png"), AssetType::None);
	EXPECT_EQ(EditorAssetManager::GetAssetTypeFromExtension(".ZvTile"), AssetType::Tile);
}

TEST_F(EditorAssetTest, FileEvents)
{
	Touch("Textures/a.png");
	Touch("Shaders/s.glsl");
	Touch("notes.tmp");
	Ref<EditorAssetManager> manager = Open();
	auto textures = FakeSerializer::Install(AssetType::Texture);
	auto shaders = FakeSerializer::Install(AssetType::Shader);
	std::vector<FileChangeAction> seen;
	manager->SetAssetChangeCallback([&](const FileSystemChangedEvent& event) { seen.push_back(event.Action); });
	const AssetHandle texture = manager->GetAssetHandleFromFilePath("Textures/a.png");
	const AssetHandle shader = manager->GetAssetHandleFromFilePath("Shaders/s.glsl");
	ASSERT_NE(texture, 0u);
	ASSERT_NE(shader, 0u);

	auto send = [&](FileChangeAction action, const std::string& path, const std::string& previous = {}, bool directory = false) {
		FileSystemChangedEvent event;
		event.Action = action;
		event.Path = Absolute("Assets/" + path);
		event.PreviousPath = previous.empty() ? std::filesystem::path() : Absolute("Assets/" + previous);
		event.IsDirectory = directory;
		manager->OnFileSystemChanged(event);
	};
	auto registryChanged = [&] {
		const bool changed = std::filesystem::exists("assets.zvreg");
		std::filesystem::remove("assets.zvreg");
		return changed;
	};
	registryChanged();

	// A modified shader is listed, not reloaded; a modified texture reloads.
	send(FileChangeAction::Modified, "Shaders/s.glsl");
	EXPECT_EQ(manager->GetModifiedShaders(), std::vector<AssetHandle>{ shader });
	EXPECT_EQ(shaders->Loads, 0);
	send(FileChangeAction::Modified, "Textures/a.png");
	EXPECT_EQ(textures->Loads, 1);
	EXPECT_EQ(manager->GetReloadedAssets(), std::vector<AssetHandle>{ texture });
	EXPECT_FALSE(registryChanged());

	// A rename of a recorded file moves its record and rewrites the registry file.
	std::filesystem::rename("Assets/Textures/a.png", "Assets/Textures/b.png");
	send(FileChangeAction::NameChanged, "Textures/b.png", "Textures/a.png");
	EXPECT_EQ(manager->GetAssetHandleFromFilePath("Textures/b.png"), texture);
	EXPECT_EQ(manager->GetAssetHandleFromFilePath("Textures/a.png"), 0u);
	ASSERT_TRUE(std::filesystem::exists("assets.zvreg"));
	EXPECT_EQ(WrittenRegistry().at(texture).first, "Textures/b.png");
	registryChanged();

	// From a name of no kind to one of a kind: imported, the file not written.
	std::filesystem::rename("Assets/notes.tmp", "Assets/notes.png");
	send(FileChangeAction::NameChanged, "notes.png", "notes.tmp");
	const AssetHandle notes = manager->GetAssetHandleFromFilePath("notes.png");
	EXPECT_NE(notes, 0u);
	EXPECT_FALSE(registryChanged());
	send(FileChangeAction::NameChanged, "other.png", "unrecorded.png");
	EXPECT_EQ(manager->GetAssetHandleFromFilePath("other.png"), 0u);
	EXPECT_FALSE(registryChanged());

	// Directory events change no record.
	for (FileChangeAction action : { FileChangeAction::Added, FileChangeAction::NameChanged, FileChangeAction::Modified, FileChangeAction::Removed })
		send(action, "Textures/b.png", "Textures/c.png", true);
	EXPECT_EQ(manager->GetAssetHandleFromFilePath("Textures/b.png"), texture);
	EXPECT_EQ(textures->Loads, 1);
	EXPECT_FALSE(registryChanged());

	// Deleting a loaded texture drops its record and the manager's reference.
	Ref<Asset> loaded = manager->GetAsset(texture);
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->GetRefCount(), 2u);
	std::filesystem::remove("Assets/Textures/b.png");
	send(FileChangeAction::Removed, "Textures/b.png");
	EXPECT_FALSE(manager->IsValidAssetHandle(texture));
	EXPECT_FALSE(manager->IsAssetLoaded(texture));
	EXPECT_EQ(loaded->GetRefCount(), 1u);
	ASSERT_TRUE(std::filesystem::exists("assets.zvreg"));
	const auto written = WrittenRegistry();
	EXPECT_EQ(written.size(), 2u);
	EXPECT_FALSE(written.contains(texture));
	EXPECT_TRUE(written.contains(notes));

	// An added file is imported and written.
	registryChanged();
	Touch("Added/n.zvtilemap");
	send(FileChangeAction::Added, "Added/n.zvtilemap");
	EXPECT_NE(manager->GetAssetHandleFromFilePath("Added/n.zvtilemap"), 0u);
	EXPECT_TRUE(registryChanged());

	EXPECT_EQ(seen.size(), 11u); // every event reaches the callback, directory events too
}

// A manager kept after another project became active reads and writes its own project only, and
// leaves change events to the active one; its project's new file is found when it is opened again.
// The other project's registry stays byte for byte, whether its manager wrote it or left it
// alone because it did not read.
TEST_F(EditorAssetTest, AManagerNoLongerActiveTouchesNoOtherProject)
{
	for (const std::string& registryOfB : { std::string(), RegistryText({ { 1, "Texture", "b.png" } }).substr(0, 30) })
	{
		SCOPED_TRACE(registryOfB);
		std::filesystem::remove_all("A");
		std::filesystem::remove_all("B");
		WriteText("A/Assets/a.png", "x");
		WriteText("B/Assets/b.png", "x");
		if (!registryOfB.empty())
			WriteText("B/assets.zvreg", registryOfB);

		Ref<EditorAssetManager> first = Open("A");
		const AssetHandle a = first->GetAssetHandleFromFilePath("a.png");
		Ref<EditorAssetManager> second = Open("B");
		const std::string written = FileSystem::ReadText("B/assets.zvreg");
		ASSERT_FALSE(written.empty());

		WriteText("A/Assets/late.png", "x");
		FileSystemChangedEvent event;
		event.Action = FileChangeAction::Added;
		event.Path = Absolute("A/Assets/late.png");
		first->OnFileSystemChanged(event);
		EXPECT_EQ(first->GetAssetHandleFromFilePath("late.png"), 0u) << "left to the active manager";
		EXPECT_EQ(FileSystem::ReadText("B/assets.zvreg"), written);

		first = nullptr; // its destructor writes its own registry
		EXPECT_EQ(FileSystem::ReadText("B/assets.zvreg"), written);
		EXPECT_NE(FileSystem::ReadText("A/assets.zvreg").find("FilePath: a.png"), std::string::npos);
		second = nullptr;
		Ref<EditorAssetManager> again = Open("A");
		EXPECT_EQ(again->GetAssetHandleFromFilePath("a.png"), a);
		EXPECT_NE(again->GetAssetHandleFromFilePath("late.png"), 0u);
		EXPECT_NE(FileSystem::ReadText("A/assets.zvreg").find("FilePath: late.png"), std::string::npos);
		EXPECT_EQ(FileSystem::ReadText("B/assets.zvreg"), written);
		Project::SetActive(nullptr);
	}
}

// A name holding '\\' would be recorded as another path, which the next write drops: such files
// (and folders) are passed over, each with one warning, by the scan and by change events.
TEST_F(EditorAssetTest, NamesHoldingABackslashAreSkipped)
{
	Touch("Textures/a.png");
	Touch("Textures/odd\\name.png");
	Touch("Odd\\folder/c.png");
	LogCapture core(Log::GetCoreLogger());
	Ref<EditorAssetManager> manager = Open();
	EXPECT_NE(manager->GetAssetHandleFromFilePath("Textures/a.png"), 0u);
	EXPECT_EQ(manager->GetAllAssetsOfType(AssetType::Texture).size(), 1u);
	for (const char* name : { "Textures/odd\\name.png", "Odd\\folder" })
		EXPECT_EQ(core.Count("[AssetManager] Skipping 'Assets/" + std::string(name) + "': registry paths read '\\' in a name as a separator"), 1u) << name;
	EXPECT_EQ(core.Count("[AssetManager] Skipping"), 2u);

	Touch("late\\one.png");
	FileSystemChangedEvent event;
	event.Action = FileChangeAction::Added;
	event.Path = Absolute("Assets/late\\one.png");
	manager->OnFileSystemChanged(event);
	EXPECT_EQ(manager->GetAllAssetsOfType(AssetType::Texture).size(), 1u);
	EXPECT_EQ(core.Count("[AssetManager] Skipping"), 3u);
	EXPECT_EQ(WrittenRegistry().size(), 1u);
}

TEST_F(EditorAssetTest, TheDestructorRewritesTheRegistryAndRemovesOnlyItsListener)
{
	const size_t before = FileSystem::GetChangeListenerCount();
	Touch("a.png");
	Ref<EditorAssetManager> manager = Open();
	EXPECT_EQ(FileSystem::GetChangeListenerCount(), before + 1);
	auto other = std::make_shared<int>(0);
	const uint64_t otherId = FileSystem::AddChangeListener([other](const FileSystemChangedEvent&) {});
	const AssetHandle handle = manager->GetAssetHandleFromFilePath("a.png");
	std::filesystem::remove("assets.zvreg");

	manager = nullptr;
	Project::SetActive(nullptr);
	EXPECT_EQ(FileSystem::GetChangeListenerCount(), before + 1);
	EXPECT_EQ(other.use_count(), 2);
	FileSystem::RemoveChangeListener(otherId);
	EXPECT_EQ(other.use_count(), 1);
	ASSERT_TRUE(std::filesystem::exists("assets.zvreg"));
	EXPECT_TRUE(WrittenRegistry().contains(handle));
}

// The load runs under the asset-loading category; the caller's category comes back, also when
// the load fails.
TEST_F(EditorAssetTest, GetAssetCountsUnderTheAssetCategory)
{
	class CategorySerializer : public AssetSerializer
	{
	public:
		explicit CategorySerializer(uint16_t* seen) : m_Seen(seen) {}
		void Serialize(const AssetMetadata&, const Ref<Asset>&) const override {}
		bool Load(const AssetMetadata&, Ref<Asset>&) const override
		{
			*m_Seen = Allocator::GetCurrentCategory();
			return false;
		}

	private:
		uint16_t* m_Seen;
	};

	Touch("a.png");
	Ref<EditorAssetManager> manager = Open();
	uint16_t seen = 0;
	AssetImporter::SetSerializer(AssetType::Texture, std::make_unique<CategorySerializer>(&seen));
	MemoryCategoryScope caller(MemoryCategoryAudio);
	EXPECT_EQ(manager->GetAsset(manager->GetAssetHandleFromFilePath("a.png")), nullptr);
	EXPECT_EQ(seen, MemoryCategoryAssetLoading);
	EXPECT_EQ(Allocator::GetCurrentCategory(), MemoryCategoryAudio);
	EXPECT_EQ(manager->GetAsset(0), nullptr);
	EXPECT_EQ(Allocator::GetCurrentCategory(), MemoryCategoryAudio);
}

// A link back to an ancestor is followed once; a directory that cannot be listed is logged.
TEST_F(EditorAssetTest, TheScanEntersEachDirectoryOnce)
{
	Touch("Loop/a.png");
	std::filesystem::create_directory_symlink("..", "Assets/Loop/up");
	std::filesystem::create_directory_symlink("../..", "Assets/Loop/root");
	LogCapture core(Log::GetCoreLogger());
	Ref<EditorAssetManager> manager = Open();
	EXPECT_NE(manager->GetAssetHandleFromFilePath("Loop/a.png"), 0u);
	EXPECT_EQ(manager->GetAllAssetsOfType(AssetType::Texture).size(), 1u);

	manager->ProcessDirectory(Absolute("Assets/Missing"));
	EXPECT_TRUE(core.ContainsText("[AssetManager] Could not scan '" + Absolute("Assets/Missing").string() + "': "));
}

// An asset folder that cannot be listed says nothing of its files: whether it was away when the
// project opened, went away while it was open or has a file in its place, every record keeps its
// handle, the registry file stays byte for byte, one error names the folder, and nothing is
// loaded from it until it is back.
TEST_F(EditorAssetTest, AnUnlistableAssetFolderKeepsEveryRecord)
{
	struct Case { const char* Name; bool WhileOpen; bool FileInPlace; };
	for (const Case& c : { Case{ "away on open", false, false }, Case{ "moved while open", true, false }, Case{ "a file in its place", false, true } })
	{
		SCOPED_TRACE(c.Name);
		std::filesystem::remove_all("Assets");
		std::filesystem::remove("assets.zvreg");
		Touch("Textures/a.png");
		Touch("Scenes/Room.zelvane");
		Ref<EditorAssetManager> manager = Open();
		const AssetHandle texture = manager->GetAssetHandleFromFilePath("Textures/a.png");
		const AssetHandle scene = manager->GetAssetHandleFromFilePath("Scenes/Room.zelvane");
		ASSERT_NE(texture, 0u);
		if (!c.WhileOpen)
		{
			manager = nullptr;
			Project::SetActive(nullptr);
		}
		const std::string written = FileSystem::ReadText("assets.zvreg");
		ASSERT_NE(written.find("Textures/a.png"), std::string::npos);

		std::filesystem::rename("Assets", "Away");
		if (c.FileInPlace)
			WriteText("Assets", "not a folder");
		LogCapture core(Log::GetCoreLogger());
		if (!c.WhileOpen)
		{
			manager = Open();
			EXPECT_EQ(manager->GetAssetHandleFromFilePath("Textures/a.png"), texture);
			EXPECT_EQ(manager->GetAssetHandleFromFilePath("Scenes/Room.zelvane"), scene);
			auto textures = FakeSerializer::Install(AssetType::Texture);
			EXPECT_EQ(manager->GetAsset(texture), nullptr);
			EXPECT_EQ(textures->Loads, 0);
		}
		EXPECT_EQ(FileSystem::ReadText("assets.zvreg"), written);
		manager = nullptr;
		Project::SetActive(nullptr);
		EXPECT_EQ(FileSystem::ReadText("assets.zvreg"), written);
		EXPECT_EQ(CountAt(core, spdlog::level::err, "[AssetManager] Could not list the asset folder 'Assets': "), 1u);
		EXPECT_EQ(CountAt(core, spdlog::level::err, ""), 1u);

		std::filesystem::remove("Assets");
		std::filesystem::rename("Away", "Assets");
		manager = Open();
		EXPECT_EQ(manager->GetAssetHandleFromFilePath("Textures/a.png"), texture);
		EXPECT_EQ(manager->GetAssetHandleFromFilePath("Scenes/Room.zelvane"), scene);
		auto textures = FakeSerializer::Install(AssetType::Texture);
		EXPECT_NE(manager->GetAsset(texture), nullptr);
		manager = nullptr;
		Project::SetActive(nullptr);
	}
}

// Projects A and B each hold t.zvstringtable: a manager kept after B became active reads A's.
TEST_F(EditorAssetTest, AManagerNoLongerActiveReadsItsOwnProject)
{
	const auto table = [](const std::string& text) {
		return "StringTable:\n  Languages: [English]\n  Entries:\n    - Key: name\n      Values: [" + text + "]\n";
	};
	WriteText("A/Assets/t.zvstringtable", table("A"));
	WriteText("B/Assets/t.zvstringtable", table("B"));
	const auto text = [](const Ref<EditorAssetManager>& manager) {
		const Ref<Asset> asset = manager->GetAsset(manager->GetAssetHandleFromFilePath("t.zvstringtable"));
		return asset ? asset.As<StringTable>()->Lookup("name", size_t(0)) : std::string("(none)");
	};

	Ref<EditorAssetManager> first = Open("A");
	Ref<EditorAssetManager> second = Open("B");
	EXPECT_EQ(text(first), "A");
	EXPECT_EQ(text(second), "B");
	EXPECT_EQ(text(first), "A"); // cached from its own file
	first = nullptr;
	second = nullptr;
	Project::SetActive(nullptr);
}

// A write killed midway leaves "<target>.XXXXXX.zvtmp"; opening the project removes those older
// than this run, each with one info line, and neither those nor a fresh one become assets.
TEST_F(EditorAssetTest, StaleTemporaryFilesAreRemovedOnOpenAndNeverImported)
{
	Touch("Textures/a.png");
	const std::vector<std::string> stale = { "Assets/Scenes/Room.zelvane.Ab12Cd.zvtmp", "Assets/Textures/a.png.x9Y8z7.zvtmp", "assets.zvreg.QQ11ww.zvtmp" };
	for (const std::string& path : stale)
	{
		WriteText(path, "part of a write");
		std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
	}
	const std::string fresh = "Assets/Textures/b.png.Fr35hh.zvtmp";
	WriteText(fresh, "a write of this run");
	WriteText("Assets/old.zvtmp", "not a temporary file");
	std::filesystem::last_write_time("Assets/old.zvtmp", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));

	LogCapture core(Log::GetCoreLogger());
	Ref<EditorAssetManager> manager = Open();
	for (const std::string& path : stale)
	{
		EXPECT_FALSE(std::filesystem::exists(path)) << path;
		EXPECT_EQ(CountAt(core, spdlog::level::info, std::filesystem::path(path).filename().string() + "', the temporary file of a write that did not finish"), 1u) << path;
	}
	EXPECT_EQ(core.Count("[FileSystem] Removed '"), 3u);
	EXPECT_TRUE(std::filesystem::exists(fresh));
	EXPECT_TRUE(std::filesystem::exists("Assets/old.zvtmp"));
	EXPECT_EQ(manager->GetAssetHandleFromFilePath(Absolute(fresh)), 0u);
	EXPECT_EQ(manager->GetAllAssetsOfType(AssetType::Texture).size(), 1u);
	EXPECT_EQ(WrittenRegistry().size(), 1u);
}
