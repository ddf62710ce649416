#pragma once

#include "Asset/Asset.h"
#include "Renderer/Buffer.h"
#include "Renderer/VertexLayout.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zelvane {

class Animation;

#pragma pack(push, 1)
// Uploaded as it is and stored as it is in the mesh cache.
struct MeshVertex
{
	glm::vec3 Position = glm::vec3(0.0f);
	glm::vec3 Normal = glm::vec3(0.0f);
	glm::vec3 Tangent = glm::vec3(0.0f);
	glm::vec2 TexCoord = glm::vec2(0.0f);
	glm::vec2 TexCoord1 = glm::vec2(0.0f); // lightmap UV; (0, 0) means none
};

// GPU only: the static record without the lightmap UV, plus the vertex's influence.
struct SkinnedMeshVertex
{
	glm::vec3 Position = glm::vec3(0.0f);
	glm::vec3 Normal = glm::vec3(0.0f);
	glm::vec3 Tangent = glm::vec3(0.0f);
	glm::vec2 TexCoord = glm::vec2(0.0f);
	int32_t BoneIDs[4] = { -1, -1, -1, -1 };
	float Weights[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
};

struct BoneInfluence
{
	int32_t BoneIDs[4] = { -1, -1, -1, -1 }; // -1 marks an empty slot
	float Weights[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
};
#pragma pack(pop)

static_assert(sizeof(MeshVertex) == 52);
static_assert(sizeof(SkinnedMeshVertex) == 76);
static_assert(sizeof(BoneInfluence) == 32);

// Indices are absolute positions in the vertex list; a submesh's vertices are contiguous and
// follow the previous submesh's.
struct Submesh
{
	uint32_t BaseVertex = 0;
	uint32_t BaseIndex = 0;
	uint32_t IndexCount = 0;
	uint32_t MaterialIndex = 0;
	glm::mat4 Transform = glm::mat4(1.0f);
	std::string Name;
};

struct Bone
{
	std::string Name;
	int32_t ParentIndex = -1; // parents come before their children
	glm::mat4 InverseBindMatrix = glm::mat4(1.0f);
	glm::mat4 LocalBindTransform = glm::mat4(1.0f);
};

struct Skeleton
{
	std::vector<Bone> Bones;
	glm::mat4 GlobalInverseTransform = glm::mat4(1.0f);
	std::unordered_map<std::string, int32_t> BoneIndexByName;         // the last bone of a name
	std::unordered_map<std::string, int32_t> BoneIndexByHumanoidName; // the first bone of a key

	void BuildBoneIndex();
	// out[i] = GlobalInverseTransform x model[i] x the bone's InverseBindMatrix.
	void ComputeSkinningMatrices(const std::vector<glm::mat4>& model, std::vector<glm::mat4>& out) const;
};

struct MeshNode
{
	std::string Name;
	int32_t ParentIndex = -1;
	glm::mat4 LocalTransform = glm::mat4(1.0f);
	std::vector<uint32_t> SubmeshIndices;
};

struct SubmeshBounds
{
	glm::vec3 Min = glm::vec3(0.0f);
	glm::vec3 Max = glm::vec3(0.0f);
};

VertexLayout GetStaticVertexLayout();
VertexLayout GetSkinnedVertexLayout();

// Geometry shared by the meshes that draw it: CPU lists, GPU buffers, skin, clips, bounds.
// Aligned so that what every submission reads (the flag, the buffers, the index list's extent)
// shares the object's first cache line.
class alignas(64) MeshSource : public Asset
{
public:
	// Without submeshes, one "Mesh" submesh over all indices is added and lightmap UVs are made.
	// A source made off the main thread leaves its GPU buffers to a later CreateBuffers there.
	MeshSource(std::vector<MeshVertex> vertices, std::vector<uint32_t> indices, std::vector<Submesh> submeshes, bool createBuffers = true);
	~MeshSource() override;

	static AssetType GetStaticType() { return AssetType::MeshSource; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	// (Re)makes the static vertex buffer and the index buffer; an empty list keeps its buffer.
	void CreateBuffers();
	// The skinned vertex buffer is made only with exactly one influence per vertex.
	void SetSkeleton(Zelvane::Skeleton skeleton, std::vector<BoneInfluence> influences);
	void SetAnimations(std::vector<Ref<Animation>> animations);
	// Writes the source as a version-4 mesh cache; false when the file could not be written.
	bool WriteCache(const std::string& path) const;

	bool TransformedBounds = false; // some submesh Transform is not the identity
	Ref<Zelvane::VertexBuffer> VertexBuffer;
	Ref<Zelvane::IndexBuffer> IndexBuffer;
	std::vector<uint32_t> Indices;
	std::vector<MeshVertex> Vertices;
	std::vector<Submesh> Submeshes;
	Zelvane::Skeleton Skeleton;
	std::vector<BoneInfluence> BoneInfluences;
	Ref<Zelvane::VertexBuffer> SkinnedVertexBuffer;
	std::vector<Ref<Animation>> Animations;
	std::vector<MeshNode> Nodes;
	VertexLayout Layout;
	glm::vec3 BoundsMin = glm::vec3(0.0f);
	glm::vec3 BoundsMax = glm::vec3(0.0f);
	std::vector<Zelvane::SubmeshBounds> SubmeshBounds; // untransformed, one per submesh

private:
	void ComputeBounds();
};

Ref<MeshSource> CreateMeshSource(std::vector<MeshVertex> vertices, std::vector<uint32_t> indices, std::vector<Submesh> submeshes);

// The renderable asset a mesh component names: one shared source.
class Mesh : public Asset
{
public:
	Mesh() = default;
	explicit Mesh(Ref<MeshSource> source) : Source(std::move(source)) {}

	static AssetType GetStaticType() { return AssetType::Mesh; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	Ref<MeshSource> Source;
};

// A new mesh with handle 0 over the source; a null source gives a mesh without geometry.
Ref<Mesh> CreateMesh(const Ref<MeshSource>& source);

}
