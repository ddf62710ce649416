#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class dtCrowd;
class dtNavMesh;
class dtNavMeshQuery;

namespace Zelvane {

struct NavAgentParams
{
	float Radius = 0.0f;
	float Height = 0.0f;
	float MaxSpeed = 0.0f;
	float MaxAcceleration = 0.0f;
	float SeparationWeight = 0.0f;
};

// The process-wide navigation crowd over Detour. The player never sets a navigation mesh, so every
// operation answers its empty result there. Agents are crowd indexes; -1 is none. Main thread only.
class NavMeshSystem
{
public:
	static bool HasNavMesh();
	// Raised whenever a mesh is set, from 1: never 0 while a mesh exists.
	static int32_t GetEpoch();

	// Creates the crowd on first use; -1 without a mesh, when the crowd cannot be made or is full.
	static int32_t AddAgent(const glm::vec3& position, const NavAgentParams& params);
	static void UpdateAgentParams(int32_t agent, const NavAgentParams& params);
	static void RemoveAgent(int32_t agent);
	// Requests a move to the nearest polygon of the destination.
	static bool SetAgentTarget(int32_t agent, const glm::vec3& destination);
	static bool ResetAgentTarget(int32_t agent);
	static bool GetAgentState(int32_t agent, glm::vec3& position, glm::vec3& velocity);
	static void UpdateCrowd(float deltaTime);
	static void DestroyCrowd();

	// The corners of the straight path between the polygons nearest to both points; empty when none.
	static std::vector<glm::vec3> CalculatePath(const glm::vec3& start, const glm::vec3& end);
	static bool SamplePosition(const glm::vec3& position, const glm::vec3& halfExtents, glm::vec3& point);

	// Tests only: puts a mesh and its query in the slots (not owned; null empties them), starts a
	// new epoch and frees the crowd made on the old mesh.
	static void SetNavMeshForTesting(dtNavMesh* mesh, dtNavMeshQuery* query);
	// Tests and benchmarks only: the crowd, null before the first agent.
	static dtCrowd* GetCrowdForTesting();
};

}
