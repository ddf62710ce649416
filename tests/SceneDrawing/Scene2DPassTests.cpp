#include "Scene/Components.h"
#include "SceneDrawing/Scene2DPasses.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Zelvane;

namespace {
	std::vector<uint32_t> SortedIndices(std::vector<SpriteDrawItem> items)
	{
		SortSpriteDrawItems(items);
		std::vector<uint32_t> order;
		for (const auto& item : items)
			order.push_back(item.Index);
		return order;
	}
}

TEST(SpriteDrawOrder, SortingOrderThenDepthBeyondATenThousandthThenInsertion)
{
	const struct { const char* Name; std::vector<SpriteDrawItem> Items; std::vector<uint32_t> Expected; } cases[] = {
		{ "depths 0.00005 apart keep insertion order", { { 0, -1.0f, 0 }, { 0, -1.00005f, 1 } }, { 0, 1 } },
		{ "depths 0.001 apart: farther first", { { 0, -1.0f, 0 }, { 0, -1.001f, 1 } }, { 1, 0 } },
		{ "order -1 before 0 whatever the depth", { { 0, -50.0f, 0 }, { -1, 5.0f, 1 } }, { 1, 0 } },
		{ "equal everything: by index", { { 2, 0.0f, 2 }, { 2, 0.0f, 0 }, { 2, 0.0f, 1 } }, { 0, 1, 2 } },
		{ "a chain spaced under the tolerance breaks where it exceeds it from the farthest",
			{ { 0, -1.0f, 0 }, { 0, -1.00006f, 1 }, { 0, -1.00012f, 2 } }, { 1, 2, 0 } },
	};
	for (const auto& c : cases)
		EXPECT_EQ(SortedIndices(c.Items), c.Expected) << c.Name;
}

// a and b tie, b and c tie, but c is farther than a: a comparator that ties within the tolerance
// has no consistent answer, and the order it gives follows the input order.
TEST(SpriteDrawOrder, AChainOfNearDepthsSortsTheSameFromEveryInputOrder)
{
	std::vector<SpriteDrawItem> items = { { 0, -1.0f, 0 }, { 0, -1.00006f, 1 }, { 0, -1.00012f, 2 }, { 0, -1.00018f, 3 },
		{ -1, 3.0f, 4 }, { 0, -2.0f, 5 } };
	const auto byIndex = [](const SpriteDrawItem& a, const SpriteDrawItem& b) { return a.Index < b.Index; };
	std::sort(items.begin(), items.end(), byIndex);
	const std::vector<uint32_t> first = SortedIndices(items);
	ASSERT_EQ(first.size(), items.size());
	EXPECT_EQ(first.front(), 4u) << "the lower sorting order first";
	EXPECT_EQ(first[1], 5u) << "then the clearly farthest";

	// No item is drawn after one that is nearer by more than the tolerance.
	std::vector<float> depthOf(items.size());
	for (const auto& item : items)
		depthOf[item.Index] = item.Depth;
	for (size_t i = 1; i < first.size(); i++)
		for (size_t j = i + 1; j < first.size(); j++)
			EXPECT_GE(depthOf[first[j]], depthOf[first[i]] - 1e-4f) << first[i] << " before " << first[j];

	do
		ASSERT_EQ(SortedIndices(items), first);
	while (std::next_permutation(items.begin(), items.end(), byIndex));
}

TEST(VisibleRect2D, OrthographicViewSeesItsBoxAndAParallelViewKeepsTheOldRect)
{
	const glm::mat4 projection = glm::ortho(-4.0f, 4.0f, -2.0f, 2.0f, -10.0f, 10.0f);
	const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(-1.0f, -3.0f, -5.0f));
	glm::vec4 rect(0.0f);
	ASSERT_TRUE(ComputeVisibleRect2D(projection * view, rect));
	EXPECT_NEAR(rect.x, -3.0f, 1e-4f);
	EXPECT_NEAR(rect.y, 1.0f, 1e-4f);
	EXPECT_NEAR(rect.z, 5.0f, 1e-4f);
	EXPECT_NEAR(rect.w, 5.0f, 1e-4f);

	// Looking along the plane: every ray stays at one z.
	const glm::mat4 sideways = glm::lookAt(glm::vec3(0.0f, 0.0f, 0.0f), glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
	const glm::vec4 before = rect;
	EXPECT_FALSE(ComputeVisibleRect2D(projection * sideways, rect));
	EXPECT_EQ(rect, before);
}

TEST(LineRendererGeometry, SegmentsWidthsAndFallbacks)
{
	std::vector<glm::vec3> points;
	std::vector<LineTriangle> triangles;
	LineRendererComponent line;

	line.Positions = { glm::vec3(0.0f) };
	BuildLineRendererTriangles(line, glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 10.0f), points, triangles);
	EXPECT_TRUE(triangles.empty()) << "one position draws nothing";

	line.Positions = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 } };
	line.Loop = true;
	BuildLineRendererTriangles(line, glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 10.0f), points, triangles);
	EXPECT_EQ(triangles.size(), 6u) << "a loop of three positions has three segments";

	// A straight line along x seen from in front: the strip widens along y, half the width each side.
	line.Loop = false;
	line.Positions = { { 0, 0, 0 }, { 2, 0, 0 } };
	line.StartWidth = 0.2f;
	line.EndWidth = 0.6f;
	line.StartColor = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
	line.EndColor = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
	BuildLineRendererTriangles(line, glm::mat4(1.0f), glm::vec3(1.0f, 0.0f, 10.0f), points, triangles);
	ASSERT_EQ(triangles.size(), 2u);
	EXPECT_NEAR(std::abs(triangles[0].P0.y), 0.1f, 1e-5f);
	EXPECT_NEAR(std::abs(triangles[0].P2.y), 0.3f, 1e-5f);
	EXPECT_EQ(triangles[0].Color, glm::vec4(0.5f, 0.0f, 0.5f, 1.0f));
	EXPECT_EQ(triangles[1].UV2, glm::vec2(1.0f, 0.0f));

	// Seen end-on the side vector vanishes and the strip widens along (0, 1, 0).
	BuildLineRendererTriangles(line, glm::mat4(1.0f), glm::vec3(-5.0f, 0.0f, 0.0f), points, triangles);
	EXPECT_NEAR(triangles[0].P0.y, -0.1f, 1e-5f);
	EXPECT_NEAR(triangles[0].P1.y, 0.1f, 1e-5f);

	// Local positions follow the entity.
	line.UseWorldSpace = false;
	BuildLineRendererTriangles(line, glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 3.0f)), glm::vec3(1.0f, 0.0f, 10.0f), points, triangles);
	EXPECT_EQ(points[1], glm::vec3(2.0f, 0.0f, 3.0f));
}
