// libFuzzer target for what model and terrain imports read. ZELVANE_FUZZ_READER picks it:
//   terrain   the bytes as a terrain file, read from memory and from the disk (both must agree,
//             and what reads must write and read back the same)
//   settings  the bytes as a model's ".import" file
//   scene     the bytes decoded into a small Assimp scene (any counts, indices and values) for the
//             three mesh builders and the clip converter; whatever they build must be drawable as
//             stored, and its clips must sample on its skeleton

#include "AssetManager/TerrainAssetSerializer.h"
#include "Content/Animation.h"
#include "Content/ModelImport/AnimationImporter.h"
#include "Content/ModelImport/MeshImporter.h"
#include "Content/TerrainAsset.h"
#include "OS/FileSystem.h"

#include <assimp/scene.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace Zelvane;

namespace {

// One reader serves the whole process; it is chosen once at start-up and not by the input bytes.
enum class Reader { Terrain, Settings, Scene };
const std::map<std::string, Reader> s_Readers = { { "terrain", Reader::Terrain }, { "settings", Reader::Settings }, { "scene", Reader::Scene } };
Reader s_Reader = Reader::Terrain;
// Scratch folder of this process. It must be set before the first input, as the terrain and
// settings readers write their files here.
std::filesystem::path s_Folder;

// Aborts so that libFuzzer records the input as a crash. Unlike assert, it stays active when
// NDEBUG is defined.
void Check(bool condition, const char* what)
{
	if (!condition)
	{
		std::fprintf(stderr, "invariant broken: %s\n", what);
		std::abort();
	}
}

bool SameBytes(const void* a, const void* b, size_t size)
{
	// An empty vector may hand out a null pointer, which memcmp must not be given even for zero
	// bytes.
	return size == 0 || std::memcmp(a, b, size) == 0;
}

// Field by field, floats by their bits (a file may hold NaN).
bool SameTerrain(const TerrainAsset& a, const TerrainAsset& b)
{
	// The height counts are compared before the height bytes, so the length taken from a is also
	// valid for b.
	return a.Resolution == b.Resolution && SameBytes(&a.Size, &b.Size, sizeof(float)) && SameBytes(&a.HeightScale, &b.HeightScale, sizeof(float))
		&& a.Heights.size() == b.Heights.size() && SameBytes(a.Heights.data(), b.Heights.data(), a.Heights.size() * sizeof(float))
		&& a.SplatResolution == b.SplatResolution && a.SplatData == b.SplatData && a.ChunkResolution == b.ChunkResolution
		&& a.LODCount == b.LODCount && SameBytes(a.LayerTextures, b.LayerTextures, sizeof(a.LayerTextures))
		&& SameBytes(a.LayerTiling, b.LayerTiling, sizeof(a.LayerTiling)) && SameBytes(&a.ShadingValueA, &b.ShadingValueA, sizeof(float))
		&& SameBytes(&a.ShadingValueB, &b.ShadingValueB, sizeof(float));
}

bool WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size)
{
	return FileSystem::WriteReplacing(path, std::string_view(reinterpret_cast<const char*>(data), size));
}

// Reads the same bytes by both routes, then sends the terrain through the writer and back. The
// written bytes may differ from the input; only the terrains are compared.
void FuzzTerrain(const uint8_t* data, size_t size)
{
	const Ref<TerrainAsset> fromMemory = ReadTerrainFile(data, size);
	const std::filesystem::path path = s_Folder / "fuzz.zvterrain";
	Check(WriteFile(path, data, size), "the scratch file is written");
	const Ref<TerrainAsset> fromDisk = ReadTerrainFile(path.string());
	// Must come before the early return: one null and one terrain is a failure, while two nulls
	// are a valid refusal.
	Check(bool(fromMemory) == bool(fromDisk), "the disk and memory reads agree on failure");
	if (!fromMemory)
		return;
	Check(SameTerrain(*fromMemory, *fromDisk), "the disk and memory reads give the same terrain");
	// A resolution claimed by the file must be backed by its bytes. An input of 400 bytes can give
	// at most 100 heights.
	Check(fromMemory->Heights.size() <= size / sizeof(float), "no more heights than the file holds");

	const std::vector<uint8_t> written = WriteTerrainFile(*fromMemory);
	const Ref<TerrainAsset> again = ReadTerrainFile(written.data(), written.size());
	// The null test comes first, so a failed second read is reported by Check instead of being
	// dereferenced.
	Check(again && SameTerrain(*fromMemory, *again), "a terrain read back after writing is the same");
	// What the player asks of a loaded terrain before its chunks are built.
	fromMemory->SampleHeight(0.0f, 0.0f);
}

// Any bytes are acceptable settings here. The check is that two loads of one file agree, which
// would fail if a result depended on uninitialised memory.
void FuzzSettings(const uint8_t* data, size_t size)
{
	const std::filesystem::path model = s_Folder / "model.obj";
	// The settings path is the model path with ".import" added, giving "model.obj.import". The
	// model file itself is not written.
	Check(WriteFile(model.string() + ".import", data, size), "the scratch file is written");
	const MeshImportSettings first = LoadMeshImportSettings(model);
	const MeshImportSettings second = LoadMeshImportSettings(model);
	// The scale is compared by its bits, because a NaN would not equal itself.
	Check(SameBytes(&first.Scale, &second.Scale, sizeof(float)) && first.PreserveHierarchy == second.PreserveHierarchy
			&& first.BakeAxisConversion == second.BakeAxisConversion,
		"the same file gives the same settings");
}

// Reads the scene's parts from the bytes; past their end every read is 0.
class Decoder
{
public:
	// Keeps a pointer and not a copy, so the bytes must outlive the decoder.
	Decoder(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

	// Returning 0 at the end lets a short input still decode to a complete scene, with the
	// remaining counts zero.
	uint8_t U8() { return m_At < m_Size ? m_Data[m_At++] : 0; }
	// Lowest byte first, so the bytes 01 02 00 00 give 513 on any host.
	uint32_t U32()
	{
		uint32_t value = 0;
		for (int i = 0; i < 4; i++)
			value |= uint32_t(U8()) << (8 * i);
		return value;
	}
	// Small steps mostly; 0xFF brings in any float (NaN, infinities, huge).
	float Float()
	{
		// Other bytes are signed eighths: 0x08 gives 1, 0x80 gives -16 and 0x7F gives 15.875.
		// Small values like these collide often, which produces degenerate triangles and equal key
		// times.
		const uint8_t byte = U8();
		if (byte != 0xFF)
			return float(int8_t(byte)) * 0.125f;
		const uint32_t bits = U32();
		float value;
		std::memcpy(&value, &bits, sizeof(value));
		return value;
	}
	// An index near the list mostly; 0xFF brings in any.
	uint32_t Index() { const uint8_t byte = U8(); return byte != 0xFF ? byte : U32(); }
	// A pool of five makes nodes, bones and channels share names often. Random strings would
	// hardly ever match, and the name lookups would go untested.
	aiString Name()
	{
		static const char* const names[] = { "Root", "Arm", "Hand", "Body", "" };
		return aiString(std::string(names[U8() % 5]));
	}
	// x and y are read in their own declarations because the order in which function arguments are
	// evaluated is not fixed. Reading all three in the call could swap the components between
	// compilers.
	aiVector3D Vector() { const float x = Float(), y = Float(); return aiVector3D(x, y, Float()); }
	aiMatrix4x4 Matrix()
	{
		// Assimp's default matrix is the identity, so an even byte costs one byte of input and
		// leaves the transform neutral.
		aiMatrix4x4 matrix;
		if (U8() & 1)
			for (unsigned int r = 0; r < 4; r++)
				for (unsigned int c = 0; c < 4; c++)
					matrix[r][c] = Float();
		return matrix;
	}

private:
	const uint8_t* m_Data;
	size_t m_Size;
	size_t m_At = 0;
};

// Null for no values, as Assimp leaves empty lists: its destructors free only lists with a count.
template<typename T>
T* NewArray(unsigned int count)
{
	return count ? new T[count] : nullptr;
}

// Calls the given decoder method once per element, in order. A count of zero uses up no input and
// gives null.
template<typename T>
T* FillArray(unsigned int count, Decoder& in, T (Decoder::*read)())
{
	T* values = NewArray<T>(count);
	for (unsigned int i = 0; i < count; i++)
		values[i] = (in.*read)();
	return values;
}

// Allocates with new and new[] because the Assimp destructors release these arrays. The caller's
// scene becomes the owner.
aiMesh* DecodeMesh(Decoder& in)
{
	auto* mesh = new aiMesh();
	mesh->mName = in.Name();
	// May be any number, while the decoded scene has no materials at all.
	mesh->mMaterialIndex = in.Index();
	mesh->mNumVertices = in.U8() % 33;
	// One bit per optional stream: 1 for normals, 2 for tangents with bitangents, 4 and 8 for the
	// two texture coordinate sets. Tangents may therefore come without normals.
	const uint8_t parts = in.U8();
	mesh->mVertices = FillArray(mesh->mNumVertices, in, &Decoder::Vector);
	if (parts & 1)
		mesh->mNormals = FillArray(mesh->mNumVertices, in, &Decoder::Vector);
	if (parts & 2)
	{
		mesh->mTangents = FillArray(mesh->mNumVertices, in, &Decoder::Vector);
		mesh->mBitangents = FillArray(mesh->mNumVertices, in, &Decoder::Vector);
	}
	for (unsigned int set = 0; set < 2; set++)
		if (parts & (4 << set))
		{
			mesh->mTextureCoords[set] = FillArray(mesh->mNumVertices, in, &Decoder::Vector);
			mesh->mNumUVComponents[set] = 2;
		}

	mesh->mNumFaces = in.U8() % 33;
	mesh->mFaces = NewArray<aiFace>(mesh->mNumFaces);
	for (unsigned int f = 0; f < mesh->mNumFaces; f++)
	{
		aiFace& face = mesh->mFaces[f];
		// From 0 to 4 corners, so empty faces, points, lines and quads reach the builders beside
		// triangles. The indices may lie past the vertex list.
		face.mNumIndices = in.U8() % 5;
		face.mIndices = FillArray(face.mNumIndices, in, &Decoder::Index);
	}

	mesh->mNumBones = in.U8() % 5;
	// Zero bones leaves the pointer null, matching the empty lists elsewhere in the scene.
	if (mesh->mNumBones)
	{
		mesh->mBones = new aiBone*[mesh->mNumBones];
		for (unsigned int b = 0; b < mesh->mNumBones; b++)
		{
			auto* bone = new aiBone();
			bone->mName = in.Name();
			bone->mOffsetMatrix = in.Matrix();
			bone->mNumWeights = in.U8() % 9;
			bone->mWeights = NewArray<aiVertexWeight>(bone->mNumWeights);
			for (unsigned int w = 0; w < bone->mNumWeights; w++)
			{
				// The vertex may not exist, and a weight may be negative or NaN. The influences
				// built from these are checked in FuzzScene.
				bone->mWeights[w].mVertexId = in.Index();
				bone->mWeights[w].mWeight = in.Float();
			}
			mesh->mBones[b] = bone;
		}
	}
	return mesh;
}

// Depth-first, at most 32 nodes and 8 levels.
aiNode* DecodeNode(Decoder& in, unsigned int depth, unsigned int& budget)
{
	auto* node = new aiNode();
	// The budget is shared by reference across the whole tree and is spent before the children are
	// read. The loop tests it before each call, so it cannot wrap below zero.
	budget--;
	node->mName = in.Name();
	node->mTransformation = in.Matrix();
	node->mNumMeshes = in.U8() % 3;
	node->mMeshes = FillArray(node->mNumMeshes, in, &Decoder::Index);
	// At depth 8 no count byte is read, which ends the recursion however many bytes remain.
	const unsigned int children = depth < 8 ? in.U8() % 4 : 0;
	std::vector<aiNode*> made;
	for (unsigned int c = 0; c < children && budget > 0; c++)
		made.push_back(DecodeNode(in, depth + 1, budget));
	// addChildren copies the pointers into the node's own array and sets their parent, so the
	// vector may go out of scope.
	if (!made.empty())
		node->addChildren(unsigned(made.size()), made.data());
	return node;
}

aiVectorKey VectorKey(Decoder& in)
{
	// The time is read in its own statement to keep it ahead of the vector in the input.
	const double time = in.Float();
	return aiVectorKey(time, in.Vector());
}

// The three key lists have separate lengths from 0 to 4, and their times are not sorted, so a
// channel may have rotations only, or keys that run backwards.
aiNodeAnim* DecodeChannel(Decoder& in)
{
	auto* channel = new aiNodeAnim();
	channel->mNodeName = in.Name();
	channel->mNumPositionKeys = in.U8() % 5;
	channel->mPositionKeys = NewArray<aiVectorKey>(channel->mNumPositionKeys);
	for (unsigned int k = 0; k < channel->mNumPositionKeys; k++)
		channel->mPositionKeys[k] = VectorKey(in);
	channel->mNumRotationKeys = in.U8() % 5;
	channel->mRotationKeys = NewArray<aiQuatKey>(channel->mNumRotationKeys);
	for (unsigned int k = 0; k < channel->mNumRotationKeys; k++)
	{
		channel->mRotationKeys[k].mTime = in.Float();
		// w, x and y are read first and z in the call, which fixes the order. The quaternion is
		// not normalised and may be all zeros.
		const float w = in.Float(), x = in.Float(), y = in.Float();
		channel->mRotationKeys[k].mValue = aiQuaternion(w, x, y, in.Float());
	}
	channel->mNumScalingKeys = in.U8() % 5;
	channel->mScalingKeys = NewArray<aiVectorKey>(channel->mNumScalingKeys);
	for (unsigned int k = 0; k < channel->mNumScalingKeys; k++)
		channel->mScalingKeys[k] = VectorKey(in);
	return channel;
}

// Layout: mesh count, meshes, the node tree, clip count, clips.
std::unique_ptr<aiScene> DecodeScene(const uint8_t* data, size_t size)
{
	// All parts draw from this one decoder, so changing the order or number of reads gives
	// existing corpus files a different meaning.
	Decoder in(data, size);
	auto scene = std::make_unique<aiScene>();
	scene->mNumMeshes = in.U8() % 5;
	if (scene->mNumMeshes)
	{
		scene->mMeshes = new aiMesh*[scene->mNumMeshes];
		for (unsigned int m = 0; m < scene->mNumMeshes; m++)
			scene->mMeshes[m] = DecodeMesh(in);
	}
	unsigned int budget = 32;
	// The root exists even for an empty input, where it is a single node with an identity
	// transform.
	scene->mRootNode = DecodeNode(in, 0, budget);
	scene->mNumAnimations = in.U8() % 4;
	if (scene->mNumAnimations)
	{
		scene->mAnimations = new aiAnimation*[scene->mNumAnimations];
		for (unsigned int a = 0; a < scene->mNumAnimations; a++)
		{
			auto* animation = new aiAnimation();
			animation->mName = in.Name();
			// Duration and tick rate may be zero, negative or not finite.
			animation->mDuration = in.Float();
			animation->mTicksPerSecond = in.Float();
			animation->mNumChannels = in.U8() % 5;
			animation->mChannels = NewArray<aiNodeAnim*>(animation->mNumChannels);
			for (unsigned int c = 0; c < animation->mNumChannels; c++)
				animation->mChannels[c] = DecodeChannel(in);
			scene->mAnimations[a] = animation;
		}
	}
	return scene;
}

// Every submesh range and index lies inside its list, as the renderer draws them.
void CheckDrawable(const MeshSource& source)
{
	// Added in 64 bits: a base of 0xFFFFFFFF with a count of 1 would wrap to 0 in 32 bits and
	// pass.
	for (const Submesh& submesh : source.Submeshes)
		Check(uint64_t(submesh.BaseIndex) + submesh.IndexCount <= source.Indices.size(), "submesh ranges lie inside the index list");
	Check(source.Indices.size() % 3 == 0, "whole triangles only");
	for (uint32_t index : source.Indices)
		Check(index < source.Vertices.size(), "indices name vertices of the mesh");
}

// Gives one decoded scene to the three builders in turn and then to the clip converter. A builder
// may return null, but whatever it does build must hold together.
void FuzzScene(const uint8_t* data, size_t size)
{
	const std::unique_ptr<aiScene> scene = DecodeScene(data, size);
	if (const Ref<MeshSource> built = BuildStaticMesh(*scene))
		CheckDrawable(*built);
	if (const Ref<MeshSource> built = BuildHierarchyMesh(*scene))
	{
		CheckDrawable(*built);
		for (const MeshNode& node : built->Nodes)
			for (uint32_t submesh : node.SubmeshIndices)
				Check(submesh < built->Submeshes.size(), "nodes name submeshes of the mesh");
	}
	if (const Ref<MeshSource> skinned = BuildSkinnedMesh(*scene))
	{
		CheckDrawable(*skinned);
		const size_t bones = skinned->Skeleton.Bones.size();
		// -1 is allowed as an id that names no bone. Anything else must be an index into the
		// skeleton.
		for (const BoneInfluence& influence : skinned->BoneInfluences)
			for (int32_t id : influence.BoneIDs)
				Check(id >= -1 && id < int32_t(bones), "influences name bones of the skeleton");
		// Shared by all clips of the mesh, so a later clip samples into vectors that already hold
		// the pose of an earlier one.
		std::vector<glm::mat4> scratch, pose;
		for (const Ref<Animation>& clip : skinned->Animations)
		{
			AnimationBinding binding;
			// The binding is made for this skeleton, without a source skeleton, and must exist
			// before sampling uses it.
			clip->Bind(skinned->Skeleton, nullptr, binding);
			clip->SampleModelTransforms(skinned->Skeleton, binding, 0.5f, true, scratch, pose);
			Check(pose.size() == bones, "a pose has a matrix per bone");
		}
	}
	// Converted again straight from the scene, so clips are tested even when no skinned mesh was
	// built.
	for (unsigned int a = 0; a < scene->mNumAnimations; a++)
	{
		const Ref<Animation> clip = ConvertAnimationClip(*scene->mAnimations[a]);
		// The clip is used without a null test, so the converter has to return one for any
		// animation. Channels without keys or with repeated names still count.
		Check(clip->Channels.size() == scene->mAnimations[a]->mNumChannels, "a channel per channel of the file");
	}
}

}

// libFuzzer calls this once before the first input, so the reader and folder are ready for the
// target below.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	const char* reader = std::getenv("ZELVANE_FUZZ_READER");
	const auto found = s_Readers.find(reader ? reader : "terrain");
	// A misspelt reader name stops the run here instead of fuzzing the default reader unnoticed.
	Check(found != s_Readers.end(), "ZELVANE_FUZZ_READER is terrain, settings or scene");
	s_Reader = found->second;
	// The process id keeps parallel fuzzing jobs from overwriting each other's scratch files.
	s_Folder = std::filesystem::temp_directory_path() / ("zelvane-import-fuzz-" + std::to_string(getpid()));
	std::filesystem::create_directories(s_Folder);
	// Removal takes an error code so that it does not throw during exit. std::abort skips such
	// handlers, so after a broken invariant the folder stays behind.
	std::atexit([] {
		std::error_code error;
		std::filesystem::remove_all(s_Folder, error);
	});
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// Exactly one reader sees the input, so a corpus belongs to the reader it was collected with.
	switch (s_Reader)
	{
		case Reader::Terrain: FuzzTerrain(data, size); break;
		case Reader::Settings: FuzzSettings(data, size); break;
		case Reader::Scene: FuzzScene(data, size); break;
	}
	return 0;
}
