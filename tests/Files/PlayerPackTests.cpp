/*
 * Runs the built player as a separate process beside two packs and reads its log to check that
 * Assets.zpk is mounted before GamePack.zpk. The packs must be written before the launch, and the
 * log is read after the process has ended.
 */
#include "PackWriter.h"
#include "support/ScratchFolder.h"

#include "OS/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

class PlayerPacks : public ScratchFolderTest {};

}

// The built player, started where both packs lie, with an API that opens no window here.
TEST_F(PlayerPacks, MountsAssetsBeforeTheGamePack)
{
	PackSpec assets;
	assets.Entries = { { "Shaders/a.glsl", "x" } };
	WritePack("Assets.zpk", assets);
	PackSpec game;
	game.Mode = 3;
	game.Key = 0x42;
	game.Entries = { { "gameproj", "Project:\n  Title: Game\n" } };
	WritePack("GamePack.zpk", game);

	const std::string command = std::string("timeout 300 '") + ZELVANE_RUNTIME_PATH + "' -DirectX12 > stdout.txt 2>&1";
	const int status = std::system(command.c_str());
	// WEXITSTATUS has a meaning only after WIFEXITED holds, hence the order of the two asserts.
	ASSERT_TRUE(WIFEXITED(status));
	ASSERT_EQ(WEXITSTATUS(status), 0) << FileSystem::ReadText("stdout.txt");

	const std::string log = FileSystem::ReadText("logs/Zelvane.log");
	const size_t initialized = log.find("[info] ZELVANE: VFS Initialized.\n");
	const size_t assetsMounted = log.find("[info] ZELVANE: ZPK Assets.zpk mounted.\n");
	const size_t gameMounted = log.find("[info] ZELVANE: ZPK GamePack.zpk mounted.\n");
	ASSERT_NE(initialized, std::string::npos) << log;
	ASSERT_NE(assetsMounted, std::string::npos) << log;
	ASSERT_NE(gameMounted, std::string::npos) << log;
	// find returns positions in the log, so a smaller one means an earlier line.
	EXPECT_LT(initialized, assetsMounted);
	EXPECT_LT(assetsMounted, gameMounted);
	EXPECT_EQ(log.find("ZPK file"), std::string::npos) << log; // both packs were valid
}
