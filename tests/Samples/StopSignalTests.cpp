#include "SamplePack.h"
#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"
#include "support/X11Support.h"
#include "support/X11Windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace Zelvane::Testing;
using namespace std::chrono_literals;

namespace {
	std::string LastLine(const std::string& path)
	{
		std::ifstream file(path);
		std::string line, last;
		while (std::getline(file, line))
			if (!line.empty())
				last = line;
		return last;
	}

	class PlayerStopSignal : public ScratchFolderTest {};
}

// The packed sample played by the real player, stopped as `timeout`, a logout or a service
// manager stops it: the frame that sees the signal is the last, the player shuts down as on a
// window close and exits with status 0. The .NET runtime installs its own handlers as it starts.
TEST_F(PlayerStopSignal, SigtermAndSigintEndThePlayerAsAWindowCloseDoes)
{
	// A small screen of its own: quick frames on the software driver, and no other test's windows.
	PrivateXServer server(640, 360);
	ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
	StagePackedSample();
	X11Windows windows;
	ASSERT_TRUE(windows.Connected());

	for (const auto& [signal, name] : { std::pair{ SIGTERM, "SIGTERM" }, std::pair{ SIGINT, "SIGINT" } })
	{
		const pid_t pid = StartProgram({ ZELVANE_RUNTIME_PATH, "-OpenGL" }, "stdout.txt");
		ASSERT_GT(pid, 0) << "cannot start the player";
		// The window is black until the first frame is presented, once the game and the .NET
		// runtime have started.
		bool showing = false;
		for (int i = 0; i < 600 && !showing; i++)
		{
			std::this_thread::sleep_for(100ms);
			const unsigned long window = windows.Find("Zelvane Runtime");
			showing = window && windows.ReadCentre(window) > 0;
		}
		EXPECT_TRUE(showing) << name << ": the player showed no frame";
		std::this_thread::sleep_for(1s);

		kill(pid, signal);
		const int status = WaitForExit(pid, 15s);
		if (status < 0)
			KillAndReap(pid);
		EXPECT_EQ(status, 0) << name << ": the player did not stop by itself with status 0";
		const std::string last = LastLine("logs/Zelvane.log");
		EXPECT_NE(last.find(std::string("[info] ZELVANE: ") + name + " received; the player stops"), std::string::npos)
			<< name << ": the log ends with: " << last;
	}
}
