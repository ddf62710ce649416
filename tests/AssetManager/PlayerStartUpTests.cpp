#include "AssetTestSupport.h"
#include "PackWriter.h"

#include "Asset/AssetManager.h"
#include "AssetManager/RuntimeAssetManager.h"
#include "Audio/AudioClip.h"

#include "OS/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

class PlayerStartUpTest : public AssetTest {};

}

// The player's start-up order: the game pack is mounted and preferred, the application runs
// in pack mode, and loading "gameproj" activates the project with the runtime manager.
TEST_F(PlayerStartUpTest, TheGamePackRegistryIsLoadedWhenTheProjectIsActivated)
{
	PackSpec game;
	game.Mode = 3;
	game.Key = 0x42;
	game.Entries = {
		{ "gameproj", "Project:\n  Title: Game\n  StartScene: Scenes/Main.zelvane\n" },
		{ "zvreg", RegistryText({ { 11, "Audio", "Sounds/jump.wav" }, { 12, "Scene", "Scenes/Main.zelvane" } }) },
		{ "Sounds/jump.wav", "RIFF" },
		{ "Scenes/Main.zelvane", "Scene: Main\n" },
	};
	WritePack("GamePack.zpk", game);
	VFS::Get().MountPack("GamePack.zpk");
	VFS::Get().LookupOrder = VfsLookupOrder::PacksFirst;

	LogCapture core(Log::GetCoreLogger());
	ASSERT_TRUE(Project::Load("gameproj"));
	EXPECT_TRUE(core.Contains(spdlog::level::info, "[AssetManager] Loading the Asset Registry"));
	EXPECT_EQ(core.CountStartingWith("[AssetManager] Missing asset"), 0u);

	Ref<AssetManagerBase> manager = Project::GetAssetManager();
	ASSERT_TRUE(dynamic_cast<RuntimeAssetManager*>(manager.Raw()));
	EXPECT_EQ(manager->GetAssetType(11), AssetType::Audio);
	EXPECT_EQ(manager->GetAssetType(12), AssetType::Scene);
	Ref<AudioClip> clip = AssetManager::GetAsset<AudioClip>(11);
	ASSERT_TRUE(clip);
	EXPECT_EQ(clip->FilePath, "Sounds/jump.wav");
}

// The built player itself under the test's display: it loads "gameproj" from the game pack,
// whose project has no start scene, so the player stops after start-up.
TEST_F(PlayerStartUpTest, ThePlayerLoadsTheRegistryOfItsGamePack)
{
	const std::filesystem::path assets = std::filesystem::path(ZELVANE_RUNTIME_PATH).parent_path() / "Assets";
	if (std::filesystem::exists(assets))
		std::filesystem::create_directory_symlink(assets, "Assets");
	PackSpec game;
	game.Mode = 2;
	game.Key = 0x5A;
	game.Entries = {
		{ "gameproj", "Project:\n  Title: Game\n" },
		{ "zvreg", RegistryText({ { 11, "Audio", "Sounds/jump.wav" }, { 0, "Audio", "Sounds/jump.wav" } }) },
		{ "Sounds/jump.wav", "RIFF" },
	};
	WritePack("GamePack.zpk", game);

	const std::string command = std::string("timeout 300 '") + ZELVANE_RUNTIME_PATH + "' -OpenGL > stdout.txt 2>&1";
	const int status = std::system(command.c_str());
	ASSERT_TRUE(WIFEXITED(status));
	ASSERT_EQ(WEXITSTATUS(status), 0) << FileSystem::ReadText("stdout.txt");

	const std::string log = FileSystem::ReadText("logs/Zelvane.log");
	const size_t mounted = log.find("[info] ZELVANE: ZPK GamePack.zpk mounted.\n");
	const size_t loading = log.find("[info] ZELVANE: [AssetManager] Loading the Asset Registry\n");
	ASSERT_NE(mounted, std::string::npos) << log;
	ASSERT_NE(loading, std::string::npos) << log;
	EXPECT_LT(mounted, loading);
	// The registry was read: its handle-0 record was seen and dropped, the other one was found.
	EXPECT_NE(log.find("[warning] ZELVANE: [AssetManager] AssetHandle for Sounds/jump.wav is 0, this shouldn't happen."), std::string::npos) << log;
	EXPECT_EQ(log.find("Missing asset"), std::string::npos) << log;
}
