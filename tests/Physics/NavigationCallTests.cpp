// The navigation script calls without the .NET host: without a mesh, as the player runs them,
// and on the Recast-built floor.
#include "NavMeshFixture.h"

#include "Scene/Components.h"
#include "Scene/Components/NavigationComponents.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scripting/ScriptCalls.gen.h"
#include "Scripting/ScriptEngine.h"

#include <gtest/gtest.h>

using namespace Zelvane;
using namespace Zelvane::ScriptCalls;

namespace {

	// A marker value: an output still equal to it was not written.
	const glm::vec3 Untouched(7.0f);

	// Gives the script calls a scene for as long as it lives. The scene member is initialised
	// before the constructor body runs, so it exists when it is handed to the engine.
	struct ScriptScene
	{
		ScriptScene()
		{
			ScriptEngine::Init({});
			ScriptEngine::SetSceneContext(scene);
		}
		// Clears the context, so that later calls find no scene. The scene reference is released
		// only after this.
		~ScriptScene() { ScriptEngine::SetSceneContext(nullptr); }

		// Returns the entity's id as a plain number, the form in which the script calls take it.
		uint64_t Agent(glm::vec3 at)
		{
			Entity entity = scene->CreateEntity("agent");
			entity.GetComponent<TransformComponent>().Translation = at;
			entity.AddComponent<NavMeshAgentComponent>();
			return uint64_t(entity.GetUUID());
		}

		Ref<Scene> scene = Ref<Scene>::Create();
	};

	TEST(NavigationCalls, WithoutAMeshQueriesFindNothing)
	{
		const glm::vec3 start(-8, 0, 0), end(8, 0, 0), at(6, 1, 6);
		EXPECT_EQ(NavMesh_CalculatePath(&start, &end), 0);
		glm::vec3 out = Untouched;
		NavMesh_GetPathCorner(0, &out);
		EXPECT_EQ(out, Untouched);
		EXPECT_FALSE(NavMesh_SamplePosition(&at, 1.0f, &out));
		EXPECT_EQ(out, Untouched);
	}

	TEST(NavigationCalls, AgentCallsReachTheComponentThroughTheScene)
	{
		ScriptScene context;
		const uint64_t agent = context.Agent(glm::vec3(0.0f));
		const glm::vec3 destination(0, 0, 10), warp(0, 0, 4);
		NavMeshAgentComponent_SetDestination(agent, &destination);
		// No mesh is installed, so this is the straight distance from the agent at 0 to z = 10.
		EXPECT_FLOAT_EQ(NavMeshAgentComponent_GetRemainingDistance(agent), 10.0f);
		EXPECT_TRUE(NavMeshAgentComponent_HasPath(agent));
		NavMeshAgentComponent_Warp(agent, &warp);
		// The warp keeps the destination: from z = 4 there are 10 - 4 = 6 left.
		EXPECT_FLOAT_EQ(NavMeshAgentComponent_GetRemainingDistance(agent), 6.0f);
		NavMeshAgentComponent_SetSpeed(agent, 6.5f);
		NavMeshAgentComponent_SetStopped(agent, true);
		EXPECT_TRUE(NavMeshAgentComponent_IsStopped(agent));
		// A stopped agent reports no path, although its destination was set earlier.
		EXPECT_FALSE(NavMeshAgentComponent_HasPath(agent));
		glm::vec3 velocity = Untouched;
		NavMeshAgentComponent_GetVelocity(agent, &velocity);
		EXPECT_EQ(velocity, glm::vec3(0.0f));
		EXPECT_FLOAT_EQ(context.scene->GetEntityByUUID(UUID(agent)).GetComponent<NavMeshAgentComponent>().Speed, 6.5f);
	}

	// An entity without the agent gets the calls' fallbacks; an unknown one, or no script scene,
	// the zero results.
	TEST(NavigationCalls, MissingAgentsEntitiesAndScenes)
	{
		const glm::vec3 point(1.0f);
		// The stopped flag is a parameter because it is the one answer that differs: true for an
		// entity without the agent, false for an unknown id.
		auto zeroes = [&](uint64_t id, bool stopped) {
			NavMeshAgentComponent_SetDestination(id, &point);
			NavMeshAgentComponent_Warp(id, &point);
			glm::vec3 velocity = Untouched;
			NavMeshAgentComponent_GetVelocity(id, &velocity);
			EXPECT_EQ(velocity, glm::vec3(0.0f));
			EXPECT_EQ(NavMeshAgentComponent_GetRemainingDistance(id), 0.0f);
			EXPECT_FALSE(NavMeshAgentComponent_HasPath(id));
			EXPECT_EQ(NavMeshAgentComponent_IsStopped(id), stopped);
		};
		{
			ScriptScene context;
			Entity plain = context.scene->CreateEntity("plain");
			zeroes(uint64_t(plain.GetUUID()), true);
			// Warp was called on this entity and must not have moved it.
			EXPECT_EQ(plain.GetComponent<TransformComponent>().Translation, glm::vec3(0.0f));
			zeroes(12345, false);
		}
		// The context has gone out of scope, so there is no script scene now.
		zeroes(12345, false);
	}

	// A suite of its own, for which GoogleTest runs the base's suite set-up and builds the mesh.
	class NavigationCallsOnFloor : public NavMeshOnFloor
	{
	};

	TEST_F(NavigationCallsOnFloor, PathCornersAndSamples)
	{
		const glm::vec3 start(-8, 0, 0), end(8, 0, 0), at(6, 1, 6);
		// Returns only the number of corners; the corners are kept for NavMesh_GetPathCorner until
		// the next query.
		const int32_t count = NavMesh_CalculatePath(&start, &end);
		ASSERT_GE(count, 3);
		glm::vec3 corner = Untouched;
		NavMesh_GetPathCorner(count - 1, &corner);
		EXPECT_LE(Horizontal(corner, end), 0.3f);
		for (const int32_t outside : { -1, count, count + 100 })
		{
			glm::vec3 out = Untouched;
			NavMesh_GetPathCorner(outside, &out);
			EXPECT_EQ(out, Untouched) << outside;
		}

		glm::vec3 point = Untouched;
		ASSERT_TRUE(NavMesh_SamplePosition(&at, 1.0f, &point));
		EXPECT_NEAR(point.x, 6.0f, 1e-3f);
		EXPECT_NEAR(point.z, 6.0f, 1e-3f);
		EXPECT_LE(point.y, 0.21f);
		// From y = 3 a distance of 1 reaches down to 3 - 2 = 1, above the floor, while 1.5 reaches
		// 0.
		const glm::vec3 high(6, 3, 6);
		EXPECT_FALSE(NavMesh_SamplePosition(&high, 1.0f, &point)) << "the search reaches 2 x 1 down";
		EXPECT_TRUE(NavMesh_SamplePosition(&high, 1.5f, &point)) << "and 2 x 1.5";

		// The next query replaces the corners.
		const glm::vec3 off(60, 0, 0);
		// A query that finds no path must also clear the corners of the one before.
		EXPECT_EQ(NavMesh_CalculatePath(&start, &off), 0);
		corner = Untouched;
		NavMesh_GetPathCorner(0, &corner);
		EXPECT_EQ(corner, Untouched);
	}

}
