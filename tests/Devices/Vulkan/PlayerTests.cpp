#include "support/X11Windows.h"
#include "support/X11Support.h"

#include "support/ChildProcess.h"
#include "Devices/Vulkan/VulkanProbe.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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

	// The player started in the working folder with one renderer switch; the pixel at its window's
	// centre once it can be read (-1 when it never could). Fails the test when the window never
	// opens or the player does not stop cleanly once it is closed.
	int64_t PlayAndRead(const char* api, std::string& output)
	{
		X11Windows windows;
		EXPECT_TRUE(windows.Connected()) << "no X server under DISPLAY";
		const pid_t pid = StartProgram({ ZELVANE_RUNTIME_PATH, api }, "stdout.txt", { "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation" });
		if (pid < 0)
		{
			ADD_FAILURE() << "cannot start the player";
			return -1;
		}

		// Looked up afresh each time: a window the player gives up on (an OpenGL version the
		// driver refuses) makes way for another one with the same title.
		unsigned long window = 0;
		int64_t pixel = -1;
		for (int i = 0; i < 600 && pixel < 0; i++)
		{
			std::this_thread::sleep_for(100ms);
			window = windows.Find("Zelvane Runtime");
			pixel = window ? windows.ReadCentre(window) : -1;
		}
		if (window)
		{
			std::this_thread::sleep_for(1s); // a few frames more
			windows.RequestClose(window);
		}
		else
			kill(pid, SIGKILL);
		const int status = WaitForExit(pid, 60s);
		if (status < 0)
			KillAndReap(pid);
		output = ReadFile("stdout.txt");
		EXPECT_NE(window, 0u) << api << ": the player opened no window:\n" << output;
		EXPECT_EQ(status, 0) << api << ": the player did not stop cleanly";
		return pixel;
	}

	class VulkanPlayerTest : public ScratchFolderTest {};
}

// The real player on Vulkan with the validation layer on: its window opens and shows frames,
// and closing it ends the program cleanly with nothing reported; then the same without a switch.
TEST_F(VulkanPlayerTest, OpensShowsFramesAndStopsWhenClosed)
{
	// A screen of its own: other tests' windows would cover its window, or carry its title.
	PrivateXServer server(1920, 1080);
	ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
	const std::filesystem::path assets = std::filesystem::path(ZELVANE_RUNTIME_PATH).parent_path() / "Assets";
	if (std::filesystem::exists(assets))
		std::filesystem::create_directory_symlink(assets, "Assets");

	// The loader announces the layer it was told to add; anything else is a finding.
	const auto expectNoFindings = [](const std::string& output) {
		std::istringstream lines(output);
		bool layerAnnounced = false;
		for (std::string line; std::getline(lines, line);)
		{
			if (line.find("[Vulkan] env var 'VK_INSTANCE_LAYERS'") != std::string::npos)
				layerAnnounced = true;
			else
				EXPECT_EQ(line.find("[Vulkan]"), std::string::npos) << "validation or Vulkan errors:\n" << output;
		}
		EXPECT_TRUE(layerAnnounced) << "the validation layer was not added";
		EXPECT_EQ(output.find("[ImGui-Vulkan]"), std::string::npos) << output;
	};
	std::string output;
	EXPECT_GE(PlayAndRead("-Vulkan", output), 0) << "the window was never shown";
	EXPECT_NE(output.find("ZELVANE:  Vulkan:"), std::string::npos) << output;
	expectNoFindings(output);

	// Without a switch the default API, Direct3D 12, cannot present here: the player says so once
	// and shows the game on Vulkan, or on OpenGL where Vulkan has only a CPU rasteriser, which it
	// says too. (One test, so that two players never share the screen.)
	const bool onGpu = ProbeVulkanStart() == VulkanStart::OnGpu;
	EXPECT_GE(PlayAndRead("", output), 0) << "the window was never shown";
	EXPECT_NE(output.find("ZELVANE: Renderer API: DirectX12"), std::string::npos) << output;
	EXPECT_NE(output.find(std::string("ZELVANE: [D3D12] Direct3D 12 cannot present on this platform; using ") + (onGpu ? "Vulkan." : "OpenGL.")),
		std::string::npos)
		<< output;
	EXPECT_NE(output.find(onGpu ? "ZELVANE:  Vulkan:" : "ZELVANE:  OpenGL:"), std::string::npos) << output;
	const bool explained = output.find("ZELVANE: [Renderer] The only Vulkan device is a CPU rasteriser, where OpenGL draws faster; "
									   "pass -Vulkan to use it anyway.") != std::string::npos;
	EXPECT_EQ(explained, !onGpu) << output;
	if (onGpu)
		expectNoFindings(output);
}

}
