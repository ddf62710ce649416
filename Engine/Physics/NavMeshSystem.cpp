/*
 * Runs agent steering and path queries on one navigation mesh, using Detour. The mesh, query and
 * crowd sit in a single static state that all the methods share. SetNavMeshForTesting installs a
 * mesh and query, the first AddAgent then creates the crowd, UpdateCrowd moves the agents, and
 * GetAgentState reads the result. CalculatePath and SamplePosition need no crowd. Without a mesh,
 * query or crowd the calls fail quietly with false, -1 or an empty path.
 */
#include "Physics/NavMeshSystem.h"

#include "Core/Log.h"

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <cfloat>
#include <cmath>

namespace Zelvane {

namespace {

	constexpr int MaxAgents = 128;
	constexpr float MaxAgentRadius = 2.0f;
	constexpr int MaxPathPolygons = 256;
	constexpr int MaxPathCorners = 256;
	constexpr unsigned short IncludeAllFlags = 0xFFFF;
	constexpr float PathHalfExtents[3] = { 2.0f, 4.0f, 2.0f };

	struct NavigationState
	{
		dtNavMesh* Mesh = nullptr;       // not owned
		dtNavMeshQuery* Query = nullptr; // not owned
		dtCrowd* Crowd = nullptr;
		// Goes up with each mesh change. Agent numbers belong to one crowd, so a changed epoch
		// means that those handed out earlier are no longer valid.
		int32_t Epoch = 0;
	};
	NavigationState s_State;

	static_assert(sizeof(glm::vec3) == 3 * sizeof(float), "Detour reads points as three packed floats");
	const float* Data(const glm::vec3& v) { return &v.x; }

	dtCrowdAgentParams MakeAgentParams(const NavAgentParams& params)
	{
		dtCrowdAgentParams agent = {};
		agent.radius = params.Radius;
		agent.height = params.Height;
		agent.maxAcceleration = params.MaxAcceleration;
		agent.maxSpeed = params.MaxSpeed;
		// Both ranges grow with the agent: radius 0.5 looks 6 units around for neighbours and
		// boundaries, and 15 units ahead for path shortcuts.
		agent.collisionQueryRange = params.Radius * 12.0f;
		agent.pathOptimizationRange = params.Radius * 30.0f;
		agent.separationWeight = params.SeparationWeight;
		agent.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION
			| DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
		agent.obstacleAvoidanceType = 3;
		// Filter 0 is also the one SetAgentTarget searches with, so targets are picked under the
		// same rules the agent walks by.
		agent.queryFilterType = 0;
		agent.userData = nullptr;
		return agent;
	}

	bool IsFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

	// The box around every tile of the mesh; false when it has none.
	bool MeshBounds(const dtNavMesh& mesh, glm::vec3& low, glm::vec3& high)
	{
		bool any = false;
		for (int i = 0; i < mesh.getMaxTiles(); ++i)
		{
			const dtMeshTile* tile = mesh.getTile(i);
			if (!tile || !tile->header)
				continue;
			const glm::vec3 tileLow(tile->header->bmin[0], tile->header->bmin[1], tile->header->bmin[2]);
			const glm::vec3 tileHigh(tile->header->bmax[0], tile->header->bmax[1], tile->header->bmax[2]);
			// The first tile sets the box instead of being merged into it, since the caller passes
			// low and high uninitialised.
			low = any ? glm::min(low, tileLow) : tileLow;
			high = any ? glm::max(high, tileHigh) : tileHigh;
			any = true;
		}
		return any;
	}

	// Detour's own nearest-polygon rule (a point over a polygon and within climb height of it is
	// at distance 0), measured from a point that need not be the search box's centre.
	class NearestPolygon final : public dtPolyQuery
	{
	public:
		NearestPolygon(const dtNavMeshQuery& query, const glm::vec3& from) : m_Query(query), m_From(from) {}

		void process(const dtMeshTile* tile, dtPoly**, dtPolyRef* refs, int count) override
		{
			for (int i = 0; i < count; ++i)
			{
				glm::vec3 closest(0.0f);
				bool over = false;
				m_Query.closestPointOnPoly(refs[i], Data(m_From), &closest.x, &over);
				const glm::vec3 difference = m_From - closest;
				float distance = glm::dot(difference, difference);
				if (over)
				{
					// Over the polygon only height counts, and only the part beyond the climb
					// height: with a climb of 0.9, a gap of 1.4 gives 0.5 squared, 0.25, and a gap
					// of 0.6 gives 0.
					const float above = std::abs(difference.y) - tile->header->walkableClimb;
					distance = above > 0.0f ? above * above : 0.0f;
				}
				// The best distance carries over between the batches Detour passes in. On a tie
				// the polygon seen first stays.
				if (distance < m_Distance)
				{
					m_Distance = distance;
					Nearest = refs[i];
					Point = closest;
				}
			}
		}

		dtPolyRef Nearest = 0;
		glm::vec3 Point = glm::vec3(0.0f);

	private:
		const dtNavMeshQuery& m_Query;
		glm::vec3 m_From;
		float m_Distance = FLT_MAX;
	};

	// Detour does not check every index itself: 1.5.1 hands back a null agent past the capacity.
	bool InCrowd(int32_t agent) { return s_State.Crowd && agent >= 0 && agent < s_State.Crowd->getAgentCount(); }

	// Stricter than InCrowd: the slot must also hold a live agent, since slots exist for the full
	// capacity whether used or not.
	const dtCrowdAgent* ActiveAgent(int32_t agent)
	{
		if (!InCrowd(agent))
			return nullptr;
		const dtCrowdAgent* crowdAgent = s_State.Crowd->getAgent(agent);
		return crowdAgent && crowdAgent->active ? crowdAgent : nullptr;
	}

	bool CreateCrowd()
	{
		dtCrowd* crowd = dtAllocCrowd();
		if (!crowd || !crowd->init(MaxAgents, MaxAgentRadius, s_State.Mesh))
		{
			// Also reached when the allocation itself failed; Detour's free accepts null. The
			// state's crowd stays null, so the next AddAgent tries again.
			dtFreeCrowd(crowd);
			ZV_CORE_ERROR("[NavMesh] dtCrowd::init failed");
			return false;
		}
		s_State.Crowd = crowd;
		return true;
	}

}

bool NavMeshSystem::HasNavMesh() { return s_State.Mesh != nullptr; }

int32_t NavMeshSystem::GetEpoch() { return s_State.Epoch; }

int32_t NavMeshSystem::AddAgent(const glm::vec3& position, const NavAgentParams& params)
{
	// The crowd is made on first use and needs a mesh. A full crowd also gives -1, from Detour
	// itself.
	if (!s_State.Crowd && (!s_State.Mesh || !CreateCrowd()))
		return -1;
	const dtCrowdAgentParams agent = MakeAgentParams(params);
	return s_State.Crowd->addAgent(Data(position), &agent);
}

void NavMeshSystem::UpdateAgentParams(int32_t agent, const NavAgentParams& params)
{
	if (!ActiveAgent(agent))
		return;
	const dtCrowdAgentParams crowdParams = MakeAgentParams(params);
	s_State.Crowd->updateAgentParameters(agent, &crowdParams);
}

void NavMeshSystem::RemoveAgent(int32_t agent)
{
	// The freed slot can be reused, so a later AddAgent may return the same number for a different
	// agent.
	if (InCrowd(agent))
		s_State.Crowd->removeAgent(agent);
}

bool NavMeshSystem::SetAgentTarget(int32_t agent, const glm::vec3& destination)
{
	if (!InCrowd(agent))
		return false;
	dtCrowd& crowd = *s_State.Crowd;
	dtPolyRef polygon = 0;
	glm::vec3 point(0.0f);
	// The destination is first snapped to the nearest polygon within the crowd's own search box;
	// with none in reach the agent keeps its earlier target.
	crowd.getNavMeshQuery()->findNearestPoly(Data(destination), crowd.getQueryHalfExtents(), crowd.getFilter(0), &polygon, &point.x);
	// This only files the request. The route is worked out during later UpdateCrowd calls, so true
	// does not mean that the destination can be reached.
	return polygon != 0 && crowd.requestMoveTarget(agent, polygon, Data(point));
}

bool NavMeshSystem::ResetAgentTarget(int32_t agent)
{
	return InCrowd(agent) && s_State.Crowd->resetMoveTarget(agent);
}

bool NavMeshSystem::GetAgentState(int32_t agent, glm::vec3& position, glm::vec3& velocity)
{
	const dtCrowdAgent* crowdAgent = ActiveAgent(agent);
	if (!crowdAgent)
		return false;
	position = glm::vec3(crowdAgent->npos[0], crowdAgent->npos[1], crowdAgent->npos[2]);
	velocity = glm::vec3(crowdAgent->vel[0], crowdAgent->vel[1], crowdAgent->vel[2]);
	return true;
}

void NavMeshSystem::UpdateCrowd(float deltaTime)
{
	// A zero, negative or NaN time step is skipped.
	if (s_State.Crowd && deltaTime > 0.0f)
		s_State.Crowd->update(deltaTime, nullptr);
}

void NavMeshSystem::DestroyCrowd()
{
	dtFreeCrowd(s_State.Crowd);
	// Cleared so that the next AddAgent builds a new crowd on the same mesh. The epoch does not
	// change here.
	s_State.Crowd = nullptr;
}

std::vector<glm::vec3> NavMeshSystem::CalculatePath(const glm::vec3& start, const glm::vec3& end)
{
	std::vector<glm::vec3> corners;
	if (!s_State.Query)
		return corners;
	const dtNavMeshQuery& query = *s_State.Query;
	dtQueryFilter filter;
	filter.setIncludeFlags(IncludeAllFlags);

	dtPolyRef startPolygon = 0, endPolygon = 0;
	glm::vec3 startPoint(0.0f), endPoint(0.0f);
	// Both ends are snapped to the mesh within 2 units sideways and 4 up or down; if either finds
	// no polygon, the path is empty.
	query.findNearestPoly(Data(start), PathHalfExtents, &filter, &startPolygon, &startPoint.x);
	query.findNearestPoly(Data(end), PathHalfExtents, &filter, &endPolygon, &endPoint.x);
	if (startPolygon == 0 || endPolygon == 0)
		return corners;

	dtPolyRef polygons[MaxPathPolygons];
	int polygonCount = 0;
	// Finds the corridor of polygons. When the end cannot be reached, Detour still succeeds with a
	// partial corridor towards it, so the path may stop short of the end.
	const dtStatus found = query.findPath(startPolygon, endPolygon, Data(startPoint), Data(endPoint), &filter, polygons, &polygonCount, MaxPathPolygons);
	if (dtStatusFailed(found) || polygonCount == 0)
		return corners;

	glm::vec3 points[MaxPathCorners];
	int pointCount = 0;
	// Pulls the corridor tight into corner points, written straight into the vectors as packed
	// floats. On failure the count stays 0 and the result is empty.
	query.findStraightPath(Data(startPoint), Data(endPoint), polygons, polygonCount, &points[0].x, nullptr, nullptr, &pointCount, MaxPathCorners, 0);
	corners.assign(points, points + pointCount);
	return corners;
}

bool NavMeshSystem::SamplePosition(const glm::vec3& position, const glm::vec3& halfExtents, glm::vec3& point)
{
	if (!s_State.Query || !s_State.Mesh || !IsFinite(position) || !IsFinite(halfExtents))
		return false;
	// Detour visits every tile cell of the box, where the mesh is or not: search only the part
	// of the box that the mesh covers, which holds every polygon the whole box would.
	glm::vec3 meshLow, meshHigh;
	if (!MeshBounds(*s_State.Mesh, meshLow, meshHigh))
		return false;
	// With the mesh spanning 0 to 10 on x, position 8 and half extent 5, the box 3 to 13 shrinks
	// to 3 to 10: centre 6.5, extent 3.5.
	const glm::vec3 low = glm::max(position - halfExtents, meshLow);
	const glm::vec3 high = glm::min(position + halfExtents, meshHigh);
	if (high.x < low.x || high.y < low.y || high.z < low.z)
		return false;
	dtQueryFilter filter;
	filter.setIncludeFlags(IncludeAllFlags);
	const glm::vec3 center = (low + high) * 0.5f, extents = (high - low) * 0.5f;
	// Distances are measured from the caller's position, because the centre of the clipped box may
	// have moved away from it.
	NearestPolygon nearest(*s_State.Query, position);
	s_State.Query->queryPolygons(Data(center), Data(extents), &filter, &nearest);
	if (nearest.Nearest == 0)
		return false;
	point = nearest.Point;
	return true;
}

void NavMeshSystem::SetNavMeshForTesting(dtNavMesh* mesh, dtNavMeshQuery* query)
{
	// The crowd steers on the mesh it was made with.
	DestroyCrowd();
	// Neither pointer is owned, so the caller must keep both alive until they are replaced and
	// free them itself.
	s_State.Mesh = mesh;
	s_State.Query = query;
	++s_State.Epoch;
}

dtCrowd* NavMeshSystem::GetCrowdForTesting() { return s_State.Crowd; }

}
