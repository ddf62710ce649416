// One frame of the main loop (begin, one clear pass on the back buffer, present) on the Vulkan
// back end against the same frame on the OpenGL back end, measured in one run on the same
// display. Run under an X server (xvfb-run); prints frames per second for both. On the software
// drivers the figure is mostly the drivers' thread hand-offs, which a loaded machine stretches
// (about 7x here when idle, 22x at a load of 50), so its limit only catches a Vulkan frame grown
// several times slower.
// The run ends with the figure's line, and exits 1 when it is over or not measured:
// "ratio VulkanFrameTimeVsOpenGL: VALUEx (limit 30x) ok" (or "over").
#include "MedianRatio.h"

#include "Core/Log.h"
#include "Devices/OpenGL/GLGraphicsContext.h"
#include "Devices/Vulkan/VulkanContext.h"
#include "Devices/Vulkan/VulkanSwapchain.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/RenderPass.h"

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace Zelvane;

namespace {
	constexpr int Width = 640, Height = 360;
	constexpr const char* Figure = "VulkanFrameTimeVsOpenGL";
	constexpr double Limit = 30.0;

	struct Backend
	{
		GLFWwindow* Window = nullptr;
		std::unique_ptr<GraphicsContext> Context;
		Ref<CommandBuffer> Commands;
		Ref<RenderPass> Pass;
		RendererAPIType API = RendererAPIType::None;
	};

	Backend s_OpenGL, s_Vulkan;

	bool Open(Backend& backend, RendererAPIType api)
	{
		backend.API = api;
		CurrentRendererAPI = api;
		glfwDefaultWindowHints();
		// Unmapped windows: the X server's own presentation pace (Xvfb emulates a display's) would
		// otherwise be measured instead of the back end.
		glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
		if (api == RendererAPIType::OpenGL)
		{
			for (const GLContextVersion& version : GLGraphicsContext::ContextVersions)
			{
				GLGraphicsContext::ApplyWindowHints(version.Major, version.Minor);
				if ((backend.Window = glfwCreateWindow(Width, Height, "bench OpenGL", nullptr, nullptr)))
					break;
			}
		}
		else
		{
			glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
			backend.Window = glfwCreateWindow(Width, Height, "bench Vulkan", nullptr, nullptr);
		}
		if (!backend.Window)
			return false;
		backend.Context = GraphicsContext::Create(backend.Window);
		if (!backend.Context || !backend.Context->Init())
			return false;
		// Without vsync on both, so that the frame's own cost is measured rather than the display's pace.
		if (api == RendererAPIType::OpenGL)
			glfwSwapInterval(0);
		else
		{
			VulkanSwapchain& swapchain = *static_cast<VulkanContext*>(backend.Context.get())->GetSwapchain();
			swapchain.Destroy();
			if (!swapchain.Create(Width, Height, false))
				return false;
		}
		RenderPassSpecification specification;
		specification.ClearColor = { 0.2f, 0.3f, 0.4f, 1.0f };
		backend.Pass = RenderPass::Create(specification);
		backend.Commands = CommandBuffer::Create();
		return backend.Pass && backend.Commands;
	}

	void Frame(Backend& backend)
	{
		Renderer::BeginFrame();
		backend.Context->BeginFrame();
		backend.Commands->BeginRenderPass(backend.Pass);
		backend.Commands->EndRenderPass();
		backend.Context->SwapBuffers();
	}

	void RunFrames(benchmark::State& state, Backend& backend)
	{
		CurrentRendererAPI = backend.API;
		if (backend.API == RendererAPIType::OpenGL)
			glfwMakeContextCurrent(backend.Window);
		for (int i = 0; i < 10; i++)
			Frame(backend); // warm: every frame slot used once
		for (auto _ : state)
			Frame(backend);
		state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
	}

	void OpenGLFrame(benchmark::State& state) { RunFrames(state, s_OpenGL); }
	void VulkanFrame(benchmark::State& state) { RunFrames(state, s_Vulkan); }

	BENCHMARK(OpenGLFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
	BENCHMARK(VulkanFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);

	// Keeps the median real time of each benchmark's repetitions.
	class MedianReporter : public Bench::PlainReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			ConsoleReporter::ReportRuns(runs);
			for (const Run& run : runs)
				if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
					Times[run.run_name.function_name] = run.GetAdjustedRealTime();
		}
		std::map<std::string, double> Times;
	};

	void Close(Backend& backend)
	{
		CurrentRendererAPI = backend.API;
		if (backend.API == RendererAPIType::OpenGL && backend.Window)
			glfwMakeContextCurrent(backend.Window);
		backend.Commands = nullptr;
		backend.Pass = nullptr;
		if (backend.API == RendererAPIType::Vulkan && VulkanContext::Get())
			VulkanContext::Get()->WaitIdle();
		Renderer::FlushResourceFreeQueues();
		backend.Context.reset();
		if (backend.Window)
			glfwDestroyWindow(backend.Window);
	}
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	Log::Init();
	Bench::Figures figures;
	if (!glfwInit() || !Open(s_OpenGL, RendererAPIType::OpenGL) || !Open(s_Vulkan, RendererAPIType::Vulkan))
	{
		std::fprintf(stderr, "needs an X server with OpenGL 4.5 and Vulkan 1.3 (run under xvfb-run)\n");
		figures.Missing(Figure, Limit);
		return figures.ExitCode();
	}

	MedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Close(s_Vulkan);
	Close(s_OpenGL);
	glfwTerminate();

	const double opengl = reporter.Times["OpenGLFrame"], vulkan = reporter.Times["VulkanFrame"];
	if (opengl > 0.0 && vulkan > 0.0)
	{
		std::printf("frames per second: Vulkan %.0f, OpenGL %.0f (%dx%d, median of 5)\n", 1e6 / vulkan, 1e6 / opengl, Width, Height);
		figures.Add(Figure, vulkan / opengl, Limit);
	}
	else
		figures.Missing(Figure, Limit);
	return figures.ExitCode();
}
