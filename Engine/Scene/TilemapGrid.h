#pragma once

#include "Scene/Registry/EntityId.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace Zelvane {

class EntityRegistry;
struct GridComponent;

// Values of GridComponent::CellLayout; any other value lays cells out as Rectangular.
enum class CellLayout : int32_t { Rectangular = 0, Isometric = 1, Hexagonal = 2 };

// The centre of cell (x, y) in the tilemap's local space. Odd rows of a hexagonal grid (negative
// ones too) sit half a cell to the right.
glm::vec2 CellToLocal(int32_t x, int32_t y, const glm::vec2& cellSize, int32_t layout);

// The entity's grid, else its parent's; null when neither has one.
const GridComponent* FindTilemapGrid(const EntityRegistry& registry, EntityId entity);

}
