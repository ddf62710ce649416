// From exec to the first presented frame: the player on the packed sample game against an empty
// window opened the same way (the engine's window and graphics context on the back end the player
// picks, one clear pass presented). Both are started in turn, several times, and seen the same way:
// the time until the window's centre on the X server of DISPLAY stops being black. Run under
// xvfb-run. The run ends with the figure's line, and exits 1 when it is over or not measured:
// "ratio startup-first-frame-over-empty-window: VALUEx (limit 3x) ok" (or "over").
#include "MedianRatio.h"
#include "Files/PackWriter.h"
#include "support/ChildProcess.h"
#include "support/X11Windows.h"

#include "Core/Log.h"
#include "Devices/PresentableAPI.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/RenderPass.h"
#include "Window/Window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Zelvane;
namespace fs = std::filesystem;

namespace {
	constexpr int Runs = 5;
	constexpr double Limit = 3.0;
	constexpr const char* EmptyWindowSwitch = "--empty-window";
	constexpr const char* PlayerTitle = "Zelvane Runtime";
	constexpr const char* EmptyTitle = "Zelvane Empty Window";

	// The other side of the figure, in a process of its own: frames of one clear pass until stopped.
	int RunEmptyWindow()
	{
		Log::Init();
		CurrentRendererAPI = PresentableAPI(CurrentRendererAPI, false);
		std::unique_ptr<Window> window = Window::Create(WindowProps{ EmptyTitle, 1600, 900, false, false });
		if (!window)
			return 1;
		RenderPassSpecification specification;
		specification.ClearColor = { 0.2f, 0.3f, 0.4f, 1.0f };
		Ref<RenderPass> pass = RenderPass::Create(specification);
		Ref<CommandBuffer> commands = CommandBuffer::Create();
		while (true) // ended by the parent's SIGTERM
		{
			Renderer::BeginFrame();
			window->BeginFrame();
			commands->BeginRenderPass(pass);
			commands->EndRenderPass();
			window->OnUpdate();
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	}

	// The packed sample beside the player's assemblies and the engine's assets, as a game ships.
	bool StageSample()
	{
		const fs::path output = ZELVANE_OUTPUT_DIR;
		std::error_code error;
		for (const char* file : { "Coral.Managed.dll", "Coral.Managed.runtimeconfig.json", "ZelvaneScriptBridge.dll", "Sample.dll" })
			if (!fs::copy_file(output / file, file, error))
				return false;
		fs::copy(output / "Assets", "Assets", fs::copy_options::recursive, error);
		if (error)
			return false;
		Testing::WriteGamePack(ZELVANE_SAMPLE_DIR, "GamePack.zpk");
		// No sound card here: SDL's disk driver plays to the null device.
		setenv("SDL_AUDIODRIVER", "disk", 1);
		setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
		// Nor a desktop session: without a session bus to name, libdbus forks the whole player to
		// go and look for one, which it never does on a desktop.
		setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
		return true;
	}

	// Seconds from starting the program to its window's first non-black centre; nothing when it
	// showed no frame within a minute. The program is stopped and reaped either way.
	std::optional<double> SecondsToFirstFrame(const X11Windows& windows, std::vector<std::string> arguments, const char* title)
	{
		using Clock = std::chrono::steady_clock;
		const auto start = Clock::now();
		const pid_t pid = Testing::StartProgram(std::move(arguments), "output.txt");
		if (pid <= 0)
			return std::nullopt;
		std::optional<double> seconds;
		while (!seconds && Clock::now() - start < std::chrono::minutes(1))
		{
			const unsigned long window = windows.Find(title);
			if (window && windows.ReadCentre(window) > 0)
				seconds = std::chrono::duration<double>(Clock::now() - start).count();
			else
				std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		kill(pid, SIGTERM);
		if (Testing::WaitForExit(pid, std::chrono::seconds(15)) < 0)
			Testing::KillAndReap(pid);
		return seconds;
	}
}

int main(int argc, char** argv)
{
	if (argc > 1 && std::strcmp(argv[1], EmptyWindowSwitch) == 0)
		return RunEmptyWindow();

	Bench::Figures figures;
	const char* const name = "startup-first-frame-over-empty-window";
	X11Windows windows;
	if (!windows.Connected())
	{
		std::fprintf(stderr, "needs an X server (run under xvfb-run)\n");
		figures.Missing(name, Limit);
		return figures.ExitCode();
	}
	const fs::path self = fs::canonical("/proc/self/exe");
	const fs::path startFolder = fs::current_path();
	std::string scratch = (fs::temp_directory_path() / "zelvane-bench-XXXXXX").string();
	if (!mkdtemp(scratch.data()))
		return 1;
	fs::current_path(scratch);

	std::vector<double> player, empty;
	if (!StageSample())
		std::fprintf(stderr, "the sample could not be staged beside the player\n");
	else
		for (int run = 0; run < Runs; run++)
		{
			const std::optional<double> game = SecondsToFirstFrame(windows, { ZELVANE_RUNTIME_PATH }, PlayerTitle);
			const std::optional<double> window = SecondsToFirstFrame(windows, { self.string(), EmptyWindowSwitch }, EmptyTitle);
			if (!game || !window)
			{
				std::fprintf(stderr, "run %d: the %s showed no frame\n", run, game ? "empty window" : "player");
				break;
			}
			player.push_back(*game);
			empty.push_back(*window);
		}
	if (player.size() == size_t(Runs))
	{
		std::printf("exec to first presented frame: player %.3f s, empty window %.3f s (medians of %d)\n", Bench::Median(player),
			Bench::Median(empty), Runs);
		figures.Add(name, Bench::Median(player) / Bench::Median(empty), Limit);
	}
	else
		figures.Missing(name, Limit);

	fs::current_path(startFolder);
	std::error_code error;
	fs::remove_all(scratch, error);
	return figures.ExitCode();
}
