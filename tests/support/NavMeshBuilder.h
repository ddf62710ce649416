#pragma once

// A single-tile Detour navigation mesh built with Recast from triangles, for the tests and
// benchmarks that need a mesh in the navigation system (the player itself builds none).
#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;

namespace Zelvane::Testing {

struct NavMeshBuildSettings
{
	float CellSize = 0.3f;
	float CellHeight = 0.2f;
	float AgentRadius = 0.4f;
	float AgentHeight = 2.0f;
	float AgentMaxClimb = 0.4f;
	float AgentMaxSlope = 45.0f; // degrees
};

class TestNavMesh
{
public:
	// Empty (Mesh() null) when Recast or Detour fails.
	TestNavMesh(const std::vector<glm::vec3>& vertices, const std::vector<int32_t>& triangles, const NavMeshBuildSettings& settings = {});
	~TestNavMesh();
	TestNavMesh(const TestNavMesh&) = delete;
	TestNavMesh& operator=(const TestNavMesh&) = delete;

	dtNavMesh* Mesh() const { return m_Mesh; }
	dtNavMeshQuery* Query() const { return m_Query; }

private:
	dtNavMesh* m_Mesh = nullptr;
	dtNavMeshQuery* m_Query = nullptr;
};

// The navigation fixture: a 40 x 40 floor at y 0 centred on the origin with a 4 x 4 x 2 box
// standing at its centre.
struct FloorWithBox
{
	static constexpr float FloorHalfSize = 20.0f;
	static constexpr float BoxHalfSize = 2.0f;
	static constexpr float BoxHeight = 2.0f;
	std::vector<glm::vec3> Vertices;
	std::vector<int32_t> Triangles;

	FloorWithBox();
	static bool InFootprint(const glm::vec3& point) { return glm::abs(point.x) < BoxHalfSize && glm::abs(point.z) < BoxHalfSize; }
};

}
