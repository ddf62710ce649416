#pragma once

#include "Scene/Registry/Registry.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

struct CanvasComponent;
struct TransformComponent;
struct UILayoutGroupComponent;

// What the measuring pass found for one element: minimum, preferred and flexible sizes.
struct UILayoutSizes
{
	float MinWidth = 0.0f;
	float PreferredWidth = 0.0f;
	float FlexibleWidth = 0.0f;
	float MinHeight = 0.0f;
	float PreferredHeight = 0.0f;
	float FlexibleHeight = 0.0f;
};

// The sizes of one layout call by entity. Indexed by the entity's registry index and stamped per
// call, so that a reused map is emptied in constant time and a warm layout allocates nothing.
class UILayoutSizeMap
{
public:
	// Forgets every entry.
	void Clear() { ++m_Stamp; }
	// Inline, as the layout stores once per element and a warm map never grows.
	void Store(EntityId entity, const UILayoutSizes& sizes)
	{
		const uint32_t index = EntityIndex(entity);
		if (index >= m_Slots.size()) [[unlikely]]
			m_Slots.resize(size_t(index) + 1);
		Slot& slot = m_Slots[index];
		slot.Stamp = m_Stamp;
		slot.Entity = entity;
		slot.Sizes = sizes;
	}
	// Null when the entity has no entry.
	const UILayoutSizes* Find(EntityId entity) const;
	// An element without an entry counts as all zeros.
	UILayoutSizes Get(EntityId entity) const;

private:
	struct Slot
	{
		uint32_t Stamp = 0;
		EntityId Entity = NullEntity;
		UILayoutSizes Sizes;
	};
	std::vector<Slot> m_Slots;
	uint32_t m_Stamp = 1;
};

// Canvas units to view pixels for a view of width x height: ScaleFactor in constant mode, else
// blended in log space against ReferenceResolution; never 0 or less.
float CanvasScale(const CanvasComponent& canvas, float width, float height);

// Measures and places the canvas's descendants in the root rectangle; a null transform does nothing.
void LayoutCanvas(EntityRegistry& registry, const TransformComponent* canvasTransform, const glm::vec2& rootPosition,
	const glm::vec2& rootSize);
// The same with the caller's map, which it clears first (the benchmark and tests reuse one).
void LayoutCanvas(EntityRegistry& registry, const TransformComponent* canvasTransform, const glm::vec2& rootPosition,
	const glm::vec2& rootSize, UILayoutSizeMap& sizes);

UILayoutSizes CalculateLayoutSize(EntityRegistry& registry, EntityId entity, UILayoutSizeMap& sizes);
void ResolveUIRect(EntityRegistry& registry, EntityId entity, const glm::vec2& parentPosition, const glm::vec2& parentSize,
	const UILayoutSizeMap& sizes);
void ResolveLayout(EntityRegistry& registry, EntityId entity, const glm::vec2& position, const glm::vec2& size,
	const UILayoutSizeMap& sizes);
void ApplyLayoutGroup(EntityRegistry& registry, EntityId entity, const UILayoutGroupComponent& group, const glm::vec2& position,
	const glm::vec2& size, const UILayoutSizeMap& sizes);

// Columns of a grid group in an inner width; the float is clamped before it becomes an integer,
// so that a NaN or huge size from a script gives a sound count.
int32_t GridColumnCount(const UILayoutGroupComponent& group, float innerWidth);

}
