// The sprite, sprite-animation, circle, line-renderer, text and tilemap script calls, called from
// C++ the way the managed side calls them.
#include "Content/TileAsset.h"
#include "Content/TilemapAsset.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scripting/ScriptCalls.gen.h"
#include "Scripting/ScriptEngine.h"
#include "ScriptFieldCases.h"
#include "support/FakeDevice.h"
#include "support/HeadlessProject.h"

#include <gtest/gtest.h>

using namespace Zelvane;
using namespace Zelvane::ScriptCalls;
using ScriptTest::ExpectFieldCases;
using ScriptTest::Field;

namespace {

	// Calls the exported script functions for 2D components directly, then compares what they
	// return with the native components. The fixture gives a test its own scene and installs it as
	// the script engine's context, which is where the calls look up the entity UUIDs they receive.
	// A test can therefore take the scene away by setting a null context while its entities still
	// exist. The tilemap fixture further down builds on this one and adds a project, because tile
	// calls also have to turn asset handles into assets.
	class Render2DCalls : public testing::Test
	{
	protected:
		void SetUp() override
		{
			ScriptEngine::Init({});
			ScriptEngine::SetSceneContext(scene);
		}
		// Some tests have already cleared the context when this runs, so a second null has to be
		// accepted.
		void TearDown() override { ScriptEngine::SetSceneContext(nullptr); }

		// GoogleTest builds a new fixture object for each test, so entities never carry over from
		// one test to the next.
		Ref<Scene> scene = Ref<Scene>::Create();
	};

	// Callers pass a returned string here once and do not free it afterwards.
	std::string Text(Coral::String result) { return Coral::TakeString(result); }

	// UV rectangles hold the minimum corner in x and y and the maximum corner in z and w, so this
	// one covers the full texture.
	const glm::vec4 Whole(0.0f, 0.0f, 1.0f, 1.0f);

}

// A row holds a getter, a setter, a value to write and the value expected when there is nothing to
// read. That last value is zero or false and not the component's default: a new sprite is white,
// yet its Color falls back to four zeros.
TEST_F(Render2DCalls, FieldsRoundTripAndFallBack)
{
	const glm::vec4 teal(0.0f, 0.5f, 0.5f, 0.75f), zero4(0.0f);
	// Texture is written as 0 because this fixture opens no project;
	// SpriteTextureResolvesOnlyATexture covers handles that name an asset.
	ExpectFieldCases<SpriteComponent>(scene, {
		Field("Color", &SpriteComponent_GetColor, &SpriteComponent_SetColor, teal, zero4),
		Field("TilingFactor", &SpriteComponent_GetTilingFactor, &SpriteComponent_SetTilingFactor, 3.0f, 0.0f),
		Field("SortingOrder", &SpriteComponent_GetSortingOrder, &SpriteComponent_SetSortingOrder, -4, 0),
		Field("UVRect", &SpriteComponent_GetUVRect, &SpriteComponent_SetUVRect, glm::vec4(0.5f, 0.5f, 1.0f, 1.0f), zero4),
		Field("Texture", &SpriteComponent_GetTexture, &SpriteComponent_SetTexture, uint64_t(0), uint64_t(0)),
	});
	// A FrameCount of -2 and a StartFrame of 99 come back as written. Limits apply later, when a
	// cell is picked, as SheetSettersShowTheFrameAtOnce shows.
	ExpectFieldCases<SpriteAnimationComponent>(scene, {
		Field("Columns", &SpriteAnimationComponent_GetColumns, &SpriteAnimationComponent_SetColumns, 4, 0),
		Field("Rows", &SpriteAnimationComponent_GetRows, &SpriteAnimationComponent_SetRows, 0, 0), // stored unchecked
		Field("FrameCount", &SpriteAnimationComponent_GetFrameCount, &SpriteAnimationComponent_SetFrameCount, -2, 0),
		Field("FPS", &SpriteAnimationComponent_GetFPS, &SpriteAnimationComponent_SetFPS, 12.0f, 0.0f),
		Field("Loop", &SpriteAnimationComponent_GetLoop, &SpriteAnimationComponent_SetLoop, false, false),
		Field("Playing", &SpriteAnimationComponent_GetPlaying, &SpriteAnimationComponent_SetPlaying, false, false),
		Field("StartFrame", &SpriteAnimationComponent_GetStartFrame, &SpriteAnimationComponent_SetStartFrame, 99, 0),
	});
	ExpectFieldCases<CircleComponent>(scene, {
		Field("Color", &CircleComponent_GetColor, &CircleComponent_SetColor, teal, zero4),
		Field("Thickness", &CircleComponent_GetThickness, &CircleComponent_SetThickness, 0.25f, 0.0f),
		Field("Fade", &CircleComponent_GetFade, &CircleComponent_SetFade, -1.0f, 0.0f),
	});
	// The positions are absent here because they are reached by index and count, which a single
	// getter and setter pair cannot express.
	ExpectFieldCases<LineRendererComponent>(scene, {
		Field("Widths", &LineRendererComponent_GetWidths, &LineRendererComponent_SetWidths, glm::vec2(0.5f, 2.0f), glm::vec2(0.0f)),
		Field("StartColor", &LineRendererComponent_GetStartColor, &LineRendererComponent_SetStartColor, teal, zero4),
		Field("EndColor", &LineRendererComponent_GetEndColor, &LineRendererComponent_SetEndColor, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f), zero4),
		Field("Loop", &LineRendererComponent_GetLoop, &LineRendererComponent_SetLoop, true, false),
		Field("UseWorldSpace", &LineRendererComponent_GetUseWorldSpace, &LineRendererComponent_SetUseWorldSpace, false, false),
	});
	// The text itself is left to the next test, since it crosses as a string and not as a plain
	// value.
	ExpectFieldCases<TextComponent>(scene, {
		Field("Color", &TextComponent_GetColor, &TextComponent_SetColor, teal, zero4),
		Field("Scaling", &TextComponent_GetScaling, &TextComponent_SetScaling, 2.5f, 0.0f),
		Field("MaxWidth", &TextComponent_GetMaxWidth, &TextComponent_SetMaxWidth, 12.0f, 0.0f),
		Field("Kerning", &TextComponent_GetKerning, &TextComponent_SetKerning, 0.125f, 0.0f),
		Field("ExtraLineSpacing", &TextComponent_GetExtraLineSpacing, &TextComponent_SetExtraLineSpacing, 1.5f, 0.0f),
		Field("TextAnchor", &TextComponent_GetTextAnchor, &TextComponent_SetTextAnchor, 42, 0), // no range test
		Field("RichText", &TextComponent_GetRichText, &TextComponent_SetRichText, false, false),
	});
}

// The sample has letters of two UTF-8 bytes and an emoji of four, which is a surrogate pair in
// UTF-16. A conversion that treats one code unit as one character would damage it.
TEST_F(Render2DCalls, TextCrossesAsHostText)
{
	Entity entity = scene->CreateEntity("Label");
	entity.AddComponent<TextComponent>();
	const uint64_t id = entity.GetUUID();
	TextComponent_SetText(id, Coral::ScopedString("Grüße 😀"));
	EXPECT_EQ(entity.GetComponent<TextComponent>().Text, "Grüße 😀");
	EXPECT_EQ(Text(TextComponent_GetText(id)), "Grüße 😀");
	// A null string replaces the old text with an empty one; it does not leave the old text
	// standing.
	TextComponent_SetText(id, Coral::String{});
	EXPECT_EQ(entity.GetComponent<TextComponent>().Text, "");

	TextComponent_SetText(0x5EED, Coral::ScopedString("lost"));
	// The pointer is checked before Text takes the string, because null and empty would look the
	// same afterwards.
	Coral::String missing = TextComponent_GetText(0x5EED);
	EXPECT_NE(missing.Data, nullptr) << "a valid empty text for an entity the scene lacks";
	EXPECT_EQ(Text(missing), "");
	// The entity still exists and its id is still right, but without a context the getter cannot
	// reach it.
	ScriptEngine::SetSceneContext(nullptr);
	EXPECT_EQ(Text(TextComponent_GetText(id)), "");
}

TEST_F(Render2DCalls, LinePositionsAreReplacedNeverGrown)
{
	Entity entity = scene->CreateEntity("Line");
	// This reference stays usable because the calls change the vector in place and no further line
	// renderer is added, which could move the component.
	const auto& positions = entity.AddComponent<LineRendererComponent>().Positions;
	const uint64_t id = entity.GetUUID();
	const glm::vec3 points[] = { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } };
	LineRendererComponent_SetPositions(id, points, 3);
	ASSERT_EQ(LineRendererComponent_GetPositionCount(id), 3);
	// The preset -7 shows that the getter really wrote its output.
	glm::vec3 out(-7.0f);
	LineRendererComponent_GetPosition(id, 2, &out);
	EXPECT_EQ(out, points[2]);

	const glm::vec3 moved(0.0f, -1.0f, 0.0f);
	// Three points give valid indices 0 to 2. Writes at 3 and -1 are dropped, so a write at the
	// count does not append.
	LineRendererComponent_SetPosition(id, 1, &moved);
	LineRendererComponent_SetPosition(id, 3, &moved); // at the count
	LineRendererComponent_SetPosition(id, -1, &moved);
	EXPECT_EQ(positions, (std::vector<glm::vec3>{ points[0], moved, points[2] }));
	for (int32_t outside : { 3, -1 })
	{
		// Reset for each index, so that the zeros written for 3 cannot pass as the result for -1.
		out = glm::vec3(-7.0f);
		LineRendererComponent_GetPosition(id, outside, &out);
		EXPECT_EQ(out, glm::vec3(0.0f)) << outside;
	}

	LineRendererComponent_SetPositions(id, points, 0);
	EXPECT_TRUE(positions.empty());
	// Filled again so that the negative count has something to clear; it acts like a count of 0.
	LineRendererComponent_SetPositions(id, points, 2);
	LineRendererComponent_SetPositions(id, nullptr, -5); // the points are not read
	EXPECT_TRUE(positions.empty());
	EXPECT_EQ(LineRendererComponent_GetPositionCount(0x5EED), 0);
}

// The rectangle changes inside the setter, with no scene update. Column is frame modulo Columns
// and row is frame divided by Columns, counted from the top, while v grows upwards. With 4 columns
// and 2 rows, frame 5 is column 1 of row 1, which gives u 0.25 to 0.5 and v 0 to 0.5.
TEST_F(Render2DCalls, SheetSettersShowTheFrameAtOnce)
{
	Entity entity = scene->CreateEntity("Walker");
	auto& animation = entity.AddComponent<SpriteAnimationComponent>();
	const auto& sprite = entity.GetComponent<SpriteComponent>(); // added with the animation
	const uint64_t id = entity.GetUUID();
	// While stopped, the sprite shows StartFrame; while playing, the frame follows from Time and
	// FPS.
	animation.Playing = false;
	SpriteAnimationComponent_SetColumns(id, 4);
	SpriteAnimationComponent_SetRows(id, 2);
	SpriteAnimationComponent_SetStartFrame(id, 5);
	EXPECT_EQ(sprite.UVRect, glm::vec4(0.25f, 0.0f, 0.5f, 0.5f));
	SpriteAnimationComponent_SetStartFrame(id, -3);
	EXPECT_EQ(sprite.UVRect, glm::vec4(0.0f, 0.5f, 0.25f, 1.0f)) << "frame 0";
	// The sheet has 4 x 2 = 8 cells, so 99 is limited to 7, which is column 3 of the lower row.
	SpriteAnimationComponent_SetStartFrame(id, 99);
	EXPECT_EQ(sprite.UVRect, glm::vec4(0.75f, 0.0f, 1.0f, 0.5f)) << "frame 7";
	// StartFrame still holds 99, and the smaller count now limits it to 2, column 2 of the upper
	// row.
	SpriteAnimationComponent_SetFrameCount(id, 3);
	EXPECT_EQ(sprite.UVRect, glm::vec4(0.5f, 0.5f, 0.75f, 1.0f)) << "frame 2, the last of 3";
	// Zero columns must not reach the division that picks a cell.
	SpriteAnimationComponent_SetColumns(id, 0);
	EXPECT_EQ(sprite.UVRect, Whole) << "no cells: the whole texture";
	EXPECT_EQ(animation.Columns, 0);

	// Playing resumes at the kept time; FPS is only stored, for the next scene update.
	SpriteAnimationComponent_SetColumns(id, 4);
	// A count of 0 means the full sheet. With the earlier 3, frame 4 could not be shown.
	SpriteAnimationComponent_SetFrameCount(id, 0);
	animation.Time = 0.5f;
	// 0.5 s x 8 FPS = 4, which is column 0 of the lower row. The stored StartFrame of 99 plays no
	// part while playing.
	SpriteAnimationComponent_SetPlaying(id, true);
	EXPECT_EQ(sprite.UVRect, glm::vec4(0.0f, 0.0f, 0.25f, 0.5f)) << "frame 4 at 8 FPS";
	// At 2 FPS the same 0.5 s would be frame 1, at u 0.25 to 0.5 in the upper row, so the
	// unchanged rectangle shows that this setter does not refresh the sprite.
	SpriteAnimationComponent_SetFPS(id, 2.0f);
	SpriteAnimationComponent_SetLoop(id, false);
	EXPECT_EQ(sprite.UVRect, glm::vec4(0.0f, 0.0f, 0.25f, 0.5f)) << "unchanged";
	EXPECT_EQ(SpriteAnimationComponent_GetTime(id), 0.5f);

	// A restart of a stopped animation plays from frame 0 at once.
	SpriteAnimationComponent_SetPlaying(id, false);
	SpriteAnimationComponent_SetStartFrame(id, 6);
	// Restart goes to frame 0 and not to the StartFrame of 6, whose cell would be (0.5, 0, 0.75,
	// 0.5).
	SpriteAnimationComponent_Restart(id);
	EXPECT_TRUE(animation.Playing);
	EXPECT_EQ(animation.Time, 0.0f);
	EXPECT_EQ(sprite.UVRect, glm::vec4(0.0f, 0.5f, 0.25f, 1.0f));
}

TEST_F(Render2DCalls, SheetSettersOfADisabledAnimationOrWithoutASpriteOnlyStore)
{
	Entity entity = scene->CreateEntity("Walker");
	auto& animation = entity.AddComponent<SpriteAnimationComponent>();
	const uint64_t id = entity.GetUUID();
	animation.Enabled = false;
	// This matches neither a sheet cell nor the whole texture, so a refresh would be noticed.
	const glm::vec4 shown(0.1f, 0.2f, 0.3f, 0.4f);
	entity.GetComponent<SpriteComponent>().UVRect = shown;
	SpriteAnimationComponent_SetColumns(id, 0);
	SpriteAnimationComponent_SetStartFrame(id, 3);
	SpriteAnimationComponent_Restart(id);
	EXPECT_EQ(entity.GetComponent<SpriteComponent>().UVRect, shown);
	EXPECT_EQ(animation.Columns, 0);
	EXPECT_EQ(animation.StartFrame, 3);
	EXPECT_TRUE(animation.Playing);

	scene->Registry.Remove<SpriteComponent>(entity.GetHandle());
	// Enabled again, so that the missing sprite is the one thing left that prevents a refresh.
	animation.Enabled = true;
	SpriteAnimationComponent_SetColumns(id, 2);
	SpriteAnimationComponent_SetPlaying(id, false);
	EXPECT_EQ(animation.Columns, 2);
	EXPECT_FALSE(entity.HasComponent<SpriteComponent>()) << "no sprite is made for it";
}

// The handle is stored whatever it names, while TextureRef is filled only when the asset is a
// texture. Reading the handle back therefore does not tell whether something is drawn.
TEST_F(Render2DCalls, SpriteTextureResolvesOnlyATexture)
{
	Testing::HeadlessProject project;
	Ref<Testing::FakeTexture2D> texture = project.Add<Testing::FakeTexture2D>(20);
	project.Add<TilemapAsset>(21);
	Entity entity = scene->CreateEntity("Sprite");
	const auto& sprite = entity.AddComponent<SpriteComponent>();
	const uint64_t id = entity.GetUUID();

	SpriteComponent_SetTexture(id, 20);
	EXPECT_EQ(SpriteComponent_GetTexture(id), 20u);
	EXPECT_EQ(sprite.TextureRef, texture);
	SpriteComponent_SetTexture(id, 21);
	EXPECT_EQ(SpriteComponent_GetTexture(id), 21u) << "kept as given";
	EXPECT_FALSE(sprite.TextureRef) << "a tilemap is no texture";
	// Set to a real texture first, so that clearing with 0 has a reference to release.
	SpriteComponent_SetTexture(id, 20);
	SpriteComponent_SetTexture(id, 0);
	EXPECT_EQ(SpriteComponent_GetTexture(id), 0u);
	EXPECT_FALSE(sprite.TextureRef);
	EXPECT_EQ(texture->GetRefCount(), 2u) << "the sprite let it go: held by the manager and the test";
}

namespace {

	// A 5-tile palette (tiles 11 to 15), a tilemap, and two entities drawing that map with it.
	class TilemapCalls : public Render2DCalls
	{
	protected:
		void SetUp() override
		{
			// The base installs the scene context that the calls in the tests depend on.
			Render2DCalls::SetUp();
			palette->Tiles = { 11, 12, 13, 14, 15 };
			for (Entity entity : { scene->CreateEntity("Ground"), scene->CreateEntity("Copy") })
			{
				auto& component = entity.AddComponent<TilemapComponent>();
				// Only handles are assigned. TilemapRef stays empty until a call resolves it,
				// which CellsByPalettePosition checks.
				component.TilemapData = 500;
				component.Palette = 600;
				// The list above is evaluated in order, so ids[0] is Ground and ids[1] is Copy.
				ids.push_back(entity.GetUUID());
			}
		}

		// Must be declared before the map and the palette, whose initialisers add to it.
		Testing::HeadlessProject project;
		Ref<TilemapAsset> map = project.Add<TilemapAsset>(500);
		Ref<TilePaletteAsset> palette = project.Add<TilePaletteAsset>(600);
		std::vector<uint64_t> ids;
	};

}

// Scripts speak in palette positions, but the map stores tile handles. Position 2 is written as
// Tiles[2] = 13, and reading searches the palette for 13 to get back 2.
TEST_F(TilemapCalls, CellsByPalettePosition)
{
	const uint64_t ground = ids[0], copy = ids[1];
	EXPECT_EQ(TilemapComponent_GetTile(ground, 0, 0), -1) << "empty";
	// Reading an empty cell does not mark the map as changed.
	EXPECT_FALSE(map->Modified);
	TilemapComponent_SetTile(ground, 0, 0, 2);
	EXPECT_TRUE(map->Modified);
	EXPECT_EQ(map->Cells.at(TilemapCellKey(0, 0)), 13u);
	EXPECT_EQ(TilemapComponent_GetTile(copy, 0, 0), 2) << "the other entity draws the same map";
	EXPECT_EQ(scene->GetEntityByUUID(copy).GetComponent<TilemapComponent>().TilemapRef, map) << "kept in the component";

	TilemapComponent_SetTile(ground, 0, 0, 7); // past the 5 tiles
	// Valid positions are 0 to 4, so 5 is the first one refused, and the cell keeps its tile.
	TilemapComponent_SetTile(ground, 0, 0, 5);
	EXPECT_EQ(TilemapComponent_GetTile(ground, 0, 0), 2);
	// (-1, 0) and (0, -1) need keys of their own, so negative coordinates must not run into each
	// other.
	TilemapComponent_SetTile(ground, -1, 0, 4);
	TilemapComponent_SetTile(ground, 0, -1, 0);
	EXPECT_EQ(TilemapComponent_GetTile(ground, -1, 0), 4);
	EXPECT_EQ(TilemapComponent_GetTile(ground, 0, -1), 0);
	// Writing -1 erases the entry; the two cells at negative coordinates remain.
	TilemapComponent_SetTile(ground, 0, 0, -1);
	EXPECT_EQ(TilemapComponent_GetTile(ground, 0, 0), -1);
	EXPECT_EQ(map->Cells.size(), 2u) << "emptied, not set to 0";

	map->Cells[TilemapCellKey(9, 9)] = 99; // a tile the palette lacks
	EXPECT_EQ(TilemapComponent_GetTile(ground, 9, 9), -1);

	// Reset so that the flag can only come from Clear, here called through the other entity.
	map->Modified = false;
	TilemapComponent_Clear(copy);
	EXPECT_TRUE(map->Cells.empty());
	EXPECT_TRUE(map->Modified);
}

TEST_F(TilemapCalls, HandlesOfOtherKindsNameNothing)
{
	const uint64_t ground = ids[0];
	TilemapComponent_SetTile(ground, 1, 1, 0);
	auto& component = scene->GetEntityByUUID(ground).GetComponent<TilemapComponent>();
	// The asset exists but is no palette, so the tile in the cell has no position to report and
	// new tiles cannot be placed.
	component.Palette = 500; // the tilemap's own handle
	EXPECT_EQ(TilemapComponent_GetTile(ground, 1, 1), -1);
	TilemapComponent_SetTile(ground, 2, 2, 0);
	EXPECT_EQ(map->Cells.size(), 1u);
	TilemapComponent_SetTile(ground, 1, 1, -1); // emptying needs no palette
	EXPECT_TRUE(map->Cells.empty());

	// The map resolved earlier is dropped, so that the calls have to go by the wrong handle.
	component.TilemapRef = nullptr;
	component.TilemapData = 600; // the palette's handle
	component.Palette = 600;
	// Put straight into the real map, to show that neither SetTile nor Clear reaches it.
	map->Cells[TilemapCellKey(0, 0)] = 11;
	map->Modified = false;
	TilemapComponent_SetTile(ground, 3, 3, 1);
	TilemapComponent_Clear(ground);
	EXPECT_EQ(TilemapComponent_GetTile(ground, 0, 0), -1);
	EXPECT_EQ(map->Cells.size(), 1u);
	EXPECT_FALSE(map->Modified);
	EXPECT_FALSE(component.TilemapRef);

	// No entity, no component, no scene.
	const uint64_t bare = scene->CreateEntity("Bare").GetUUID();
	for (const uint64_t id : { bare, uint64_t(0x5EED) })
	{
		TilemapComponent_SetTile(id, 0, 0, 1);
		TilemapComponent_Clear(id);
		EXPECT_EQ(TilemapComponent_GetTile(id, 0, 0), -1);
	}
	ScriptEngine::SetSceneContext(nullptr);
	// This entity still has correct handles, so the missing scene alone protects the cell.
	TilemapComponent_Clear(ids[1]);
	EXPECT_EQ(TilemapComponent_GetTile(ids[1], 0, 0), -1);
	EXPECT_EQ(map->Cells.size(), 1u);
}
