/*
 * Copies a mesh's positions, indices and submeshes into a plain source, then extracts one submesh
 * at a time as points or triangles. ReadColliderMesh fills the source that both gather functions
 * read, and they share one walk over the index slots. They append to the caller's lists without
 * clearing them, so several submeshes can be collected into one.
 */
#include "Physics/ColliderMesh.h"

#include "Content/Mesh.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace Zelvane {

namespace {

	template<typename Visit>
	void WalkSubmesh(const ColliderMeshSource& source, const ColliderSubmesh& submesh, bool applyTransform, Visit&& visit)
	{
		// Widened before adding, so that a large base plus count cannot wrap round; the end is
		// then cut to the index list.
		const size_t end = std::min<size_t>(source.Indices.size(), size_t(submesh.BaseIndex) + submesh.IndexCount);
		for (size_t slot = submesh.BaseIndex; slot < end; ++slot)
		{
			const uint32_t index = source.Indices[slot];
			// The position is passed as a function so that the visitor can check the index first;
			// calling it with an index past the vertices would read out of bounds.
			visit(index, [&] {
				const glm::vec3& position = source.Positions[index];
				return applyTransform ? glm::vec3(submesh.Transform * glm::vec4(position, 1.0f)) : position;
			});
		}
	}

}

bool ReadColliderMesh(const Mesh& mesh, ColliderMeshSource& source)
{
	if (!mesh.Source)
		return false;
	const MeshSource& from = *mesh.Source;
	source.Positions.resize(from.Vertices.size());
	for (size_t i = 0; i < from.Vertices.size(); ++i)
		source.Positions[i] = from.Vertices[i].Position;
	source.Indices = from.Indices;
	source.Submeshes.clear();
	for (const Submesh& submesh : from.Submeshes)
		source.Submeshes.push_back({ submesh.BaseIndex, submesh.IndexCount, submesh.Transform });
	return true;
}

void GatherSubmeshPoints(const ColliderMeshSource& source, const ColliderSubmesh& submesh, bool applyTransform, std::vector<glm::vec3>& points)
{
	std::vector<bool> seen(source.Positions.size(), false);
	WalkSubmesh(source, submesh, applyTransform, [&](uint32_t index, auto position) {
		if (index >= seen.size() || seen[index])
			return;
		seen[index] = true;
		points.push_back(position());
	});
}

void GatherSubmeshTriangles(const ColliderMeshSource& source, const ColliderSubmesh& submesh, bool applyTransform, std::vector<glm::vec3>& vertices, std::vector<uint32_t>& indices)
{
	std::unordered_map<uint32_t, uint32_t> remap;
	WalkSubmesh(source, submesh, applyTransform, [&](uint32_t index, auto position) {
		// A slot past the vertices keeps its place so that the triangles after it stay whole;
		// the body builder drops the triangle it names.
		if (index >= source.Positions.size())
		{
			indices.push_back(UINT32_MAX);
			return;
		}
		// The first use of a vertex gives it the next free place: slots 7, 9, 7 on empty lists
		// give indices 0, 1, 0.
		auto [entry, inserted] = remap.try_emplace(index, uint32_t(vertices.size()));
		if (inserted)
			vertices.push_back(position());
		indices.push_back(entry->second);
	});
}

}
