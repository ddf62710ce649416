/*
 * Writes project files as YAML text, reads them back, and checks both the resulting config and
 * what loading changes for the whole process. Tests either deserialize a file into a project that
 * stays inactive, or call Project::Load or SetActive and look at the active project, its asset
 * manager and the core log. The active project, the audio output mode, the global texture filter
 * and the VFS are shared state, so the fixture starts an application before a test and destroys it
 * afterwards.
 */
#include "PackWriter.h"
#include "support/LogCapture.h"
#include "support/HeadlessProject.h"
#include "support/ScratchFolder.h"

#include "AssetManager/EditorAssetManager.h"
#include "AssetManager/RuntimeAssetManager.h"
#include "Audio/AudioManager.h"
#include "OS/FileSystem.h"
#include "Project/Project.h"
#include "Project/ProjectSerializer.h"
#include "Renderer/RendererAPI.h"
#include "Files/VFS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

void Write(const std::string& path, const std::string& text)
{
	// A bare name such as "gameproj" has an empty parent path and needs no folder; "Game/gameproj"
	// gets its folder made first.
	const auto parent = std::filesystem::path(path).parent_path();
	if (!parent.empty())
		std::filesystem::create_directories(parent);
	// The temporary stream closes at the end of this statement, so the text is on disk before the
	// caller reads it. Binary mode keeps "\n" as it is on each platform.
	std::ofstream(path, std::ios::binary) << text;
}

// The extra keys land inside the Project map, so their lines must start with two spaces. An empty
// string leaves the five common keys alone.
std::string ProjectFile(const std::string& keys)
{
	return "Project:\n"
		   "  Title: Sample\n"
		   "  StartScene: Scenes/Main.zelvane\n"
		   "  ScriptModule: Scripts/Game.dll\n"
		   "  AssetDirectory: Assets\n"
		   "  AssetRegistryPath: Assets/registry.zvreg\n"
		+ keys;
}

// The application's runtime flag picks the asset manager. Without a window the application
// stops in its constructor, which is all these tests need of it.
class ProjectTest : public ScratchFolderTest
{
protected:
	void SetUp() override
	{
		// Tests get a runtime application by default; one that needs the editor kind calls
		// StartApplication(false) itself.
		ScratchFolderTest::SetUp();
		VFS::Initialize();
		StartApplication(true);
	}
	void TearDown() override
	{
		m_Application.reset(); // deactivates the project
		ScratchFolderTest::TearDown();
	}

	void StartApplication(bool isRuntime)
	{
		// emplace destroys the application already held before it builds the next, so a test may
		// call this again. The assert then shows that no project outlived the old application.
		m_Application.emplace(isRuntime);
		ASSERT_EQ(Project::GetActive(), nullptr);
	}

	// Reads a file into a fresh project that is not activated.
	Ref<Project> Deserialize(const std::string& text, bool expected = true)
	{
		// Overwrites the file of an earlier call, which lets a test run a table of texts through
		// the same name.
		Write("gameproj", text);
		Ref<Project> project = Ref<Project>::Create();
		EXPECT_EQ(ProjectSerializer(project).Deserialize("gameproj"), expected) << text;
		return project;
	}

	std::optional<HeadlessApplication<>> m_Application;
};

}

TEST_F(ProjectTest, ReadsEveryKey)
{
	Ref<Project> project = Deserialize(ProjectFile(
		"  LayerNames: [Ground, Water]\n"
		"  Packages: [Physics.dll, ~]\n"
		"  AudioOutput: 2\n"
		"  TextureFilter: 2\n"));
	const ProjectConfig& config = project->GetConfig();
	EXPECT_EQ(config.Name, "Sample");
	EXPECT_EQ(config.StartScene, "Scenes/Main.zelvane");
	EXPECT_EQ(config.ScriptModulePath, "Scripts/Game.dll");
	EXPECT_EQ(config.AssetDirectory, "Assets");
	EXPECT_EQ(config.AssetRegistryPath, "Assets/registry.zvreg");
	ASSERT_EQ(config.LayerNames.size(), 32u);
	EXPECT_EQ(config.LayerNames[0], "Ground");
	EXPECT_EQ(config.LayerNames[1], "Water");
	EXPECT_EQ(config.LayerNames[31], "");
	// An unquoted ~ is a YAML null; in a list of strings it is kept as the text "null", not
	// dropped.
	EXPECT_EQ(config.Packages, (std::vector<std::string>{ "Physics.dll", "null" }));
	EXPECT_EQ(config.AudioOutput, 2);
	EXPECT_EQ(config.TextureFilter, 2);
	// Deserializing alone, without activating the project, already sets the audio manager and the
	// global filter.
	EXPECT_EQ(AudioManager::Get().GetOutputMode(), 2);
	EXPECT_EQ(GlobalTextureFilter, 2);
	EXPECT_TRUE(config.ProjectDirectory.empty());
}

// The list has 32 slots whatever the file says. A missing list or an empty first name gives
// "Default" in slot 0, short lists are padded with empty names, and a list of 40 is cut after L31.
TEST_F(ProjectTest, LayerNames)
{
	struct Case { const char* Keys; size_t Named; const char* First; const char* Last; };
	const Case cases[] = {
		{ "", 1, "Default", "" },
		{ "  LayerNames: ['', UI]\n", 2, "Default", "" },
		{ "  LayerNames: [Player]\n", 1, "Player", "" },
		{ "  LayerNames: [L0, L1, L2, L3, L4, L5, L6, L7, L8, L9, L10, L11, L12, L13, L14, L15, L16, L17, L18, L19,"
		  " L20, L21, L22, L23, L24, L25, L26, L27, L28, L29, L30, L31, L32, L33, L34, L35, L36, L37, L38, L39]\n",
			32, "L0", "L31" },
	};
	for (const Case& c : cases)
	{
		Ref<Project> project = Deserialize(ProjectFile(c.Keys));
		const auto& names = project->GetConfig().LayerNames;
		SCOPED_TRACE(c.Keys);
		ASSERT_EQ(names.size(), 32u);
		EXPECT_EQ(names.front(), c.First);
		EXPECT_EQ(names.back(), c.Last);
		// Counts the slots with a name: ['', UI] gives 2, because the empty first entry has become
		// "Default".
		EXPECT_EQ(size_t(std::count_if(names.begin(), names.end(), [](const auto& n) { return !n.empty(); })), c.Named);
	}
}

TEST_F(ProjectTest, AudioOutputAndTextureFilterAreAlwaysApplied)
{
	// The stored and the applied filter differ for 0: the config keeps 0 while the global filter
	// becomes 1. Words in place of numbers read as 0 and do not fail the load.
	struct Case { const char* Keys; int32_t Audio; int32_t StoredFilter; int32_t AppliedFilter; };
	const Case cases[] = {
		{ "", 0, 0, 1 },
		{ "  TextureFilter: 0\n", 0, 0, 1 },
		{ "  TextureFilter: 2\n  AudioOutput: 1\n", 1, 2, 2 },
		{ "  TextureFilter: point\n  AudioOutput: loud\n", 0, 0, 1 },
	};
	for (const Case& c : cases)
	{
		// 99 is a value no case expects, so a load that left these globals alone would fail even
		// where the expected value is 0.
		AudioManager::Get().SetOutputMode(99);
		GlobalTextureFilter = 99;
		Ref<Project> project = Deserialize(ProjectFile(c.Keys));
		SCOPED_TRACE(c.Keys);
		EXPECT_EQ(project->GetConfig().AudioOutput, c.Audio);
		EXPECT_EQ(AudioManager::Get().GetOutputMode(), c.Audio);
		EXPECT_EQ(project->GetConfig().TextureFilter, c.StoredFilter);
		EXPECT_EQ(GlobalTextureFilter, c.AppliedFilter);
	}
}

// A title that is present but null reads as "null", whereas an absent title keeps the default
// "Unnamed".
TEST_F(ProjectTest, NullTitleAndMissingKeys)
{
	EXPECT_EQ(Deserialize("Project:\n  Title: ~\n")->GetConfig().Name, "null");
	Ref<Project> sparse = Deserialize("Project:\n  StartScene: a.zelvane\n");
	EXPECT_EQ(sparse->GetConfig().Name, "Unnamed");
	EXPECT_EQ(sparse->GetConfig().AssetRegistryPath, "assets.zvreg");
	EXPECT_EQ(sparse->GetConfig().StartScene, "a.zelvane");
}

TEST_F(ProjectTest, FilesThatDoNotLoad)
{
	// A null Text means that no file is written, and a null Logged means that the load must fail
	// without logging.
	struct Case { const char* What; const char* Text; const char* Logged; };
	const Case cases[] = {
		{ "missing", nullptr, "Failed to load the project file 'gameproj': file not found or empty" },
		{ "empty", "", "Failed to load the project file 'gameproj': file not found or empty" },
		{ "syntax error", "Project: [unclosed\n", "Failed to load the project file 'gameproj'\n     yaml-cpp: error at line 2" },
		{ "title as a sequence", "Project:\n  Title: [a, b]\n", "Failed to load the project file 'gameproj'\n     yaml-cpp: error at line 2" },
		{ "layer name as a map", "Project:\n  LayerNames: [{a: b}]\n", "Failed to load the project file 'gameproj'\n     yaml-cpp: error at line 2" },
		{ "a scalar document", "just text\n", "Failed to load the project file 'gameproj'\n     yaml-cpp: error at line 1" },
		{ "no Project map", "Other:\n  Title: x\n", nullptr },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.What);
		// Removes the file of the case before, so that nothing old can be loaded.
		std::filesystem::remove("gameproj");
		if (c.Text)
			Write("gameproj", c.Text);
		LogCapture core(Log::GetCoreLogger());
		EXPECT_EQ(Project::Load("gameproj"), nullptr);
		EXPECT_EQ(Project::GetActive(), nullptr);
		const auto lines = core.Lines();
		if (!c.Logged)
		{
			EXPECT_TRUE(lines.empty());
			continue;
		}
		// The yaml-cpp detail follows a line break inside the same message, so a syntax error
		// still counts as one captured line.
		ASSERT_EQ(lines.size(), 1u);
		// rfind from position 0 can match only at the start, which makes this a prefix check; the
		// rest of the parser's message is left open.
		EXPECT_EQ(lines[0].rfind(c.Logged, 0), 0u) << lines[0];
	}
}

TEST_F(ProjectTest, LoadActivatesAndAFailedLoadKeepsTheOldProject)
{
	Write("Game/gameproj", ProjectFile(""));
	LogCapture core(Log::GetCoreLogger());
	Ref<Project> loaded = Project::Load("Game/gameproj");
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(Project::GetActive(), loaded);
	// The project directory is the folder of the loaded file, and the asset paths are joined to
	// it: "Game" and "Assets" give "Game/Assets".
	EXPECT_EQ(loaded->GetConfig().ProjectDirectory, "Game");
	EXPECT_EQ(Project::GetAssetDirectory(), std::filesystem::path("Game/Assets"));
	EXPECT_EQ(Project::GetAssetRegistryPath(), std::filesystem::path("Game/Assets/registry.zvreg"));
	EXPECT_TRUE(core.Contains("[AssetManager] Loading the Asset Registry"));
	Ref<AssetManagerBase> manager = Project::GetAssetManager();
	ASSERT_NE(manager, nullptr);

	Write("Broken/gameproj", "Project: [\n");
	EXPECT_EQ(Project::Load("Broken/gameproj"), nullptr);
	EXPECT_EQ(Project::GetActive(), loaded);
	// Comparing with the manager held from before shows that the failed load did not rebuild it
	// either.
	EXPECT_EQ(Project::GetAssetManager(), manager);
}

TEST_F(ProjectTest, TheRuntimeFlagPicksTheAssetManager)
{
	for (bool isRuntime : { true, false })
	{
		// Replaces the application from SetUp, since the flag is given when the application is
		// constructed.
		StartApplication(isRuntime);
		LogCapture core(Log::GetCoreLogger());
		Project::SetActive(Ref<Project>::Create());
		AssetManagerBase* manager = Project::GetAssetManager().Raw();
		// The two casts are checked together, so a null manager fails one of them for either flag.
		EXPECT_EQ(dynamic_cast<RuntimeAssetManager*>(manager) != nullptr, isRuntime);
		EXPECT_EQ(dynamic_cast<EditorAssetManager*>(manager) != nullptr, !isRuntime);
		EXPECT_TRUE(core.Contains("[AssetManager] Loading the Asset Registry"));
	}
}

TEST_F(ProjectTest, SetActiveReplacesTheAssetManager)
{
	Ref<Project> first = Ref<Project>::Create();
	Project::SetActive(first);
	Ref<AssetManagerBase> firstManager = Project::GetAssetManager();
	ASSERT_NE(firstManager, nullptr);
	EXPECT_EQ(first->GetAssetType(), AssetType::None);
	EXPECT_EQ(uint64_t(first->Handle), 0u);

	// The managers clear the change listeners when they go.
	auto listenerState = std::make_shared<int>(0);
	FileSystem::AddChangeListener([listenerState](const FileSystemChangedEvent&) {});
	// The test must let go of its own reference, or the old manager would survive the switch and
	// its listeners would not be cleared.
	firstManager = nullptr;

	Project::SetActive(Ref<Project>::Create());
	EXPECT_NE(Project::GetActive(), first);
	EXPECT_NE(Project::GetAssetManager(), nullptr);
	EXPECT_EQ(listenerState.use_count(), 1);
	// Only the local variable still refers to the first project, so the switch has released the
	// active reference.
	EXPECT_EQ(first->GetRefCount(), 1u);

	Project::SetActive(nullptr);
	EXPECT_EQ(Project::GetActive(), nullptr);
	EXPECT_EQ(Project::GetAssetManager(), nullptr);
}

TEST_F(ProjectTest, ProjectFileIsReadThroughTheVfs)
{
	// The same path exists on disk and in the pack with different titles, so the title that is
	// read tells which source was used.
	Write("gameproj", "Project:\n  Title: FromDisk\n");
	PackSpec spec;
	spec.Mode = 1;
	spec.Key = 0x11;
	spec.Entries = { { "gameproj", "Project:\n  Title: FromPack\n" } };
	WritePack("Game.zpk", spec);

	VFS::Get().MountPack("Game.zpk");
	VFS::Get().LookupOrder = VfsLookupOrder::PacksFirst;
	ASSERT_NE(Project::Load("gameproj"), nullptr);
	EXPECT_EQ(Project::GetActive()->GetConfig().Name, "FromPack");
}
