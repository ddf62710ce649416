/*
 * Builds the small vertex, submesh and box lists that the mesh tests pass to CreateMeshSource,
 * with defaults so that a case spells out only what it is about.
 */
#pragma once

#include "Content/Mesh.h"

#include <glm/glm.hpp>

#include <vector>

namespace Zelvane::Testing {

inline MeshVertex VertexAt(const glm::vec3& position, const glm::vec3& normal = { 0, 0, 1 }, const glm::vec2& uv = { 0, 0 })
{
	MeshVertex vertex;
	vertex.Position = position;
	vertex.Normal = normal;
	vertex.Tangent = { 1, 0, 0 };
	vertex.TexCoord = uv;
	return vertex;
}

inline Submesh SubmeshOver(uint32_t baseVertex, uint32_t baseIndex, uint32_t indexCount, const glm::mat4& transform = glm::mat4(1.0f))
{
	Submesh submesh;
	submesh.BaseVertex = baseVertex;
	submesh.BaseIndex = baseIndex;
	submesh.IndexCount = indexCount;
	submesh.Transform = transform;
	submesh.Name = "Part";
	return submesh;
}

// The 8 corners of the box from min to max, with the 12 triangles of its faces.
struct BoxLists
{
	std::vector<MeshVertex> Vertices;
	std::vector<uint32_t> Indices;
};

inline BoxLists UnitBox(const glm::vec3& min = glm::vec3(0.0f), const glm::vec3& max = glm::vec3(1.0f))
{
	BoxLists box;
	// Bits 0, 1 and 2 of i choose max over min for x, y and z: corner 5 is binary 101 and takes
	// max.x, min.y, max.z.
	for (int i = 0; i < 8; i++)
		box.Vertices.push_back(VertexAt({ (i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z }));
	// The triangles wind counter-clockwise seen from outside.
	box.Indices = { 0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5 };
	return box;
}

}
