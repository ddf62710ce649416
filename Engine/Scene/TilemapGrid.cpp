/*
 * Turns tilemap cells into local positions for the three cell layouts and finds the grid that
 * applies to a tilemap, looking on the entity itself and then one level up, never further.
 */
#include "Scene/TilemapGrid.h"

#include "Scene/Components/CoreComponents.h"
#include "Scene/Registry/Registry.h"

namespace Zelvane {

glm::vec2 CellToLocal(int32_t x, int32_t y, const glm::vec2& cellSize, int32_t layout)
{
	const float fx = float(x), fy = float(y);
	switch (CellLayout(layout))
	{
	case CellLayout::Isometric:
		return { (fx - fy) * cellSize.x * 0.5f, (fx + fy) * cellSize.y * 0.5f };
	case CellLayout::Hexagonal:
		// Rows overlap by a quarter of the cell height: with cells of 2 by 2, cell (1, 3) lies at
		// (3, 4.5).
		return { fx * cellSize.x + ((y & 1) != 0 ? cellSize.x * 0.5f : 0.0f), fy * cellSize.y * 0.75f };
	default:
		return { (fx + 0.5f) * cellSize.x, (fy + 0.5f) * cellSize.y };
	}
}

const GridComponent* FindTilemapGrid(const EntityRegistry& registry, EntityId entity)
{
	if (const GridComponent* grid = registry.TryGet<GridComponent>(entity))
		return grid;
	const TransformComponent* transform = registry.TryGet<TransformComponent>(entity);
	if (!transform || IsNullEntity(transform->Parent) || !registry.Valid(transform->Parent))
		return nullptr;
	return registry.TryGet<GridComponent>(transform->Parent);
}

}
