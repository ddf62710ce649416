/*
 * Draws a tilemap as one textured quad per cell. DrawTilemap finds the tilemap and its grid, lets
 * CollectTilemapCells choose and order the cells, and turns each cell's tile into the frame to
 * show through ResolveTileFrame. The visible rectangle comes from the scene's drawing state, so it
 * must be set before the draw for cells outside the view to be left out.
 */
#include "SceneDrawing/TilemapDrawing.h"

#include "Asset/AssetManager.h"
#include "Content/RenderTextureAsset.h"
#include "Content/TileAsset.h"
#include "Content/TilemapAsset.h"
#include "Scene/Components.h"
#include "Scene/Scene.h"
#include "Scene/TilemapGrid.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer2D/Renderer2D.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zelvane {

namespace {
	// Rows further back first: x + y on an isometric grid, y on a hexagonal one.
	int64_t BackToFrontKey(const TilemapCellDraw& cell, int32_t layout)
	{
		// Added in 64 bits, so that two large coordinates cannot overflow. Isometric cells (2, 3)
		// and (4, 1) both give 5 and tie.
		return CellLayout(layout) == CellLayout::Isometric ? int64_t(cell.X) + cell.Y : cell.Y;
	}
}

void CollectTilemapCells(const TilemapAsset& tilemap, const glm::vec2& cellSize, int32_t layout, const glm::mat4& inverseWorld,
	const glm::vec4* viewRect, std::vector<TilemapCellDraw>& cells)
{
	cells.clear();
	const bool rectangular = CellLayout(layout) != CellLayout::Isometric && CellLayout(layout) != CellLayout::Hexagonal;
	// The cell range below divides by the cell size, so a zero or negative size has to leave here.
	if (!rectangular || !viewRect || cellSize.x <= 0.0f || cellSize.y <= 0.0f)
	{
		for (const auto& [key, tile] : tilemap.Cells)
			cells.push_back({ TilemapCellX(key), TilemapCellY(key), tile });
		// Stable, so cells with equal keys keep the tilemap's own order.
		if (!rectangular)
			std::stable_sort(cells.begin(), cells.end(), [layout](const TilemapCellDraw& a, const TilemapCellDraw& b) {
				return BackToFrontKey(a, layout) < BackToFrontKey(b, layout);
			});
		return;
	}

	const glm::vec4& rect = *viewRect;
	// All four corners are needed because a rotated tilemap sees the rectangle tilted: turned by
	// 45 degrees, a 2 by 2 view needs a local box about 2.83 wide.
	const glm::vec2 corners[4] = { { rect.x, rect.y }, { rect.z, rect.y }, { rect.z, rect.w }, { rect.x, rect.w } };
	glm::vec2 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
	for (const glm::vec2& corner : corners)
	{
		const glm::vec2 local(inverseWorld * glm::vec4(corner, 0.0f, 1.0f));
		low = glm::min(low, local);
		high = glm::max(high, local);
	}
	// In 64 bits, so that a far view cannot overflow the margin.
	const int64_t minX = int64_t(std::floor(low.x / cellSize.x)) - 1, maxX = int64_t(std::floor(high.x / cellSize.x)) + 1;
	// Floor rounds negatives down where a cast would round towards zero. With cells 16 high and a
	// view from -5 to 37, the floors are -1 and 2, and the margin makes the rows -2 to 3.
	const int64_t minY = int64_t(std::floor(low.y / cellSize.y)) - 1, maxY = int64_t(std::floor(high.y / cellSize.y)) + 1;
	for (const auto& [key, tile] : tilemap.Cells)
	{
		const int32_t x = TilemapCellX(key), y = TilemapCellY(key);
		if (x >= minX && x <= maxX && y >= minY && y <= maxY)
			cells.push_back({ x, y, tile });
	}
}

// The tile must not be null. It is returned itself when it has no animation or its frame cannot be
// found, so the result is not null either.
Ref<TileAsset> SceneRenderer::ResolveTileFrame(const Scene& scene, const Ref<TileAsset>& tile)
{
	if (tile->AnimationFrames.empty() || tile->AnimationFPS <= 0.0f)
		return tile;
	const int64_t count = int64_t(tile->AnimationFrames.size());
	// At 8 frames per second and a scene time of 1.3, 10.4 is cut to 10, which picks index 2 of 4
	// frames. A negative time leaves a negative remainder: -3 becomes 1.
	int64_t index = int64_t(tile->AnimationFPS * scene.SceneTime) % count;
	if (index < 0)
		index += count;
	Ref<TileAsset> frame = AssetManager::GetAsset<TileAsset>(tile->AnimationFrames[size_t(index)]);
	return frame ? frame : tile;
}

void SceneRenderer::DrawTilemap(Scene& scene, EntityId entity)
{
	EntityRegistry& registry = scene.Registry;
	const TilemapComponent& component = registry.Get<TilemapComponent>(entity);
	// A reference already on the component wins over its handle.
	const Ref<TilemapAsset> tilemap = component.TilemapRef ? component.TilemapRef : AssetManager::GetAsset<TilemapAsset>(component.TilemapData);
	if (!tilemap)
		return;
	const GridComponent defaultGrid;
	const GridComponent* grid = FindTilemapGrid(registry, entity);
	if (!grid)
		grid = &defaultGrid;
	const glm::mat4 world = registry.Get<TransformComponent>(entity).GetWorldTransform();
	const SceneDrawingState& state = SceneDrawingState::Of(scene);

	// The 2D passes run on the main thread only; the list keeps its capacity from frame to frame.
	static std::vector<TilemapCellDraw> cells;
	CollectTilemapCells(*tilemap, grid->CellSize, grid->CellLayout, glm::inverse(world), state.CameraViewRectValid ? &state.CameraViewRect : nullptr, cells);

	const glm::mat4 cellScale = glm::scale(glm::mat4(1.0f), glm::vec3(grid->CellSize, 1.0f));
	// Neighbouring cells mostly repeat a tile; its frame is the same for the whole draw.
	AssetHandle lastTile = 0;
	Ref<TileAsset> frame;
	for (const TilemapCellDraw& cell : cells)
	{
		// The null test also covers the first cell, whose tile may equal the starting 0.
		if (cell.Tile != lastTile || !frame)
		{
			lastTile = cell.Tile;
			const Ref<TileAsset> tile = AssetManager::GetAsset<TileAsset>(cell.Tile);
			frame = tile ? ResolveTileFrame(scene, tile) : nullptr;
			// Kept on the frame asset, so later cells and draws skip the lookup.
			if (frame && !frame->CachedTexture && frame->Texture != 0)
				frame->CachedTexture = RenderTextureAsset::ResolveTexture(frame->Texture);
		}
		if (!frame || !frame->CachedTexture)
			continue;
		const glm::vec2 p = CellToLocal(cell.X, cell.Y, grid->CellSize, grid->CellLayout);
		// The scale acts on the quad before the move, so p is not multiplied by the cell size.
		const glm::mat4 transform = glm::translate(world, glm::vec3(p, 0.0f)) * cellScale;
		Renderer2D::DrawQuad(transform, frame->CachedTexture, glm::vec2(frame->UVRect.x, frame->UVRect.y),
			glm::vec2(frame->UVRect.z, frame->UVRect.w), 1.0f, component.TintColor * frame->Color, int(entity), nullptr);
	}
}

}
