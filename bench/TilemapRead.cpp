// Loading a tilemap of 1,000,000 cells against one plain read of its bytes plus inserting the
// pairs into the same map type, in the same run.
// The run ends with the figure's line, and exits 1 when it is over or not measured:
// "ratio read-1M-cell-tilemap-over-read-plus-inserts: VALUEx (limit 1.5x) ok" (or "over").
#include "MedianRatio.h"
#include "support/HeadlessProject.h"

#include "AssetManager/TileSerializers.h"
#include "OS/FileSystem.h"
#include "Files/VFS.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

using namespace Zelvane;
namespace fs = std::filesystem;

namespace {

constexpr int32_t Side = 1000; // 1000 x 1000 cells
constexpr double Limit = 1.5;
std::string s_Path;

void BM_LoadTilemap(benchmark::State& state)
{
	const AssetMetadata record{ 1, AssetType::Tilemap, s_Path, false, false };
	for (auto _ : state)
	{
		Ref<Asset> asset;
		if (!TilemapAssetSerializer().Load(record, asset))
			state.SkipWithError("the map did not load");
		benchmark::DoNotOptimize(asset.Raw());
	}
}

void BM_ReadAndInsert(benchmark::State& state)
{
	for (auto _ : state)
	{
		uint64_t size = 0;
		std::unique_ptr<uint8_t[]> bytes(FileSystem::ReadBytes(s_Path, size));
		uint32_t count = 0;
		std::memcpy(&count, bytes.get() + 8, sizeof(count));
		decltype(TilemapAsset::Cells) cells;
		cells.reserve(count);
		for (uint32_t i = 0; i < count; i++)
		{
			uint64_t pair[2];
			std::memcpy(pair, bytes.get() + 12 + 16 * uint64_t(i), sizeof(pair));
			cells.insert_or_assign(pair[0], AssetHandle(pair[1]));
		}
		benchmark::DoNotOptimize(cells.size());
	}
}

}

BENCHMARK(BM_LoadTilemap)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadAndInsert)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
	std::string scratch = (fs::temp_directory_path() / "zelvane-bench-XXXXXX").string();
	if (!mkdtemp(scratch.data()))
		return 1;
	s_Path = scratch + "/map.zvtilemap";
	{
		TilemapAsset tilemap;
		tilemap.Cells.reserve(size_t(Side) * Side);
		for (int32_t x = 0; x < Side; x++)
			for (int32_t y = 0; y < Side; y++)
				tilemap.Cells[TilemapCellKey(x - Side / 2, y - Side / 2)] = AssetHandle(uint64_t(x % 17) + 1);
		if (!FileSystem::WriteReplacing(s_Path, SerializeTilemap(tilemap)))
			return 1;
	}

	// A packed game: the record's path is read as it stands.
	VFS::Initialize();
	auto application = std::make_unique<Testing::HeadlessApplication<>>(true);

	benchmark::Initialize(&argc, argv);
	Bench::MedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Bench::Figures figures;
	figures.Add("read-1M-cell-tilemap-over-read-plus-inserts", reporter.RatioOf("BM_LoadTilemap", "BM_ReadAndInsert"), Limit);

	application.reset();
	std::error_code error;
	fs::remove_all(scratch, error);
	return figures.ExitCode();
}
