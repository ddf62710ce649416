/*
 * Builds the CPU and GPU sides of mesh geometry. The constructor takes over the lists, adds a
 * submesh if there is none, computes bounds and then, if asked, uploads the static buffers.
 * Skinning data arrives later through SetSkeleton, which indexes the bones and merges the
 * influences with the static vertices into a second vertex buffer. The vertex layouts describe the
 * packed vertex structs byte for byte, so both have to change together.
 */
#include "Content/Mesh.h"

#include "Content/Animation.h"
#include "Content/BoneNames.h"
#include "Content/LightmapUV.h"

#include <algorithm>
#include <limits>

namespace Zelvane {

namespace {
	constexpr float BoundsStart = std::numeric_limits<float>::max();

	// The comparison is exact, without tolerance, and a NaN element counts as not identity.
	bool IsIdentity(const glm::mat4& matrix)
	{
		const glm::mat4 identity(1.0f);
		for (int column = 0; column < 4; column++)
			for (int row = 0; row < 4; row++)
				if (!(matrix[column][row] == identity[column][row]))
					return false;
		return true;
	}

	// Calls visit with the position of every vertex the submesh's indices name; indices past the
	// end of either list are skipped.
	template<typename Visit>
	void ForEachIndexedPosition(const MeshSource& source, const Submesh& submesh, Visit&& visit)
	{
		const size_t vertexCount = source.Vertices.size();
		// The sum is made in size_t because two large 32-bit values could wrap round to a small
		// end. A BaseIndex beyond the list gives an empty loop.
		const size_t end = std::min<size_t>(source.Indices.size(), size_t(submesh.BaseIndex) + submesh.IndexCount);
		for (size_t i = submesh.BaseIndex; i < end; i++)
		{
			const uint32_t index = source.Indices[i];
			if (index < vertexCount)
				visit(source.Vertices[index].Position);
		}
	}
}

VertexLayout GetStaticVertexLayout()
{
	// Order and types must match MeshVertex: 12 + 12 + 12 + 8 + 8 = 52 bytes.
	return VertexLayout({
		{ "a_Position", VertexAttributeType::Float3 },
		{ "a_Normal", VertexAttributeType::Float3 },
		{ "a_Tangent", VertexAttributeType::Float3 },
		{ "a_TexCoord", VertexAttributeType::Float2 },
		{ "a_TexCoord1", VertexAttributeType::Float2 },
	});
}

VertexLayout GetSkinnedVertexLayout()
{
	// Matches SkinnedMeshVertex: three vectors of 12, 8 for the UV, then 16 each for bone IDs and
	// weights, 76 bytes in all.
	return VertexLayout({
		{ "a_Position", VertexAttributeType::Float3 },
		{ "a_Normal", VertexAttributeType::Float3 },
		{ "a_Tangent", VertexAttributeType::Float3 },
		{ "a_TexCoord", VertexAttributeType::Float2 },
		{ "a_BoneIDs", VertexAttributeType::Int4 },
		{ "a_Weights", VertexAttributeType::Float4 },
	});
}

void Skeleton::BuildBoneIndex()
{
	// The maps hold positions in Bones, so they have to be rebuilt whenever that list changes.
	BoneIndexByName.clear();
	BoneIndexByHumanoidName.clear();
	for (size_t i = 0; i < Bones.size(); i++)
	{
		BoneIndexByName[Bones[i].Name] = int32_t(i);
		BoneIndexByHumanoidName.try_emplace(NormalizeBoneName(Bones[i].Name), int32_t(i));
	}
}

MeshSource::MeshSource(std::vector<MeshVertex> vertices, std::vector<uint32_t> indices, std::vector<Submesh> submeshes, bool createBuffers)
	: Indices(std::move(indices)), Vertices(std::move(vertices)), Submeshes(std::move(submeshes)), Layout(GetStaticVertexLayout())
{
	if (Submeshes.empty())
	{
		Submesh whole;
		whole.IndexCount = uint32_t(Indices.size());
		whole.Name = "Mesh";
		Submeshes.push_back(std::move(whole));
		// Runs before the bounds and the upload, since both read the vertex list passed here.
		GenerateLightmapUVs(Vertices, Indices, Submeshes);
	}
	ComputeBounds();
	if (createBuffers)
		CreateBuffers();
}

// Defined here, where Animation.h is included, because the header only forward-declares the type
// that the Animations list refers to.
MeshSource::~MeshSource() = default;

void MeshSource::ComputeBounds()
{
	TransformedBounds = std::any_of(Submeshes.begin(), Submeshes.end(), [](const Submesh& s) { return !IsIdentity(s.Transform); });

	SubmeshBounds.clear();
	SubmeshBounds.reserve(Submeshes.size());
	for (const Submesh& submesh : Submeshes)
	{
		glm::vec3 min(BoundsStart), max(-BoundsStart);
		bool found = false;
		ForEachIndexedPosition(*this, submesh, [&](const glm::vec3& p) {
			min = glm::min(min, p);
			max = glm::max(max, p);
			found = true;
		});
		// A submesh without a usable index gets a zero box rather than the inside-out starting
		// values.
		SubmeshBounds.push_back(found ? Zelvane::SubmeshBounds{ min, max } : Zelvane::SubmeshBounds{});
	}

	if (Vertices.empty())
	{
		BoundsMin = BoundsMax = glm::vec3(0.0f);
		return;
	}
	BoundsMin = glm::vec3(BoundsStart);
	BoundsMax = glm::vec3(-BoundsStart);
	// With transforms, a vertex's place depends on the submesh drawing it, so positions are
	// visited through the indices, and a vertex shared by two submeshes counts once under each
	// transform. Without them, every vertex counts, even one no index names.
	if (TransformedBounds)
	{
		for (const Submesh& submesh : Submeshes)
		{
			ForEachIndexedPosition(*this, submesh, [&](const glm::vec3& p) {
				const glm::vec3 moved = glm::vec3(submesh.Transform * glm::vec4(p, 1.0f));
				BoundsMin = glm::min(BoundsMin, moved);
				BoundsMax = glm::max(BoundsMax, moved);
			});
		}
		return;
	}
	for (const MeshVertex& vertex : Vertices)
	{
		BoundsMin = glm::min(BoundsMin, vertex.Position);
		BoundsMax = glm::max(BoundsMax, vertex.Position);
	}
}

void MeshSource::CreateBuffers()
{
	if (!Vertices.empty())
	{
		VertexBuffer = Zelvane::VertexBuffer::Create(Vertices.data(), uint32_t(Vertices.size() * sizeof(MeshVertex)));
		if (VertexBuffer)
			VertexBuffer->SetLayout(Layout);
	}
	if (!Indices.empty())
		IndexBuffer = Zelvane::IndexBuffer::Create(Indices.data(), uint32_t(Indices.size()));
}

void MeshSource::SetSkeleton(Zelvane::Skeleton skeleton, std::vector<BoneInfluence> influences)
{
	Skeleton = std::move(skeleton);
	Skeleton.BuildBoneIndex();
	BoneInfluences = std::move(influences);
	// The skeleton and influences stay stored even when the counts don't match; only the buffer is
	// not built.
	if (BoneInfluences.empty() || BoneInfluences.size() != Vertices.size())
		return;

	// This list is temporary and copies Vertices as they are now, so later changes to them do not
	// reach the skinned buffer.
	std::vector<SkinnedMeshVertex> skinned(Vertices.size());
	for (size_t i = 0; i < Vertices.size(); i++)
	{
		const MeshVertex& from = Vertices[i];
		SkinnedMeshVertex& to = skinned[i];
		to.Position = from.Position;
		to.Normal = from.Normal;
		to.Tangent = from.Tangent;
		to.TexCoord = from.TexCoord;
		std::copy(std::begin(BoneInfluences[i].BoneIDs), std::end(BoneInfluences[i].BoneIDs), to.BoneIDs);
		std::copy(std::begin(BoneInfluences[i].Weights), std::end(BoneInfluences[i].Weights), to.Weights);
	}
	SkinnedVertexBuffer = Zelvane::VertexBuffer::Create(skinned.data(), uint32_t(skinned.size() * sizeof(SkinnedMeshVertex)));
	if (SkinnedVertexBuffer)
		SkinnedVertexBuffer->SetLayout(GetSkinnedVertexLayout());
}

void MeshSource::SetAnimations(std::vector<Ref<Animation>> animations)
{
	Animations = std::move(animations);
}

Ref<MeshSource> CreateMeshSource(std::vector<MeshVertex> vertices, std::vector<uint32_t> indices, std::vector<Submesh> submeshes)
{
	// createBuffers keeps its default of true, so the GPU buffers are made during this call.
	return Ref<MeshSource>::Create(std::move(vertices), std::move(indices), std::move(submeshes));
}

Ref<Mesh> CreateMesh(const Ref<MeshSource>& source)
{
	return Ref<Mesh>::Create(source);
}

}
