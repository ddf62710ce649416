// The packed sample's frame at 1920 x 1080 against the empty frame of the same back end (the
// engine's window presenting one clear pass), on OpenGL and on Vulkan. Each side runs in a process
// of its own, several times in turn, for a fixed number of frames after a warm-up; a side's figure
// is the median frame interval of its runs. Run under xvfb-run with a 1920 x 1080 screen. The run
// ends with the figure's line, and exits 1 when it is over or not measured:
// "ratio frame-opengl-over-empty-frame: VALUEx (limit 10x) ok" (or "over").
// The Vulkan figure is reported before it without a limit.
#include "MedianRatio.h"
#include "PackedSample.h"
#include "support/ChildProcess.h"

#include "App/Application.h"
#include "Files/VFS.h"
#include "Gui/ImGuiAllocator.h"

#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace Zelvane;
namespace fs = std::filesystem;

namespace {
	constexpr int Runs = 3;
	constexpr int WarmUpFrames = 20;
	constexpr int MeasuredFrames = 60;
	constexpr uint32_t Width = 1920;
	constexpr uint32_t Height = 1080;
	constexpr double OpenGLLimit = 10.0;
	constexpr const char* PlayerSwitch = "--player-frames";
	constexpr const char* EmptySwitch = "--empty-frames";
	constexpr const char* ResultFile = "frame.txt";

	using Clock = std::chrono::steady_clock;

	// Frame intervals after the warm-up; true once the fixed number has been taken.
	class FrameIntervals
	{
	public:
		bool Tick()
		{
			const Clock::time_point now = Clock::now();
			if (m_Frames++ > WarmUpFrames)
				m_Milliseconds.push_back(std::chrono::duration<double, std::milli>(now - m_Last).count());
			m_Last = now;
			return int(m_Milliseconds.size()) >= MeasuredFrames;
		}
		// The median interval, written for the parent.
		int Write() const
		{
			if (int(m_Milliseconds.size()) < MeasuredFrames)
				return 1; // the program stopped early
			std::ofstream(ResultFile) << Bench::Median(m_Milliseconds) << "\n";
			return 0;
		}

	private:
		int m_Frames = 0;
		Clock::time_point m_Last;
		std::vector<double> m_Milliseconds;
	};

	// Pushed after the game layer: one update per frame, which closes the player when enough were timed.
	class FrameClockLayer : public Layer
	{
	public:
		explicit FrameClockLayer(FrameIntervals& intervals) : Layer("FrameClock"), m_Intervals(intervals) {}
		void OnUpdate(Timestep) override
		{
			if (m_Intervals.Tick())
				Application::Get().Close();
		}

	private:
		FrameIntervals& m_Intervals;
	};

	RendererAPIType ApiOf(const char* name) { return std::strcmp(name, "vulkan") == 0 ? RendererAPIType::Vulkan : RendererAPIType::OpenGL; }

	// The player's start-up as its entry runs it, with the window at the figure's size.
	int RunPlayer(char* program, const char* api)
	{
		Log::Init();
		InstallImGuiAllocator();
		VFS::Initialize();
		if (VFS::Get().Exists("Assets.zpk"))
			VFS::Get().MountPack("Assets.zpk");
		char apiSwitch[16];
		std::snprintf(apiSwitch, sizeof(apiSwitch), "%s", ApiOf(api) == RendererAPIType::Vulkan ? "-Vulkan" : "-OpenGL");
		char* arguments[] = { program, apiSwitch, nullptr };
		Application* application = CreateApplication({ 2, arguments });
		if (!application->IsRunning())
			return 1;
		glfwSetWindowSize(static_cast<GLFWwindow*>(application->GetWindow().GetNativeWindow()), int(Width), int(Height));
		FrameIntervals intervals;
		application->PushLayer(new FrameClockLayer(intervals));
		application->Run();
		const int result = intervals.Write();
		delete application;
		Log::Shutdown();
		return result;
	}

	int RunEmpty(const char* api)
	{
		FrameIntervals intervals;
		if (Bench::RunEmptyWindow(ApiOf(api), Width, Height, [&] { return !intervals.Tick(); }) != 0)
			return 1;
		return intervals.Write();
	}

	// A child's median frame in milliseconds; nothing when it failed.
	std::optional<double> MedianFrame(std::vector<std::string> arguments)
	{
		fs::remove(ResultFile);
		const pid_t pid = Testing::StartProgram(std::move(arguments), "output.txt");
		if (pid <= 0 || Testing::WaitForExit(pid, std::chrono::minutes(3)) != 0)
		{
			if (pid > 0)
				Testing::KillAndReap(pid);
			return std::nullopt;
		}
		double milliseconds = 0.0;
		if (!(std::ifstream(ResultFile) >> milliseconds))
			return std::nullopt;
		return milliseconds;
	}
}

int main(int argc, char** argv)
{
	if (argc > 2 && std::strcmp(argv[1], PlayerSwitch) == 0)
		return RunPlayer(argv[0], argv[2]);
	if (argc > 2 && std::strcmp(argv[1], EmptySwitch) == 0)
		return RunEmpty(argv[2]);

	Bench::Figures figures;
	const struct
	{
		const char* Api;
		const char* Name;
		double Limit; // 0: reported only
	} sides[] = {
		{ "vulkan", "frame-vulkan-over-empty-frame", 0.0 },
		{ "opengl", "frame-opengl-over-empty-frame", OpenGLLimit },
	};
	if (!std::getenv("DISPLAY"))
	{
		std::fprintf(stderr, "needs an X server (run under xvfb-run)\n");
		figures.Missing(sides[1].Name, OpenGLLimit);
		return figures.ExitCode();
	}
	const fs::path self = fs::canonical("/proc/self/exe");
	const Bench::StagedSampleFolder folder;
	const bool staged = folder.Staged();

	for (const auto& side : sides)
	{
		std::vector<double> player, empty;
		for (int run = 0; staged && run < Runs; run++)
		{
			const std::optional<double> game = MedianFrame({ self.string(), PlayerSwitch, side.Api });
			const std::optional<double> window = MedianFrame({ self.string(), EmptySwitch, side.Api });
			if (!game || !window)
			{
				std::fprintf(stderr, "%s run %d: the %s did not run its frames\n", side.Api, run, game ? "empty window" : "player");
				break;
			}
			player.push_back(*game);
			empty.push_back(*window);
		}
		if (player.size() != size_t(Runs))
		{
			if (side.Limit > 0.0)
				figures.Missing(side.Name, side.Limit);
			continue;
		}
		std::printf("%s frame at %ux%u: sample %.2f ms, empty frame %.2f ms (medians of %d runs of %d frames)\n", side.Api, Width, Height,
			Bench::Median(player), Bench::Median(empty), Runs, MeasuredFrames);
		const double ratio = Bench::Median(player) / Bench::Median(empty);
		if (side.Limit > 0.0)
			figures.Add(side.Name, ratio, side.Limit);
		else
			std::printf("%s: %.3fx (reported, no limit)\n", side.Name, ratio);
	}

	return figures.ExitCode();
}
