/*
 * Checks the binary terrain format against files assembled byte by byte, so that old versions,
 * false counts and files cut at any point can be made at will. TerrainBytes appends fields in file
 * order, Version3 builds a complete current file from it, and Read passes the bytes to
 * ReadTerrainFile without touching the disk. The writer is checked by reading back its output. The
 * loader tests then go through TerrainAssetSerializer with packs and files on disk, using the
 * in-memory result as the measure for what a cut file should give.
 */
#include "AssetTestSupport.h"
#include "PackWriter.h"

#include "AssetManager/TerrainAssetSerializer.h"
#include "Content/TerrainAsset.h"
#include "OS/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Zelvane::Testing {

namespace {
	// Writes terrain files field by field, as a damaged or older writer might have left them.
	class TerrainBytes
	{
	public:
		// Appends the characters without their terminating zero, so "ZVTR" takes exactly four
		// bytes.
		TerrainBytes& Text(const char* text)
		{
			m_Bytes.append(text);
			return *this;
		}
		// Copies the value as it lies in memory, so the type of the argument sets the field's
		// width: 0.5f adds four bytes and a uint64_t eight. A plain literal of another type would
		// shift every field after it.
		template<typename T>
		TerrainBytes& Put(T value)
		{
			m_Bytes.append(reinterpret_cast<const char*>(&value), sizeof(T));
			return *this;
		}
		TerrainBytes& Words(std::initializer_list<uint32_t> words)
		{
			for (uint32_t word : words)
				Put(word);
			return *this;
		}
		// Magic, version, Resolution, Size, HeightScale, H and the heights.
		TerrainBytes& Header(uint32_t version, uint32_t resolution, const TerrainHeights& heights, uint32_t count = ~0u)
		{
			// The default ~0u stands for the real number of heights, and any other value is
			// written as given, which lets a test claim more heights than follow. The fields
			// before the heights take 4 + 5 * 4 = 24 bytes.
			Text("ZVTR").Words({ version, resolution }).Put(64.0f).Put(2.0f).Put(count == ~0u ? uint32_t(heights.size()) : count);
			for (float height : heights)
				Put(height);
			return *this;
		}
		// The byte count always matches the bytes passed in, but nothing ties it to the
		// resolution. Tests that need a false count write the two words themselves.
		TerrainBytes& Splat(uint32_t resolution, std::vector<uint8_t> bytes)
		{
			Words({ resolution, uint32_t(bytes.size()) });
			m_Bytes.append(bytes.begin(), bytes.end());
			return *this;
		}
		// Each layer is a handle and its tiling, 12 bytes together. Layer 3 gets handle 103 and
		// tiling 4, values that differ from the defaults 0 and 32, so a test can tell read layers
		// from untouched ones.
		TerrainBytes& Layers(uint32_t count)
		{
			Put(count);
			for (uint32_t i = 0; i < count; i++)
				Put(uint64_t(100 + i)).Put(float(i + 1));
			return *this;
		}
		const std::string& Bytes() const { return m_Bytes; }

	private:
		std::string m_Bytes;
	};

	Ref<TerrainAsset> Read(const std::string& bytes) { return ReadTerrainFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }

	// Four heights fit the resolution of 2 used in the headers and take 16 bytes.
	const TerrainHeights FourHeights = { 1, 2, 3, 4 };
	const std::vector<uint8_t> OneTexel = { 9, 8, 7, 6 };

	// With four layers the file has 24 + 16 + 8 + 4 + 4 + 48 + 8 + 8 = 120 bytes: header, heights,
	// splat words, splat bytes, layer count, layers, shading values and chunk words.
	std::string Version3(uint32_t chunkResolution, uint32_t lodLevels, uint32_t layers = 4)
	{
		return TerrainBytes().Header(3, 2, FourHeights).Splat(1, OneTexel).Layers(layers).Put(0.5f).Put(0.25f).Words({ chunkResolution, lodLevels }).Bytes();
	}
}

TEST(TerrainFile, VersionsAndClampsReadAsTheirTableSays)
{
	const Ref<TerrainAsset> v1 = Read(TerrainBytes().Header(1, 2, FourHeights).Bytes());
	ASSERT_TRUE(v1);
	EXPECT_EQ(v1->Resolution, 2u);
	EXPECT_EQ(v1->Size, 64.0f);
	EXPECT_EQ(v1->HeightScale, 2.0f);
	EXPECT_EQ(v1->Heights, FourHeights);
	// Version 1 ends after the heights, so the splat map is made up: 256 x 256 texels of four
	// bytes with the first channel full.
	EXPECT_EQ(v1->SplatResolution, 256u);
	ASSERT_EQ(v1->SplatData.size(), 256u * 256u * 4u);
	// Texel 1000 starts at byte 4000. Its first two channels are enough to tell the fill from one
	// that sets every byte.
	EXPECT_EQ(v1->SplatData[4 * 1000], 255);
	EXPECT_EQ(v1->SplatData[4 * 1000 + 1], 0);
	EXPECT_EQ(v1->LayerTiling[3], 32.0f);
	EXPECT_TRUE(v1->NeedsRebuild);

	// Version 2 stops before the two chunk words, so those keep the defaults 33 and 4.
	const Ref<TerrainAsset> v2 = Read(TerrainBytes().Header(2, 2, FourHeights).Splat(1, OneTexel).Layers(4).Put(0.5f).Put(0.25f).Bytes());
	ASSERT_TRUE(v2);
	EXPECT_EQ(v2->SplatResolution, 1u);
	EXPECT_EQ(v2->SplatData, OneTexel);
	EXPECT_EQ(v2->LayerTextures[3], 103u);
	EXPECT_EQ(v2->LayerTiling[0], 1.0f);
	EXPECT_EQ(v2->ShadingValueA, 0.5f);
	EXPECT_EQ(v2->ShadingValueB, 0.25f);
	EXPECT_EQ(v2->ChunkResolution, 33);
	EXPECT_EQ(v2->LODCount, 4);

	struct Clamp
	{
		uint32_t ChunkResolution, LodLevels;
		int32_t ExpectedChunk, ExpectedLevels;
	};
	// Each pair is held to its own range: 1000 comes down to 129 and 2 goes up to 3, 0 levels
	// become 1 and 9 become 6. The last case lies inside both ranges and passes unchanged.
	for (const Clamp& c : { Clamp{ 1000, 0, 129, 1 }, Clamp{ 2, 9, 3, 6 }, Clamp{ 17, 3, 17, 3 } })
	{
		const Ref<TerrainAsset> v3 = Read(Version3(c.ChunkResolution, c.LodLevels));
		ASSERT_TRUE(v3);
		EXPECT_EQ(v3->ChunkResolution, c.ExpectedChunk);
		EXPECT_EQ(v3->LODCount, c.ExpectedLevels);
	}

	// Six layers: the last two are read past, the shading values follow them.
	const Ref<TerrainAsset> six = Read(Version3(17, 3, 6));
	ASSERT_TRUE(six);
	EXPECT_EQ(six->LayerTextures[3], 103u);
	// Had the reader stopped after four layers, this would be read from the fifth layer's bytes
	// instead of the 0.5 behind the sixth.
	EXPECT_EQ(six->ShadingValueA, 0.5f);
	EXPECT_EQ(six->ChunkResolution, 17);

	// A later version reads as version 3; what it adds is ignored.
	std::string v9 = Version3(17, 3);
	// Byte 4 is the low byte of the version, right behind the four magic bytes, so the version
	// turns from 3 to 9.
	v9[4] = 9;
	v9 += "more";
	ASSERT_TRUE(Read(v9));
	EXPECT_EQ(Read(v9)->LODCount, 3);
}

TEST(TerrainFile, AFileEndingAfterItsHeaderKeepsTheNewValues)
{
	// Resolution 0 and no heights make the header the whole file. It is valid, and everything
	// after it keeps the value of a new asset.
	const Ref<TerrainAsset> bare = Read(TerrainBytes().Header(3, 0, {}).Bytes());
	ASSERT_TRUE(bare);
	EXPECT_EQ(bare->Resolution, 0u);
	EXPECT_TRUE(bare->Heights.empty());
	EXPECT_EQ(bare->SplatResolution, 0u) << "taken as 256 when the map is made";
	EXPECT_TRUE(bare->SplatData.empty());
	EXPECT_EQ(bare->LayerTextures[0], 0u);
	EXPECT_EQ(bare->LayerTiling[0], 32.0f);
	EXPECT_EQ(bare->ShadingValueB, 0.9f);
	EXPECT_EQ(bare->ChunkResolution, 33);
	// The size is settled only here: a resolution of 0 becomes 256 when the map is made, not while
	// reading.
	bare->UploadSplatmap();
	EXPECT_EQ(bare->SplatResolution, 256u);
}

TEST(TerrainFile, CountsTheFileCannotHoldFailBeforeAnythingIsReserved)
{
	// 0x40000000 heights of four bytes come to exactly 2^32 bytes, a size that wraps to 0 in
	// 32-bit arithmetic and would then pass a check against the file's length.
	EXPECT_FALSE(Read(TerrainBytes().Header(1, 2, FourHeights, 0x40000000).Bytes()));
	EXPECT_FALSE(Read(TerrainBytes().Header(2, 2, FourHeights).Words({ 65536, 0xFFFFFFF0 }).Bytes()));
	// Past the file but within a 4096 x 4096 map: the block is kept, filled with zeros; one more
	// byte is refused.
	EXPECT_FALSE(Read(TerrainBytes().Header(2, 2, FourHeights).Words({ 4096, 4096 * 4096 * 4 + 1 }).Bytes()));
	// The block claims 262144 bytes and the file holds four of them. The word 0x01020304 lies in
	// memory lowest byte first, so the bytes read are 4, 3, 2, 1 and then zeros.
	const Ref<TerrainAsset> cut = Read(TerrainBytes().Header(2, 2, FourHeights).Words({ 256, 256 * 256 * 4 }).Put(uint32_t(0x01020304)).Bytes());
	ASSERT_TRUE(cut);
	ASSERT_EQ(cut->SplatData.size(), 256u * 256u * 4u);
	EXPECT_EQ(cut->SplatData[0], 4);
	EXPECT_EQ(cut->SplatData[3], 1);
	EXPECT_EQ(cut->SplatData[4], 0);
	EXPECT_EQ(cut->SplatData.back(), 0);
	// Everything behind the magic is a valid version 3 file, so the changed magic alone causes the
	// refusal.
	EXPECT_FALSE(Read("ZVTX" + Version3(33, 4).substr(4)));
	// A layer count far beyond the file ends the list at the end of the file.
	const Ref<TerrainAsset> layers = Read(TerrainBytes().Header(2, 2, FourHeights).Splat(1, OneTexel).Layers(2).Bytes().substr(0, 16 + 16 + 12) + std::string(1, '\0'));
	EXPECT_TRUE(layers);
}

TEST(TerrainFile, EveryCutOfEveryFixtureLoadsOrFailsAsTheTableSays)
{
	struct Fixture
	{
		const char* Name;
		std::string Bytes;
		size_t SplatStart; // where the splat bytes begin (0: none)
		size_t SplatEnd;
	};
	// Offsets of the layout: the heights end at 24 + 16 = 40, and the two splat words put the
	// first splat byte at 48.
	const size_t header = 24, heights = 16;
	const size_t splatStart = header + heights + 8;
	const Fixture fixtures[] = {
		{ "v1", TerrainBytes().Header(1, 2, FourHeights).Bytes(), 0, 0 },
		{ "v2", TerrainBytes().Header(2, 2, FourHeights).Splat(1, OneTexel).Layers(4).Put(0.5f).Put(0.25f).Bytes(), splatStart, splatStart + 4 },
		{ "v3, six layers", Version3(17, 3, 6), splatStart, splatStart + 4 },
	};
	for (const Fixture& fixture : fixtures)
		for (size_t cut = 0; cut <= fixture.Bytes.size(); cut++)
		{
			SCOPED_TRACE(testing::Message() << fixture.Name << " cut at " << cut);
			const Ref<TerrainAsset> terrain = Read(fixture.Bytes.substr(0, cut));
			// A cut before byte 40 loses part of the header or the heights and fails. From 40 on
			// the file loads, whatever is missing behind it.
			ASSERT_EQ(bool(terrain), cut >= header + heights);
			if (!terrain)
				continue;
			EXPECT_EQ(terrain->Heights, FourHeights);
			// The uncut file holds all its values, so the checks for defaults below do not apply
			// to it. For v1 this leaves only the load result and the heights.
			if (cut == fixture.Bytes.size())
				continue;
			// Whatever the cut kept is as written, the rest keeps its new value.
			if (fixture.SplatStart && cut < fixture.SplatStart)
			{
				EXPECT_TRUE(terrain->SplatData.empty());
			}
			else if (fixture.SplatStart && cut < fixture.SplatEnd)
			{
				// A short splat block keeps the bytes it has; the missing ones are zero.
				std::vector<uint8_t> kept(OneTexel.size(), 0);
				// A cut at 50 keeps two of the four splat bytes, giving 9, 8, 0, 0. At 48 none are
				// left, but the block's size is known and it is all zeros.
				std::copy(OneTexel.begin(), OneTexel.begin() + (cut - fixture.SplatStart), kept.begin());
				EXPECT_EQ(terrain->SplatData, kept);
				EXPECT_EQ(terrain->LayerTextures[0], 0u);
				EXPECT_EQ(terrain->ShadingValueB, 0.9f);
			}
			// Tiling 3 is either the default 32 or the written 4, depending on whether the cut
			// comes after that layer. A half-read value would match neither.
			EXPECT_TRUE(terrain->LayerTiling[3] == 32.0f || terrain->LayerTiling[3] == 4.0f);
			EXPECT_TRUE(terrain->ChunkResolution == 33 || cut == fixture.Bytes.size());
		}

	// Words overwritten: a height count past the end fails, a huge layer count does not.
	std::string overwritten = Version3(17, 3);
	// Offset 20 is the height count, the last word of the header. The count becomes 0xFFFFFFFF
	// while the file stays as long as before.
	std::memset(overwritten.data() + 20, 0xFF, 4);
	EXPECT_FALSE(Read(overwritten));
	overwritten = Version3(17, 3);
	// The layer count follows the four splat bytes, at 52. The first layer behind it is intact and
	// must still be read.
	std::memset(overwritten.data() + splatStart + 4, 0xFF, 4);
	const Ref<TerrainAsset> huge = Read(overwritten);
	ASSERT_TRUE(huge);
	EXPECT_EQ(huge->LayerTextures[0], 100u);
}

TEST(TerrainFile, WritingAndReadingGivesBackEveryCarriedField)
{
	Ref<TerrainAsset> terrain = Ref<TerrainAsset>::Create();
	terrain->Resolution = 3;
	terrain->Size = 12.5f;
	terrain->HeightScale = 0.5f;
	// Nine heights for a resolution of 3, so the field sizes are consistent and the file reads
	// back in full.
	terrain->Heights = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	terrain->SplatResolution = 2;
	terrain->SplatData = std::vector<uint8_t>(16, 77);
	for (int i = 0; i < 4; i++)
	{
		terrain->LayerTextures[i] = AssetHandle(1000 + i);
		terrain->LayerTiling[i] = float(i) * 3.0f;
	}
	terrain->ShadingValueA = 0.125f;
	terrain->ShadingValueB = 0.75f;
	terrain->ChunkResolution = 65;
	terrain->LODCount = 2;
	const std::vector<uint8_t> bytes = WriteTerrainFile(*terrain);
	// The terms are header, nine heights, splat words, 2 x 2 texels, layer count, four layers,
	// shading values and chunk words, 152 bytes in all.
	EXPECT_EQ(bytes.size(), 24u + 36u + 8u + 16u + 4u + 48u + 8u + 8u);
	const Ref<TerrainAsset> read = ReadTerrainFile(bytes.data(), bytes.size());
	ASSERT_TRUE(read);
	EXPECT_EQ(read->Resolution, 3u);
	EXPECT_EQ(read->Size, 12.5f);
	EXPECT_EQ(read->HeightScale, 0.5f);
	EXPECT_EQ(read->Heights, terrain->Heights);
	EXPECT_EQ(read->SplatResolution, 2u);
	EXPECT_EQ(read->SplatData, terrain->SplatData);
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(read->LayerTextures[i], terrain->LayerTextures[i]);
		EXPECT_EQ(read->LayerTiling[i], terrain->LayerTiling[i]);
	}
	EXPECT_EQ(read->ShadingValueA, 0.125f);
	EXPECT_EQ(read->ShadingValueB, 0.75f);
	EXPECT_EQ(read->ChunkResolution, 65);
	EXPECT_EQ(read->LODCount, 2);
}

// Adds nothing to AssetTest. It only gives the tests that use the disk a suite of their own.
class TerrainLoaderTest : public AssetTest
{
};

TEST_F(TerrainLoaderTest, APackedTerrainIsCopiedToDiskAndTheCopyWinsOverALaterPack)
{
	const std::string first = Version3(17, 3);
	PackSpec spec;
	spec.Entries = { { "Terrains/hills.zvterrain", first } };
	WritePack("Game.zpk", spec);
	VFS::Get().MountPack("Game.zpk");
	const AssetMetadata record{ 31, AssetType::Terrain, "Terrains/hills.zvterrain", false, false };
	Ref<Asset> asset;
	ASSERT_TRUE(TerrainAssetSerializer().Load(record, asset));
	EXPECT_EQ(asset->Handle, 31u);
	EXPECT_EQ(asset.As<TerrainAsset>()->ChunkResolution, 17);
	EXPECT_EQ(FileSystem::ReadText("Terrains/hills.zvterrain"), first);

	VFS::Initialize();
	// The same path now holds a terrain with chunk resolution 65, so the value 17 read below
	// cannot come from this pack.
	spec.Entries = { { "Terrains/hills.zvterrain", Version3(65, 3) } };
	WritePack("Game2.zpk", spec);
	VFS::Get().MountPack("Game2.zpk");
	Ref<Asset> again;
	ASSERT_TRUE(TerrainAssetSerializer().Load(record, again));
	EXPECT_EQ(again.As<TerrainAsset>()->ChunkResolution, 17) << "the copy on disk is read";

	const AssetMetadata missing{ 32, AssetType::Terrain, "Terrains/none.zvterrain", false, false };
	// The reference holds the first asset beforehand, so the comparison shows that a failed load
	// does not clear or replace it.
	Ref<Asset> untouched = asset;
	EXPECT_FALSE(TerrainAssetSerializer().Load(missing, untouched));
	EXPECT_EQ(untouched.Raw(), asset.Raw());
}

TEST_F(TerrainLoaderTest, AFileOnDiskLoadsAsItsBytesDo)
{
	const std::string whole = Version3(17, 3);
	const AssetMetadata record{ 33, AssetType::Terrain, "cut.zvterrain", false, false };
	// Empty, inside the header, inside the heights, after them, inside the splat bytes, whole.
	for (size_t cut : { size_t(0), size_t(10), size_t(30), size_t(40), size_t(50), whole.size() })
	{
		SCOPED_TRACE(testing::Message() << "cut at " << cut);
		const std::string bytes = whole.substr(0, cut);
		ASSERT_TRUE(FileSystem::WriteReplacing("cut.zvterrain", bytes));
		Ref<Asset> asset;
		const bool loaded = TerrainAssetSerializer().Load(record, asset);
		// Reading the same bytes from memory sets the expectation, so the two ways of reading must
		// agree on which cuts load: here those from 40 on.
		ASSERT_EQ(loaded, bool(Read(bytes)));
		if (!loaded)
			continue;
		const Ref<TerrainAsset> terrain = asset.As<TerrainAsset>();
		EXPECT_EQ(terrain->Heights, FourHeights);
		// Else the read from the file copies across cache lines, markedly slower.
		EXPECT_EQ(reinterpret_cast<uintptr_t>(terrain->Heights.data()) % 64, TerrainFileHeightsOffset) << "the heights sit in their line as in the file";
		EXPECT_EQ(terrain->SplatData, Read(bytes)->SplatData);
		// The chunk words are the last eight bytes, so only the whole file has them and the cuts
		// at 40 and 50 keep 33.
		EXPECT_EQ(terrain->ChunkResolution, cut == whole.size() ? 17 : 33);
	}
}

}
