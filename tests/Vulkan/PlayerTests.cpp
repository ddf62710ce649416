/*
 * Runs the built player as a child process on a real X display and judges it from outside, by its
 * window, one pixel, its exit code and its captured output. The test spawns the program, polls for
 * the window by title, polls a pixel until the GUI's colour shows, asks the window to close and
 * then waits for the exit. The output file is read after that wait, so that it holds what the
 * child wrote up to its end.
 */
#include "X11Windows.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace Zelvane::Testing {

namespace {
	using namespace std::chrono_literals;

	std::string ReadFile(const std::filesystem::path& path)
	{
		std::ifstream in(path);
		std::stringstream text;
		text << in.rdbuf();
		return text.str();
	}

	// Waits up to limit for the child; -1 when it is still running.
	int WaitFor(pid_t pid, std::chrono::seconds limit)
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		while (std::chrono::steady_clock::now() < end)
		{
			int status = 0;
			// WNOHANG makes waitpid return 0 while the child runs, which keeps the loop polling. A
			// death by signal gives 128 plus the signal number, so SIGSEGV (11) becomes 139 and
			// cannot pass for a clean exit.
			if (waitpid(pid, &status, WNOHANG) == pid)
				return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
			std::this_thread::sleep_for(50ms);
		}
		return -1;
	}

	class VulkanPlayerTest : public ScratchFolderTest {};
}

// The real player on Vulkan with the validation layer on: its window opens, the GUI pass fills
// it with the GUI's clear colour, and closing it ends the program cleanly with nothing reported.
TEST_F(VulkanPlayerTest, OpensDrawsTheGuiAndStopsWhenClosed)
{
	X11Windows windows;
	ASSERT_TRUE(windows.Connected()) << "no X server under DISPLAY";
	const std::filesystem::path assets = std::filesystem::path(ZELVANE_RUNTIME_PATH).parent_path() / "Assets";
	// The child inherits this working directory, so the link puts the runtime's assets under the
	// relative path Assets.
	if (std::filesystem::exists(assets))
		std::filesystem::create_directory_symlink(assets, "Assets");

	const std::string validation = "ZELVANE_VULKAN_VALIDATION=1";
	std::vector<char*> environment;
	for (char** variable = environ; *variable; variable++)
		environment.push_back(*variable);
	// The vector only borrows its strings, so validation must outlive the spawn call.
	environment.push_back(const_cast<char*>(validation.c_str()));
	environment.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
	// File actions run in order: stdout is already the file here, so stderr joins it.
	posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
	std::string program = ZELVANE_RUNTIME_PATH, api = "-Vulkan";
	char* argv[] = { program.data(), api.data(), nullptr };
	pid_t pid = 0;
	ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environment.data()), 0);
	posix_spawn_file_actions_destroy(&actions);

	unsigned long window = 0;
	// 400 tries of 50 ms allow about 20 seconds for startup.
	for (int i = 0; i < 400 && !window; i++)
	{
		std::this_thread::sleep_for(50ms);
		window = windows.Find("Zelvane Runtime");
	}
	if (!window)
	{
		kill(pid, SIGKILL);
		WaitFor(pid, 10s);
		FAIL() << "the player opened no window:\n" << ReadFile("stdout.txt");
	}

	// The GUI pass clears to (0.1, 0.105, 0.11): 26, 27, 28 in an 8-bit surface.
	int64_t pixel = -1;
	// Red sits in the low byte: 0.1 * 255 = 25.5 rounds to 26.
	for (int i = 0; i < 100 && pixel != (26 | 27 << 8 | 28 << 16); i++)
	{
		std::this_thread::sleep_for(50ms);
		pixel = windows.ReadPixel(window, 40, 40);
	}
	EXPECT_EQ(pixel, 26 | 27 << 8 | 28 << 16) << "the GUI frame was not presented";

	windows.RequestClose(window);
	const int status = WaitFor(pid, 30s);
	// The killed child is reaped, but status stays -1, so the check below still fails.
	if (status < 0)
		kill(pid, SIGKILL), WaitFor(pid, 10s);
	EXPECT_EQ(status, 0);

	const std::string output = ReadFile("stdout.txt");
	EXPECT_NE(output.find("ZELVANE:  Vulkan:"), std::string::npos) << output;
	EXPECT_EQ(output.find("[Vulkan]"), std::string::npos) << "validation or Vulkan errors:\n" << output;
	EXPECT_EQ(output.find("[ImGui-Vulkan]"), std::string::npos) << output;
}

}
