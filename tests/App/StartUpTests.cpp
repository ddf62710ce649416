/*
 * Checks how the application starts: reading switches, choosing the renderer API, entering the
 * working directory and stopping when there is no window. Most tests build an Application in this
 * process under a fixture without windows, then look at global state, captured log lines or
 * logs/Zelvane.log. The last one runs the player as a child process and reads the files it leaves.
 * The current API and the current directory belong to the whole process, so tests that depend on
 * them set them first or put them back.
 */
#include "App/Application.h"
#include "Asset/AssetContext.h"
#include "Core/ThreadPool.h"
#include "Devices/Vulkan/VulkanProbe.h"
#include "Renderer/RendererAPI.h"
#include "support/HeadlessProject.h"
#include "support/LogCapture.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace Zelvane;

namespace {
	// argv with the program path first, as the process receives it.
	struct Arguments
	{
		// Pointers refers to the character buffers inside Strings, so it is filled only after the
		// strings have reached their final place. Changing Strings later, or copying the object
		// and dropping the first one, would leave the pointers dangling.
		explicit Arguments(std::vector<std::string> args) : Strings(std::move(args))
		{
			for (std::string& s : Strings)
				Pointers.push_back(s.data());
		}
		// The result borrows from Pointers, so this object must outlive the specification and the
		// application that use it.
		ApplicationCommandLineArgs Get() { return {int(Pointers.size()), Pointers.data()}; }

		std::vector<std::string> Strings;
		std::vector<char*> Pointers;
	};

	std::string ReadFile(const std::filesystem::path& path)
	{
		// A file that cannot be opened reads as empty text, so a missing log shows up as a failed
		// search and not as an exception.
		std::ifstream in(path);
		std::stringstream text;
		text << in.rdbuf();
		return text.str();
	}

	std::vector<std::string> ReadLines(const std::filesystem::path& path)
	{
		std::istringstream in(ReadFile(path));
		std::vector<std::string> lines;
		// getline drops the line ends, and a final newline adds no empty entry, so the last
		// element is the last line written.
		for (std::string line; std::getline(in, line);)
			lines.push_back(line);
		return lines;
	}

	// Until a window back end serves the API, the application stops in its constructor.
	class WithoutWindow : public testing::Test
	{
	protected:
		// Building an Application can change this global, so each test begins from the same API.
		void SetUp() override { CurrentRendererAPI = RendererAPIType::DirectX12; }

		Testing::NoWindow m_NoWindow;
	};
}

TEST(CommandLine, ContainsIgnoresCaseAndTheProgramPath)
{
	// The first entry stands where the program path goes. It spells a switch on purpose: a search
	// that began at index 0 would find "-Vulkan" and fail the check below.
	Arguments args({"-Vulkan", "-opengl", "-DIRECTX12", "-Vulkan2"});
	const ApplicationCommandLineArgs line = args.Get();
	EXPECT_TRUE(line.Contains("-OpenGL"));
	EXPECT_TRUE(line.Contains("-DirectX12"));
	EXPECT_TRUE(line.Contains("-vulkan2"));
	EXPECT_FALSE(line.Contains("-Vulkan")); // only the program path and "-Vulkan2" come close
	EXPECT_FALSE(line.Contains("-Open"));
	EXPECT_FALSE(ApplicationCommandLineArgs{}.Contains("-OpenGL"));
}

TEST_F(WithoutWindow, RendererApiFollowsTheSwitchesInPriorityOrder)
{
	struct Case
	{
		std::vector<std::string> Switches;
		RendererAPIType Expected;
		const char* Name;
	};
	// Without a switch the default, Direct3D 12, is logged and then gives way to an API that presents.
	const RendererAPIType presentable = ProbeVulkanStart() == VulkanStart::OnGpu ? RendererAPIType::Vulkan : RendererAPIType::OpenGL;
	// Expected is the API after construction, Name the one written to the log; they differ in the
	// rows without a recognized switch. DirectX12 wins over Vulkan and Vulkan over OpenGL,
	// whatever their order: "-opengl" followed by "-vulkan" gives Vulkan.
	const Case cases[] = {
		{{}, presentable, "DirectX12"},
		{{"-OpenGL"}, RendererAPIType::OpenGL, "OpenGL"},
		{{"-VULKAN"}, RendererAPIType::Vulkan, "Vulkan"},
		{{"-opengl", "-vulkan"}, RendererAPIType::Vulkan, "Vulkan"},
		{{"-OpenGL", "-DirectX12"}, RendererAPIType::DirectX12, "DirectX12"},
		{{"-DirectX12", "-Vulkan", "-OpenGL"}, RendererAPIType::DirectX12, "DirectX12"},
		{{"-Vulkan2"}, presentable, "DirectX12"},
	};
	for (const Case& c : cases)
	{
		// The previous round may have left another API here, and the rows without a switch depend
		// on the starting value.
		CurrentRendererAPI = RendererAPIType::DirectX12;
		std::vector<std::string> argv{"ZelvaneRuntime"};
		argv.insert(argv.end(), c.Switches.begin(), c.Switches.end());
		Arguments args(argv);
		ApplicationSpecification specification;
		specification.CommandLineArgs = args.Get();
		Application application(specification);
		EXPECT_EQ(CurrentRendererAPI, c.Expected) << testing::PrintToString(c.Switches);
		EXPECT_NE(ReadFile("logs/Zelvane.log").find(std::string("Renderer API: ") + c.Name), std::string::npos);
	}
}

TEST_F(WithoutWindow, Direct3D12SaysOnceWhatItCannotShow)
{
	const bool vulkan = ProbeVulkanStart() == VulkanStart::OnGpu;
	{
		// The inner block ends the first application and its capture before the second start, so
		// each count covers one start only.
		Testing::LogCapture log(Log::GetCoreLogger());
		Arguments args({"ZelvaneRuntime"});
		ApplicationSpecification specification;
		specification.CommandLineArgs = args.Get();
		Application application(specification);
		const std::string line = std::string("[D3D12] Direct3D 12 cannot present on this platform; using ") + (vulkan ? "Vulkan." : "OpenGL.");
		EXPECT_TRUE(log.Contains(spdlog::level::info, line));
		EXPECT_EQ(log.Count("[D3D12]"), 1u);
	}
	// The first start gave way to another API, so the starting value is set again. This time the
	// switch asks for Direct3D 12 by name, which keeps it selected and turns the info line into a
	// warning.
	CurrentRendererAPI = RendererAPIType::DirectX12;
	Testing::LogCapture log(Log::GetCoreLogger());
	Arguments args({"ZelvaneRuntime", "-DirectX12"});
	ApplicationSpecification specification;
	specification.CommandLineArgs = args.Get();
	Application application(specification);
	EXPECT_EQ(CurrentRendererAPI, RendererAPIType::DirectX12);
	EXPECT_TRUE(log.Contains(spdlog::level::warn,
		"[D3D12] The stand-in device draws nothing to the window; start with -OpenGL or -Vulkan to see the game."));
	EXPECT_EQ(log.Count("[D3D12]"), 1u);
}

TEST_F(WithoutWindow, MissingWindowStopsCleanly)
{
	Arguments args({"ZelvaneRuntime", "-OpenGL"});
	ApplicationSpecification specification;
	specification.CommandLineArgs = args.Get();
	// Held by pointer so that reset() can destroy the application before its log file is read.
	auto application = std::make_unique<Application>(specification);
	EXPECT_FALSE(application->IsRunning());
	EXPECT_FALSE(ThreadPool::IsRunning()); // the remaining start-up steps are skipped
	application->Run();                     // returns at once
	application.reset();
	EXPECT_NE(ReadFile("logs/Zelvane.log").find("[error] ZELVANE: Could not create the window for the OpenGL renderer; the player stops"),
		std::string::npos);
}

// Asset code schedules into the living application's queue; once the application is gone nothing
// points at it any more, and a task scheduled then is dropped instead of reaching freed memory.
TEST_F(WithoutWindow, NothingReachesTheApplicationAfterItIsGone)
{
	// The use count shows where the task is: 1 means only this variable holds the integer, 2 means
	// a lambda with its own copy of the pointer is still queued.
	const auto held = std::make_shared<int>(0);
	{
		Application application{ApplicationSpecification()};
		EXPECT_EQ(Application::TryGet(), &application);
		AssetContext::Get().ScheduleOnMainThread([held] {});
		EXPECT_EQ(held.use_count(), 2) << "queued on the application";
	}
	EXPECT_EQ(Application::TryGet(), nullptr);
	EXPECT_EQ(held.use_count(), 1) << "the unrun task went with the application";
	AssetContext::Get().ScheduleOnMainThread([held] {});
	EXPECT_EQ(held.use_count(), 1) << "scheduled after the application was gone";
}

TEST_F(WithoutWindow, WorkingDirectoryIsEnteredBeforeTheWindow)
{
	// The directory is put back at the end because other tests use relative paths such as
	// "logs/Zelvane.log". A failed EXPECT does not leave the test, so that step still runs.
	const std::filesystem::path previous = std::filesystem::current_path();
	std::filesystem::create_directories("work");
	ApplicationSpecification specification;
	specification.WorkingDirectory = (previous / "work").string();
	Application application(specification);
	EXPECT_EQ(std::filesystem::current_path(), previous / "work");
	std::filesystem::current_path(previous);
}

// The real player, run twice in an empty folder without a display, so that it stops at the window.
TEST(Player, LogsTheStartUpInOrderAndStopsCleanly)
{
	std::filesystem::create_directories("player");
	// The cd happens in the shell that std::system starts, so the test's own directory stays as it
	// is. The timeout turns a hanging player into a nonzero exit status, and both output streams
	// go to one file that each run overwrites.
	const std::string command = std::string("cd player && env -u DISPLAY -u WAYLAND_DISPLAY timeout 300 '") + ZELVANE_RUNTIME_PATH + "' -DirectX12 > stdout.txt 2>&1";
	for (int run = 0; run < 2; run++)
	{
		const int status = std::system(command.c_str());
		// std::system returns a wait status, not an exit code, so it is unpacked in two steps. The
		// ASSERTs end the test here, before the files of a failed run are judged.
		ASSERT_TRUE(WIFEXITED(status));
		ASSERT_EQ(WEXITSTATUS(status), 0);
	}

	// "[hh:mm:ss] [level] ZELVANE: text" becomes "level text".
	std::vector<std::string> lines = ReadLines("player/logs/Zelvane.log");
	for (std::string& line : lines)
	{
		const std::optional<std::string> rest = AfterTimeStamp(line);
		ASSERT_TRUE(rest && rest->front() == '[') << line;
		const size_t end = rest->find("] ZELVANE: ");
		ASSERT_NE(end, std::string::npos) << line;
		// For "[info] ZELVANE: VFS Initialized." end is 5, so the level is the 4 characters from
		// index 1. The separator is 11 characters long, so the text starts at index 16, giving
		// "info VFS Initialized."
		line = rest->substr(1, end - 1) + " " + rest->substr(end + 11);
	}
	// Eleven opening lines and at least one closing line; without this check the iterator range
	// below could run past the end.
	ASSERT_GE(lines.size(), 12u);
	const std::vector<std::string> head(lines.begin(), lines.begin() + 11);
	EXPECT_EQ(head[0], "trace Initializing the Zelvane System..."); // only the second run is in the file
	EXPECT_EQ(head[1], "info ----------------------------------");
	EXPECT_EQ(head[2], "info |      System Information        |");
	EXPECT_EQ(head[3], "info ----------------------------------");
	EXPECT_EQ(head[4], "info ");
	EXPECT_EQ(head[5], "info Memory Info:");
	// rfind with position 0 can match only at the start, which makes it a prefix test; the figures
	// that follow depend on the machine.
	EXPECT_EQ(head[6].rfind("info \tPhysical Memory (Avail/Total): ", 0), 0u) << head[6];
	EXPECT_EQ(head[7].rfind("info \tVirtual Memory  (Avail/Total): ", 0), 0u) << head[7];
	EXPECT_NE(head[7].find("B/"), std::string::npos) << head[7];
	EXPECT_EQ(head[8], "info ");
	EXPECT_EQ(head[9], "info VFS Initialized.");
	EXPECT_EQ(head[10], "info Renderer API: DirectX12");
	EXPECT_EQ(lines.back(), "error Could not create the window for the DirectX12 renderer; the player stops");
	for (const std::string& line : lines)
		EXPECT_EQ(line.find(".zpk"), std::string::npos) << line;

	const std::string console = ReadFile("player/stdout.txt");
	EXPECT_NE(console.find("ZELVANE: Renderer API: DirectX12"), std::string::npos);
	EXPECT_TRUE(std::filesystem::exists("player/logs/App.log"));
	EXPECT_TRUE(std::filesystem::exists("player/logs/Application.log"));
}
