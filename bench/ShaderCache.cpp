// A warm start (every stage read from the shader cache) against a cold compile of the same
// vertex + fragment shader, in one run. The warm start must cost under a tenth of the cold one.
// The run ends with the figure's line, and exits 1 when it is over or not measured:
// "ratio warm-start-over-cold-compile: VALUEx (limit 0.1x) ok" (or "over").
#include "MedianRatio.h"

#include "Core/Log.h"
#include "Devices/OpenGL/GLGraphicsContext.h"
#include "Devices/OpenGL/GLShader.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/ShaderCache.h"
#include "Files/VFS.h"

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

using namespace Zelvane;
namespace fs = std::filesystem;

namespace {
	// Relative, so it resolves inside the scratch folder that main makes the working directory.
	constexpr char ShaderPath[] = "Assets/Shaders/Bench.glsl";
	constexpr double Limit = 0.1;

	// Needs the scratch folder to be the working directory already, as its paths are relative.
	// Each stream is a temporary that closes at the end of its statement, so both files are
	// complete on disk when this returns.
	void WriteShader()
	{
		fs::create_directories("Assets/Shaders");
		std::ofstream("Assets/Shaders/Common.glsl") << R"(
layout(std140, binding = 0) uniform Camera { mat4 ViewProjection; vec4 CameraPosition; } u_Camera;
vec3 Tonemap(vec3 c) { return c / (c + vec3(1.0)); }
)";
		// The text starts right after the opening parenthesis so that the #type line is the file's
		// first. Both stages include Common.glsl, so a build has includes to resolve as well as
		// code to compile.
		std::ofstream(ShaderPath) << R"(#type vertex
#version 450
#include "Common.glsl"
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 0) out vec3 v_Normal;
layout(location = 1) out vec2 v_UV;
layout(location = 2) out vec3 v_World;
void main()
{
	v_Normal = a_Normal;
	v_UV = a_UV;
	v_World = a_Position;
	gl_Position = u_Camera.ViewProjection * vec4(a_Position, 1.0);
}
#type fragment
#version 450
#include "Common.glsl"
layout(std140, binding = 2) uniform Material { vec4 Albedo; float Roughness; float Metallic; } u_Material;
layout(binding = 1) uniform sampler2D u_AlbedoMap;
layout(binding = 3) uniform sampler2D u_NormalMap;
layout(location = 0) in vec3 v_Normal;
layout(location = 1) in vec2 v_UV;
layout(location = 2) in vec3 v_World;
layout(location = 0) out vec4 o_Colour;
void main()
{
	vec3 n = normalize(v_Normal + texture(u_NormalMap, v_UV).xyz * 2.0 - 1.0);
	vec3 v = normalize(u_Camera.CameraPosition.xyz - v_World);
	vec3 l = normalize(vec3(0.3, 1.0, 0.2));
	vec3 h = normalize(v + l);
	float a = u_Material.Roughness * u_Material.Roughness;
	float d = a / (3.14159 * pow(max(dot(n, h), 0.0) * max(dot(n, h), 0.0) * (a - 1.0) + 1.0, 2.0));
	vec3 albedo = texture(u_AlbedoMap, v_UV).rgb * u_Material.Albedo.rgb;
	vec3 colour = albedo * max(dot(n, l), 0.0) * (1.0 - u_Material.Metallic) + vec3(d);
	o_Colour = vec4(Tonemap(colour), 1.0);
}
)";
	}

	// The directory iterator throws when the folder does not exist, so main calls EnsureDirectory
	// before the benchmarks run.
	void ClearCacheFiles()
	{
		for (const fs::directory_entry& entry : fs::directory_iterator(ShaderCache::GetDirectory()))
		{
			// Matches by a part of the file name, which leaves anything else in the folder alone.
			if (entry.path().filename().string().find(".cached_") != std::string::npos)
				fs::remove(entry.path());
		}
	}

	// The timed body of both benchmarks: they differ in whether cache files exist when it is
	// entered, not in the work asked for.
	void BuildShader(benchmark::State& state)
	{
		Ref<GLShader> shader = Ref<GLShader>::Create(ShaderPath);
		// SkipWithError marks the run as failed but does not leave this function.
		if (!shader->Compiled)
			state.SkipWithError("the benchmark shader did not compile");
		benchmark::DoNotOptimize(shader);
	}

	// Every build may refill the cache, so the files are deleted before each iteration, with the
	// clock paused to keep the deletion out of the figure.
	void ColdCompile(benchmark::State& state)
	{
		for (auto _ : state)
		{
			state.PauseTiming();
			ClearCacheFiles();
			state.ResumeTiming();
			BuildShader(state);
		}
	}

	void WarmStart(benchmark::State& state)
	{
		{
			// An untimed build fills the cache, so the result does not depend on ColdCompile
			// having run before. The inner scope drops this shader before timing starts.
			Ref<GLShader> fill = Ref<GLShader>::Create(ShaderPath);
		}
		for (auto _ : state)
			BuildShader(state);
	}

	// MinTime becomes part of the reported name, "ColdCompile/min_time:1.000", which main uses as
	// its key: changing the value here means changing the key there.
	BENCHMARK(ColdCompile)->Unit(benchmark::kMillisecond)->MinTime(1.0);
	BENCHMARK(WarmStart)->Unit(benchmark::kMillisecond)->MinTime(1.0);

	// Prints as usual and keeps each benchmark's mean real time for the ratio.
	class RatioReporter : public Bench::PlainReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			ConsoleReporter::ReportRuns(runs);
			for (const Run& run : runs)
				Times[run.benchmark_name()] = run.GetAdjustedRealTime();
		}
		// Keyed by the full reported name, suffixes included; the times are per iteration, in
		// milliseconds for both benchmarks.
		std::map<std::string, double> Times;
	};
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	constexpr const char* Figure = "warm-start-over-cold-compile";
	Bench::Figures figures;

	std::string pattern = (fs::temp_directory_path() / "zelvane-bench-XXXXXX").string();
	// mkdtemp replaces the X characters in place, so from here on pattern holds the real folder's
	// path.
	if (!mkdtemp(pattern.data()))
	{
		figures.Missing(Figure, Limit);
		return figures.ExitCode();
	}
	const fs::path previous = fs::current_path();
	fs::current_path(pattern);
	VFS::Initialize();
	CurrentRendererAPI = RendererAPIType::OpenGL;
	WriteShader();

	if (!glfwInit())
	{
		std::fprintf(stderr, "no display for an OpenGL context\n");
		figures.Missing(Figure, Limit);
		return figures.ExitCode();
	}
	GLFWwindow* window = nullptr;
	// Tries the context versions in their listed order and keeps the first that yields a window.
	for (const GLContextVersion& version : GLGraphicsContext::ContextVersions)
	{
		// Hints persist between glfwCreateWindow calls, so they are reset to keep those of a
		// failed attempt out of the next.
		glfwDefaultWindowHints();
		glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
		GLGraphicsContext::ApplyWindowHints(version.Major, version.Minor);
		if ((window = glfwCreateWindow(64, 64, "bench", nullptr, nullptr)))
			break;
	}
	GLGraphicsContext context(window);
	// The null test comes first, so Init is not called when no version gave a window.
	if (!window || !context.Init())
	{
		std::fprintf(stderr, "no OpenGL context with SPIR-V shaders\n");
		figures.Missing(Figure, Limit);
		return figures.ExitCode();
	}
	ShaderCache::EnsureDirectory();

	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	glfwDestroyWindow(window);
	glfwTerminate();
	// Leaves the scratch folder before deleting it, so the process is not left in a removed
	// directory.
	fs::current_path(previous);
	fs::remove_all(pattern);

	// Indexing the map gives 0.0 for a benchmark that did not run, for example one filtered out on
	// the command line.
	const double cold = reporter.Times["ColdCompile/min_time:1.000"];
	const double warm = reporter.Times["WarmStart/min_time:1.000"];
	// A zero on either side gives an empty optional instead of a division. With 200 ms cold and 10
	// ms warm the ratio is 0.05, under the limit of 0.1.
	figures.Add(Figure, cold > 0.0 && warm > 0.0 ? std::optional(warm / cold) : std::nullopt, Limit);
	return figures.ExitCode();
}
