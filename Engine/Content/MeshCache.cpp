/*
 * Reads and writes the binary mesh cache. ReadMeshCache takes the sections in the order WriteCache
 * puts them down: header with counts, vertices, indices, submeshes, skin, nodes. No offsets are
 * stored, so a change on one side needs the same change on the other. The lists are filled
 * locally, and the MeshSource is created only after the reader reports no failure and RangesFit
 * has passed, so a refused file leaves nothing half built.
 */
#include "Content/MeshCache.h"

#include "Content/Animation.h"
#include "Core/Log.h"
#include "OS/FileSystem.h"
#include "Utils/BinaryReader.h"

#include <algorithm>
#include <cstring>

namespace Zelvane {

namespace {
	constexpr char CacheMagic[4] = { 'Z', 'M', 'V', 'S' };
	// Reading branches on the stored number: from 2 on there is a skin, from 3 the full vertex,
	// from 4 the nodes. A layout change needs a new number and a branch that still reads the older
	// ones.
	constexpr uint32_t CacheVersion = 4;

	// Versions 1 and 2 store vertices without the lightmap UV.
	constexpr size_t OldVertexSize = 44;
	// The smallest record of each kind, to bound counts before anything is sized.
	constexpr size_t MinSubmeshSize = 16 + 64 + 4;
	// 136 bytes: 4 for the length of an empty name, 4 for the parent index and two matrices of 64.
	constexpr size_t MinBoneSize = 4 + 4 + 64 + 64;
	constexpr size_t MinClipSize = 24;
	constexpr size_t MinNodeSize = 4 + 4 + 64 + 4;

	void ReadVertices(BinaryReader& reader, uint32_t version, uint32_t count, std::vector<MeshVertex>& vertices)
	{
		if (version >= 3)
		{
			reader.ReadArray(vertices, count);
			return;
		}
		if (!reader.FitsRecords(count, OldVertexSize))
			return;
		vertices.resize(count);
		// Old records fill only the first 44 bytes of each vertex; the rest keeps what resize gave
		// it. This holds only while later fields stay behind the old ones in MeshVertex.
		for (MeshVertex& vertex : vertices)
			reader.ReadBytes(&vertex, OldVertexSize);
	}

	bool ReadSubmeshes(BinaryReader& reader, uint32_t count, std::vector<Submesh>& submeshes)
	{
		if (!reader.FitsRecords(count, MinSubmeshSize))
			return false;
		submeshes.resize(count);
		for (Submesh& submesh : submeshes)
		{
			reader.Read(submesh.BaseVertex);
			reader.Read(submesh.BaseIndex);
			reader.Read(submesh.IndexCount);
			reader.Read(submesh.MaterialIndex);
			reader.Read(submesh.Transform);
			if (!reader.ReadString(submesh.Name))
				return false;
		}
		return true;
	}

	struct SkinSection
	{
		// The type is qualified because the member has the same name, which would otherwise change
		// its meaning within the struct.
		Zelvane::Skeleton Skeleton;
		std::vector<BoneInfluence> Influences;
		std::vector<Ref<Animation>> Clips;
	};

	bool ReadSkin(BinaryReader& reader, SkinSection& skin)
	{
		uint32_t boneCount = 0;
		if (!reader.Read(boneCount))
			return false;
		// WriteCache puts no skin data after a zero bone count, so reading on would take the nodes
		// for a skin.
		if (boneCount == 0)
			return true;
		reader.Read(skin.Skeleton.GlobalInverseTransform);
		if (!reader.FitsRecords(boneCount, MinBoneSize))
			return false;
		skin.Skeleton.Bones.resize(boneCount);
		// The parent test below casts i to keep the comparison signed: beside a size_t, a root's
		// -1 would become a huge number and be refused. Bone 3 may have parent -1, 0, 1 or 2; bone
		// 0 must be a root.
		for (size_t i = 0; i < skin.Skeleton.Bones.size(); i++)
		{
			Bone& bone = skin.Skeleton.Bones[i];
			reader.ReadString(bone.Name);
			reader.Read(bone.ParentIndex);
			reader.Read(bone.InverseBindMatrix);
			// Poses are built parents first; a parent after its child is a damaged file.
			if (!reader.Read(bone.LocalBindTransform) || bone.ParentIndex >= int32_t(i))
				return false;
		}
		uint32_t influenceCount = 0, clipCount = 0;
		reader.Read(influenceCount);
		reader.ReadArray(skin.Influences, influenceCount);
		reader.Read(clipCount);
		if (!reader.FitsRecords(clipCount, MinClipSize))
			return false;
		for (uint32_t i = 0; i < clipCount && !reader.Failed(); i++)
		{
			// A clip with a wrong magic is dropped and reading goes on after it.
			if (Ref<Animation> clip = ReadAnimation(reader))
				skin.Clips.push_back(std::move(clip));
		}
		return !reader.Failed();
	}

	bool ReadNodes(BinaryReader& reader, std::vector<MeshNode>& nodes)
	{
		uint32_t count = 0;
		if (!reader.Read(count) || !reader.FitsRecords(count, MinNodeSize))
			return false;
		nodes.resize(count);
		for (MeshNode& node : nodes)
		{
			uint32_t submeshCount = 0;
			reader.ReadString(node.Name);
			reader.Read(node.ParentIndex);
			reader.Read(node.LocalTransform);
			reader.Read(submeshCount);
			if (!reader.ReadArray(node.SubmeshIndices, submeshCount))
				return false;
		}
		return true;
	}

	// The renderer draws the ranges and indices as they are stored: one past the end of its list
	// would read memory the mesh does not own.
	bool RangesFit(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices, const std::vector<Submesh>& submeshes,
		const std::string& name)
	{
		for (size_t i = 0; i < submeshes.size(); i++)
		{
			// Summed in 64 bits, as a base of 4294967295 and a count of 2 would wrap to 1 and
			// pass. With 100 indices, base 90 and count 10 just fit; count 11 is refused.
			const uint64_t end = uint64_t(submeshes[i].BaseIndex) + submeshes[i].IndexCount;
			if (end > indices.size())
			{
				ZV_CORE_ERROR("Mesh cache '{0}' is refused: submesh {1} takes indices {2} to {3} of {4}", name, i, submeshes[i].BaseIndex, end, indices.size());
				return false;
			}
		}
		// Stored indices already include their submesh's base vertex, so they are measured against
		// the whole vertex list.
		const auto past = std::find_if(indices.begin(), indices.end(), [&](uint32_t index) { return index >= vertices.size(); });
		if (past != indices.end())
		{
			ZV_CORE_ERROR("Mesh cache '{0}' is refused: index {1} names vertex {2} of {3}", name, past - indices.begin(), *past, vertices.size());
			return false;
		}
		return true;
	}
}

Ref<MeshSource> ReadMeshCache(const uint8_t* data, size_t size, const std::string& name)
{
	BinaryReader reader(data, size);
	char magic[4] = {};
	uint32_t version = 0;
	if (!reader.Read(magic) || std::memcmp(magic, CacheMagic, sizeof(magic)) != 0 || !reader.Read(version))
		return nullptr;

	uint32_t vertexCount = 0, indexCount = 0, submeshCount = 0;
	reader.Read(vertexCount);
	reader.Read(indexCount);
	reader.Read(submeshCount);

	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	std::vector<Submesh> submeshes;
	SkinSection skin;
	std::vector<MeshNode> nodes;
	ReadVertices(reader, version, vertexCount, vertices);
	reader.ReadArray(indices, indexCount);
	if (!ReadSubmeshes(reader, submeshCount, submeshes))
		return nullptr;
	if (version >= 2 && !ReadSkin(reader, skin))
		return nullptr;
	if (version >= 4 && !ReadNodes(reader, nodes))
		return nullptr;
	if (reader.Failed() || !RangesFit(vertices, indices, submeshes, name))
		return nullptr;

	Ref<MeshSource> source = CreateMeshSource(std::move(vertices), std::move(indices), std::move(submeshes));
	source->Nodes = std::move(nodes);
	if (!skin.Skeleton.Bones.empty())
	{
		source->SetSkeleton(std::move(skin.Skeleton), std::move(skin.Influences));
		source->SetAnimations(std::move(skin.Clips));
	}
	return source;
}

Ref<MeshSource> LoadMeshCacheFile(const std::string& path)
{
	// Mapped rather than read, so the lists are the only copy the bytes make.
	const MappedFile file(path);
	if (!file)
		return nullptr;
	// The mapping ends when this function returns, so the mesh must hold copies and no pointer
	// into the file.
	return ReadMeshCache(file.Data(), size_t(file.Size()), path);
}

bool MeshSource::WriteCache(const std::string& path) const
{
	std::vector<uint8_t> bytes;
	// 20 is the fixed header: magic, version and three counts of 4 bytes each. The sections not
	// counted in here let the vector grow.
	bytes.reserve(20 + Vertices.size() * sizeof(MeshVertex) + Indices.size() * sizeof(uint32_t) + BoneInfluences.size() * sizeof(BoneInfluence));
	BinaryWriter writer(bytes);
	writer.WriteBytes(CacheMagic, sizeof(CacheMagic));
	writer.Write(CacheVersion);
	writer.Write(uint32_t(Vertices.size()));
	writer.Write(uint32_t(Indices.size()));
	writer.Write(uint32_t(Submeshes.size()));
	writer.WriteArray(Vertices);
	writer.WriteArray(Indices);
	for (const Submesh& submesh : Submeshes)
	{
		writer.Write(submesh.BaseVertex);
		writer.Write(submesh.BaseIndex);
		writer.Write(submesh.IndexCount);
		writer.Write(submesh.MaterialIndex);
		writer.Write(submesh.Transform);
		writer.WriteString(submesh.Name);
	}

	// The count is written even when it is zero, because ReadSkin expects it. Influences and clips
	// are stored only along with a skeleton.
	writer.Write(uint32_t(Skeleton.Bones.size()));
	if (!Skeleton.Bones.empty())
	{
		writer.Write(Skeleton.GlobalInverseTransform);
		for (const Bone& bone : Skeleton.Bones)
		{
			writer.WriteString(bone.Name);
			writer.Write(bone.ParentIndex);
			writer.Write(bone.InverseBindMatrix);
			writer.Write(bone.LocalBindTransform);
		}
		writer.Write(uint32_t(BoneInfluences.size()));
		writer.WriteArray(BoneInfluences);
		// Null clips are skipped below, so the count must skip them too: three entries with one
		// null give 2. A higher count would make ReadSkin take the nodes for a clip.
		writer.Write(uint32_t(std::count_if(Animations.begin(), Animations.end(), [](const Ref<Animation>& clip) { return bool(clip); })));
		for (const Ref<Animation>& clip : Animations)
			if (clip)
				clip->Write(writer);
	}

	writer.Write(uint32_t(Nodes.size()));
	for (const MeshNode& node : Nodes)
	{
		writer.WriteString(node.Name);
		writer.Write(node.ParentIndex);
		writer.Write(node.LocalTransform);
		writer.Write(uint32_t(node.SubmeshIndices.size()));
		writer.WriteArray(node.SubmeshIndices);
	}
	return FileSystem::WriteReplacing(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}
