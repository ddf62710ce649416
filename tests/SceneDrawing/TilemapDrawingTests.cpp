/*
 * Checks tilemap drawing in three stages: where a cell's centre lies in each grid layout, which
 * cells are collected and in what order, and which animation frame a tile shows at a given scene
 * time. Layout 1 is isometric, 2 is hexagonal, and other values are rectangular. The collection
 * tests reuse one output vector, which CollectTilemapCells refills on each call. The frame test
 * needs tiles found by handle, so it registers them in a headless project.
 */
#include "support/HeadlessProject.h"

#include "Content/TileAsset.h"
#include "Content/TilemapAsset.h"
#include "SceneDrawing/TilemapDrawing.h"
#include "Scene/Scene.h"
#include "Scene/TilemapGrid.h"
#include "SceneDrawing/SceneRenderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {
	// Stores the new asset in the caller's Ref, which owns it; the returned reference is valid
	// only while that Ref holds the asset. Tiles get the distinct handles 1, 2, 3 and so on.
	TilemapAsset& MapOf(Ref<TilemapAsset>& map, std::initializer_list<std::pair<int32_t, int32_t>> cells)
	{
		map = Ref<TilemapAsset>::Create();
		uint64_t tile = 1;
		for (auto [x, y] : cells)
			map->Cells[TilemapCellKey(x, y)] = AssetHandle(tile++);
		return *map;
	}

	// A cell that is not in the list yields cells.size(), a position after every real one.
	size_t PositionOf(const std::vector<TilemapCellDraw>& cells, int32_t x, int32_t y)
	{
		return size_t(std::find_if(cells.begin(), cells.end(), [&](const TilemapCellDraw& c) { return c.X == x && c.Y == y; }) - cells.begin());
	}
}

TEST(TilemapGrid, CellCentresPerLayout)
{
	const glm::vec2 size(2.0f, 4.0f);
	// With cells of 2 x 4, rectangular (-1, 3) gives (-0.5 x 2, 3.5 x 4) = (-1, 14), and isometric
	// (2, 1) gives ((2 - 1) x 1, (2 + 1) x 2) = (1, 6). Row -1 must count as odd although -1 % 2
	// is -1 in C++.
	const struct { const char* Name; int32_t X, Y, Layout; glm::vec2 Expected; } cases[] = {
		{ "rectangular centre", 0, 0, 0, { 1.0f, 2.0f } },
		{ "unknown layouts are rectangular", -1, 3, 7, { -1.0f, 14.0f } },
		{ "isometric", 2, 1, 1, { 1.0f, 6.0f } },
		{ "hexagonal even row", 3, 0, 2, { 6.0f, 0.0f } },
		{ "hexagonal odd row: half a cell right, 0.75 up", 0, 1, 2, { 1.0f, 3.0f } },
		{ "hexagonal row -1 is odd", -1, -1, 2, { -1.0f, -3.0f } },
	};
	for (const auto& c : cases)
		EXPECT_EQ(CellToLocal(c.X, c.Y, size, c.Layout), c.Expected) << c.Name;
}

TEST(TilemapCells, BackToFrontOrderForIsometricAndHexagonalGrids)
{
	Ref<TilemapAsset> map;
	const TilemapAsset& iso = MapOf(map, { { 1, 1 }, { 0, 1 }, { 1, 0 }, { 0, 0 } });
	std::vector<TilemapCellDraw> cells;
	const glm::vec4 view(-100.0f, -100.0f, 100.0f, 100.0f);
	CollectTilemapCells(iso, glm::vec2(1.0f), 1, glm::mat4(1.0f), &view, cells);
	ASSERT_EQ(cells.size(), 4u) << "no culling off the rectangular grid";
	// Isometric cells are ordered by x + y. (1, 0) and (0, 1) share the sum 1, so their order to
	// each other is left open.
	EXPECT_LT(PositionOf(cells, 0, 0), PositionOf(cells, 1, 0));
	EXPECT_LT(PositionOf(cells, 0, 0), PositionOf(cells, 0, 1));
	EXPECT_LT(PositionOf(cells, 1, 0), PositionOf(cells, 1, 1));
	EXPECT_LT(PositionOf(cells, 0, 1), PositionOf(cells, 1, 1));

	CollectTilemapCells(iso, glm::vec2(1.0f), 2, glm::mat4(1.0f), nullptr, cells);
	EXPECT_LT(PositionOf(cells, 1, 0), PositionOf(cells, 0, 1)) << "hexagonal rows by y";
}

TEST(TilemapCells, RectangularGridsKeepTheVisibleCellsAndAMarginOfOne)
{
	Ref<TilemapAsset> map;
	const TilemapAsset& strip = MapOf(map, { { -3, 0 }, { -2, 0 }, { -1, 0 }, { 0, 0 }, { 1, 0 }, { 2, 0 }, { 0, 2 }, { 0, -2 } });
	std::vector<TilemapCellDraw> cells;
	// The rectangle lies inside cell (0, 0). The margin of one keeps -1 to 1 on each axis, which
	// drops the cells at x = -3, -2 and 2 and at y = 2 and -2.
	const glm::vec4 oneCell(0.1f, 0.1f, 0.9f, 0.9f);
	CollectTilemapCells(strip, glm::vec2(1.0f), 0, glm::mat4(1.0f), &oneCell, cells);
	std::vector<std::pair<int32_t, int32_t>> kept;
	for (const auto& c : cells)
		kept.emplace_back(c.X, c.Y);
	std::sort(kept.begin(), kept.end());
	EXPECT_EQ(kept, (std::vector<std::pair<int32_t, int32_t>>{ { -1, 0 }, { 0, 0 }, { 1, 0 } }));

	// The rectangle is in world space: a tilemap moved 10 cells left sees its cells 9..11.
	const glm::mat4 inverse = glm::inverse(glm::translate(glm::mat4(1.0f), glm::vec3(-10.0f, 0.0f, 0.0f)));
	const glm::vec4 far(1000.0f, 1000.0f, 1001.0f, 1001.0f);
	CollectTilemapCells(strip, glm::vec2(1.0f), 0, inverse, &far, cells);
	EXPECT_TRUE(cells.empty()) << "far outside the camera";
	// Through the inverse matrix x becomes -0.9 to -0.1, which is cell -1. With the margin, cells
	// -2, -1 and 0 remain.
	const glm::vec4 left(-10.9f, 0.1f, -10.1f, 0.9f);
	CollectTilemapCells(strip, glm::vec2(1.0f), 0, inverse, &left, cells);
	EXPECT_EQ(cells.size(), 3u);

	// A width of 0 cannot turn a distance into a cell index, so all cells are kept.
	CollectTilemapCells(strip, glm::vec2(0.0f, 1.0f), 0, glm::mat4(1.0f), &oneCell, cells);
	EXPECT_EQ(cells.size(), strip.Cells.size()) << "a zero cell size turns culling off";
	CollectTilemapCells(strip, glm::vec2(1.0f), 0, glm::mat4(1.0f), nullptr, cells);
	EXPECT_EQ(cells.size(), strip.Cells.size()) << "no visible rectangle";
}

TEST(TileFrames, AnimatedTilesPickTheirFrameBySceneTime)
{
	HeadlessProject project;
	Ref<TileAsset> base = project.Add<TileAsset>(10);
	Ref<TileAsset> first = project.Add<TileAsset>(11);
	Ref<TileAsset> second = project.Add<TileAsset>(12);
	base->AnimationFrames = { 11, 12, 999 }; // 999 does not load
	base->AnimationFPS = 2.0f;
	Ref<Scene> scene = Ref<Scene>::Create();

	// The frame is floor(time x 2), wrapped to the three entries. 0.6 s gives 1, and 1.0 s gives
	// 2, the handle that does not load, so the base tile is shown. 1.5 s gives 3 and wraps to 0;
	// -1.0 s gives -2 and wraps up to 1.
	const struct { float Time; const Ref<TileAsset>* Expected; } cases[] = {
		{ 0.0f, &first }, { 0.6f, &second }, { 1.0f, &base }, { 1.5f, &first }, { -1.0f, &second },
	};
	for (const auto& c : cases)
	{
		scene->SceneTime = c.Time;
		EXPECT_EQ(SceneRenderer::ResolveTileFrame(*scene, base), *c.Expected) << "at " << c.Time << " s";
	}
	base->AnimationFPS = 0.0f;
	EXPECT_EQ(SceneRenderer::ResolveTileFrame(*scene, base), base) << "a frame rate of 0 shows the tile itself";
	EXPECT_EQ(SceneRenderer::ResolveTileFrame(*scene, first), first) << "no frames";
}
