/*
 * Checks how collider geometry is gathered from a range of a mesh's indices, as unique points or
 * as triangles appended to filled buffers, when the range or an index runs past the data.
 */
#include "Physics/ColliderMesh.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cstdint>

using namespace Zelvane;

namespace {

	ColliderMeshSource Quad()
	{
		ColliderMeshSource source;
		source.Positions = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 1 }, { 0, 0, 1 } };
		// Two triangles, then one pointing past the vertices.
		source.Indices = { 0, 1, 2, 2, 3, 0, 3, 9, 1 };
		return source;
	}

}

TEST(ColliderMesh, PointsAreEachUsedVertexOnceInFirstUseOrder)
{
	const ColliderMeshSource source = Quad();
	std::vector<glm::vec3> points;
	// Starting at slot 2 the walk reads 2, 2, 3, 0, 3, 9, 1, which gives vertices 2, 3, 0, 1, each
	// raised by 5.
	GatherSubmeshPoints(source, { 2, 100, glm::translate(glm::mat4(1.0f), glm::vec3(0, 5, 0)) }, true, points);
	EXPECT_EQ(points, (std::vector<glm::vec3>{ { 1, 5, 1 }, { 0, 5, 1 }, { 0, 5, 0 }, { 1, 5, 0 } }))
		<< "placed by the submesh, the walk ends with the index list, index 9 is skipped";
}

TEST(ColliderMesh, TrianglesUseTheSubmeshsOwnVerticesAndKeepTheirPlace)
{
	const ColliderMeshSource source = Quad();
	std::vector<glm::vec3> vertices = { { 7, 7, 7 } };
	std::vector<uint32_t> indices;
	// One vertex is there already, so new ones count from 1: slots 2, 3, 0, 3, 9, 1 become 1, 2,
	// 3, 2, UINT32_MAX, 4.
	GatherSubmeshTriangles(source, { 3, 6, glm::mat4(1.0f) }, false, vertices, indices);
	EXPECT_EQ(vertices, (std::vector<glm::vec3>{ { 7, 7, 7 }, { 1, 0, 1 }, { 0, 0, 1 }, { 0, 0, 0 }, { 1, 0, 0 } }));
	EXPECT_EQ(indices, (std::vector<uint32_t>{ 1, 2, 3, 2, UINT32_MAX, 4 })) << "the bad slot stays, for the builder to drop its triangle";
}
