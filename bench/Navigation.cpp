// The navigation figures on the Recast-built floor with a box: the scene's agent update against
// driving the same crowd directly, and the system's path query against the same Detour queries
// made directly. Both sides are timed alternately in one run, so that machine noise falls on both.
#include "MedianRatio.h"

#include "Scene/Components.h"
#include "Scene/Components/NavigationComponents.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneSystems/SceneNavigation.h"
#include "Physics/NavMeshSystem.h"
#include "support/NavMeshBuilder.h"

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace Zelvane;

namespace {

	// The scene's update may cost a quarter more than the direct one: 36 ms against 30 ms is 1.2
	// and holds.
	constexpr double AgentLimit = 1.25;
	constexpr double PathLimit = 1.1;
	constexpr float FrameStep = 1.0f / 60.0f;
	// Side lays out ten rows of ten, so changing this count changes the layout as well.
	constexpr int Agents = 100;
	constexpr int FramePairs = 300;
	constexpr int PathPairs = 200;
	using Clock = std::chrono::steady_clock;

	double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

	// Start and far side of agent i: ten rows of ten across the floor, the box between them.
	glm::vec3 Side(int i, float x) { return glm::vec3(x + float(i / 10) * 0.9f, 0.0f, float(i % 10) * 1.8f - 8.1f); }

	// Times pairs of steps on one crowd, first through the scene and then directly, so both sides
	// move the same agents with the same frame step.
	void BM_AgentsOverCrowd(benchmark::State& state)
	{
		Ref<Scene> scene = Ref<Scene>::Create();
		std::vector<Entity> agents;
		for (int i = 0; i < Agents; ++i)
		{
			Entity entity = scene->CreateEntity();
			entity.GetComponent<TransformComponent>().Translation = Side(i, -14.0f);
			entity.AddComponent<NavMeshAgentComponent>();
			agents.push_back(entity);
		}
		// Sends an agent back across once it has no path or less than 0.5 left, which keeps the
		// crowd walking. The sign of x tells the side: agent 99 goes between x = -5.9 and x =
		// 14.1, so a negative x means the far side is next.
		auto sendAcross = [&] {
			for (int i = 0; i < Agents; ++i)
				if (!SceneNavigation::NavAgentHasPath(*scene, agents[size_t(i)]) || SceneNavigation::NavAgentGetRemainingDistance(*scene, agents[size_t(i)]) < 0.5f)
					SceneNavigation::NavAgentSetDestination(*scene, agents[size_t(i)], Side(i, agents[size_t(i)].GetComponent<TransformComponent>().Translation.x < 0.0f ? 6.0f : -14.0f));
		};
		sendAcross();
		// An untimed first update; the crowd and the agents' slots are read only after it and then
		// kept for the whole run.
		SceneNavigation::UpdateNavAgents(*scene, Timestep{ FrameStep, 0.0f });
		dtCrowd* crowd = NavMeshSystem::GetCrowdForTesting();
		std::vector<int32_t> slots;
		for (const Entity& entity : agents)
			slots.push_back(entity.GetComponent<NavMeshAgentComponent>().AgentIndex);

		double ratio = 0.0;
		for (auto _ : state)
		{
			double sceneTime = 0.0, directTime = 0.0;
			for (int pair = 0; pair < FramePairs; ++pair)
			{
				// New destinations are given before the clock starts, so their cost falls on
				// neither side.
				sendAcross();
				const auto start = Clock::now();
				SceneNavigation::UpdateNavAgents(*scene, Timestep{ FrameStep, 0.0f });
				const auto middle = Clock::now();
				crowd->update(FrameStep, nullptr);
				// Reads back a position and a velocity per agent, as a caller driving the crowd
				// itself would; the sum is handed to DoNotOptimize so that the reads are not
				// dropped.
				float sum = 0.0f;
				for (const int32_t slot : slots)
				{
					const dtCrowdAgent* agent = crowd->getAgent(slot);
					sum += agent->npos[0] + agent->vel[0];
				}
				benchmark::DoNotOptimize(sum);
				const auto end = Clock::now();
				sceneTime += Seconds(start, middle);
				directTime += Seconds(middle, end);
			}
			ratio = sceneTime / directTime;
			state.counters["AgentsOverCrowd"] = ratio;
		}
		// Ends this repetition's crowd so that the next one, with a new scene, does not start
		// among its agents. The crowd pointer must not be used after this.
		NavMeshSystem::DestroyCrowd();
	}
	// The 300 pairs are inside the single iteration; seven repetitions give the seven ratios whose
	// median is the figure.
	BENCHMARK(BM_AgentsOverCrowd)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

	// The same three queries as the system's path: nearest polygons, the polygon path, its corners.
	size_t DirectPath(const dtNavMeshQuery& query, const glm::vec3& start, const glm::vec3& end)
	{
		dtQueryFilter filter;
		// Accepts a polygon with at least one flag set; one whose flags are 0 is still refused.
		filter.setIncludeFlags(0xFFFF);
		// Half sizes: the search reaches 2 to either side in x and z, and 4 up and down.
		const float extents[3] = { 2.0f, 4.0f, 2.0f };
		dtPolyRef startPolygon = 0, endPolygon = 0;
		float startPoint[3], endPoint[3];
		query.findNearestPoly(&start.x, extents, &filter, &startPolygon, startPoint);
		query.findNearestPoly(&end.x, extents, &filter, &endPolygon, endPoint);
		// A reference of 0 means that no polygon lay within the search box, so there is nothing to
		// path between and the result is no corners.
		if (!startPolygon || !endPolygon)
			return 0;
		dtPolyRef polygons[256];
		int polygonCount = 0;
		query.findPath(startPolygon, endPolygon, startPoint, endPoint, &filter, polygons, &polygonCount, 256);
		float corners[256 * 3];
		int cornerCount = 0;
		// The per-corner flags and polygons are not wanted, hence the nulls. The start and end
		// points count as corners, so an unobstructed trip gives 2.
		query.findStraightPath(startPoint, endPoint, polygons, polygonCount, corners, nullptr, nullptr, &cornerCount, 256, 0);
		return size_t(cornerCount);
	}

	void BM_PathOverDetour(benchmark::State& state, const dtNavMeshQuery* query)
	{
		std::vector<std::pair<glm::vec3, glm::vec3>> trips;
		for (int i = 0; i < PathPairs; ++i)
		{
			// The angle spreads the trips over z from -15 to 15 while x runs from the negative
			// side to the positive: trip 0 goes from (-17, 0, 0) to (17, 0, 15).
			const float a = float(i) * 0.37f;
			trips.push_back({ glm::vec3(-17.0f + float(i % 7), 0.0f, 15.0f * std::sin(a)), glm::vec3(17.0f - float(i % 5), 0.0f, 15.0f * std::cos(a)) });
		}
		for (auto _ : state)
		{
			double systemTime = 0.0, directTime = 0.0;
			size_t corners = 0;
			// Five rounds of 200 trips give 1000 queries a side, summed into one ratio.
			for (int round = 0; round < 5; ++round)
				for (const auto& [from, to] : trips)
				{
					const auto start = Clock::now();
					corners += NavMeshSystem::CalculatePath(from, to).size();
					const auto middle = Clock::now();
					corners += DirectPath(*query, from, to);
					const auto end = Clock::now();
					systemTime += Seconds(start, middle);
					directTime += Seconds(middle, end);
				}
			benchmark::DoNotOptimize(corners);
			state.counters["PathOverDetour"] = systemTime / directTime;
		}
	}

}

int main(int argc, char** argv)
{
	const Testing::FloorWithBox floor;
	const Testing::TestNavMesh mesh(floor.Vertices, floor.Triangles);
	if (!mesh.Mesh())
	{
		std::printf("the navigation mesh did not build\n");
		return 1;
	}
	NavMeshSystem::SetNavMeshForTesting(mesh.Mesh(), mesh.Query());
	// Registered here and not by the macro because it needs the query, which exists only once the
	// mesh is built. It must come before RunSpecifiedBenchmarks.
	benchmark::RegisterBenchmark("BM_PathOverDetour", BM_PathOverDetour, mesh.Query())->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

	benchmark::Initialize(&argc, argv);
	Bench::CounterReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	// mesh belongs to main, so the system lets go of its pointers before mesh is destroyed.
	NavMeshSystem::SetNavMeshForTesting(nullptr, nullptr);

	Bench::Figures figures;
	// A benchmark that was filtered out has no median; the optional then leads to Missing, and the
	// program exits with 1.
	figures.Add("NavigationAgentsOverCrowd", reporter.MedianIfMeasured("AgentsOverCrowd"), AgentLimit);
	figures.Add("NavigationPathOverDetour", reporter.MedianIfMeasured("PathOverDetour"), PathLimit);
	return figures.ExitCode();
}
