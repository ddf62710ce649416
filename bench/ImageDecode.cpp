// Decoding 64 PNG files of 512x512 through ImageLoad on the worker pool with 4 workers against
// 1 worker, in the same run. Decodes must not serialise on a process-wide lock.
// The run ends with the figure's line, and exits 1 when it is over or not measured:
// "ratio decode-4-workers-time-over-1-worker: VALUEx (limit 0.4x) ok" (or "over").
#include "MedianRatio.h"

#include "Core/ThreadPool.h"
#include "Files/VFS.h"
#include "Files/ImageLoad.h"

#include <benchmark/benchmark.h>

#include <stb/stb_image_write.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <latch>
#include <map>
#include <string>
#include <vector>

using namespace Zelvane;
namespace fs = std::filesystem;

namespace {

constexpr int FileCount = 64;
constexpr int Size = 512;
// A minimum speed-up of 2.5x on 4 workers, printed as the time ratio's maximum.
constexpr const char* Figure = "decode-4-workers-time-over-1-worker";
constexpr double Limit = 1.0 / 2.5;

// Smooth gradients with some noise: compresses like a real texture, not like a flat fill.
bool WriteImages()
{
	std::vector<uint8_t> pixels(size_t(Size) * Size * 4);
	uint32_t noise = 12345;
	for (int file = 0; file < FileCount; file++)
	{
		for (int y = 0; y < Size; y++)
			for (int x = 0; x < Size; x++)
			{
				noise = noise * 1664525u + 1013904223u;
				uint8_t* p = &pixels[(size_t(y) * Size + x) * 4];
				p[0] = uint8_t(x + file);
				p[1] = uint8_t(y);
				p[2] = uint8_t((x ^ y) + (noise >> 29));
				p[3] = 255;
			}
		const std::string name = "image" + std::to_string(file) + ".png";
		if (!stbi_write_png(name.c_str(), Size, Size, 4, pixels.data(), Size * 4))
			return false;
	}
	return true;
}

void BM_DecodeOnWorkers(benchmark::State& state)
{
	ThreadPool::Start(int32_t(state.range(0)));
	for (auto _ : state)
	{
		std::latch done(FileCount);
		std::atomic<int> decoded = 0;
		for (int file = 0; file < FileCount; file++)
		{
			ThreadPool::Submit([file, &done, &decoded] {
				uint32_t width = 0, height = 0, bits = 0;
				uint8_t* pixels = ImageLoad::LoadImage("image" + std::to_string(file) + ".png", &width, &height, &bits, false);
				if (pixels && width == Size && height == Size)
					decoded++;
				delete[] pixels;
				done.count_down();
			});
		}
		done.wait();
		if (decoded != FileCount)
			state.SkipWithError("an image did not decode");
	}
	ThreadPool::Stop();
	state.SetItemsProcessed(state.iterations() * FileCount);
}

// The machine's own ceiling in the same run: the same 64 jobs doing pure arithmetic, with no
// memory or file work and nothing shared.
void BM_ArithmeticOnWorkers(benchmark::State& state)
{
	ThreadPool::Start(int32_t(state.range(0)));
	for (auto _ : state)
	{
		std::latch done(FileCount);
		for (int file = 0; file < FileCount; file++)
		{
			ThreadPool::Submit([file, &done] {
				uint64_t value = uint64_t(file) + 1;
				for (int i = 0; i < 2'000'000; i++)
					value = value * 6364136223846793005ull + 1442695040888963407ull;
				benchmark::DoNotOptimize(value);
				done.count_down();
			});
		}
		done.wait();
	}
	ThreadPool::Stop();
}

class RatioReporter : public Bench::PlainReporter
{
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		// With repetitions the median stands for the benchmark.
		for (const Run& run : runs)
		{
			if (run.error_occurred)
				continue;
			const std::string name = run.run_name.function_name + "/" + run.run_name.args + "/threads:" + std::to_string(run.threads);
			if (run.aggregate_name.empty() ? !Times.contains(name) : run.aggregate_name == "median")
				Times[name] = run.GetAdjustedRealTime();
		}
		ConsoleReporter::ReportRuns(runs);
	}
	std::map<std::string, double> Times;
};

}

BENCHMARK(BM_ArithmeticOnWorkers)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DecodeOnWorkers)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
	const fs::path startFolder = fs::current_path();
	std::string scratch = (fs::temp_directory_path() / "zelvane-bench-XXXXXX").string();
	if (!mkdtemp(scratch.data()))
		return 1;
	fs::current_path(scratch);
	VFS::Initialize();

	int result = 1;
	if (WriteImages())
	{
		benchmark::Initialize(&argc, argv);
		RatioReporter reporter;
		benchmark::RunSpecifiedBenchmarks(&reporter);
		result = 0;
		const double one = reporter.Times["BM_DecodeOnWorkers/1/threads:1"];
		const double four = reporter.Times["BM_DecodeOnWorkers/4/threads:1"];
		const double plainOne = reporter.Times["BM_ArithmeticOnWorkers/1/threads:1"];
		const double plainFour = reporter.Times["BM_ArithmeticOnWorkers/4/threads:1"];
		if (plainOne > 0.0 && plainFour > 0.0)
			std::printf("machine ceiling, arithmetic jobs, 4 workers / 1 worker: %.2fx (no limit)\n", plainOne / plainFour);
		Bench::Figures figures;
		if (one > 0.0 && four > 0.0)
			figures.Add(Figure, four / one, Limit);
		else
			figures.Missing(Figure, Limit);
		result = figures.ExitCode();
	}
	else
		Bench::Figures().Missing(Figure, Limit);

	fs::current_path(startFolder);
	std::error_code error;
	fs::remove_all(scratch, error);
	return result;
}
