/*
 * Checks the binary mesh cache from both sides. Small caches are assembled field by field to reach
 * older versions, odd counts and bad references, while a full source is written and read back for
 * the round trip. A cache holds a header, vertices, indices and submeshes, followed by a bone
 * section and a node section in the versions that have them. The damage tests start from a valid
 * file, change or cut it, and expect null rather than a partly filled mesh.
 */
#include "MeshTestSupport.h"

#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include "Content/Animation.h"
#include "Content/BuiltInMeshes.h"
#include "Content/MeshCache.h"
#include "Utils/BinaryReader.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Zelvane::Testing {

namespace {
	// Builds cache bytes field by field, as an older or damaged writer would have left them.
	struct CacheBytes
	{
		// Has to be declared before Writer, which is built on it, because members are initialised
		// in the order of their declaration.
		std::vector<uint8_t> Bytes;
		BinaryWriter Writer{ Bytes };

		// Writes the 20-byte header: four bytes of magic, the version and three counts. The counts
		// are not compared with what is added later, so a test can make them disagree with the
		// content.
		CacheBytes(uint32_t version, uint32_t vertices, uint32_t indices, uint32_t submeshes)
		{
			Writer.WriteBytes("ZMVS", 4);
			for (uint32_t value : { version, vertices, indices, submeshes })
				Writer.Write(value);
		}
		void Vertex(const glm::vec3& position, bool withLightmapUV)
		{
			// The first 11 floats make the 44-byte vertex of the older versions. The last two,
			// read back as TexCoord1, bring it to 52. All the fractions are powers of two, so they
			// compare exactly.
			const float fields[13] = { position.x, position.y, position.z, 0, 0, 1, 1, 0, 0, 0.5f, 0.25f, 0.125f, 0.0625f };
			Writer.WriteBytes(fields, withLightmapUV ? 52 : 44);
		}
		void Submesh(uint32_t baseVertex, uint32_t baseIndex, uint32_t count, const std::string& name)
		{
			for (uint32_t value : { baseVertex, baseIndex, count, 0u })
				Writer.Write(value);
			Writer.Write(glm::mat4(1.0f));
			Writer.WriteString(name);
		}
		void U32(uint32_t value) { Writer.Write(value); }
	};

	// Ends after the submeshes. Versions 1 and below are then complete; version 2 still needs a
	// bone count, and version 4 a bone count and a node count, which the caller adds.
	CacheBytes Triangle(uint32_t version, uint32_t submeshes = 1)
	{
		CacheBytes cache(version, 3, 3, submeshes);
		for (glm::vec3 p : { glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0) })
			cache.Vertex(p, version >= 3);
		for (uint32_t i : { 0u, 1u, 2u })
			cache.U32(i);
		if (submeshes)
			cache.Submesh(0, 0, 3, "Tri");
		return cache;
	}

	Ref<MeshSource> Read(const std::vector<uint8_t>& bytes) { return ReadMeshCache(bytes.data(), bytes.size(), "test.zvmesh"); }

	// A skinned source with every section filled: two submeshes, bones, influences, a clip, nodes.
	Ref<MeshSource> RichSource()
	{
		Ref<MeshSource> bar = CreateSkinnedBarMeshSource();
		std::vector<Submesh> submeshes = bar->Submeshes;
		// The translation gives the round trip a transform that is not the identity.
		submeshes.push_back(SubmeshOver(0, 6, 6, glm::translate(glm::mat4(1.0f), { 1, 2, 3 })));
		Ref<MeshSource> source = CreateMeshSource(bar->Vertices, bar->Indices, submeshes);
		// Child lists its submeshes as 1, 0, so a reader or writer that sorted them would be
		// caught.
		source->Nodes = { MeshNode{ "Root", -1, glm::mat4(1.0f), { 0 } }, MeshNode{ "Child", 0, glm::translate(glm::mat4(1.0f), { 0, 1, 0 }), { 1, 0 } } };
		source->SetSkeleton(bar->Skeleton, bar->BoneInfluences);
		source->SetAnimations(bar->Animations);
		return source;
	}

	std::vector<uint8_t> FileBytes(const std::string& path)
	{
		std::ifstream file(path, std::ios::binary);
		return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
	}

	class MeshCacheFile : public ScratchFolderTest {};
}

TEST(MeshCache, Version1TriangleHasNoLightmapUVsAndKeepsItsSubmeshName)
{
	Ref<MeshSource> source = Read(Triangle(1).Bytes);
	ASSERT_TRUE(source);
	ASSERT_EQ(source->Vertices.size(), 3u);
	for (const MeshVertex& vertex : source->Vertices)
	{
		// Version 1 stores no second UV set, so the reader has to fill it with zeros.
		EXPECT_EQ(vertex.TexCoord1, glm::vec2(0.0f));
		EXPECT_EQ(vertex.TexCoord, glm::vec2(0.5f, 0.25f));
	}
	EXPECT_EQ(source->Vertices[1].Position, glm::vec3(1, 0, 0));
	EXPECT_EQ(source->Indices, (std::vector<uint32_t>{ 0, 1, 2 }));
	ASSERT_EQ(source->Submeshes.size(), 1u);
	EXPECT_EQ(source->Submeshes[0].Name, "Tri");
	EXPECT_TRUE(source->Skeleton.Bones.empty());
	// The cache bytes hold no bounds; these follow from the three vertex positions.
	EXPECT_EQ(source->BoundsMax, glm::vec3(1, 1, 0));
}

TEST(MeshCache, VersionsBelowOneAndAboveFourReadAsTheNearestOne)
{
	// Version 0 is read as 1, so nothing has to follow the submesh.
	EXPECT_TRUE(Read(Triangle(0).Bytes));
	// Version 9 is read as 4, so it needs the longer vertices and both counts at the end.
	CacheBytes v9 = Triangle(9);
	v9.U32(0); // bones
	v9.U32(0); // nodes
	Ref<MeshSource> source = Read(v9.Bytes);
	ASSERT_TRUE(source);
	EXPECT_EQ(source->Vertices[0].TexCoord1, glm::vec2(0.125f, 0.0625f));
}

TEST(MeshCache, ZeroSubmeshesGetTheDefaultMeshAndStoredLightmapUVsStay)
{
	CacheBytes cache = Triangle(4, 0);
	cache.U32(0);
	cache.U32(0);
	Ref<MeshSource> source = Read(cache.Bytes);
	ASSERT_TRUE(source);
	ASSERT_EQ(source->Submeshes.size(), 1u);
	// With no submesh stored, the reader adds one named Mesh that covers all three indices.
	EXPECT_EQ(source->Submeshes[0].Name, "Mesh");
	EXPECT_EQ(source->Submeshes[0].IndexCount, 3u);
	for (const MeshVertex& vertex : source->Vertices)
		EXPECT_EQ(vertex.TexCoord1, glm::vec2(0.125f, 0.0625f));
}

TEST(MeshCache, ZeroBonesEndTheSkeletonSectionAtTheCount)
{
	CacheBytes v2 = Triangle(2);
	v2.U32(0);
	EXPECT_TRUE(Read(v2.Bytes));
	v2.U32(0); // one field too many for version 2 is not read
	EXPECT_TRUE(Read(v2.Bytes));

	CacheBytes v4 = Triangle(4);
	v4.U32(0); // bones
	// This word comes straight after the bone count. If the reader expected influence or clip
	// counts despite zero bones, it would take this 1 for one of them and lose its place.
	v4.U32(1); // one node
	v4.Writer.WriteString("N");
	v4.Writer.Write(int32_t(-1));
	v4.Writer.Write(glm::mat4(1.0f));
	// The node lists one submesh, and the next word is its index, 0.
	v4.U32(1);
	v4.U32(0);
	Ref<MeshSource> source = Read(v4.Bytes);
	ASSERT_TRUE(source);
	ASSERT_EQ(source->Nodes.size(), 1u);
	EXPECT_EQ(source->Nodes[0].Name, "N");
	EXPECT_EQ(source->Nodes[0].SubmeshIndices, (std::vector<uint32_t>{ 0 }));
}

TEST(MeshCache, WrongInfluenceCountKeepsTheSkinButMakesNoSkinnedBuffer)
{
	CacheBytes cache = Triangle(4);
	cache.U32(1);                      // one bone
	cache.Writer.Write(glm::mat4(1.0f));
	cache.Writer.WriteString("Root");
	cache.Writer.Write(int32_t(-1));
	cache.Writer.Write(glm::mat4(1.0f));
	cache.Writer.Write(glm::mat4(1.0f));
	cache.U32(2);                      // two influences for three vertices
	cache.Writer.Write(BoneInfluence{});
	// Bone 0 has the full weight; the unused slots hold -1 and weight 0.
	cache.Writer.Write(BoneInfluence{ { 0, -1, -1, -1 }, { 1, 0, 0, 0 } });
	cache.U32(0);                      // clips
	cache.U32(0);                      // nodes
	Ref<MeshSource> source = Read(cache.Bytes);
	ASSERT_TRUE(source);
	ASSERT_EQ(source->Skeleton.Bones.size(), 1u);
	EXPECT_EQ(source->Skeleton.BoneIndexByName.at("Root"), 0);
	ASSERT_EQ(source->BoneInfluences.size(), 2u);
	EXPECT_EQ(source->BoneInfluences[1].BoneIDs[0], 0);
	// Skinning needs one influence for each vertex, and two cannot serve three. The mesh still
	// loads, with its bones and influences as stored.
	EXPECT_FALSE(source->SkinnedVertexBuffer);
}

TEST(MeshCache, WrongMagicGivesNull)
{
	CacheBytes cache = Triangle(1);
	cache.Bytes[0] = 'X';
	EXPECT_FALSE(Read(cache.Bytes));
}

TEST_F(MeshCacheFile, RoundTripKeepsEverySection)
{
	Ref<MeshSource> source = RichSource();
	ASSERT_TRUE(source->WriteCache("hero.zvmesh"));
	Ref<MeshSource> back = LoadMeshCacheFile("hero.zvmesh");
	ASSERT_TRUE(back);
	ASSERT_EQ(back->Vertices.size(), source->Vertices.size());
	// Comparing memory asks for the same bits in each field, which is stricter than comparing
	// floats, where 0 and -0 are equal.
	EXPECT_EQ(std::memcmp(back->Vertices.data(), source->Vertices.data(), source->Vertices.size() * sizeof(MeshVertex)), 0);
	EXPECT_EQ(back->Indices, source->Indices);
	ASSERT_EQ(back->Submeshes.size(), 2u);
	for (size_t i = 0; i < 2; i++)
	{
		EXPECT_EQ(back->Submeshes[i].Name, source->Submeshes[i].Name);
		EXPECT_EQ(back->Submeshes[i].BaseIndex, source->Submeshes[i].BaseIndex);
		EXPECT_EQ(back->Submeshes[i].IndexCount, source->Submeshes[i].IndexCount);
		EXPECT_EQ(back->Submeshes[i].Transform, source->Submeshes[i].Transform);
	}
	EXPECT_TRUE(back->TransformedBounds);
	ASSERT_EQ(back->Skeleton.Bones.size(), 2u);
	EXPECT_EQ(back->Skeleton.Bones[1].Name, "Upper");
	EXPECT_EQ(back->Skeleton.Bones[1].LocalBindTransform, source->Skeleton.Bones[1].LocalBindTransform);
	EXPECT_EQ(back->Skeleton.BoneIndexByName.at("Upper"), 1);
	ASSERT_EQ(back->BoneInfluences.size(), source->BoneInfluences.size());
	EXPECT_EQ(std::memcmp(back->BoneInfluences.data(), source->BoneInfluences.data(), source->BoneInfluences.size() * sizeof(BoneInfluence)), 0);
	ASSERT_EQ(back->Animations.size(), 1u);
	const Animation& clip = *back->Animations[0];
	const Animation& original = *source->Animations[0];
	EXPECT_EQ(clip.Name, "Wave");
	EXPECT_EQ(clip.Duration, original.Duration);
	ASSERT_EQ(clip.Channels.size(), 1u);
	// A fatal check, because the comparison below reads three keys and would run past a shorter
	// list.
	ASSERT_EQ(clip.Channels[0].RotationKeys.size(), 3u);
	EXPECT_EQ(std::memcmp(clip.Channels[0].RotationKeys.data(), original.Channels[0].RotationKeys.data(), 3 * sizeof(QuatKey)), 0);
	EXPECT_EQ(clip.ChannelIndexByName.at("Upper"), 0);
	ASSERT_EQ(back->Nodes.size(), 2u);
	EXPECT_EQ(back->Nodes[1].Name, "Child");
	EXPECT_EQ(back->Nodes[1].ParentIndex, 0);
	EXPECT_EQ(back->Nodes[1].SubmeshIndices, (std::vector<uint32_t>{ 1, 0 }));

	// Written again, the bytes are the same.
	ASSERT_TRUE(back->WriteCache("again.zvmesh"));
	// Equal files also cover stored fields that the checks above do not look at one by one.
	EXPECT_EQ(FileBytes("again.zvmesh"), FileBytes("hero.zvmesh"));
}

TEST_F(MeshCacheFile, SourceWithoutBonesLosesItsClips)
{
	Ref<MeshSource> source = CreatePlaneMeshSource(1.0f);
	// Clips are stored in the bone section, and a bone count of 0 ends that section, so this one
	// never reaches the file.
	source->SetAnimations({ Ref<Animation>::Create("Idle", 1.0f, 30.0f, std::vector<AnimationChannel>{}) });
	ASSERT_TRUE(source->WriteCache("plane.zvmesh"));
	Ref<MeshSource> back = LoadMeshCacheFile("plane.zvmesh");
	ASSERT_TRUE(back);
	EXPECT_TRUE(back->Animations.empty());
	EXPECT_FALSE(LoadMeshCacheFile("missing.zvmesh"));
}

TEST_F(MeshCacheFile, CutAnywhereOrWithCountsOverwrittenGivesNull)
{
	ASSERT_TRUE(RichSource()->WriteCache("rich.zvmesh"));
	const std::vector<uint8_t> bytes = FileBytes("rich.zvmesh");
	// Shows that the undamaged bytes load, so that a null further down can only come from the
	// damage.
	ASSERT_TRUE(Read(bytes));
	// Each shorter length has to fail, from 0 to one byte less than the whole, so no section may
	// be treated as optional when the data runs out.
	for (size_t cut = 0; cut < bytes.size(); cut++)
		ASSERT_FALSE(ReadMeshCache(bytes.data(), cut, "rich.zvmesh")) << "cut at " << cut;

	// A word of 0xFF bytes over each count or length of the header and first records asks for
	// far more than the file holds; none of them may allocate it or read past the end.
	for (size_t offset = 8; offset + 4 <= bytes.size(); offset += 4)
	{
		// The loop starts after the magic and the version. Its results are ignored, since the same
		// word over a float may still leave a readable mesh; what counts is that each read
		// returns.
		std::vector<uint8_t> damaged = bytes;
		std::memset(damaged.data() + offset, 0xFF, 4);
		(void)Read(damaged);
	}
	std::vector<uint8_t> huge = bytes;
	std::memset(huge.data() + 8, 0xFF, 4); // vertex count
	EXPECT_FALSE(Read(huge));
}

TEST_F(MeshCacheFile, ABoneWhoseParentIsNotEarlierGivesNull)
{
	ASSERT_TRUE(RichSource()->WriteCache("rich.zvmesh"));
	const std::vector<uint8_t> bytes = FileBytes("rich.zvmesh");
	ASSERT_TRUE(Read(bytes));
	// The second bone's parent word follows its name.
	const char name[] = "Upper";
	// Searches for the five letters without the closing zero. The clip has a channel named Upper
	// too, but the bones are stored ahead of the clips, so the first match is the bone.
	const auto found = std::search(bytes.begin(), bytes.end(), name, name + 5);
	ASSERT_NE(found, bytes.end());
	const size_t parentAt = size_t(found - bytes.begin()) + 5;
	int32_t parent = 0;
	std::memcpy(&parent, bytes.data() + parentAt, 4);
	// Finding the expected parent 0 here confirms that the offset points at the parent word before
	// it is overwritten.
	ASSERT_EQ(parent, 0);
	// The bone has index 1 and its parent must have a lower one. The values are the bone itself,
	// one past the last bone, and the largest signed number.
	for (int32_t overwritten : { 1, 2, 0x7FFFFFFF })
	{
		std::vector<uint8_t> damaged = bytes;
		std::memcpy(damaged.data() + parentAt, &overwritten, 4);
		EXPECT_FALSE(Read(damaged)) << overwritten;
	}
}

TEST_F(MeshCacheFile, UnwritablePathReportsFailureAndLeavesNoFile)
{
	Ref<MeshSource> source = CreatePlaneMeshSource(1.0f);
	EXPECT_FALSE(source->WriteCache("no/such/folder/plane.zvmesh"));
	// A folder that already has the target's name blocks the write in another way, and it has to
	// survive the attempt.
	std::filesystem::create_directory("taken.zvmesh");
	EXPECT_FALSE(source->WriteCache("taken.zvmesh"));
	EXPECT_TRUE(std::filesystem::is_directory("taken.zvmesh"));
	// Counting all regular files, not just the target, also catches a temporary file left behind.
	size_t files = 0;
	for (const auto& entry : std::filesystem::directory_iterator("."))
		files += entry.is_regular_file() ? 1 : 0;
	EXPECT_EQ(files, 0u);
}

}

namespace Zelvane::Testing {

// The renderer draws ranges and indices as stored, so one past its list refuses the file with an
// error that names it: an index overwritten, a range that runs past the end, one whose end only
// wraps round in 32 bits.
TEST(MeshCache, RangesAndIndicesPastTheirListsAreRefused)
{
	struct Case { uint32_t Index2; uint32_t BaseIndex; uint32_t IndexCount; std::string Message; };
	// The header promises 3 vertices and 3 indices. In the fourth row 2 + 4294967295 is
	// 4294967297, but in 32 bits it wraps to 1 and would pass as an end within the list, so the
	// sum has to be made in a wider type.
	const Case cases[] = {
		{ 3, 0, 3, "Mesh cache 'bad.zvmesh' is refused: index 2 names vertex 3 of 3" },
		{ 0xFFFFFFFF, 0, 3, "Mesh cache 'bad.zvmesh' is refused: index 2 names vertex 4294967295 of 3" },
		{ 2, 1, 3, "Mesh cache 'bad.zvmesh' is refused: submesh 0 takes indices 1 to 4 of 3" },
		{ 2, 2, 0xFFFFFFFF, "Mesh cache 'bad.zvmesh' is refused: submesh 0 takes indices 2 to 4294967297 of 3" },
		{ 2, 3, 0, "" }, // an empty range at the end is whole
	};
	for (const Case& c : cases)
	{
		CacheBytes cache(4, 3, 3, 1);
		for (glm::vec3 p : { glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0) })
			cache.Vertex(p, true);
		for (uint32_t i : { 0u, 1u, c.Index2 })
			cache.U32(i);
		cache.Submesh(0, c.BaseIndex, c.IndexCount, "Tri");
		cache.U32(0); // bones
		cache.U32(0); // nodes
		LogCapture core(Log::GetCoreLogger());
		Ref<MeshSource> source = ReadMeshCache(cache.Bytes.data(), cache.Bytes.size(), "bad.zvmesh");
		EXPECT_EQ(bool(source), c.Message.empty()) << c.Message;
		// The whole log is compared: a refused cache gives its one line, an accepted one gives
		// none.
		EXPECT_EQ(core.Lines(), c.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{ c.Message });
	}

	// The same through the file loader, named by its path.
	CacheBytes file = Triangle(2);
	// The header takes 20 bytes, three version 2 vertices 3 * 44 = 132, and the first two indices
	// 8, so the third index starts at byte 160. Only its lowest byte changes, which turns 2 into
	// 7.
	file.Bytes[20 + 3 * 44 + 8] = 7; // the third index
	// Version 2 expects a bone count. Without it the cache would also be cut short, and the
	// failure could have a second cause.
	file.U32(0);
	// The stream is a temporary that closes at the end of this statement, so the bytes are in the
	// file before it is loaded.
	std::ofstream("bad-file.zvmesh", std::ios::binary).write(reinterpret_cast<const char*>(file.Bytes.data()), std::streamsize(file.Bytes.size()));
	LogCapture core(Log::GetCoreLogger());
	EXPECT_FALSE(LoadMeshCacheFile("bad-file.zvmesh"));
	EXPECT_TRUE(core.Contains("Mesh cache 'bad-file.zvmesh' is refused: index 2 names vertex 7 of 3"));
}

}
