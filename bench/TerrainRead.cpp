// Loading a terrain of 2049 x 2049 heights from its file against one plain read of the file's
// bytes, in the same run.
// The run ends with the figure's line, and exits 1 when it is over or not measured:
// "ratio read-2049-terrain-over-plain-read: VALUEx (limit 1.25x) ok" (or "over").
#include "MedianRatio.h"
#include "support/HeadlessProject.h"

#include "AssetManager/TerrainAssetSerializer.h"
#include "Content/TerrainAsset.h"
#include "OS/FileSystem.h"
#include "Files/VFS.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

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

	benchmark::Initialize(&argc, argv);
	Bench::CounterReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Bench::Figures figures;
	if (reporter.Counters.count("LoadOverRead"))
		figures.Add("read-2049-terrain-over-plain-read", reporter.MedianOf("LoadOverRead"), Limit);
	else
		figures.Missing("read-2049-terrain-over-plain-read", Limit);

	application.reset();
	std::error_code error;
	fs::remove_all(scratch, error);
	return figures.ExitCode();
}
