/*
 * Checks how tile cells become 2D collision shapes, first in BuildTileColliderShapes alone and
 * then through a running physics scene. The first two tests pass sets of packed cell keys and
 * compare the outlines: merged boxes for layout 0, one shape per cell for layouts 1 and 2. The
 * last test goes the whole way from tile and tilemap assets through grid and tilemap components to
 * a static body, then probes its surface with rays. Assets and components have to be in place
 * before Start, because the body is read straight after it.
 */
#include "Physics/Physics2D/Physics2DTestSupport.h"
#include "support/HeadlessProject.h"

#include "Asset/AssetManager.h"
#include "Content/TileAsset.h"
#include "Content/TilemapAsset.h"
#include "Scene/Components/RenderComponents.h"
#include "SceneSystems/TileColliders2D.h"
#include "SceneSystems/ScenePhysics2D.h"
#include "Project/Project.h"

#include <algorithm>
#include <set>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

	struct Box
	{
		glm::vec2 Min, Max;
		// std::set needs a strict ordering of boxes, so corners are compared lexicographically.
		// Equality is separate because comparing two sets uses operator==.
		bool operator<(const Box& o) const { return std::tie(Min.x, Min.y, Max.x, Max.y) < std::tie(o.Min.x, o.Min.y, o.Max.x, o.Max.y); }
		bool operator==(const Box& o) const { return Min == o.Min && Max == o.Max; }
	};

	// Builds the shapes for layout 0 and reduces each to its bounds, so a test can compare them
	// without depending on corner order or on the order in which shapes come out.
	std::set<Box> Boxes(std::initializer_list<std::pair<int, int>> cells, glm::vec2 cellSize = glm::vec2(1.0f))
	{
		std::unordered_set<uint64_t> keys;
		for (auto [x, y] : cells)
			keys.insert(TilemapCellKey(x, y));
		std::vector<TileColliderShape> shapes;
		BuildTileColliderShapes(keys, cellSize, 0, shapes);
		std::set<Box> boxes;
		for (const TileColliderShape& shape : shapes)
		{
			EXPECT_EQ(shape.Count, 4);
			Box box{ shape.Points[0], shape.Points[0] };
			for (int i = 1; i < shape.Count; ++i)
			{
				box.Min = glm::min(box.Min, shape.Points[i]);
				box.Max = glm::max(box.Max, shape.Points[i]);
			}
			boxes.insert(box);
		}
		// The set swallows duplicates, so a size mismatch means the same box was produced twice.
		EXPECT_EQ(boxes.size(), shapes.size());
		return boxes;
	}

}

TEST(TileColliders, RectangularCellsMergeGreedilyRowByRow)
{
	// The run along x is taken first: (0,0) and (1,0) form a 2 x 1 box. It can't grow upwards
	// because (1,1) is empty, which leaves (0,1) as a box of its own.
	EXPECT_EQ(Boxes({ { 0, 0 }, { 1, 0 }, { 0, 1 } }), (std::set<Box>{ { { 0, 0 }, { 2, 1 } }, { { 0, 1 }, { 1, 2 } } }));
	// Here (0,0) has no right neighbour, so its run is one cell wide and grows up over (0,1);
	// (1,1) is left over.
	EXPECT_EQ(Boxes({ { 0, 0 }, { 0, 1 }, { 1, 1 } }), (std::set<Box>{ { { 0, 0 }, { 1, 2 } }, { { 1, 1 }, { 2, 2 } } }));
	// A full block is one box; negative cells and cell sizes count.
	EXPECT_EQ(Boxes({ { -1, -1 }, { 0, -1 }, { -1, 0 }, { 0, 0 } }, { 2.0f, 0.5f }), (std::set<Box>{ { { -2, -0.5f }, { 2, 0.5f } } }));
	// Cells far apart are not joined, and the empty span between them is not walked.
	EXPECT_EQ(Boxes({ { INT32_MIN, 0 }, { INT32_MAX, 0 } }).size(), 2u);
}

TEST(TileColliders, OtherLayoutsGetOneOutlinePerCell)
{
	// The two cells are neighbours in a row and would merge in layout 0; here they must stay two
	// shapes.
	const std::unordered_set<uint64_t> cells = { TilemapCellKey(1, 1), TilemapCellKey(2, 1) };
	std::vector<TileColliderShape> diamonds, hexagons;
	BuildTileColliderShapes(cells, { 2.0f, 1.0f }, 1, diamonds);
	BuildTileColliderShapes(cells, { 2.0f, 1.0f }, 2, hexagons);
	ASSERT_EQ(diamonds.size(), 2u);
	ASSERT_EQ(hexagons.size(), 2u);
	for (const TileColliderShape& d : diamonds)
		EXPECT_EQ(d.Count, 4);
	// Isometric cell (2, 1): centre ((2 - 1) x 2 / 2, (2 + 1) x 1 / 2) = (1, 1.5); the first corner is (-w/2, 0).
	const auto isometric = std::find_if(diamonds.begin(), diamonds.end(), [](const TileColliderShape& d) { return d.Points[0] == glm::vec2(0.0f, 1.5f); });
	// The shapes are searched rather than indexed because an unordered_set has no fixed iteration
	// order.
	EXPECT_NE(isometric, diamonds.end());
	// Hexagonal odd row: cell (1, 1) is centred at (1 x 2 + 1, 0.75); its top corner is h/2 above.
	const auto hexagon = std::find_if(hexagons.begin(), hexagons.end(), [](const TileColliderShape& h) {
		// Rows are 0.75 of the cell height apart, so the top corner is at 0.75 + 0.5 = 1.25. Cell
		// (2, 1) lies one width further right, at x = 5, and can't match.
		return std::abs(h.Points[2].x - 3.0f) < 1e-5f && std::abs(h.Points[2].y - 1.25f) < 1e-5f;
	});
	// Must be an ASSERT, since the iterator is dereferenced next.
	ASSERT_NE(hexagon, hexagons.end());
	EXPECT_EQ(hexagon->Count, 6);
}

TEST_F(Physics2DScene, TilemapGetsOneStaticBodyForItsCollidingTiles)
{
	HeadlessProject project;
	Ref<AssetManagerBase> assets = Project::GetAssetManager();
	Ref<TileAsset> solid = Ref<TileAsset>::Create();
	solid->Handle = UUID(501);
	solid->Collides = true;
	Ref<TileAsset> decor = Ref<TileAsset>::Create();
	decor->Handle = UUID(502);
	assets->AddMemoryAsset(solid);
	assets->AddMemoryAsset(decor);
	Ref<TilemapAsset> map = Ref<TilemapAsset>::Create();
	map->Handle = UUID(503);
	// Three solid cells form an L, one cell uses a tile whose Collides was left at its default,
	// and handle 999 belongs to no asset added here.
	map->Cells = { { TilemapCellKey(0, 0), solid->Handle }, { TilemapCellKey(1, 0), solid->Handle }, { TilemapCellKey(0, 1), solid->Handle },
		{ TilemapCellKey(5, 5), decor->Handle }, { TilemapCellKey(6, 6), UUID(999) } };
	assets->AddMemoryAsset(map);

	Entity grid = Make("Grid", {});
	// The cell size comes from the parent grid, while the scale below belongs to the tilemap's own
	// entity; the ray heights depend on both.
	grid.AddComponent<GridComponent>().CellSize = { 2.0f, 2.0f };
	Entity level = Make("Level", { 10.0f, 0.0f });
	level.SetParentRaw(grid);
	level.GetComponent<TransformComponent>().Scale = { 0.5f, 0.5f, 1.0f };
	auto& tilemap = level.AddComponent<TilemapComponent>();
	tilemap.TilemapData = map->Handle; // found through the asset manager
	tilemap.GenerateCollider = true;
	tilemap.Friction = 0.2f;
	Entity off = Make("NoCollider", {});
	// Has the same map, set directly as a reference, but leaves GenerateCollider alone, so it must
	// end up with body 0.
	off.AddComponent<TilemapComponent>().TilemapRef = map;
	Start();

	const uint64_t body = level.GetComponent<TilemapComponent>().RuntimeBody;
	ASSERT_TRUE(physics.IsBodyValid(body));
	EXPECT_EQ(physics.GetBodyType(body), Body2DType::Static);
	EXPECT_EQ(physics.GetBodyUserData(body), uint64_t(level.GetUUID()));
	EXPECT_EQ(physics.GetPosition(body), glm::vec2(10.0f, 0.0f));
	EXPECT_EQ(off.GetComponent<TilemapComponent>().RuntimeBody, 0u);

	// Cells of 2 x 2 scaled by 0.5: the lower row is a 2 x 1 box over (10..12, 0..1).
	RaycastHit2D hit;
	ASSERT_TRUE(ScenePhysics2D::CastRay2D(*scene, { 11.5f, 5.0f }, { 0.0f, -1.0f }, 10.0f, -1, hit, false));
	EXPECT_EQ(hit.EntityID, level.GetUUID());
	EXPECT_NEAR(hit.Point.y, 1.0f, 1e-4f);
	// x = 10.5 is over cell (0, 1), whose box covers y from 1 to 2, so the ray stops one unit
	// higher than at x = 11.5.
	ASSERT_TRUE(ScenePhysics2D::CastRay2D(*scene, { 10.5f, 5.0f }, { 0.0f, -1.0f }, 10.0f, -1, hit, false));
	EXPECT_NEAR(hit.Point.y, 2.0f, 1e-4f);
	// The decorative tile, and a cell naming no tile, have no collider.
	EXPECT_FALSE(ScenePhysics2D::CastRay2D(*scene, { 15.5f, 5.0f }, { 0.0f, -1.0f }, 3.0f, -1, hit, false));

	// The body id was copied earlier because the component holding it goes away with the entity.
	scene->DestroyEntity(level);
	EXPECT_FALSE(physics.IsBodyValid(body));
}
