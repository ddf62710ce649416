// Canvas layout: anchored rectangles, layout groups, grids, fitters and ignored elements.
#include "UITestSupport.h"

#include "Scene/UI/UILayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {
	// Packs position and size as x, y, width, height, the same order that UIScene::Place takes, so
	// a whole rectangle can be compared at once.
	glm::vec4 RectOf(const Entity& e)
	{
		const auto& r = e.GetComponent<RectTransformComponent>();
		return { r.RectPosition.x, r.RectPosition.y, r.RectSize.x, r.RectSize.y };
	}

	// Lays out the canvas from the origin at the given size, without a window or a UI pass.
	void Layout(UIScene& ui, const Entity& canvas, const glm::vec2& size)
	{
		LayoutCanvas(ui.Owner->Registry, &canvas.GetComponent<TransformComponent>(), glm::vec2(0.0f), size);
	}

	// A horizontal group with padding 5 and spacing 10 holding three 100 x 30 children.
	struct RowOfThree
	{
		UIScene UI;
		Entity Canvas = UI.Canvas();
		Entity Group = UI.Element("Group", Canvas, { 400.0f, 100.0f });
		std::vector<Entity> Children;

		RowOfThree()
		{
			auto& group = Group.AddComponent<UILayoutGroupComponent>();
			group.Type = 0;
			group.PaddingLeft = group.PaddingRight = group.PaddingTop = group.PaddingBottom = 5.0f;
			group.Spacing = 10.0f;
			// The children keep their own height of 30 instead of being sized by the group.
			group.ControlChildHeight = false;
			auto& rect = Group.GetComponent<RectTransformComponent>();
			// With anchors and pivot at zero the group's corner is the canvas origin, so the
			// children's expected positions need no further offset.
			rect.AnchorMin = rect.AnchorMax = rect.Pivot = glm::vec2(0.0f);
			for (int i = 0; i < 3; ++i)
				Children.push_back(UI.Element("Child", Group, { 100.0f, 30.0f }));
		}
		UILayoutGroupComponent& GroupComponent() { return Group.GetComponent<UILayoutGroupComponent>(); }
	};
}

TEST(UILayout, AnchorsStretchAChildInsideItsParent)
{
	UIScene ui;
	Entity canvas = ui.Canvas();
	Entity child = ui.Element("Child", canvas, { -20.0f, -20.0f });
	auto& rect = child.GetComponent<RectTransformComponent>();
	rect.AnchorMin = { 0.0f, 0.0f };
	rect.AnchorMax = { 1.0f, 1.0f };
	// Under full-stretch anchors SizeDelta is added to the parent's size: 200 - 20 = 180 and 100 -
	// 20 = 80. The missing 20 is split evenly around the centre, which gives the margin of 10.
	Layout(ui, canvas, { 200.0f, 100.0f });
	EXPECT_EQ(RectOf(child), glm::vec4(10.0f, 10.0f, 180.0f, 80.0f));
}

TEST(UILayout, HorizontalGroupMeasuresPaddingSpacingAndTallestChild)
{
	RowOfThree row;
	UILayoutSizeMap sizes;
	const UILayoutSizes measured = CalculateLayoutSize(row.UI.Owner->Registry, row.Group.GetHandle(), sizes);
	// Three children of 100, two gaps of 10 and padding of 5 on both sides make 330. The height is
	// the tallest child plus padding, 30 + 10 = 40, and the minimum width keeps just 20 for gaps
	// and 10 for padding.
	EXPECT_EQ(measured.PreferredWidth, 330.0f);
	EXPECT_EQ(measured.PreferredHeight, 40.0f);
	EXPECT_EQ(measured.MinWidth, 30.0f) << "padding and gaps over children without minimum sizes";
	ASSERT_NE(sizes.Find(row.Children[2].GetHandle()), nullptr) << "every child is measured";
}

TEST(UILayout, LinearGroupAlignsOrExpandsItsChildren)
{
	// The group is 400 wide and its content needs 330, so 70 is free. Centred, half of it goes in
	// front: 5 + 35 = 40, and each next child follows 110 later. Expanded, each child grows by a
	// third of it and the first stays at the padding.
	const struct { const char* Name; bool Expand; std::vector<float> Lefts; float Width; } cases[] = {
		{ "centred in the free 70", false, { 40.0f, 150.0f, 260.0f }, 100.0f },
		{ "expanded by 70 / 3 each", true, { 5.0f, 5.0f + 100.0f + 70.0f / 3.0f + 10.0f, 5.0f + 2.0f * (100.0f + 70.0f / 3.0f + 10.0f) }, 100.0f + 70.0f / 3.0f },
	};
	for (const auto& c : cases)
	{
		// A fresh row for each case, so no size from the layout before can leak into the next.
		RowOfThree row;
		row.GroupComponent().ChildAlignment = 4;
		row.GroupComponent().ChildForceExpandWidth = c.Expand;
		Layout(row.UI, row.Canvas, { 1000.0f, 1000.0f });
		for (size_t i = 0; i < 3; ++i)
		{
			const glm::vec4 rect = RectOf(row.Children[i]);
			EXPECT_NEAR(rect.x, c.Lefts[i], 1e-3f) << c.Name << ", child " << i;
			EXPECT_NEAR(rect.z, c.Width, 1e-3f) << c.Name << ", child " << i;
			EXPECT_NEAR(rect.y, 5.0f + 0.5f * (90.0f - 30.0f), 1e-3f) << c.Name << ": centred across the row";
		}
	}
}

TEST(UILayout, GridColumnsComeFromTheInnerWidthAndSurviveBadSizes)
{
	UILayoutGroupComponent grid;
	grid.Type = 2;
	grid.Spacing = 10.0f;
	grid.CellSize = { 100.0f, 100.0f };
	// Columns are the whole number of times a cell and its gap fit once one gap is added to the
	// width: (330 + 10) / 110 gives 3. The result is held between 1 and 1000000, which also covers
	// a NaN cell and an infinite width.
	const struct { const char* Name; glm::vec2 Cell; float Inner; int32_t Columns; } cases[] = {
		{ "330 wide", { 100.0f, 100.0f }, 330.0f, 3 },
		{ "90 wide", { 100.0f, 100.0f }, 90.0f, 1 },
		{ "NaN cell", { std::numeric_limits<float>::quiet_NaN(), 100.0f }, 330.0f, 1 },
		{ "huge width", { 100.0f, 100.0f }, 3.0e38f, 1000000 },
		{ "infinite width", { 100.0f, 100.0f }, std::numeric_limits<float>::infinity(), 1000000 },
	};
	for (const auto& c : cases)
	{
		grid.CellSize = c.Cell;
		EXPECT_EQ(GridColumnCount(grid, c.Inner), c.Columns) << c.Name;
	}
	grid.GridColumns = 2;
	EXPECT_EQ(GridColumnCount(grid, 330.0f), 2) << "a set count wins";
}

TEST(UILayout, GridPlacesCellsInRowsAndMeasuresLikeAVerticalGroup)
{
	UIScene ui;
	Entity canvas = ui.Canvas();
	Entity grid = ui.Element("Grid", canvas, { 340.0f, 400.0f });
	auto& rect = grid.GetComponent<RectTransformComponent>();
	rect.AnchorMin = rect.AnchorMax = rect.Pivot = glm::vec2(0.0f);
	auto& group = grid.AddComponent<UILayoutGroupComponent>();
	group.Type = 2;
	group.Spacing = 10.0f;
	group.SpacingY = 5.0f;
	group.CellSize = { 100.0f, 50.0f };
	std::vector<Entity> cells;
	for (int i = 0; i < 4; ++i)
		cells.push_back(ui.Element("Cell", grid, { 20.0f, 30.0f }));

	UILayoutSizeMap sizes;
	EXPECT_EQ(CalculateLayoutSize(ui.Owner->Registry, grid.GetHandle(), sizes).PreferredHeight, 4 * 30.0f + 3 * 10.0f) << "the children's heights and gaps, not the cells'";
	Layout(ui, canvas, { 1000.0f, 1000.0f });
	// The width of 340 holds three columns, so the third cell starts at 2 x 110 = 220. The fourth
	// wraps to the next row at 50 + 5 = 55, using SpacingY between rows. Cells take the cell size,
	// not the children's own 20 x 30.
	EXPECT_EQ(RectOf(cells[2]), glm::vec4(220.0f, 0.0f, 100.0f, 50.0f));
	EXPECT_EQ(RectOf(cells[3]), glm::vec4(0.0f, 55.0f, 100.0f, 50.0f));
}

TEST(UILayout, FitterGrowsAboutThePivot)
{
	UIScene ui;
	Entity canvas = ui.Canvas();
	Entity e = ui.Element("Fitted", canvas, { 100.0f, 50.0f });
	e.AddComponent<UILayoutElementComponent>().PreferredWidth = 140.0f;
	e.AddComponent<UIContentSizeFitterComponent>().HorizontalFit = 2;
	Layout(ui, canvas, { 400.0f, 200.0f });
	// The element is centred at (200, 100). Growing from 100 to 140 adds 20 on each side of the
	// pivot, so the left edge moves from 150 to 130 while the height, which is not fitted, stays.
	EXPECT_EQ(RectOf(e), glm::vec4(200.0f - 50.0f - 20.0f, 100.0f - 25.0f, 140.0f, 50.0f));
}

TEST(UILayout, IgnoredChildAndItsSubtreeKeepTheirRectangles)
{
	RowOfThree row;
	Entity ignored = row.Children[1];
	ignored.AddComponent<UILayoutElementComponent>().IgnoreLayout = true;
	Entity grandchild = row.UI.Element("Grandchild", ignored);
	// These rectangles match nothing a layout would produce here, so any write to the child or its
	// subtree shows up.
	UIScene::Place(ignored, { 7.0f, 8.0f, 9.0f, 10.0f });
	UIScene::Place(grandchild, { 1.0f, 2.0f, 3.0f, 4.0f });
	// Alignment 0 packs the row at its start, so the first child begins at the padding of 5.
	row.GroupComponent().ChildAlignment = 0;
	Layout(row.UI, row.Canvas, { 1000.0f, 1000.0f });
	EXPECT_EQ(RectOf(ignored), glm::vec4(7.0f, 8.0f, 9.0f, 10.0f));
	EXPECT_EQ(RectOf(grandchild), glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));
	EXPECT_EQ(RectOf(row.Children[2]).x, 5.0f + 100.0f + 10.0f) << "the others close up";
}

TEST(UILayout, CanvasScaleBlendsWidthAndHeightInLogSpace)
{
	CanvasComponent canvas;
	canvas.ReferenceResolution = { 1920.0f, 1080.0f };
	// In the last case the width ratio is 4 and the height ratio 1. Halfway between their
	// logarithms lies a scale of 2, where a plain average would give 2.5.
	const struct { float Match; glm::vec2 View; float Scale; } cases[] = {
		{ 0.5f, { 960.0f, 540.0f }, 0.5f },
		{ 0.0f, { 960.0f, 1080.0f }, 0.5f },
		{ 1.0f, { 960.0f, 1080.0f }, 1.0f },
		{ 0.5f, { 1920.0f * 4.0f, 1080.0f }, 2.0f },
	};
	for (const auto& c : cases)
	{
		canvas.MatchWidthOrHeight = c.Match;
		EXPECT_NEAR(CanvasScale(canvas, c.View.x, c.View.y), c.Scale, 1e-5f) << c.Match;
	}
	// In this mode the scale comes from ScaleFactor and the view size plays no part.
	canvas.ScaleMode = 0;
	canvas.ScaleFactor = -2.0f;
	EXPECT_EQ(CanvasScale(canvas, 960.0f, 540.0f), 1.0f) << "a scale of 0 or less becomes 1";
}
