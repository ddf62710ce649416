#pragma once

#include "Asset/Asset.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

class TilemapAsset;

struct TilemapCellDraw
{
	int32_t X = 0;
	int32_t Y = 0;
	AssetHandle Tile = 0;
};

// The cells of a tilemap in drawing order. A rectangular grid with a visible rectangle
// (viewRect, in world space; null when there is none) and a positive cell size keeps the cells in
// that rectangle plus one cell of margin, in the tilemap's own order; otherwise every cell is
// drawn, isometric and hexagonal grids back to front.
void CollectTilemapCells(const TilemapAsset& tilemap, const glm::vec2& cellSize, int32_t layout, const glm::mat4& inverseWorld,
	const glm::vec4* viewRect, std::vector<TilemapCellDraw>& cells);

}
