// Setting 100,000 cells of a tilemap through the script call, against writing the same tiles into
// the map's cells directly, in the same run. Each starts from an empty map, as a script that
// paints a level does.
#include "MedianRatio.h"

#include "Content/TileAsset.h"
#include "Content/TilemapAsset.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scripting/ScriptCalls.gen.h"
#include "Scripting/ScriptEngine.h"
#include "support/HeadlessProject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>

using namespace Zelvane;

namespace {

constexpr int32_t Width = 1000, Height = 100; // 100,000 cells
constexpr int32_t PaletteSize = 5;
constexpr double Limit = 3.0;

Ref<TilemapAsset> s_Map;
Ref<TilePaletteAsset> s_Palette;
uint64_t s_Entity = 0;

void SetTilesThroughTheCall()
{
	for (int32_t x = 0; x < Width; x++)
		for (int32_t y = 0; y < Height; y++)
			ScriptCalls::TilemapComponent_SetTile(s_Entity, x, y, (x + y) % PaletteSize);
}

void WriteCellsDirectly()
{
	const std::vector<AssetHandle>& tiles = s_Palette->Tiles;
	for (int32_t x = 0; x < Width; x++)
		for (int32_t y = 0; y < Height; y++)
			s_Map->Cells[TilemapCellKey(x, y)] = tiles[size_t((x + y) % PaletteSize)];
}

// Both ways in every iteration, each timed from an empty map, so that both see the same state of
// the shared machine; the emptying is not timed.
void BM_SetTileOverDirectWrite(benchmark::State& state)
{
	using Clock = std::chrono::steady_clock;
	Clock::duration measured{}, reference{};
	for (auto _ : state)
	{
		s_Map->Cells.clear();
		const auto start = Clock::now();
		SetTilesThroughTheCall();
		measured += Clock::now() - start;
		if (s_Map->Cells.size() != size_t(Width) * Height)
		{
			state.SkipWithError("the call did not set every cell");
			break;
		}

		s_Map->Cells.clear();
		const auto middle = Clock::now();
		WriteCellsDirectly();
		reference += Clock::now() - middle;
		benchmark::DoNotOptimize(s_Map->Cells.size());
	}
	state.counters["SetTileOverDirect"] = double(measured.count()) / double(reference.count());
}

}

BENCHMARK(BM_SetTileOverDirectWrite)->Unit(benchmark::kMillisecond)->Repetitions(9);

int main(int argc, char** argv)
{
	std::optional<double> ratio;
	{
		Testing::HeadlessProject project;
		s_Map = project.Add<TilemapAsset>(500);
		s_Palette = project.Add<TilePaletteAsset>(600);
		s_Palette->Tiles = { 11, 12, 13, 14, 15 };
		Ref<Scene> scene = Ref<Scene>::Create();
		for (int i = 0; i < 1000; ++i) // a realistic UUID index, not a single entry
			scene->CreateEntity("Filler");
		Entity ground = scene->CreateEntity("Ground");
		auto& tilemap = ground.AddComponent<TilemapComponent>();
		tilemap.TilemapData = 500;
		tilemap.Palette = 600;
		s_Entity = ground.GetUUID();
		ScriptEngine::Init({});
		ScriptEngine::SetSceneContext(scene);

		benchmark::Initialize(&argc, argv);
		Bench::CounterReporter reporter;
		benchmark::RunSpecifiedBenchmarks(&reporter);
		benchmark::Shutdown();
		if (const double median = reporter.MedianOf("SetTileOverDirect"); median > 0.0)
			ratio = median;

		ScriptEngine::SetSceneContext(nullptr);
		s_Map = nullptr;
		s_Palette = nullptr;
	}
	Bench::Figures figures;
	figures.Add("tilemap-settile-100000-cells-over-direct-writes", ratio, Limit);
	return figures.ExitCode();
}
