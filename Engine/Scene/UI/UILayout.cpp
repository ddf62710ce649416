/*
 * Lays out a canvas's element tree in two passes. The first goes from the leaves up and stores
 * each entity's minimum, preferred and flexible sizes in a size map; the second goes from the
 * canvas down and writes RectPosition and RectSize, by the parent's layout group where it has one,
 * else by anchors. Placing reads the map but never fills it, so measuring must come first. The
 * functions at the end run single parts of this for callers that hold their own map, and the
 * canvas scale is worked out separately.
 */
#include "Scene/UI/UILayout.h"

#include "Scene/Components.h"
#include "Scene/Registry/ComponentLookup.h"

#include <algorithm>
#include <cmath>

namespace Zelvane {


// The index only selects a slot. The slot counts if its stamp is the map's current one and the
// whole entity id matches, so leftovers from an earlier fill, or from another entity with the same
// index, are not returned.
const UILayoutSizes* UILayoutSizeMap::Find(EntityId entity) const
{
	const uint32_t index = EntityIndex(entity);
	if (index >= m_Slots.size())
		return nullptr;
	const Slot& slot = m_Slots[index];
	return slot.Stamp == m_Stamp && slot.Entity == entity ? &slot.Sizes : nullptr;
}

// An entity that was not measured reads as default sizes here; callers that must tell the
// difference use Find.
UILayoutSizes UILayoutSizeMap::Get(EntityId entity) const
{
	const UILayoutSizes* sizes = Find(entity);
	return sizes ? *sizes : UILayoutSizes{};
}

// Blends the width and height ratios on a logarithmic scale. A 3840x1080 view against a 1920x1080
// reference has ratios 2 and 1, so a match of 0.5 gives 2^0.5, about 1.41. A result that is zero,
// negative or NaN, as from an empty view, becomes 1.
float CanvasScale(const CanvasComponent& canvas, float width, float height)
{
	const glm::vec2 reference = canvas.ReferenceResolution;
	float scale = canvas.ScaleFactor;
	if (canvas.ScaleMode != 0 && reference.x > 0.0f && reference.y > 0.0f)
	{
		const float m = canvas.MatchWidthOrHeight;
		scale = std::exp2((1.0f - m) * std::log2(width / reference.x) + m * std::log2(height / reference.y));
	}
	return scale > 0.0f ? scale : 1.0f;
}

namespace {

	// The types the layout reads, their pools fetched once per call: the layout runs every frame.
	using LayoutComponents = ComponentLookup<RectTransformComponent, TransformComponent, UILayoutGroupComponent,
		UILayoutElementComponent, UIContentSizeFitterComponent>;

	bool IgnoresLayout(const LayoutComponents& components, EntityId entity)
	{
		const auto* element = components.TryGet<UILayoutElementComponent>(entity);
		return element && element->IgnoreLayout;
	}

	UILayoutSizes WithLayoutElement(const UILayoutElementComponent& element, UILayoutSizes sizes)
	{
		// A negative value means unset and keeps the measured size, while 0 is a real override.
		const auto replace = [](float value, float& size) {
			if (value >= 0.0f)
				size = value;
		};
		replace(element.PreferredWidth, sizes.PreferredWidth);
		replace(element.PreferredHeight, sizes.PreferredHeight);
		replace(element.MinWidth, sizes.MinWidth);
		replace(element.MinHeight, sizes.MinHeight);
		replace(element.FlexibleWidth, sizes.FlexibleWidth);
		replace(element.FlexibleHeight, sizes.FlexibleHeight);
		return sizes;
	}

	// Stores the entity's sizes, and those of its subtree, in the map.
	void Measure(const LayoutComponents& components, EntityId entity, UILayoutSizeMap& map);

	// Adds the children's sizes along the group's direction and takes the largest across it. Three
	// children preferring 50 by 50, with Spacing 5 and 10 of padding on each side, make a
	// horizontal group prefer 20 + 150 + 10 = 180 by 20 + 50 = 70. The children's flexible sizes
	// are not passed up.
	UILayoutSizes MeasureGroup(const LayoutComponents& components, const UILayoutGroupComponent& group, const TransformComponent& transform,
		UILayoutSizeMap& map)
	{
		uint32_t n = 0;
		UILayoutSizes sum, max;
		for (EntityId child : transform.Children)
		{
			// Measured before the check, so that even a child left out of the sums has sizes in
			// the map for itself and its subtree.
			Measure(components, child, map);
			if (IgnoresLayout(components, child))
				continue;
			const UILayoutSizes c = map.Get(child);
			++n;
			sum.MinWidth += c.MinWidth;
			sum.PreferredWidth += c.PreferredWidth;
			sum.MinHeight += c.MinHeight;
			sum.PreferredHeight += c.PreferredHeight;
			max.MinWidth = std::max(max.MinWidth, c.MinWidth);
			max.PreferredWidth = std::max(max.PreferredWidth, c.PreferredWidth);
			max.MinHeight = std::max(max.MinHeight, c.MinHeight);
			max.PreferredHeight = std::max(max.PreferredHeight, c.PreferredHeight);
		}
		const float padH = group.PaddingLeft + group.PaddingRight;
		const float padV = group.PaddingTop + group.PaddingBottom;
		// Only counted children are separated by gaps, and the test keeps the unsigned n - 1 from
		// wrapping around in an empty group.
		const float gaps = float(n > 0 ? n - 1 : 0) * group.Spacing;
		UILayoutSizes sizes;
		if (group.Type == 0)
		{
			sizes.MinWidth = padH + sum.MinWidth + gaps;
			sizes.PreferredWidth = padH + sum.PreferredWidth + gaps;
			sizes.MinHeight = padV + max.MinHeight;
			sizes.PreferredHeight = padV + max.PreferredHeight;
		}
		else // vertical, and a grid measures like one
		{
			sizes.MinWidth = padH + max.MinWidth;
			sizes.PreferredWidth = padH + max.PreferredWidth;
			sizes.MinHeight = padV + sum.MinHeight + gaps;
			sizes.PreferredHeight = padV + sum.PreferredHeight + gaps;
		}
		return sizes;
	}

	// The sizes come from SizeDelta, are replaced by the group's if there is one, and are then
	// overridden by the layout element, so an explicit element value wins over both.
	void Measure(const LayoutComponents& components, EntityId entity, UILayoutSizeMap& map)
	{
		// Kept in registers and written to the map once; the parent reads it back from there.
		glm::vec2 preferred(0.0f);
		if (const auto* rect = components.TryGet<RectTransformComponent>(entity))
			preferred = rect->SizeDelta;
		UILayoutSizes sizes{ 0.0f, preferred.x, 0.0f, 0.0f, preferred.y, 0.0f };
		const auto* transform = components.TryGet<TransformComponent>(entity);
		const auto* group = components.TryGet<UILayoutGroupComponent>(entity);
		// Without a group the children do not affect this entity's sizes. They are measured all
		// the same, because groups and fitters further down need their entries.
		if (group && transform)
			sizes = MeasureGroup(components, *group, *transform, map);
		else if (transform)
			for (EntityId child : transform->Children)
				Measure(components, child, map);
		if (const auto* element = components.TryGet<UILayoutElementComponent>(entity))
			sizes = WithLayoutElement(*element, sizes);
		map.Store(entity, sizes);
	}
	// Fits the rectangle to the measured sizes, keeping the pivot in place.
	void ApplyContentSizeFitter(const UIContentSizeFitterComponent& fitter, const UILayoutSizes& sizes, RectTransformComponent& rect)
	{
		// Mode 1 takes the minimum, mode 2 the preferred size, and any other mode keeps the size
		// the anchors gave.
		const auto fit = [](int32_t mode, float minimum, float preferred, float current) {
			return mode == 1 ? minimum : mode == 2 ? preferred : current;
		};
		const glm::vec2 size(fit(fitter.HorizontalFit, sizes.MinWidth, sizes.PreferredWidth, rect.RectSize.x),
			fit(fitter.VerticalFit, sizes.MinHeight, sizes.PreferredHeight, rect.RectSize.y));
		// Must come before RectSize is overwritten, since it needs the old size. Growing from 100
		// to 160 with a pivot of 0.5 moves the position back by 30.
		rect.RectPosition -= (size - rect.RectSize) * rect.Pivot;
		rect.RectSize = size;
	}

	// Declared ahead because the placing functions are mutually recursive: Place calls
	// PlaceChildren, which comes back to Place for each child.
	void PlaceChildren(const LayoutComponents& components, EntityId entity, const TransformComponent& transform,
		const glm::vec2& position, const glm::vec2& size, const UILayoutSizeMap& sizes);

	// The children of an entity whose own rectangle is settled: by its group, else by their
	// anchors. Small enough to inline, so that a leaf, which has nothing to place, costs no call.
	void Place(const LayoutComponents& components, EntityId entity, const glm::vec2& position, const glm::vec2& size,
		const UILayoutSizeMap& sizes)
	{
		const auto* transform = components.TryGet<TransformComponent>(entity);
		if (transform && !transform->Children.empty())
			PlaceChildren(components, entity, *transform, position, size, sizes);
	}

	// Each edge is its anchor point in the parent, moved by AnchoredPosition and by the pivot's
	// part of SizeDelta. In a parent 200 wide at 0, anchors 0.25 and 0.75, offset 10, SizeDelta 20
	// and pivot 0.5 give 50 to 170. An entity without a rectangle hands its parent's on to its
	// children.
	void PlaceRect(const LayoutComponents& components, EntityId entity, const glm::vec2& parentPosition, const glm::vec2& parentSize,
		const UILayoutSizeMap& sizes)
	{
		auto* rect = components.TryGet<RectTransformComponent>(entity);
		if (!rect)
		{
			Place(components, entity, parentPosition, parentSize, sizes);
			return;
		}
		const glm::vec2 min = parentPosition + parentSize * rect->AnchorMin + rect->AnchoredPosition - rect->SizeDelta * rect->Pivot;
		const glm::vec2 max = parentPosition + parentSize * rect->AnchorMax + rect->AnchoredPosition + rect->SizeDelta * (1.0f - rect->Pivot);
		rect->RectPosition = min;
		rect->RectSize = max - min;
		// Fitted before the children are placed, so that they are laid out in the final rectangle.
		// An entity missing from the map keeps its anchored size.
		if (const auto* fitter = components.TryGet<UIContentSizeFitterComponent>(entity))
			if (const UILayoutSizes* measured = sizes.Find(entity))
				ApplyContentSizeFitter(*fitter, *measured, *rect);
		Place(components, entity, rect->RectPosition, rect->RectSize, sizes);
	}

	void PlaceGrid(const LayoutComponents& components, const UILayoutGroupComponent& group, const std::vector<EntityId>& children,
		const glm::vec2& origin, float innerWidth, const UILayoutSizeMap& sizes)
	{
		// The count is at least 1, so the division and remainder below are always defined.
		const int32_t columns = GridColumnCount(group, innerWidth);
		const glm::vec2 step(group.CellSize.x + group.Spacing, group.CellSize.y + group.SpacingY);
		int32_t i = 0;
		for (EntityId child : children)
		{
			if (IgnoresLayout(components, child))
				continue;
			// Fills row by row. With 3 columns, child 4 lands in column 1 of row 1. Only laid out
			// children advance i, so an ignored one leaves no hole.
			const glm::vec2 position = origin + step * glm::vec2(float(i % columns), float(i / columns));
			if (auto* rect = components.TryGet<RectTransformComponent>(child))
			{
				rect->RectPosition = position;
				rect->RectSize = group.CellSize;
			}
			Place(components, child, position, group.CellSize, sizes);
			++i;
		}
	}

	// One axis of a linear group: the main axis runs along the children, the cross axis across them.
	void PlaceLinear(const LayoutComponents& components, const UILayoutGroupComponent& group, const std::vector<EntityId>& children,
		const glm::vec2& origin, const glm::vec2& inner, const UILayoutSizeMap& sizes)
	{
		const bool vertical = group.Type != 0;
		const int main = vertical ? 1 : 0;
		const int cross = 1 - main;
		// ChildAlignment counts through a 3 by 3 grid of positions, and each part becomes 0, 0.5
		// or 1. A value of 5 is row 1, column 2, so a vertical group aligns by 0.5 along its main
		// axis and by 1 across it.
		const int32_t row = group.ChildAlignment / 3;
		const int32_t column = group.ChildAlignment % 3;
		const float mainAlign = float(vertical ? row : column) * 0.5f;
		const float crossAlign = float(vertical ? column : row) * 0.5f;
		const bool controlMain = vertical ? group.ControlChildHeight : group.ControlChildWidth;
		const bool controlCross = vertical ? group.ControlChildWidth : group.ControlChildHeight;
		const bool expand = vertical ? group.ChildForceExpandHeight : group.ChildForceExpandWidth;
		const auto preferred = [](const UILayoutSizes& s, int axis) { return axis == 0 ? s.PreferredWidth : s.PreferredHeight; };
		const auto flexible = [](const UILayoutSizes& s, int axis) { return axis == 0 ? s.FlexibleWidth : s.FlexibleHeight; };

		// The first pass only adds up sizes, because the space left over must be known before any
		// child can be given a share of it.
		uint32_t n = 0;
		float prefSum = 0.0f, flexSum = 0.0f;
		for (EntityId child : children)
		{
			if (IgnoresLayout(components, child))
				continue;
			const UILayoutSizes s = sizes.Get(child);
			++n;
			prefSum += preferred(s, main);
			flexSum += flexible(s, main);
		}
		const float mainAvail = inner[main];
		const float crossAvail = inner[cross];
		// What remains after preferred sizes and gaps: 300 inside, three children preferring 50
		// and Spacing 10 leave 300 - 150 - 20 = 130. It is negative when the children do not fit.
		const float free = mainAvail - prefSum - float(n > 0 ? n - 1 : 0) * group.Spacing;
		// When expansion is forced and no child is flexible, every child counts as 1, so three
		// children get a third of the free space each. Otherwise the flexible sizes are the
		// weights.
		const float flexTotal = expand && flexSum <= 0.0f ? float(std::max(n, 1u)) : flexSum;

		float cursor = origin[main];
		// Children that overflow start at the origin whatever the alignment, and run past the far
		// end.
		if (!expand && free > 0.0f)
			cursor += mainAlign * free;
		for (EntityId child : children)
		{
			if (IgnoresLayout(components, child))
				continue;
			const UILayoutSizes s = sizes.Get(child);
			auto* rect = components.TryGet<RectTransformComponent>(child);
			float mainSize = rect ? rect->SizeDelta[main] : 0.0f;
			if (controlMain)
				mainSize = preferred(s, main);
			if (free > 0.0f && flexTotal > 0.0f)
			{
				const float share = expand && flexSum <= 0.0f ? 1.0f : flexible(s, main);
				mainSize += share / flexTotal * free;
			}
			// A controlled child fills the group across. Otherwise it keeps its SizeDelta, or its
			// preferred size if it has no rectangle.
			const float crossSize = controlCross ? crossAvail : rect ? rect->SizeDelta[cross] : preferred(s, cross);
			float crossPosition = origin[cross];
			// A child 40 wide in 100 of space, aligned at 0.5, moves in by 30.
			if (!controlCross)
				crossPosition += crossAlign * (crossAvail - crossSize);

			// Built whole rather than by axis index: indexed writes read back as one vector stall.
			const glm::vec2 position = vertical ? glm::vec2(crossPosition, cursor) : glm::vec2(cursor, crossPosition);
			const glm::vec2 size = vertical ? glm::vec2(crossSize, mainSize) : glm::vec2(mainSize, crossSize);
			if (rect)
			{
				rect->RectPosition = position;
				rect->RectSize = size;
			}
			// Done even for a child without a rectangle: it still takes up its slot, and its own
			// children are placed inside it.
			Place(components, child, position, size, sizes);
			cursor += mainSize + group.Spacing;
		}
	}

	// The group comes as an argument instead of being looked up, which lets ApplyLayoutGroup lay
	// the children out by a group of the caller's choice.
	void PlaceGroup(const LayoutComponents& components, const TransformComponent& transform, const UILayoutGroupComponent& group,
		const glm::vec2& position, const glm::vec2& size, const UILayoutSizeMap& sizes)
	{
		const glm::vec2 origin(position.x + group.PaddingLeft, position.y + group.PaddingTop);
		const glm::vec2 inner(size.x - (group.PaddingLeft + group.PaddingRight), size.y - (group.PaddingTop + group.PaddingBottom));
		if (group.Type == 2)
			PlaceGrid(components, group, transform.Children, origin, inner.x, sizes);
		else
			PlaceLinear(components, group, transform.Children, origin, inner, sizes);
	}

	void PlaceChildren(const LayoutComponents& components, EntityId entity, const TransformComponent& transform,
		const glm::vec2& position, const glm::vec2& size, const UILayoutSizeMap& sizes)
	{
		if (const auto* group = components.TryGet<UILayoutGroupComponent>(entity))
		{
			PlaceGroup(components, transform, *group, position, size, sizes);
			return;
		}
		for (EntityId child : transform.Children)
			PlaceRect(components, child, position, size, sizes);
	}

}

// All children are measured before the first is placed, since groups and fitters read the finished
// sizes. The canvas's direct children are placed by their anchors in the root rectangle. Without a
// transform the map is left untouched.
void LayoutCanvas(EntityRegistry& registry, const TransformComponent* canvasTransform, const glm::vec2& rootPosition,
	const glm::vec2& rootSize, UILayoutSizeMap& sizes)
{
	if (!canvasTransform)
		return;
	const LayoutComponents components(registry);
	sizes.Clear();
	for (EntityId child : canvasTransform->Children)
		Measure(components, child, sizes);
	for (EntityId child : canvasTransform->Children)
		PlaceRect(components, child, rootPosition, rootSize, sizes);
}

void LayoutCanvas(EntityRegistry& registry, const TransformComponent* canvasTransform, const glm::vec2& rootPosition,
	const glm::vec2& rootSize)
{
	// Reused from call to call: the layout runs every frame for every canvas.
	static thread_local UILayoutSizeMap sizes;
	LayoutCanvas(registry, canvasTransform, rootPosition, rootSize, sizes);
}

// Adds the subtree to the map without clearing it, so sizes stored earlier for other entities stay
// readable.
UILayoutSizes CalculateLayoutSize(EntityRegistry& registry, EntityId entity, UILayoutSizeMap& map)
{
	Measure(LayoutComponents(registry), entity, map);
	return map.Get(entity);
}

// The map must already hold the subtree's sizes. Missing entries count as default sizes in groups
// and switch a fitter off.
void ResolveUIRect(EntityRegistry& registry, EntityId entity, const glm::vec2& parentPosition, const glm::vec2& parentSize,
	const UILayoutSizeMap& sizes)
{
	PlaceRect(LayoutComponents(registry), entity, parentPosition, parentSize, sizes);
}

// Places only what lies below the entity; its own rectangle is taken as given and is not written.
void ResolveLayout(EntityRegistry& registry, EntityId entity, const glm::vec2& position, const glm::vec2& size,
	const UILayoutSizeMap& sizes)
{
	Place(LayoutComponents(registry), entity, position, size, sizes);
}

void ApplyLayoutGroup(EntityRegistry& registry, EntityId entity, const UILayoutGroupComponent& group, const glm::vec2& position,
	const glm::vec2& size, const UILayoutSizeMap& sizes)
{
	const LayoutComponents components(registry);
	if (const auto* transform = components.TryGet<TransformComponent>(entity))
		PlaceGroup(components, *transform, group, position, size, sizes);
}

// A fixed GridColumns wins. Otherwise it counts the cells that fit, adding one Spacing to the
// width because the last column has no gap after it: 320 wide, cells of 100 and Spacing 10 give
// 330 / 110 = 3.
int32_t GridColumnCount(const UILayoutGroupComponent& group, float innerWidth)
{
	if (group.GridColumns > 0)
		return group.GridColumns;
	// Written so that a NaN size stays NaN, which fails every comparison and so lands on 1 like
	// any count below 2.
	const float cell = group.Spacing + group.CellSize.x;
	const float columns = (group.Spacing + innerWidth) / (cell < 0.001f ? 0.001f : cell);
	if (!(columns >= 2.0f))
		return 1;
	// Capped before the conversion, because turning a float beyond the range of int32_t into an
	// integer is undefined.
	return int32_t(std::min(columns, 1.0e6f));
}

}
