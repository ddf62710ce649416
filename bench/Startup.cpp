// From exec to the first presented frame: the player on the packed sample game against an empty
// window opened the same way (the engine's window and graphics context, one clear pass presented),
// on OpenGL and on Vulkan. Both are started in turn, several times, and seen the same way: the time
// until the window's centre on the X server of DISPLAY stops being black. The player's start-up
// stages are timed by when the log lines that open them reach its output, and printed as medians.
// Run under xvfb-run. The run ends with the figures' lines, and exits 1 when one is over or not
// measured:
// "ratio startup-opengl-first-frame-over-empty-window: VALUEx (limit 3x) ok" (or "over")
// "ratio startup-vulkan-first-frame-over-empty-window: VALUEx (limit 4x) ok" (or "over")
#include "MedianRatio.h"
#include "PackedSample.h"
#include "support/ChildProcess.h"
#include "support/X11Windows.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Zelvane;
namespace fs = std::filesystem;

namespace {
	constexpr int Runs = 5;
	constexpr const char* EmptyWindowSwitch = "--empty-window";
	constexpr const char* PlayerTitle = "Zelvane Runtime";
	constexpr const char* OutputFile = "output.txt";

	struct BackEnd
	{
		const char* Api;
		const char* Switch;
		RendererAPIType Type;
		double Limit;
		const char* Name;
	};
	constexpr BackEnd BackEnds[] = {
		{ "opengl", "-OpenGL", RendererAPIType::OpenGL, 3.0, "startup-opengl-first-frame-over-empty-window" },
		{ "vulkan", "-Vulkan", RendererAPIType::Vulkan, 4.0, "startup-vulkan-first-frame-over-empty-window" },
	};

	// The player's start-up stages, each named by the first log line that only it writes.
	struct Stage
	{
		const char* Name;
		const char* Line;
	};
	constexpr Stage Stages[] = {
		{ "logging up", "Initializing the Zelvane System..." },
		{ "window (packs mounted)", "Creating window " },
		{ "graphics context", "----------------------------------" }, // the context's banner, after the engine's
		{ "renderers and GUI", "[AUDIO] " }, // the audio engine starts with the project
	};
	constexpr size_t StageCount = std::size(Stages);
	// The engine's banner has two such lines before the context's.
	constexpr int ContextBannerOccurrence = 3;

	// Seconds from exec at which each stage's line appeared in the output; 0 when it never did.
	class StageClock
	{
	public:
		void Poll(double seconds)
		{
			std::ifstream output(OutputFile);
			output.seekg(std::streamoff(m_Read));
			std::string line;
			while (std::getline(output, line) && !output.eof())
			{
				m_Read += line.size() + 1;
				if (line.find(Stages[2].Line) != std::string::npos && ++m_Banners != ContextBannerOccurrence)
					continue;
				for (size_t i = 0; i < StageCount; i++)
					if (Seconds[i] == 0.0 && line.find(Stages[i].Line) != std::string::npos)
						Seconds[i] = seconds;
			}
		}
		double Seconds[StageCount] = {};

	private:
		size_t m_Read = 0;
		int m_Banners = 0;
	};

	// Seconds from starting the program to its window's first non-black centre; nothing when it
	// showed no frame within a minute. The program is stopped and reaped either way.
	std::optional<double> SecondsToFirstFrame(const X11Windows& windows, std::vector<std::string> arguments, const char* title, StageClock* stages)
	{
		using Clock = std::chrono::steady_clock;
		const auto start = Clock::now();
		const pid_t pid = Testing::StartProgram(std::move(arguments), OutputFile);
		if (pid <= 0)
			return std::nullopt;
		std::optional<double> seconds;
		while (!seconds && Clock::now() - start < std::chrono::minutes(1))
		{
			const double now = std::chrono::duration<double>(Clock::now() - start).count();
			if (stages)
				stages->Poll(now);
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

	RendererAPIType ApiOf(const char* name)
	{
		for (const BackEnd& backEnd : BackEnds)
			if (std::strcmp(name, backEnd.Api) == 0)
				return backEnd.Type;
		return RendererAPIType::OpenGL;
	}

	// Each stage's median time from exec and from the stage before, then the first frame's.
	void PrintStages(const std::vector<StageClock>& runs, double firstFrame)
	{
		double previous = 0.0;
		for (size_t i = 0; i <= StageCount; i++)
		{
			double median = firstFrame;
			if (i < StageCount)
			{
				std::vector<double> seconds;
				for (const StageClock& run : runs)
					seconds.push_back(run.Seconds[i]);
				median = Bench::Median(seconds);
			}
			const char* name = i < StageCount ? Stages[i].Name : "first frame (project, scripts, scene, drawing)";
			std::printf("  %-48s at %.3f s (+%.3f s)\n", name, median, median - previous);
			previous = median;
		}
	}
}

int main(int argc, char** argv)
{
	if (argc > 2 && std::strcmp(argv[1], EmptyWindowSwitch) == 0)
		return Bench::RunEmptyWindow(ApiOf(argv[2]), 1600, 900, [] {
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
			return true; // ended by the parent's SIGTERM
		});

	Bench::Figures figures;
	X11Windows windows;
	if (!windows.Connected())
	{
		std::fprintf(stderr, "needs an X server (run under xvfb-run)\n");
		for (const BackEnd& backEnd : BackEnds)
			figures.Missing(backEnd.Name, backEnd.Limit);
		return figures.ExitCode();
	}
	const fs::path self = fs::canonical("/proc/self/exe");
	const Bench::StagedSampleFolder folder;
	const bool staged = folder.Staged();

	for (const BackEnd& backEnd : BackEnds)
	{
		std::vector<double> player, empty;
		std::vector<StageClock> stages;
		for (int run = 0; staged && run < Runs; run++)
		{
			StageClock clock;
			const std::optional<double> game = SecondsToFirstFrame(windows, { ZELVANE_RUNTIME_PATH, backEnd.Switch }, PlayerTitle, &clock);
			const std::optional<double> window =
				SecondsToFirstFrame(windows, { self.string(), EmptyWindowSwitch, backEnd.Api }, Bench::EmptyWindowTitle, nullptr);
			if (!game || !window)
			{
				std::fprintf(stderr, "%s run %d: the %s showed no frame\n", backEnd.Api, run, game ? "empty window" : "player");
				break;
			}
			player.push_back(*game);
			empty.push_back(*window);
			stages.push_back(clock);
		}
		if (player.size() != size_t(Runs))
		{
			figures.Missing(backEnd.Name, backEnd.Limit);
			continue;
		}
		std::printf("%s, exec to first presented frame: player %.3f s, empty window %.3f s (medians of %d); the player's stages:\n",
			backEnd.Api, Bench::Median(player), Bench::Median(empty), Runs);
		PrintStages(stages, Bench::Median(player));
		figures.Add(backEnd.Name, Bench::Median(player) / Bench::Median(empty), backEnd.Limit);
	}

	return figures.ExitCode();
}
