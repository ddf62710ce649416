/*
 * Tests the serializers for tiles and palettes, which are YAML, and for tilemaps, which are
 * binary. The fixture's Load runs any of the three against a file and checks the reference and
 * handle, and the free helpers build tilemap bytes or turn handles and cells into standard
 * containers that compare easily. The tests go from accepted input and its fallbacks, through
 * damaged input and its log messages, to round trips, pack copies and failed writes. Those that
 * call Serialize first start the application and set a project whose asset directory is Assets.
 */
#include "AssetTestSupport.h"
#include "PackWriter.h"

#include "AssetManager/TileSerializers.h"
#include "OS/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <map>
#include <set>
#include <utility>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

class TileFileTest : public AssetTest
{
protected:
	// Loads the file through the kind's serializer, starting from a marker asset that a failed
	// load must leave in place.
	template<typename Serializer>
	Ref<Asset> Load(const std::string& path, bool& loaded)
	{
		// The marker is a tile for every kind. Callers check the asset type after a successful
		// load, which for palettes and tilemaps also shows that the marker was replaced.
		Ref<Asset> asset = Ref<TileAsset>::Create();
		Asset* marker = asset.Raw();
		// The record's type is None, so the template argument alone decides how the file is read.
		loaded = Serializer().Load({ 44, AssetType::None, path, false, false }, asset);
		if (!loaded)
		{
			EXPECT_EQ(asset.Raw(), marker) << path;
			return nullptr;
		}
		EXPECT_EQ(uint64_t(asset->Handle), 44u);
		return asset;
	}
};

// Takes the first 4 or 8 bytes of each 64-bit word. On a little-endian machine the first four are
// the low half, so a narrow word must fit into 32 bits to be written whole.
std::string Bytes(std::initializer_list<uint64_t> words, bool wide)
{
	std::string bytes;
	for (uint64_t word : words)
		bytes.append(reinterpret_cast<const char*>(&word), wide ? 8 : 4);
	return bytes;
}

// "ZVTM", version, count: the header of a tilemap file.
std::string Header(uint32_t version, uint32_t count)
{
	return "ZVTM" + Bytes({ version, count }, false);
}

// One cell is 16 bytes, the key before the tile. Tests rely on this size when they work out
// lengths.
std::string Record(uint64_t key, uint64_t tile)
{
	return Bytes({ key, tile }, true);
}

// Plain integers compare and print directly in the expectations, whatever AssetHandle offers.
std::vector<uint64_t> Handles(const std::vector<AssetHandle>& handles)
{
	return std::vector<uint64_t>(handles.begin(), handles.end());
}

// The sorted map makes comparisons independent of the order in which the tilemap's own container
// yields its cells.
std::map<uint64_t, uint64_t> CellSet(const TilemapAsset& tilemap)
{
	std::map<uint64_t, uint64_t> cells;
	for (const auto& [key, tile] : tilemap.Cells)
		cells[key] = tile;
	return cells;
}

}

TEST_F(TileFileTest, TileKeysAndTheirFallbacks)
{
	struct Case
	{
		const char* Text;
		uint64_t Texture;
		glm::vec4 UVRect;
		glm::vec4 Color;
		bool Collides;
		float FPS;
		std::vector<uint64_t> Frames;
	};
	const glm::vec4 fullRect(0, 0, 1, 1), white(1, 1, 1, 1);
	// A list of the wrong length is ignored as a whole: three numbers for UVRect or five for Color
	// give the default. A frame that is no number becomes 0 but keeps its place, so [12, x, 14]
	// has three frames. An FPS of 0 is a real value and stays, while "fast" falls back to 4. The
	// texture -5 does not fit an unsigned handle and gives 0.
	const Case cases[] = {
		{ "Tile: {}", 0, fullRect, white, false, 4.0f, {} },
		{ "Tile:", 0, fullRect, white, false, 4.0f, {} },
		{ "Tile: {UVRect: [0, 0, 0.5]}", 0, fullRect, white, false, 4.0f, {} },
		{ "Tile: {UVRect: [0, 0.5, 0.5, 1], Color: [1, 2, 3, 4, 5]}", 0, { 0, 0.5f, 0.5f, 1 }, white, false, 4.0f, {} },
		{ "Tile: {AnimationFrames: [12, x, 14], AnimationFPS: 0}", 0, fullRect, white, false, 0.0f, { 12, 0, 14 } },
		{ "Tile: {AnimationFrames: {a: 1, b: 2}, AnimationFPS: fast}", 0, fullRect, white, false, 4.0f, { 0, 0 } },
		{ "Tile: {AnimationFrames: 7, Texture: -5, Collides: maybe}", 0, fullRect, white, false, 4.0f, {} },
		{ "Tile:\n  Texture: 18446744073709551615\n  Color: [0.25, 0.5, 0.75, 1]\n  Collides: true\n  Unknown: 3\n",
			UINT64_MAX, fullRect, { 0.25f, 0.5f, 0.75f, 1 }, true, 4.0f, {} },
	};
	for (const Case& c : cases)
	{
		LogCapture core(Log::GetCoreLogger());
		WriteText("a.zvtile", c.Text);
		bool loaded = false;
		Ref<Asset> asset = Load<TileAssetSerializer>("a.zvtile", loaded);
		// Ends the test on a failed load, because Load then returns null and the lines below use
		// the asset.
		ASSERT_TRUE(loaded) << c.Text;
		ASSERT_EQ(asset->GetAssetType(), AssetType::Tile);
		const TileAsset& tile = *asset.As<TileAsset>();
		EXPECT_EQ(uint64_t(tile.Texture), c.Texture) << c.Text;
		EXPECT_EQ(tile.UVRect, c.UVRect) << c.Text;
		EXPECT_EQ(tile.Color, c.Color) << c.Text;
		EXPECT_EQ(tile.Collides, c.Collides) << c.Text;
		EXPECT_EQ(tile.AnimationFPS, c.FPS) << c.Text;
		EXPECT_EQ(Handles(tile.AnimationFrames), c.Frames) << c.Text;
		// Falling back to a default is normal behavior and must not leave a message.
		EXPECT_TRUE(core.Messages().empty()) << c.Text;
	}
}

TEST_F(TileFileTest, PaletteKeysAndTheirFallbacks)
{
	struct Case
	{
		const char* Text;
		uint64_t Source;
		glm::ivec2 CellPixels;
		std::vector<uint64_t> Tiles;
	};
	// CellPixels needs a list of exactly two numbers, so a single number or a map gives 16 x 16.
	// Tiles are more lenient: the list keeps its length and bad items become 0, and a map with one
	// key counts as one such item.
	const Case cases[] = {
		{ "TilePalette: {}", 0, { 16, 16 }, {} },
		{ "TilePalette: {CellPixels: [32]}", 0, { 16, 16 }, {} },
		{ "TilePalette: {CellPixels: [8, 24], SourceTexture: 9}", 9, { 8, 24 }, {} },
		{ "TilePalette: {CellPixels: {w: 8, h: 24}, Tiles: [5, x, 7, -1]}", 0, { 16, 16 }, { 5, 0, 7, 0 } },
		{ "TilePalette: {Tiles: {a: 1}}", 0, { 16, 16 }, { 0 } },
	};
	for (const Case& c : cases)
	{
		WriteText("p.zvtilepalette", c.Text);
		bool loaded = false;
		Ref<Asset> asset = Load<TilePaletteAssetSerializer>("p.zvtilepalette", loaded);
		ASSERT_TRUE(loaded) << c.Text;
		ASSERT_EQ(asset->GetAssetType(), AssetType::TilePalette);
		const TilePaletteAsset& palette = *asset.As<TilePaletteAsset>();
		EXPECT_EQ(uint64_t(palette.SourceTexture), c.Source) << c.Text;
		EXPECT_EQ(palette.CellPixels, c.CellPixels) << c.Text;
		EXPECT_EQ(Handles(palette.Tiles), c.Tiles) << c.Text;
	}
}

// A missing root key fails silently; text the YAML library refuses fails with the file named.
TEST_F(TileFileTest, DamagedTileAndPaletteFilesFailWithoutTouchingTheReference)
{
	struct Case { const char* Path; const char* Text; bool Logged; };
	// The number of items decides between fallback and failure. A UVRect with three numbers loads
	// with the default, but [0, x, 1, 1] has the right length, so its items are converted and the
	// x makes the whole file fail.
	const Case cases[] = {
		{ "a.zvtile", "", false },
		{ "a.zvtile", "TilePalette: {}", false },
		{ "a.zvtile", "Tile: [unclosed", true },
		{ "a.zvtile", "just a scalar", true },
		{ "a.zvtile", "Tile: 5", true },
		{ "a.zvtile", "Tile: {UVRect: [0, x, 1, 1]}", true },
		{ "a.zvtile", "Tile: {Color: [1, 1, 1, {a: 1}]}", true },
		{ "a.zvtile", "Tile:\n  Texture: 3\n  UVRect: [0, 0,", true }, // cut short
		{ "p.zvtilepalette", "Tile: {}", false },
		{ "p.zvtilepalette", "TilePalette: {CellPixels: [8, wide]}", true },
		{ "p.zvtilepalette", "TilePalette: scalar", true },
		{ "p.zvtilepalette", "TilePalette:\n  Tiles: [1, 2\n", true },
	};
	for (const Case& c : cases)
	{
		LogCapture core(Log::GetCoreLogger());
		WriteText(c.Path, c.Text);
		bool loaded = true;
		// The extension selects the serializer, since the two kinds share one table of cases.
		if (std::string(c.Path).ends_with(".zvtile"))
			Load<TileAssetSerializer>(c.Path, loaded);
		else
			Load<TilePaletteAssetSerializer>(c.Path, loaded);
		EXPECT_FALSE(loaded) << c.Text;
		const auto messages = core.Messages();
		// Ends the test before messages[0] is read from an empty list.
		ASSERT_EQ(messages.size(), c.Logged ? 1u : 0u) << c.Text;
		if (c.Logged)
		{
			EXPECT_EQ(messages[0].Level, spdlog::level::err);
			EXPECT_TRUE(messages[0].Text.starts_with(std::string("[Asset] Could not read '") + c.Path + "': ")) << messages[0].Text;
		}
	}
	bool loaded = true;
	Load<TileAssetSerializer>("missing.zvtile", loaded);
	EXPECT_FALSE(loaded);
}

TEST_F(TileFileTest, TileAndPaletteRoundTrips)
{
	StartApplication(false);
	Project::SetActive(Ref<Project>::Create());
	Project::GetActive()->GetConfig().ProjectDirectory = Folder();
	Project::GetActive()->GetConfig().AssetDirectory = "Assets";
	std::filesystem::create_directories("Assets");
	const AssetMetadata tileRecord{ 5, AssetType::Tile, "t.zvtile", false, false };
	const AssetMetadata paletteRecord{ 6, AssetType::TilePalette, "p.zvtilepalette", false, false };

	Ref<TileAsset> tile = Ref<TileAsset>::Create();
	// The largest handle fits neither a signed 64-bit integer nor a double exactly, so any detour
	// through those types would change it.
	tile->Texture = UINT64_MAX;
	// One third and 0.1 have no exact binary form. They come back equal only if the writer prints
	// enough digits for a float.
	tile->UVRect = { 0.1f, 0.2f, 1.0f / 3.0f, 0.9f };
	tile->Color = { 0.123456789f, 1e-7f, 2.5f, 0.0f };
	tile->Collides = true;
	// Frames are an ordered list in which 0 and repeated handles count, so none may be dropped or
	// merged.
	tile->AnimationFrames = { 3, 0, 3, 18446744073709551614ull };
	tile->AnimationFPS = 12.345678f;
	TileAssetSerializer().Serialize(tileRecord, tile);

	Ref<TilePaletteAsset> palette = Ref<TilePaletteAsset>::Create();
	palette->Tiles = { 7, 8, 0, 7 };
	palette->SourceTexture = 99;
	// Negative and very large sizes are carried as they are. Neither writing nor reading limits
	// them.
	palette->CellPixels = { -3, 2147483647 };
	TilePaletteAssetSerializer().Serialize(paletteRecord, palette);

	Ref<Asset> asset;
	ASSERT_TRUE(TileAssetSerializer().Load(tileRecord, asset));
	const TileAsset& readTile = *asset.As<TileAsset>();
	EXPECT_EQ(uint64_t(readTile.Texture), uint64_t(tile->Texture));
	EXPECT_EQ(readTile.UVRect, tile->UVRect);
	EXPECT_EQ(readTile.Color, tile->Color);
	EXPECT_TRUE(readTile.Collides);
	EXPECT_EQ(Handles(readTile.AnimationFrames), Handles(tile->AnimationFrames));
	EXPECT_EQ(readTile.AnimationFPS, tile->AnimationFPS);

	// Loads into the reference that held the tile, so readTile must not be used from here on.
	ASSERT_TRUE(TilePaletteAssetSerializer().Load(paletteRecord, asset));
	const TilePaletteAsset& readPalette = *asset.As<TilePaletteAsset>();
	EXPECT_EQ(Handles(readPalette.Tiles), Handles(palette->Tiles));
	EXPECT_EQ(uint64_t(readPalette.SourceTexture), 99u);
	EXPECT_EQ(readPalette.CellPixels, palette->CellPixels);

	// Keys in the writer's order, sequences on one line.
	EXPECT_EQ(FileSystem::ReadText("Assets/p.zvtilepalette"),
		"TilePalette:\n  SourceTexture: 99\n  CellPixels: [-3, 2147483647]\n  Tiles: [7, 8, 0, 7]\n");
	const std::string tileText = FileSystem::ReadText("Assets/t.zvtile");
	EXPECT_TRUE(tileText.starts_with("Tile:\n  Texture: 18446744073709551615\n  UVRect: [")) << tileText;
	// Only parts of the tile's text are compared, which leaves the printed form of its floats
	// open.
	EXPECT_NE(tileText.find("\n  AnimationFrames: [3, 0, 3, 18446744073709551614]\n"), std::string::npos) << tileText;
}

// The key holds x in the upper 32 bits and y in the lower 32. If a negative y were widened with
// its sign, the key for (2, -1) would be all ones and x would be lost.
TEST(TilemapCellKeys, NegativeCoordinatesKeepTheirBits)
{
	EXPECT_EQ(TilemapCellKey(-1, 2), 0xFFFFFFFF00000002ull);
	EXPECT_EQ(TilemapCellKey(2, -1), 0x00000002FFFFFFFFull);
	// The extreme values and a zero beside a negative number show that neither half leaks into the
	// other when the key is taken apart.
	for (const auto& [x, y] : { std::pair{ -1, 2 }, std::pair{ INT32_MIN, INT32_MAX }, std::pair{ 0, -7 } })
	{
		EXPECT_EQ(TilemapCellX(TilemapCellKey(x, y)), x);
		EXPECT_EQ(TilemapCellY(TilemapCellKey(x, y)), y);
	}

	TilemapAsset tilemap;
	tilemap.Cells[TilemapCellKey(-1, 2)] = 77;
	const std::string bytes = SerializeTilemap(tilemap);
	// One cell takes the 12-byte header and 16 bytes for key and tile.
	ASSERT_EQ(bytes.size(), 28u);
	EXPECT_EQ(bytes.substr(0, 12), Header(1, 1));
	// The key is stored lowest byte first, so y comes before x in the file. The explicit length 8
	// is needed because the literal contains zero bytes.
	EXPECT_EQ(bytes.substr(12, 8), std::string("\x02\x00\x00\x00\xFF\xFF\xFF\xFF", 8));
	EXPECT_EQ(bytes.substr(20), Bytes({ 77 }, true));
}

TEST_F(TileFileTest, TilemapFiles)
{
	struct Case
	{
		std::string Bytes;
		bool Loads;
		std::map<uint64_t, uint64_t> Cells;
	};
	// Extra bytes behind the counted records are ignored, and a tile of 0 is still a cell. The
	// magic is compared exactly, including its case, and a wrong one fails without a message.
	const Case cases[] = {
		{ Header(1, 0), true, {} },
		{ Header(2, 1) + Record(5, 6), true, { { 5, 6 } } },                     // the version is not checked
		{ Header(1, 2) + Record(5, 6) + Record(5, 9), true, { { 5, 9 } } },      // a repeated key: the later wins
		{ Header(1, 1) + Record(1, 0) + "trailing", true, { { 1, 0 } } },
		{ "ZVTN" + Header(1, 0).substr(4), false, {} },
		{ "zvtm" + Header(1, 0).substr(4), false, {} },
		{ "", false, {} },
	};
	for (const Case& c : cases)
	{
		LogCapture core(Log::GetCoreLogger());
		Testing::WriteFile("m.zvtilemap", c.Bytes);
		bool loaded = false;
		Ref<Asset> asset = Load<TilemapAssetSerializer>("m.zvtilemap", loaded);
		ASSERT_EQ(loaded, c.Loads) << c.Bytes.size();
		EXPECT_TRUE(core.Messages().empty());
		if (!loaded)
			continue;
		ASSERT_EQ(asset->GetAssetType(), AssetType::Tilemap);
		EXPECT_EQ(CellSet(*asset.As<TilemapAsset>()), c.Cells);
		// Filling the cells while loading must not mark the map as changed.
		EXPECT_FALSE(asset.As<TilemapAsset>()->Modified);
	}
	bool loaded = true;
	Load<TilemapAssetSerializer>("missing.zvtilemap", loaded);
	EXPECT_FALSE(loaded);
}

// A count the bytes cannot hold fails before anything is reserved; so does a file cut anywhere.
TEST_F(TileFileTest, TilemapCountsAreCheckedAgainstTheFile)
{
	{
		LogCapture core(Log::GetCoreLogger());
		// A million records would need 16000012 bytes, and this file has 44.
		Testing::WriteFile("m.zvtilemap", Header(1, 1000000) + Record(1, 2) + Record(3, 4));
		bool loaded = true;
		Load<TilemapAssetSerializer>("m.zvtilemap", loaded);
		EXPECT_FALSE(loaded);
		EXPECT_TRUE(core.Contains(spdlog::level::err, "[Asset] Tilemap 'm.zvtilemap' is cut short"));
	}

	// The file is 12 + 3 * 16 = 60 bytes, and the loop tries every length below that.
	const std::string whole = Header(1, 3) + Record(1, 2) + Record(3, 4) + Record(5, 6);
	for (size_t length = 0; length < whole.size(); length++)
	{
		LogCapture core(Log::GetCoreLogger());
		EXPECT_EQ(DeserializeTilemap(reinterpret_cast<const uint8_t*>(whole.data()), length, 1, "cut"), nullptr) << length;
		// With fewer than four bytes there is no complete magic, which fails silently like a wrong
		// one. From four bytes on the file is known as a tilemap, so each cut is reported once.
		EXPECT_EQ(core.Messages().size(), length >= 4 ? 1u : 0u) << length;
	}
	Ref<TilemapAsset> tilemap = DeserializeTilemap(reinterpret_cast<const uint8_t*>(whole.data()), whole.size(), 1, "whole");
	ASSERT_NE(tilemap, nullptr);
	EXPECT_EQ(tilemap->Cells.size(), 3u);
}

TEST_F(TileFileTest, TilemapRoundTripAndThePackCopy)
{
	Ref<TilemapAsset> tilemap = Ref<TilemapAsset>::Create();
	// 40 x 10 coordinates on both sides of zero give 400 cells. Each tile value is different, and
	// the mask sets bits in both halves, so a value cut to 32 bits would not compare equal.
	for (int32_t x = -20; x < 20; x++)
		for (int32_t y = -5; y < 5; y++)
			tilemap->Cells[TilemapCellKey(x, y)] = uint64_t(x * 1000 + y) ^ 0xF0F0F0F0F0F0F0F0ull;
	// The most distant key holding tile 0: a cell with an empty handle is written too, so the file
	// has 401 records.
	tilemap->Cells[TilemapCellKey(INT32_MIN, INT32_MAX)] = 0;
	const std::string bytes = SerializeTilemap(*tilemap);
	EXPECT_EQ(bytes.size(), 12u + 16u * tilemap->Cells.size());

	// In a packed game the map is copied out of the pack and read from disk.
	PackSpec spec;
	spec.Entries = { { "Maps/level.zvtilemap", bytes } };
	WritePack("Game.zpk", spec);
	VFS::Get().MountPack("Game.zpk");
	bool loaded = false;
	Ref<Asset> asset = Load<TilemapAssetSerializer>("Maps/level.zvtilemap", loaded);
	ASSERT_TRUE(loaded);
	EXPECT_EQ(CellSet(*asset.As<TilemapAsset>()), CellSet(*tilemap));
	// The copy on disk must equal the pack's bytes exactly, which comparing the loaded cells alone
	// would not show.
	EXPECT_EQ(FileSystem::ReadText("Maps/level.zvtilemap"), bytes);

	// A copy cut short (a full disk, a crash) is made again and loads: the player looks in the
	// packs first, so the pack is the truth.
	VFS::Get().LookupOrder = VfsLookupOrder::PacksFirst;
	// Half of the 6428 bytes leaves a valid header whose count is too high, so read by itself this
	// copy would be refused.
	std::filesystem::resize_file("Maps/level.zvtilemap", bytes.size() / 2);
	asset = Load<TilemapAssetSerializer>("Maps/level.zvtilemap", loaded);
	ASSERT_TRUE(loaded);
	EXPECT_EQ(CellSet(*asset.As<TilemapAsset>()), CellSet(*tilemap));
	// Loading has also repaired the file on disk, not just taken the cells from the pack.
	EXPECT_EQ(FileSystem::ReadText("Maps/level.zvtilemap"), bytes);

	// Written through the serializer into the asset folder.
	StartApplication(false);
	Project::SetActive(Ref<Project>::Create());
	Project::GetActive()->GetConfig().ProjectDirectory = Folder();
	Project::GetActive()->GetConfig().AssetDirectory = "Assets";
	std::filesystem::create_directories("Assets");
	const AssetMetadata record{ 8, AssetType::Tilemap, "m.zvtilemap", false, false };
	TilemapAssetSerializer().Serialize(record, tilemap);
	// The reference still holds the map from the pack. Serialize returns nothing here, so this
	// load is what shows that the file was written.
	ASSERT_TRUE(TilemapAssetSerializer().Load(record, asset));
	EXPECT_EQ(CellSet(*asset.As<TilemapAsset>()), CellSet(*tilemap));
}

// A writer that cannot replace the file leaves it as it was and says so: here the write runs
// into the process's file-size limit, and a folder stands where the file belongs.
TEST_F(TileFileTest, AFailedWriteKeepsTheOldFile)
{
	StartApplication(false);
	Project::SetActive(Ref<Project>::Create());
	Project::GetActive()->GetConfig().ProjectDirectory = Folder();
	Project::GetActive()->GetConfig().AssetDirectory = "Assets";
	// At 19 bytes the old text stays below the 64-byte limit set later, and it is written before
	// that limit applies.
	const std::string old = "Tile: {Texture: 5}\n";
	WriteText("Assets/t.zvtile", old);
	Ref<TileAsset> tile = Ref<TileAsset>::Create();
	// A hundred handles of 17 digits make well over 1700 characters, so the new text cannot fit
	// within the limit.
	tile->AnimationFrames.assign(100, AssetHandle(12345678901234567ull));
	{
		LogCapture core(Log::GetCoreLogger());
		// Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
		// ignored, the write fails with an error that the serializer can report.
		const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
		rlimit previous {};
		getrlimit(RLIMIT_FSIZE, &previous);
		rlimit limited = previous;
		// Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
		// one again without special rights.
		limited.rlim_cur = 64;
		setrlimit(RLIMIT_FSIZE, &limited);
		TileAssetSerializer().Serialize({ 5, AssetType::Tile, "t.zvtile", false, false }, tile);
		// The limit covers every file the process writes, so it is lifted before the checks, and
		// the signal handler is put back after it.
		setrlimit(RLIMIT_FSIZE, &previous);
		std::signal(SIGXFSZ, previousHandler);
		EXPECT_EQ(FileSystem::ReadText("Assets/t.zvtile"), old);
		ASSERT_EQ(core.Messages().size(), 1u);
		EXPECT_EQ(core.Messages()[0].Level, spdlog::level::err);
		EXPECT_EQ(core.Messages()[0].Text, "Could not write '" + (Folder() / "Assets/t.zvtile").string() + "': File too large");
	}
	{
		// The inner folder keeps d.zvtile from being empty, so a file cannot simply be renamed
		// over it.
		std::filesystem::create_directories("Assets/d.zvtile/inside");
		LogCapture core(Log::GetCoreLogger());
		TileAssetSerializer().Serialize({ 5, AssetType::Tile, "d.zvtile", false, false }, tile);
		EXPECT_EQ(core.Messages().size(), 1u);
	}
	// Exactly t.zvtile and the folder d.zvtile are left. A temporary file forgotten by either
	// failed write would raise the count.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator("Assets"), std::filesystem::directory_iterator()), 2);
}
