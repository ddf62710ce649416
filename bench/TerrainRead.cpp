// Loading a terrain of 2049 x 2049 heights from its file against one plain read of the file's
// bytes, in the same run. Then the first update of terrains of 257, 1025 and 2049 samples a side
// ("--sizes=A,B,..."), seen from a corner, on the worker pool: the main thread's share of that
// first frame against the plain build of one level of every chunk (the level the view needs,
// which the first frame must show), and the wall time until every level of every chunk is
// built against the plain single-threaded build of them all divided by the threads that build
// (the workers and the main thread, which builds levels while it waits for them).
// The run ends with the figures' lines, and exits 1 when one is over or not measured:
// "ratio read-2049-terrain-over-plain-read: VALUEx (limit 1.25x) ok" (or "over"),
// "ratio first-frame-SIZE-over-one-level-build: VALUEx (limit 2x) ok" and
// "ratio every-chunk-SIZE-over-single-thread-build-per-worker: VALUEx (limit 2x) ok" for each size.
#include "MedianRatio.h"
#include "support/HeadlessProject.h"

#include "AssetManager/TerrainAssetSerializer.h"
#include "Content/Mesh.h"
#include "Content/TerrainAsset.h"
#include "Core/ThreadPool.h"
#include "OS/FileSystem.h"
#include "Files/VFS.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Zelvane;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t Side = 2049;
constexpr double Limit = 1.25;
std::string s_Path;

bool LoadTerrain()
{
	const AssetMetadata record{ 1, AssetType::Terrain, s_Path, false, false };
	Ref<Asset> asset;
	const bool loaded = TerrainAssetSerializer().Load(record, asset);
	benchmark::DoNotOptimize(asset.Raw());
	return loaded;
}

bool ReadBytes()
{
	uint64_t size = 0;
	std::unique_ptr<uint8_t[]> bytes(FileSystem::ReadBytes(s_Path, size));
	benchmark::DoNotOptimize(bytes.get());
	return bool(bytes);
}

// Timed alternately, so that both see the same state of the shared machine.
void BM_LoadOverPlainRead(benchmark::State& state)
{
	bool ok = true;
	Bench::TimeAlternatelyAs(state, "LoadOverRead", [&] { ok &= LoadTerrain(); }, [&] { ok &= ReadBytes(); });
	if (!ok)
		state.SkipWithError("the terrain did not load or the file did not read");
}

constexpr double UpdateLimit = 2.0;

std::string SizeName(const char* what, long side) { return std::string(what) + "/" + std::to_string(side); }

// Hills of side x side samples, 1 unit apart, as a loaded terrain is before its first update.
Ref<TerrainAsset> Hills(uint32_t side)
{
	Ref<TerrainAsset> terrain = Ref<TerrainAsset>::Create();
	terrain->Resolution = side;
	terrain->Size = float(side - 1);
	terrain->Heights.resize(size_t(side) * side);
	for (size_t i = 0; i < terrain->Heights.size(); i++)
		terrain->Heights[i] = std::sin(float(i % side) * 0.05f) * std::cos(float(i / side) * 0.07f) * 8.0f;
	return terrain;
}

double Seconds(std::chrono::steady_clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

void BM_FirstUpdate(benchmark::State& state, long side)
{
	using Clock = std::chrono::steady_clock;
	const TerrainView view{ glm::mat4(1.0f), glm::vec3(-0.5f * float(side), 20.0f, -0.5f * float(side)) };
	// What the first frame must show: every chunk at the level the view needs.
	struct Level
	{
		uint32_t X0, Z0, X1, Z1, Step;
	};
	std::vector<Level> needed;
	{
		Ref<TerrainAsset> probe = Hills(uint32_t(side));
		probe->Update(view);
		probe->FinishChunks();
		for (const TerrainChunk& chunk : probe->Chunks)
		{
			const size_t level = probe->LevelAtDistance(probe->DistanceTo(chunk, view), chunk.LODs.size());
			const glm::vec3 first = chunk.Min + glm::vec3(0.5f * probe->Size), last = chunk.Max + glm::vec3(0.5f * probe->Size);
			const uint32_t x0 = uint32_t(std::lround(first.x)), z0 = uint32_t(std::lround(first.z));
			const uint32_t x1 = uint32_t(std::lround(last.x)), z1 = uint32_t(std::lround(last.z));
			needed.push_back({ x0, z0, x1, z1, std::min(std::max(std::min(x1 - x0, z1 - z0), 1u), 1u << level) });
		}
	}
	double frame = 0, everything = 0, oneLevel = 0, plain = 0;
	for (auto _ : state)
	{
		Ref<TerrainAsset> terrain = Hills(uint32_t(side));
		const auto start = Clock::now();
		terrain->Update(view);
		const auto first = Clock::now();
		terrain->FinishChunks();
		const auto done = Clock::now();
		frame += Seconds(first - start);
		everything += Seconds(done - start);
		terrain = nullptr;

		Ref<TerrainAsset> reference = Hills(uint32_t(side));
		std::vector<Ref<MeshSource>> meshes;
		const auto levelStart = Clock::now();
		for (const Level& level : needed)
			meshes.push_back(reference->BuildChunkMeshSource(level.X0, level.Z0, level.X1, level.Z1, level.Step));
		const auto levelDone = Clock::now();
		meshes.clear();
		reference->RebuildChunks();
		const auto plainDone = Clock::now();
		oneLevel += Seconds(levelDone - levelStart);
		plain += Seconds(plainDone - levelDone);
	}
	const double threads = double(ThreadPool::GetWorkerCount() + 1);
	state.counters[SizeName("FirstFrameOverOneLevel", side)] = frame / oneLevel;
	state.counters[SizeName("EveryChunkOverPlainPerWorker", side)] = everything / (plain / threads);
	state.counters[SizeName("FirstFrameSeconds", side)] = frame / double(state.iterations());
	state.counters[SizeName("EveryChunkSeconds", side)] = everything / double(state.iterations());
	state.counters[SizeName("PlainSeconds", side)] = plain / double(state.iterations());
}

}

BENCHMARK(BM_LoadOverPlainRead)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9);

int main(int argc, char** argv)
{
	std::string scratch = (fs::temp_directory_path() / "zelvane-bench-XXXXXX").string();
	if (!mkdtemp(scratch.data()))
		return 1;
	s_Path = scratch + "/hills.zvterrain";
	{
		TerrainAsset terrain;
		terrain.Resolution = Side;
		terrain.Heights.resize(size_t(Side) * Side);
		for (size_t i = 0; i < terrain.Heights.size(); i++)
			terrain.Heights[i] = float(i % 977) * 0.01f;
		const std::vector<uint8_t> bytes = WriteTerrainFile(terrain);
		if (!FileSystem::WriteReplacing(s_Path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
			return 1;
	}

	// A packed game with no pack holding the file: the record's path is read from the disk.
	VFS::Initialize();
	auto application = std::make_unique<Testing::HeadlessApplication<>>(true);

	const std::vector<long> sides = Bench::TakeSizes(argc, argv, { 257, 1025, 2049 });
	for (long side : sides)
		benchmark::RegisterBenchmark(SizeName("BM_FirstUpdate", side).c_str(), BM_FirstUpdate, std::max(side, 3L))
			->Unit(benchmark::kMillisecond)->Iterations(side > 1025 ? 1 : 3)->Repetitions(5)->UseRealTime();
	ThreadPool::Start(-1);

	benchmark::Initialize(&argc, argv);
	Bench::CounterReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Bench::Figures figures;
	if (reporter.Counters.count("LoadOverRead"))
		figures.Add("read-2049-terrain-over-plain-read", reporter.MedianOf("LoadOverRead"), Limit);
	else
		figures.Missing("read-2049-terrain-over-plain-read", Limit);
	std::printf("threads that build: %u workers and the main thread\n", ThreadPool::GetWorkerCount());
	for (long given : sides)
	{
		const long side = std::max(given, 3L);
		if (reporter.Counters.count(SizeName("FirstFrameOverOneLevel", side)))
			std::printf("terrain %ld: first frame %.1f ms on the main thread, every chunk after %.1f ms, single-threaded build %.1f ms\n", side,
				reporter.MedianOf(SizeName("FirstFrameSeconds", side)) * 1e3, reporter.MedianOf(SizeName("EveryChunkSeconds", side)) * 1e3,
				reporter.MedianOf(SizeName("PlainSeconds", side)) * 1e3);
		figures.Add("first-frame-" + std::to_string(side) + "-over-one-level-build", reporter.MedianIfMeasured(SizeName("FirstFrameOverOneLevel", side)),
			UpdateLimit);
		figures.Add("every-chunk-" + std::to_string(side) + "-over-single-thread-build-per-worker",
			reporter.MedianIfMeasured(SizeName("EveryChunkOverPlainPerWorker", side)), UpdateLimit);
	}
	ThreadPool::Stop();

	application.reset();
	std::error_code error;
	fs::remove_all(scratch, error);
	return figures.ExitCode();
}
