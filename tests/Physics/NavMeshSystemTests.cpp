// The navigation crowd without a mesh (as the player runs it) and on the Recast-built floor.
#include "NavMeshFixture.h"
#include "support/LogCapture.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourCrowd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <utility>
#include <string>

using namespace Zelvane;
using Zelvane::Testing::FloorWithBox;
using Zelvane::Testing::LogCapture;

namespace {

	// The first value is the radius and the third the maximum speed; the range test below reads
	// both back through Detour.
	const NavAgentParams Agent{ 0.4f, 2.0f, 3.5f, 8.0f, 2.0f };
	// Recast builds its mesh from voxels, so a point on it can be off by about a cell. The tests
	// use these two sizes as tolerances.
	constexpr float CellSize = 0.3f;
	constexpr float CellHeight = 0.2f;

	TEST(NavMeshWithoutMesh, EveryOperationAnswersEmpty)
	{
		ASSERT_FALSE(NavMeshSystem::HasNavMesh());
		LogCapture log;
		// The sevens are markers: a query that finds nothing must leave its output arguments as
		// they were.
		glm::vec3 position(7.0f), velocity(7.0f);
		// The last three calls return nothing, so they are judged by whether a crowd has come into
		// being.
		const struct
		{
			const char* Name;
			std::function<bool()> AnswersEmpty;
		} cases[] = {
			{ "AddAgent", [] { return NavMeshSystem::AddAgent(glm::vec3(0.0f), Agent) == -1; } },
			{ "CalculatePath", [] { return NavMeshSystem::CalculatePath(glm::vec3(-8, 0, 0), glm::vec3(8, 0, 0)).empty(); } },
			{ "SamplePosition", [&] { return !NavMeshSystem::SamplePosition(glm::vec3(0.0f), glm::vec3(10.0f), position) && position == glm::vec3(7.0f); } },
			{ "SetAgentTarget", [] { return !NavMeshSystem::SetAgentTarget(0, glm::vec3(1.0f)); } },
			{ "ResetAgentTarget", [] { return !NavMeshSystem::ResetAgentTarget(0); } },
			{ "GetAgentState", [&] { return !NavMeshSystem::GetAgentState(0, position, velocity) && velocity == glm::vec3(7.0f); } },
			{ "UpdateCrowd", [] { NavMeshSystem::UpdateCrowd(0.1f); return !NavMeshSystem::GetCrowdForTesting(); } },
			{ "RemoveAgent", [] { NavMeshSystem::RemoveAgent(0); return !NavMeshSystem::GetCrowdForTesting(); } },
			{ "UpdateAgentParams", [] { NavMeshSystem::UpdateAgentParams(0, Agent); return !NavMeshSystem::GetCrowdForTesting(); } },
		};
		for (const auto& c : cases)
			EXPECT_TRUE(c.AnswersEmpty()) << c.Name;
		// Running without a mesh is a normal state and must not fill the log.
		EXPECT_TRUE(log.Messages().empty());
	}

	TEST_F(NavMeshOnFloor, EachMeshStartsANewEpochAboveZero)
	{
		const int32_t before = NavMeshSystem::GetEpoch();
		EXPECT_GT(before, 0);
		// The agent brings a crowd into being, so the second install has something to drop.
		ASSERT_GE(NavMeshSystem::AddAgent(glm::vec3(-8, 0, 0), Agent), 0);
		InstallMesh();
		EXPECT_EQ(NavMeshSystem::GetEpoch(), before + 1);
		EXPECT_EQ(NavMeshSystem::GetCrowdForTesting(), nullptr) << "the old mesh's crowd is gone";
	}

	TEST_F(NavMeshOnFloor, PathGoesAroundTheBox)
	{
		const glm::vec3 start(-8, 0, 0), end(8, 0, 0);
		const std::vector<glm::vec3> path = NavMeshSystem::CalculatePath(start, end);
		// A straight path has two points, its ends. The box lies between them, so at least one
		// more corner is needed.
		ASSERT_GE(path.size(), 3u);
		EXPECT_LE(Horizontal(path.front(), start), CellSize);
		EXPECT_LE(Horizontal(path.back(), end), CellSize);
		EXPECT_NEAR(path.front().y, 0.0f, CellHeight + 0.01f);
		EXPECT_NEAR(path.back().y, 0.0f, CellHeight + 0.01f);
		for (size_t i = 0; i < path.size(); ++i)
		{
			EXPECT_FALSE(FloorWithBox::InFootprint(path[i])) << "corner " << i;
			// Nor does a leg cut across it.
			if (i == 0)
				continue;
			// Samples the inside of the leg in steps of a twentieth; its ends are corners, which
			// are checked above.
			for (float t = 0.05f; t < 1.0f; t += 0.05f)
				EXPECT_FALSE(FloorWithBox::InFootprint(glm::mix(path[i - 1], path[i], t))) << "leg " << i;
		}
	}

	TEST_F(NavMeshOnFloor, PathOffTheMeshIsEmpty)
	{
		// First the end is off the mesh, then the start, 20 above the floor. Either one alone must
		// empty the path.
		EXPECT_TRUE(NavMeshSystem::CalculatePath(glm::vec3(-8, 0, 0), glm::vec3(60, 0, 0)).empty());
		EXPECT_TRUE(NavMeshSystem::CalculatePath(glm::vec3(-8, 20, 0), glm::vec3(8, 0, 0)).empty());
	}

	TEST_F(NavMeshOnFloor, SampleLandsOnTheFloorWithinItsExtents)
	{
		glm::vec3 point(-1.0f);
		// Extents are half sizes: y = 1 with 2 reaches from -1 to 3 and takes in the floor. Below,
		// y = 5 reaches only down to 3 and misses it.
		ASSERT_TRUE(NavMeshSystem::SamplePosition(glm::vec3(6, 1, 6), glm::vec3(1, 2, 1), point));
		EXPECT_NEAR(point.x, 6.0f, 1e-3f);
		EXPECT_NEAR(point.z, 6.0f, 1e-3f);
		EXPECT_GE(point.y, -0.01f);
		EXPECT_LE(point.y, CellHeight + 0.01f);

		const glm::vec3 untouched(-1.0f);
		point = untouched;
		EXPECT_FALSE(NavMeshSystem::SamplePosition(glm::vec3(6, 5, 6), glm::vec3(1, 2, 1), point));
		EXPECT_EQ(point, untouched);
	}

	// Detour would visit every tile cell of the box: a script's maxDistance of 1e7 must not cost minutes.
	TEST_F(NavMeshOnFloor, SampleExtentsAreClampedToTheMeshAndNonFiniteOnesRefused)
	{
		const float d = 1e7f;
		const glm::vec3 huge(d, 2.0f * d, d);
		const auto start = std::chrono::steady_clock::now();
		// For points inside the mesh, clamping may cut only empty space, so the small box gives
		// the expected answer for the huge one.
		for (const glm::vec3& at : { glm::vec3(6, 1, 6), glm::vec3(-12, 0.5f, 3), glm::vec3(15, 0, -15) })
		{
			glm::vec3 near(-1.0f), far(-2.0f);
			ASSERT_TRUE(NavMeshSystem::SamplePosition(at, glm::vec3(1, 2, 1), near));
			ASSERT_TRUE(NavMeshSystem::SamplePosition(at, huge, far));
			EXPECT_EQ(near, far) << "the same answer inside the mesh";
		}
		glm::vec3 point(-1.0f);
		// The box runs from 0 to 2e7 in x and z, so it still overlaps a quarter of the floor.
		ASSERT_TRUE(NavMeshSystem::SamplePosition(glm::vec3(d, 0, d), huge, point)) << "a point far outside still finds the mesh";
		EXPECT_LE(point.x, FloorWithBox::FloorHalfSize);
		EXPECT_LE(point.z, FloorWithBox::FloorHalfSize);
		// One limit for all seven queries above.
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

		const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
		const glm::vec3 untouched(-1.0f);
		// Each case spoils one argument, the extents or the centre. A NaN compares false with
		// everything, so a plain range check would let it through.
		for (const auto& [at, extents] : { std::pair{ glm::vec3(6, 1, 6), glm::vec3(inf) }, std::pair{ glm::vec3(6, 1, 6), glm::vec3(1, nan, 1) },
				 std::pair{ glm::vec3(nan, 1, 6), glm::vec3(1, 2, 1) }, std::pair{ glm::vec3(6, -inf, 6), glm::vec3(1, 2, 1) } })
		{
			point = untouched;
			EXPECT_FALSE(NavMeshSystem::SamplePosition(at, extents, point));
			EXPECT_EQ(point, untouched);
		}
		EXPECT_FALSE(NavMeshSystem::SamplePosition(glm::vec3(6, 1, 6), glm::vec3(-1.0f), point)) << "a negative extent holds nothing";
		EXPECT_FALSE(NavMeshSystem::SamplePosition(glm::vec3(60, 0, 0), glm::vec3(1, 2, 1), point)) << "a box beside the mesh holds nothing";
	}

	TEST_F(NavMeshOnFloor, AgentRangesComeFromItsRadius)
	{
		const int32_t agent = NavMeshSystem::AddAgent(glm::vec3(-8, 0, 0), Agent);
		ASSERT_GE(agent, 0);
		dtCrowd* crowd = NavMeshSystem::GetCrowdForTesting();
		ASSERT_TRUE(crowd);
		// This is the crowd's capacity, not the number of agents added, so valid indexes are 0 to
		// 127.
		EXPECT_EQ(crowd->getAgentCount(), 128);
		// A reference into the live agent: the checks after UpdateAgentParams see the new values
		// without fetching it again.
		const dtCrowdAgentParams& params = crowd->getAgent(agent)->params;
		// The ranges are 12 and 30 times the radius: 0.4 gives 4.8 and 12, and the radius of 1 set
		// below gives 12 and 30.
		EXPECT_FLOAT_EQ(params.collisionQueryRange, 4.8f);
		EXPECT_FLOAT_EQ(params.pathOptimizationRange, 12.0f);
		EXPECT_EQ(params.updateFlags, 0x1F);
		EXPECT_EQ(params.obstacleAvoidanceType, 3);
		EXPECT_EQ(params.queryFilterType, 0);
		EXPECT_FLOAT_EQ(params.maxSpeed, 3.5f);

		NavMeshSystem::UpdateAgentParams(agent, { 1.0f, 2.0f, 5.0f, 9.0f, 1.0f });
		EXPECT_FLOAT_EQ(params.collisionQueryRange, 12.0f);
		EXPECT_FLOAT_EQ(params.pathOptimizationRange, 30.0f);
		EXPECT_FLOAT_EQ(params.maxSpeed, 5.0f);
	}

	TEST_F(NavMeshOnFloor, ZeroStepMovesNothing)
	{
		const int32_t agent = NavMeshSystem::AddAgent(glm::vec3(-8, 0, 0), Agent);
		ASSERT_TRUE(NavMeshSystem::SetAgentTarget(agent, glm::vec3(8, 0, 0)));
		glm::vec3 start, velocity, position;
		ASSERT_TRUE(NavMeshSystem::GetAgentState(agent, start, velocity));
		// The agent has a target, so only the zero time step can be what keeps it in place.
		for (int i = 0; i < 10; ++i)
			NavMeshSystem::UpdateCrowd(0.0f);
		ASSERT_TRUE(NavMeshSystem::GetAgentState(agent, position, velocity));
		EXPECT_EQ(position, start);
		// The counter-check: the same agent and target do move once time passes.
		NavMeshSystem::UpdateCrowd(0.1f);
		NavMeshSystem::UpdateCrowd(0.1f);
		ASSERT_TRUE(NavMeshSystem::GetAgentState(agent, position, velocity));
		EXPECT_GT(Horizontal(position, start), 0.01f);
	}

	TEST_F(NavMeshOnFloor, RemovedAndResetAgents)
	{
		const int32_t agent = NavMeshSystem::AddAgent(glm::vec3(-8, 0, 0), Agent);
		// Resetting succeeds even though no target was set.
		EXPECT_TRUE(NavMeshSystem::ResetAgentTarget(agent));
		EXPECT_FALSE(NavMeshSystem::SetAgentTarget(agent, glm::vec3(60, 0, 0))) << "no polygon near the destination";
		NavMeshSystem::RemoveAgent(agent);
		glm::vec3 position, velocity;
		// The index is still within the crowd's range, but its slot is no longer active.
		EXPECT_FALSE(NavMeshSystem::GetAgentState(agent, position, velocity));
	}

	// Detour 1.5.1 does not check these itself.
	TEST_F(NavMeshOnFloor, IndexesOutsideTheCrowdAreRefused)
	{
		// Makes sure a crowd exists. Without one, the calls below would be refused for that reason
		// and the index check would go untested.
		ASSERT_GE(NavMeshSystem::AddAgent(glm::vec3(-8, 0, 0), Agent), 0);
		for (const int32_t index : { -1, 128, 129, 100000 })
		{
			glm::vec3 position(7.0f), velocity(7.0f);
			EXPECT_FALSE(NavMeshSystem::SetAgentTarget(index, glm::vec3(8, 0, 0))) << index;
			EXPECT_FALSE(NavMeshSystem::GetAgentState(index, position, velocity)) << index;
			EXPECT_FALSE(NavMeshSystem::ResetAgentTarget(index)) << index;
			// These two return nothing; the test is that they come back without reaching past the
			// agent array.
			NavMeshSystem::RemoveAgent(index);
			NavMeshSystem::UpdateAgentParams(index, Agent);
			EXPECT_EQ(position, glm::vec3(7.0f));
		}
	}

	TEST_F(NavMeshOnFloor, DestroyedCrowdIsMadeAgain)
	{
		ASSERT_GE(NavMeshSystem::AddAgent(glm::vec3(-8, 0, 0), Agent), 0);
		NavMeshSystem::DestroyCrowd();
		EXPECT_EQ(NavMeshSystem::GetCrowdForTesting(), nullptr);
		glm::vec3 position, velocity;
		EXPECT_FALSE(NavMeshSystem::GetAgentState(0, position, velocity));
		// A new crowd numbers its agents from 0 again, so an index kept from the old crowd could
		// name a different agent.
		EXPECT_EQ(NavMeshSystem::AddAgent(glm::vec3(8, 0, 0), Agent), 0);
	}

	// Refuses only the first allocation, the crowd's own: Detour asserts on a failure further in.
	int s_Allocations = 0;
	// Counts across calls, so s_Allocations must be set to 0 before this is installed.
	void* RefuseFirst(size_t size, dtAllocHint)
	{
		return s_Allocations++ == 0 ? nullptr : std::malloc(size);
	}

	TEST_F(NavMeshOnFloor, CrowdThatCannotBeMadeIsLogged)
	{
		s_Allocations = 0;
		// Detour's default allocator also uses malloc and free, so a block made under one pair can
		// be released under the other.
		dtAllocSetCustom(RefuseFirst, std::free);
		LogCapture log;
		const int32_t agent = NavMeshSystem::AddAgent(glm::vec3(-8, 0, 0), Agent);
		// Null brings back Detour's defaults, which the AddAgent at the end needs in order to
		// succeed.
		dtAllocSetCustom(nullptr, nullptr);
		EXPECT_EQ(agent, -1);
		EXPECT_EQ(NavMeshSystem::GetCrowdForTesting(), nullptr);
		EXPECT_EQ(log.Messages(), (std::vector<LogCapture::Message>{ { spdlog::level::err, "[NavMesh] dtCrowd::init failed" } }));
		EXPECT_EQ(log.Lines().size(), 1u);

		// A failed attempt leaves nothing behind that would stop a later one.
		EXPECT_GE(NavMeshSystem::AddAgent(glm::vec3(-8, 0, 0), Agent), 0) << "the next agent makes the crowd";
	}

}
