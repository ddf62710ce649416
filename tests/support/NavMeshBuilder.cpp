/*
 * Recast voxelises the triangles and extracts a polygon mesh with a detail mesh; Detour then bakes
 * both into one tile and opens a query on it. The Recast objects live only during construction,
 * while the Detour mesh and query stay with TestNavMesh until its destructor. A failing step ends
 * construction early, without an exception. FloorWithBox supplies sample geometry in the vertex
 * and index form the builder takes.
 */
#include "support/NavMeshBuilder.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <cmath>
#include <memory>

namespace Zelvane::Testing {

namespace {

	constexpr unsigned short WalkableFlag = 1; // Recast leaves flags at 0, which no filter passes

	// The free function is part of the type, so each Recast object is released by its matching
	// rcFree call on every return path.
	template<typename T, void (*Free)(T*)>
	struct Freer
	{
		void operator()(T* object) const { Free(object); }
	};
	template<typename T, void (*Free)(T*)>
	using Owned = std::unique_ptr<T, Freer<T, Free>>;

	// Recast's usual pipeline (watershed regions) over one tile; false when a step fails.
	bool BuildPolygons(rcContext& context, const std::vector<glm::vec3>& vertices, const std::vector<int32_t>& triangles,
		const NavMeshBuildSettings& settings, rcConfig& config, rcPolyMesh& polyMesh, rcPolyMeshDetail& detailMesh)
	{
		// Reads the vectors as one packed array of floats, three per vertex. Taking element 0
		// means vertices must not be empty.
		const float* verts = &vertices[0].x;
		const int vertCount = int(vertices.size());
		const int triCount = int(triangles.size() / 3);

		config = {};
		config.cs = settings.CellSize;
		config.ch = settings.CellHeight;
		config.walkableSlopeAngle = settings.AgentMaxSlope;
		// Sizes become whole cells, rounded against the agent: height and radius up, climb down.
		// With a cell size of 0.3 a radius of 0.5 is 1.67 cells and becomes 2; with a cell height
		// of 0.2 a climb of 0.5 is 2.5 cells and becomes 2.
		config.walkableHeight = int(std::ceil(settings.AgentHeight / config.ch));
		config.walkableClimb = int(std::floor(settings.AgentMaxClimb / config.ch));
		config.walkableRadius = int(std::ceil(settings.AgentRadius / config.cs));
		config.maxEdgeLen = int(12.0f / config.cs);
		config.maxSimplificationError = 1.3f;
		// Areas are counted in cells: isolated regions under 64 are dropped, and those under 400
		// are merged into a neighbour where possible. At a cell size of 0.25, 64 cells cover 4
		// square units.
		config.minRegionArea = 8 * 8;
		config.mergeRegionArea = 20 * 20;
		// Detour accepts at most 6 vertices per polygon, so a larger value would make
		// dtCreateNavMeshData fail.
		config.maxVertsPerPoly = 6;
		config.detailSampleDist = config.cs * 6.0f;
		config.detailSampleMaxError = config.ch;
		rcCalcBounds(verts, vertCount, config.bmin, config.bmax);
		rcCalcGridSize(config.bmin, config.bmax, config.cs, &config.width, &config.height);

		Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
		if (!solid || !rcCreateHeightfield(&context, *solid, config.width, config.height, config.bmin, config.bmax, config.cs, config.ch))
			return false;
		// Triangles start as unwalkable (0); the marking call changes only those whose slope is
		// within the limit.
		std::vector<unsigned char> areas(size_t(triCount), 0);
		rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, verts, vertCount, triangles.data(), triCount, areas.data());
		if (!rcRasterizeTriangles(&context, verts, vertCount, triangles.data(), areas.data(), triCount, *solid, config.walkableClimb))
			return false;
		// The first filter can turn spans walkable again, so it runs before the two that take away
		// ledges and spots with too little headroom.
		rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *solid);
		rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *solid);
		rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *solid);

		Owned<rcCompactHeightfield, rcFreeCompactHeightfield> compact(rcAllocCompactHeightfield());
		// The chain stops at the first failure and its order matters: erosion shrinks the area
		// that the distance field measures, and the watershed regions are grown from that field.
		// The border size is 0 because the single tile has no neighbours.
		if (!compact || !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *solid, *compact)
			|| !rcErodeWalkableArea(&context, config.walkableRadius, *compact) || !rcBuildDistanceField(&context, *compact)
			|| !rcBuildRegions(&context, *compact, 0, config.minRegionArea, config.mergeRegionArea))
			return false;

		Owned<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
		return contours && rcBuildContours(&context, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours)
			&& rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, polyMesh)
			&& rcBuildPolyMeshDetail(&context, polyMesh, *compact, config.detailSampleDist, config.detailSampleMaxError, detailMesh);
	}

}

TestNavMesh::TestNavMesh(const std::vector<glm::vec3>& vertices, const std::vector<int32_t>& triangles, const NavMeshBuildSettings& settings)
{
	// False turns off the context's logging and timers.
	rcContext context(false);
	rcConfig config;
	Owned<rcPolyMesh, rcFreePolyMesh> polyMesh(rcAllocPolyMesh());
	Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> detailMesh(rcAllocPolyMeshDetail());
	if (!polyMesh || !detailMesh || !BuildPolygons(context, vertices, triangles, settings, config, *polyMesh, *detailMesh))
		return;
	for (int i = 0; i < polyMesh->npolys; ++i)
		if (polyMesh->areas[i] == RC_WALKABLE_AREA)
			polyMesh->flags[i] = WalkableFlag;

	// The params only point into the Recast meshes. dtCreateNavMeshData copies what it needs into
	// data, so those meshes may go when the constructor returns.
	dtNavMeshCreateParams params = {};
	params.verts = polyMesh->verts;
	params.vertCount = polyMesh->nverts;
	params.polys = polyMesh->polys;
	params.polyAreas = polyMesh->areas;
	params.polyFlags = polyMesh->flags;
	params.polyCount = polyMesh->npolys;
	params.nvp = polyMesh->nvp;
	params.detailMeshes = detailMesh->meshes;
	params.detailVerts = detailMesh->verts;
	params.detailVertsCount = detailMesh->nverts;
	params.detailTris = detailMesh->tris;
	params.detailTriCount = detailMesh->ntris;
	// Detour takes the agent's sizes in world units, unlike the cell counts in config.
	params.walkableHeight = settings.AgentHeight;
	params.walkableRadius = settings.AgentRadius;
	params.walkableClimb = settings.AgentMaxClimb;
	rcVcopy(params.bmin, polyMesh->bmin);
	rcVcopy(params.bmax, polyMesh->bmax);
	params.cs = config.cs;
	params.ch = config.ch;
	params.buildBvTree = true;

	unsigned char* data = nullptr;
	int size = 0;
	// Also fails when no polygons came out, for example when every triangle is too steep.
	if (!dtCreateNavMeshData(&params, &data, &size))
		return;
	m_Mesh = dtAllocNavMesh();
	// The mesh owns the data only once its tile is added.
	if (!m_Mesh || dtStatusFailed(m_Mesh->init(data, size, DT_TILE_FREE_DATA)))
	{
		dtFree(data);
		dtFreeNavMesh(m_Mesh);
		m_Mesh = nullptr;
		return;
	}
	m_Query = dtAllocNavMeshQuery();
	// 2048 is the size of the query's node pool, which bounds how far one search can spread.
	if (!m_Query || dtStatusFailed(m_Query->init(m_Mesh, 2048)))
	{
		// The query refers to the mesh, so it is freed first. The tile data needs no dtFree here:
		// the mesh owns it by now and releases it. Clearing both pointers keeps the destructor
		// from freeing them again.
		dtFreeNavMeshQuery(m_Query);
		dtFreeNavMesh(m_Mesh);
		m_Query = nullptr;
		m_Mesh = nullptr;
	}
}

TestNavMesh::~TestNavMesh()
{
	dtFreeNavMeshQuery(m_Query);
	dtFreeNavMesh(m_Mesh);
}

FloorWithBox::FloorWithBox()
{
	const float f = FloorHalfSize, b = BoxHalfSize, h = BoxHeight;
	// Each ring lists its four corners in the same order, so box corner 4 + n lies right below
	// corner 8 + n. The box bottom gets no triangles of its own, and the floor runs on beneath it.
	Vertices = {
		{ -f, 0, -f }, { -f, 0, f }, { f, 0, f }, { f, 0, -f },                 // floor
		{ -b, 0, -b }, { -b, 0, b }, { b, 0, b }, { b, 0, -b },                 // box bottom
		{ -b, h, -b }, { -b, h, b }, { b, h, b }, { b, h, -b },                 // box top
	};
	// Floor and top wound so that their normals point up (Recast marks only those walkable).
	Triangles = {
		0, 1, 2, 0, 2, 3,
		8, 9, 10, 8, 10, 11,
		4, 8, 11, 4, 11, 7, // -z side
		5, 6, 10, 5, 10, 9, // +z side
		4, 5, 9, 4, 9, 8,   // -x side
		7, 11, 10, 7, 10, 6, // +x side
	};
}

}
