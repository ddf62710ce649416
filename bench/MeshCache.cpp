// Mesh figures, each against a reference measured in the same run:
// - loading a 1,000,000-vertex mesh cache (LoadMeshCacheFile: read, checks, lists, bounds)
//   against one plain read of the same file into a new buffer;
// - the lightmap pass on a 100,000-triangle sphere (triangles per second), and on a
//   20,000-triangle one against the 200 ms it may take on one core.

#include "MedianRatio.h"

#include "Content/LightmapUV.h"
#include "Content/MeshCache.h"
#include "Core/Log.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Zelvane;

namespace {

using Clock = std::chrono::steady_clock;
// The median of load time over read time may reach this: a 20 ms read allows a 30 ms load.
constexpr double LoadLimit = 1.5;
constexpr double SmallBudgetMs = 200.0; // the 20,000-triangle run on one core
// Applied to the median milliseconds divided by SmallBudgetMs: 150 ms gives 0.75 and holds, 250 ms
// gives 1.25 and is over.
constexpr double SmallLimit = 1.0;

// Set by main before the benchmarks run; a global because a function registered with BENCHMARK
// receives only its state.
std::string s_CachePath;

// A grid of side x side vertices, two triangles per cell, gently curved.
Ref<MeshSource> Grid(uint32_t side)
{
	std::vector<MeshVertex> vertices(size_t(side) * side);
	for (uint32_t y = 0; y < side; y++)
		for (uint32_t x = 0; x < side; x++)
		{
			MeshVertex& v = vertices[size_t(y) * side + x];
			v.Position = { float(x), std::sin(float(x) * 0.01f) * std::cos(float(y) * 0.01f), float(y) };
			v.Normal = { 0, 1, 0 };
			v.Tangent = { 1, 0, 0 };
			v.TexCoord = { float(x) / float(side), float(y) / float(side) };
		}
	std::vector<uint32_t> indices;
	// A side has one cell fewer than vertices: side 1000 gives 999 * 999 * 6 = 5,988,006 indices.
	// side must be at least 1, or side - 1 wraps.
	indices.reserve(size_t(side - 1) * (side - 1) * 6);
	for (uint32_t y = 0; y + 1 < side; y++)
		for (uint32_t x = 0; x + 1 < side; x++)
		{
			// The cell's left corners in this row and the next: for side 1000 the first cell gives
			// 0, 1000, 1 and 1, 1000, 1001, both wound the same way.
			const uint32_t a = y * side + x, b = a + side;
			indices.insert(indices.end(), { a, b, a + 1, a + 1, b, b + 1 });
		}
	Submesh whole;
	whole.IndexCount = uint32_t(indices.size());
	whole.Name = "Grid";
	return CreateMeshSource(std::move(vertices), std::move(indices), { whole });
}

struct SphereLists
{
	std::vector<MeshVertex> Vertices;
	std::vector<uint32_t> Indices;
	std::vector<Submesh> Submeshes;
};

// A smooth sphere of about `triangles` triangles with shared vertices.
SphereLists Sphere(uint32_t triangles)
{
	// rings * segments cells of two triangles make 4 * rings * rings, hence the root of a quarter.
	// Rounding down gives 158 rings and 99,856 triangles for 100,000, and 70 rings and 19,600 for
	// 20,000.
	const uint32_t rings = uint32_t(std::sqrt(double(triangles) / 4.0)), segments = 2 * rings;
	SphereLists lists;
	// Both bounds are inclusive: the last vertex of a ring repeats the first one's place with U =
	// 1 instead of 0, so the texture does not run backwards across the seam.
	for (uint32_t r = 0; r <= rings; r++)
		for (uint32_t s = 0; s <= segments; s++)
		{
			const float theta = 3.14159265f * float(r) / float(rings), phi = 6.2831853f * float(s) / float(segments);
			MeshVertex v;
			v.Normal = { std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi) };
			v.Position = v.Normal * 3.0f;
			v.Tangent = { 1, 0, 0 };
			v.TexCoord = { float(s) / float(segments), float(r) / float(rings) };
			lists.Vertices.push_back(v);
		}
	for (uint32_t r = 0; r < rings; r++)
		for (uint32_t s = 0; s < segments; s++)
		{
			// The row stride is segments + 1 because of the repeated seam vertex. In the top ring
			// a and a + 1 share the pole, so the first triangle of a cell there has no area but
			// still counts.
			const uint32_t a = r * (segments + 1) + s, b = a + segments + 1;
			lists.Indices.insert(lists.Indices.end(), { a, b, a + 1, a + 1, b, b + 1 });
		}
	Submesh whole;
	whole.IndexCount = uint32_t(lists.Indices.size());
	whole.Name = "Sphere";
	lists.Submeshes.push_back(whole);
	return lists;
}

// The reference side of the load figure. Returns the bytes that arrived, and the caller takes 0 as
// a failure.
size_t PlainRead(const std::string& path)
{
	const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	const size_t size = size_t(::lseek(fd, 0, SEEK_END));
	// Left uninitialised, so the reference pays for fresh memory and the read but not for zeroing.
	auto* buffer = new uint8_t[size];
	size_t done = 0;
	while (done < size)
	{
		// A read may return less than was asked, so the loop goes on from done. The explicit
		// offset makes the file position, left at the end by lseek, irrelevant.
		const ssize_t got = ::pread(fd, buffer + done, size - done, off_t(done));
		if (got <= 0)
			break;
		done += size_t(got);
	}
	::close(fd);
	benchmark::DoNotOptimize(buffer);
	delete[] buffer;
	return done;
}

// Alternates the two so that both see the same machine; the counter is load time / read time.
void BM_LoadCacheOverPlainRead(benchmark::State& state)
{
	Clock::duration load {}, read {};
	for (auto _ : state)
	{
		const auto start = Clock::now();
		const size_t bytes = PlainRead(s_CachePath);
		const auto middle = Clock::now();
		Ref<MeshSource> source = LoadMeshCacheFile(s_CachePath);
		// Taken before the check, and source is released only when the iteration ends, so neither
		// falls into the load time.
		const auto end = Clock::now();
		if (!bytes || !source || source->Vertices.size() != 1000000)
			state.SkipWithError("cache not read");
		read += middle - start;
		load += end - middle;
	}
	// A ratio of the summed times, not a mean of ratios: 30 ms of loads over 25 ms of reads gives
	// 1.2. RatioReporter finds this benchmark by the counter's name.
	state.counters["LoadOverRead"] = double(load.count()) / double(read.count());
	state.counters["LoadMs"] = std::chrono::duration<double, std::milli>(load).count() / double(state.iterations());
}
// Ten pairs make one ratio and seven repetitions give seven ratios. Aggregates only would withhold
// the single repetitions that RatioReporter collects.
BENCHMARK(BM_LoadCacheOverPlainRead)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(7)->ReportAggregatesOnly(false);

void BM_LightmapUVs(benchmark::State& state)
{
	const SphereLists input = Sphere(uint32_t(state.range(0)));
	const size_t triangles = input.Indices.size() / 3;
	Clock::duration total {};
	for (auto _ : state)
	{
		// A fresh copy, made before the clock starts, gives the pass the same input in each
		// iteration whatever it does to the lists.
		SphereLists lists = input;
		const auto start = Clock::now();
		const bool done = GenerateLightmapUVs(lists.Vertices, lists.Indices, lists.Submeshes);
		total += Clock::now() - start;
		if (!done)
			state.SkipWithError("refused");
	}
	// Uses the hand-timed total, since the benchmark's own time also includes the copy.
	const double seconds = std::chrono::duration<double>(total).count() / double(state.iterations());
	state.counters["Triangles"] = double(triangles);
	state.counters["TrianglesPerSecond"] = double(triangles) / seconds;
	state.counters["Ms"] = seconds * 1000.0;
}
BENCHMARK(BM_LightmapUVs)->Arg(100000)->Arg(20000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

class RatioReporter : public Bench::PlainReporter
{
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run& run : runs)
		{
			// Means, medians and deviations arrive here as runs too; letting them in would mix
			// them with the repetitions whose median main takes.
			if (run.run_type != Run::RT_Iteration || run.error_occurred)
				continue;
			// Runs are told apart by their counters, and at() throws on a missing one, so a
			// benchmark added here must set LoadOverRead or all three lightmap counters. The bound
			// of 50000 parts 99,856 triangles from 19,600.
			if (run.counters.count("LoadOverRead"))
				LoadRatios.push_back(run.counters.at("LoadOverRead").value);
			else if (run.counters.at("Triangles").value > 50000)
				BigRates.push_back(run.counters.at("TrianglesPerSecond").value);
			else
				SmallMs.push_back(run.counters.at("Ms").value);
		}
	}
	// One value per successful repetition. A list stays empty when its benchmark was filtered out,
	// and main must test for that because Median reads an element.
	std::vector<double> LoadRatios, BigRates, SmallMs;
};

}

int main(int argc, char** argv)
{
	Log::Init();
	Log::GetCoreLogger()->set_level(spdlog::level::warn); // the pass reports every atlas
	std::string folder = (std::filesystem::temp_directory_path() / "zelvane-bench-XXXXXX").string();
	if (!mkdtemp(folder.data()))
		return 1;
	s_CachePath = folder + "/grid.zvmesh";
	if (!Grid(1000)->WriteCache(s_CachePath))
		return 1;

	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	if (!reporter.BigRates.empty())
		std::printf("lightmap UVs on 100,000 triangles: %.0f triangles per second\n", Bench::Median(reporter.BigRates));
	Bench::Figures figures;
	if (reporter.LoadRatios.empty())
		figures.Missing("load-1M-vertex-mesh-cache-over-plain-read", LoadLimit);
	else
		figures.Add("load-1M-vertex-mesh-cache-over-plain-read", Bench::Median(reporter.LoadRatios), LoadLimit);
	if (reporter.SmallMs.empty())
		figures.Missing("lightmap-uv-20k-triangles-over-200ms", SmallLimit);
	else
		figures.Add("lightmap-uv-20k-triangles-over-200ms", Bench::Median(reporter.SmallMs) / SmallBudgetMs, SmallLimit);

	// The error_code overload does not throw on a failed removal, so the figures still decide the
	// exit code.
	std::error_code error;
	std::filesystem::remove_all(folder, error);
	return figures.ExitCode();
}
