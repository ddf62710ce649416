#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace Zelvane {

struct GridComponent;
struct TilemapComponent;

// One convex collider outline of a tilemap in the tilemap's unscaled local space.
struct TileColliderShape
{
	glm::vec2 Points[6] = {};
	int Count = 0;
};

// Rectangular layouts (0) merge the cells greedily into boxes, row by row from the lowest;
// isometric (1) and hexagonal (2, and any other) layouts get one outline per cell.
void BuildTileColliderShapes(const std::unordered_set<uint64_t>& colliderCells, glm::vec2 cellSize, int32_t layout, std::vector<TileColliderShape>& shapes);

// The outlines of the tilemap's cells whose tile collides. Nothing without a tilemap asset.
void CollectTileColliderShapes(const TilemapComponent& tilemap, const GridComponent& grid, std::vector<TileColliderShape>& shapes);

}
