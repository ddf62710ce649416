/*
 * Starts a project from a pack that the test writes itself, and checks that activating it loads
 * the packed registry and that handles then resolve to packed files.
 */
#include "AssetTestSupport.h"
#include "PackWriter.h"

#include "Asset/AssetManager.h"
#include "Asset/RuntimeAssetManager.h"
#include "Audio/AudioClip.h"

#include <gtest/gtest.h>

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
	// Mounting and lookup order come before the load, since the test puts "gameproj" nowhere but
	// in the pack.
	VFS::Get().MountPack("GamePack.zpk");
	VFS::Get().LookupOrder = VfsLookupOrder::PacksFirst;

	// The capture has to exist before the load, during which the registry message is logged.
	LogCapture core(Log::GetCoreLogger());
	ASSERT_TRUE(Project::Load("gameproj"));
	EXPECT_TRUE(core.Contains(spdlog::level::info, "[AssetManager] Loading the Asset Registry"));
	EXPECT_EQ(core.CountStartingWith("[AssetManager] Missing asset"), 0u);

	Ref<AssetManagerBase> manager = Project::GetAssetManager();
	// The cast gives null for a manager of another type.
	ASSERT_TRUE(dynamic_cast<RuntimeAssetManager*>(manager.Raw()));
	EXPECT_EQ(manager->GetAssetType(11), AssetType::Audio);
	EXPECT_EQ(manager->GetAssetType(12), AssetType::Scene);
	// The packed sound is just the four bytes "RIFF", so this checks the clip's path and not its
	// audio.
	Ref<AudioClip> clip = AssetManager::GetAsset<AudioClip>(11);
	ASSERT_TRUE(clip);
	EXPECT_EQ(clip->FilePath, "Sounds/jump.wav");
}
