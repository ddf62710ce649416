/*
 * Turns the colliding cells of a tilemap into convex outlines of four or six points. Collecting
 * looks up whether each tile collides, gathers the keys of the cells that do and passes them on
 * with the grid's cell size and layout. Building then either merges the cells into rectangles or
 * outlines them one by one. Shapes are appended to the caller's vector, which is not cleared
 * first.
 */
#include "SceneSystems/TileColliders2D.h"

#include "Asset/AssetManager.h"
#include "Content/TileAsset.h"
#include "Content/TilemapAsset.h"
#include "Scene/Components/CoreComponents.h"
#include "Scene/Components/RenderComponents.h"
#include "Scene/TilemapGrid.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace Zelvane {

namespace {

	// With cells (0,0), (1,0) and (0,1) of size 1, the first box covers the two lower cells,
	// centre (1, 0.5) and half size (1, 0.5). The cell left over gets its own box around (0.5,
	// 1.5).
	void MergeRectangles(const std::unordered_set<uint64_t>& cells, glm::vec2 cellSize, std::vector<TileColliderShape>& shapes)
	{
		// Walking the cells sorted by row, then column, visits them as a scan of the bounding
		// rectangle would, without visiting the empty cells between far-apart ones.
		std::vector<uint64_t> order(cells.begin(), cells.end());
		// The order of a hash set is unspecified; sorting makes the same cells give the same
		// boxes.
		std::sort(order.begin(), order.end(), [](uint64_t a, uint64_t b) {
			const int32_t ya = TilemapCellY(a), yb = TilemapCellY(b);
			return ya != yb ? ya < yb : TilemapCellX(a) < TilemapCellX(b);
		});
		std::unordered_set<uint64_t> used;
		auto free = [&](int64_t x, int64_t y) {
			// Coordinates are 64-bit here so that a step past the int32 limit is refused, not
			// wrapped by the cast into a cell on the far side.
			if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
				return false;
			const uint64_t key = TilemapCellKey(int32_t(x), int32_t(y));
			return cells.contains(key) && !used.contains(key);
		};

		const float w = cellSize.x, h = cellSize.y;
		for (uint64_t start : order)
		{
			if (used.contains(start))
				continue;
			const int64_t x0 = TilemapCellX(start), y0 = TilemapCellY(start);
			int64_t columns = 1;
			// Growing right and up is enough: a cell to the left or below comes earlier in the
			// order, so it is already used or not in the set.
			while (free(x0 + columns, y0))
				++columns;
			int64_t rows = 1;
			for (;; ++rows)
			{
				bool full = true;
				// A row joins only when it is free over the full width; one gap ends the growth.
				for (int64_t x = x0; x < x0 + columns && full; ++x)
					full = free(x, y0 + rows);
				if (!full)
					break;
			}
			for (int64_t y = y0; y < y0 + rows; ++y)
				for (int64_t x = x0; x < x0 + columns; ++x)
					used.insert(TilemapCellKey(int32_t(x), int32_t(y)));

			// Cell x spans x * w to (x + 1) * w. Two columns from x0 = 3 with w = 1 give centre 4
			// and half width 1, so 3 to 5.
			const glm::vec2 center((float(x0) + float(columns) / 2.0f) * w, (float(y0) + float(rows) / 2.0f) * h);
			const glm::vec2 half(float(columns) * w / 2.0f, float(rows) * h / 2.0f);
			TileColliderShape& box = shapes.emplace_back();
			box.Points[0] = center + glm::vec2(-half.x, -half.y);
			box.Points[1] = center + glm::vec2(half.x, -half.y);
			box.Points[2] = center + glm::vec2(half.x, half.y);
			box.Points[3] = center + glm::vec2(-half.x, half.y);
			box.Count = 4;
		}
	}

	void CellOutlines(const std::unordered_set<uint64_t>& cells, glm::vec2 cellSize, int32_t layout, std::vector<TileColliderShape>& shapes)
	{
		const float w = cellSize.x, h = cellSize.y;
		for (uint64_t key : cells)
		{
			const glm::vec2 center = CellToLocal(TilemapCellX(key), TilemapCellY(key), cellSize, layout);
			TileColliderShape& shape = shapes.emplace_back();
			if (CellLayout(layout) == CellLayout::Isometric)
			{
				const glm::vec2 corners[4] = { { -w / 2.0f, 0.0f }, { 0.0f, -h / 2.0f }, { w / 2.0f, 0.0f }, { 0.0f, h / 2.0f } };
				for (const glm::vec2& corner : corners)
					shape.Points[shape.Count++] = center + corner;
				continue;
			}
			// The angles -30, 30, 90, 150, 210 and 270 give six corners, exactly filling Points,
			// with one at the top and one at the bottom.
			for (int degrees = -30; degrees <= 270; degrees += 60)
			{
				const float a = float(degrees) * std::numbers::pi_v<float> / 180.0f;
				shape.Points[shape.Count++] = center + glm::vec2(std::cos(a) * w / 2.0f, std::sin(a) * h / 2.0f);
			}
		}
	}

}

void BuildTileColliderShapes(const std::unordered_set<uint64_t>& colliderCells, glm::vec2 cellSize, int32_t layout, std::vector<TileColliderShape>& shapes)
{
	if (layout == 0)
		MergeRectangles(colliderCells, cellSize, shapes);
	else
		CellOutlines(colliderCells, cellSize, layout, shapes);
}

void CollectTileColliderShapes(const TilemapComponent& tilemap, const GridComponent& grid, std::vector<TileColliderShape>& shapes)
{
	Ref<TilemapAsset> asset = tilemap.TilemapRef ? tilemap.TilemapRef : AssetManager::GetAsset<TilemapAsset>(tilemap.TilemapData);
	if (!asset || asset->Cells.empty())
		return;

	std::unordered_map<AssetHandle, bool> collides; // per tile, for this call
	std::unordered_set<uint64_t> cells;
	for (const auto& [key, tile] : asset->Cells)
	{
		auto answer = collides.find(tile);
		if (answer == collides.end())
		{
			// A tile that fails to load is remembered as not colliding, so its other cells don't
			// ask for it again.
			Ref<TileAsset> tileAsset = AssetManager::GetAsset<TileAsset>(tile);
			answer = collides.emplace(tile, tileAsset && tileAsset->Collides).first;
		}
		if (answer->second)
			cells.insert(key);
	}
	if (!cells.empty())
		BuildTileColliderShapes(cells, grid.CellSize, grid.CellLayout, shapes);
}

}
