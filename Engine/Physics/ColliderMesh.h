#pragma once

#include "Core/Ref.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

class Mesh;

// What the mesh and convex-hull colliders read of a mesh's source: vertex positions, 32-bit
// indices and the submeshes with their placement in the mesh.
struct ColliderSubmesh
{
	uint32_t BaseIndex = 0;
	uint32_t IndexCount = 0;
	glm::mat4 Transform = glm::mat4(1.0f);
};

struct ColliderMeshSource
{
	std::vector<glm::vec3> Positions;
	std::vector<uint32_t> Indices;
	std::vector<ColliderSubmesh> Submeshes;
};

// Fills the source from the mesh; false when the mesh has no mesh source.
bool ReadColliderMesh(const Mesh& mesh, ColliderMeshSource& source);

// Each distinct vertex that the submesh's index slots name, once, in first-use order; slots past
// the index list end the walk and indices past the vertices are skipped.
void GatherSubmeshPoints(const ColliderMeshSource& source, const ColliderSubmesh& submesh, bool applyTransform, std::vector<glm::vec3>& points);
// The submesh's triangles over its own vertices, appended to the lists; indices count from the
// start of the vertex list. A slot past the vertices gives an index past them too.
void GatherSubmeshTriangles(const ColliderMeshSource& source, const ColliderSubmesh& submesh, bool applyTransform, std::vector<glm::vec3>& vertices, std::vector<uint32_t>& indices);

}
