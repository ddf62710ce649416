#pragma once

#include "Content/Mesh.h"
#include "Core/Ref.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

struct aiMesh;
struct aiNode;
struct aiScene;

namespace Zelvane {

// Per-model settings, read from the YAML file beside the model ("<model>.import").
struct MeshImportSettings
{
	float Scale = 1.0f; // 0 or below imports at 1
	bool PreserveHierarchy = false;
	bool BakeAxisConversion = true; // false: the file's axis metadata turns the root node
};

// A missing file gives the defaults; a key that is missing, null or of the wrong type keeps its own.
MeshImportSettings LoadMeshImportSettings(const std::filesystem::path& source);

// Any model file Assimp reads, as one of three builds: skinned when the file has bones or clips,
// else with its node tree kept when the settings ask for it, else flattened into model space.
// Null on failure, which is logged.
Ref<MeshSource> ImportMesh(const std::filesystem::path& source, const MeshImportSettings& settings);

// Merges the meshes into model space, one mesh per material and vertex format as Assimp's
// pre-transform step does, and leaves a root that holds them all. A node's reference to a mesh
// that is not there is skipped.
void BakeNodeTransforms(aiScene& scene);

// The builders, on a scene as Assimp gives it. Null when nothing can be drawn.
Ref<MeshSource> BuildStaticMesh(const aiScene& scene);
Ref<MeshSource> BuildHierarchyMesh(const aiScene& scene);
Ref<MeshSource> BuildSkinnedMesh(const aiScene& scene);

// A node of the file while its skeleton is collected.
struct NodeRecord
{
	std::string Name;
	int32_t ParentIndex = -1;
	glm::mat4 LocalTransform = glm::mat4(1.0f);
};

// The records in depth-first pre-order; the map keeps the first node of each name.
void CollectNodes(const aiNode& node, int32_t parentIndex, std::vector<NodeRecord>& records,
	std::unordered_map<std::string, int32_t>& indexByName);
// The nodes that carry a bone's name and their ancestors; every node when there is no bone.
// boneOfNode, when given, gets each record's bone index (-1 for a node that is no bone).
Zelvane::Skeleton CollectSkeleton(const aiScene& scene, std::vector<int32_t>* boneOfNode = nullptr);

// The turn that the file's "UpAxis", "FrontAxis" and "CoordAxis" metadata asks for; the identity
// without "UpAxis" or with axes that are not a permutation of 0, 1, 2.
glm::mat4 ComputeAxisConversion(const aiScene& scene);

void AppendMeshVertices(const aiMesh& mesh, std::vector<MeshVertex>& vertices);
// Triangles only: a face of more or fewer than three indices, or naming a vertex past the mesh, is skipped.
void AppendMeshIndices(const aiMesh& mesh, uint32_t baseVertex, std::vector<uint32_t>& indices);

}
