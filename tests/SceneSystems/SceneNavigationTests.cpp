// The scene's navigation agents: the script-facing operations without a mesh, as the player runs
// them, and the per-frame update on the Recast-built floor.
#include "Physics/NavMeshFixture.h"

#include "Scene/Components.h"
#include "Scene/Components/NavigationComponents.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneSystems/SceneNavigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Zelvane;
using Zelvane::Testing::FloorWithBox;

namespace {

	// One frame at 60 per second, so 600 updates make ten seconds.
	constexpr float Step = 1.0f / 60.0f;
	constexpr float Radians = 0.017453292f;

	// Kept apart from the test fixtures so that it can be combined with a plain base as well as
	// with the one that installs a mesh.
	struct SceneWithAgents
	{
		// The new agent is not registered with the crowd yet. That happens in the first Update on
		// a mesh.
		Entity Agent(glm::vec3 at, const char* name = "agent")
		{
			Entity entity = scene->CreateEntity(name);
			entity.GetComponent<TransformComponent>().Translation = at;
			entity.AddComponent<NavMeshAgentComponent>();
			return entity;
		}
		void Update(float deltaTime = Step) { SceneNavigation::UpdateNavAgents(*scene, Timestep{ deltaTime, 0.0f }); }

		Ref<Scene> scene = Ref<Scene>::Create();
	};

	class SceneNavigationWithoutMesh : public testing::Test, protected SceneWithAgents
	{
	};

	TEST_F(SceneNavigationWithoutMesh, EntityWithoutAgentGetsTheFallbacks)
	{
		Entity plain = scene->CreateEntity("plain");
		// The setters must do nothing on an entity without an agent, and must not add the
		// component either. The getters answer as for an agent that stands still: no distance, no
		// velocity, no path, stopped.
		SceneNavigation::NavAgentSetDestination(*scene, plain, glm::vec3(10, 0, 0));
		SceneNavigation::NavAgentSetSpeed(*scene, plain, 9.0f);
		SceneNavigation::NavAgentSetStopped(*scene, plain, false);
		SceneNavigation::NavAgentWarp(*scene, plain, glm::vec3(5, 0, 0));
		EXPECT_FLOAT_EQ(SceneNavigation::NavAgentGetRemainingDistance(*scene, plain), 0.0f);
		EXPECT_EQ(SceneNavigation::NavAgentGetVelocity(*scene, plain), glm::vec3(0.0f));
		EXPECT_FALSE(SceneNavigation::NavAgentHasPath(*scene, plain));
		EXPECT_TRUE(SceneNavigation::NavAgentIsStopped(*scene, plain));
		EXPECT_EQ(plain.GetComponent<TransformComponent>().Translation, glm::vec3(0.0f));
		EXPECT_FALSE(plain.HasComponent<NavMeshAgentComponent>());
	}

	TEST_F(SceneNavigationWithoutMesh, DestinationIsAStraightTripThatNeverMoves)
	{
		Entity agent = Agent(glm::vec3(0.0f));
		EXPECT_FALSE(SceneNavigation::NavAgentIsStopped(*scene, agent));
		EXPECT_FALSE(SceneNavigation::NavAgentHasPath(*scene, agent));
		SceneNavigation::NavAgentSetDestination(*scene, agent, glm::vec3(6, 0, 8));
		// The straight line to the target: the square root of 36 + 64 is 10.
		EXPECT_FLOAT_EQ(SceneNavigation::NavAgentGetRemainingDistance(*scene, agent), 10.0f);
		EXPECT_TRUE(SceneNavigation::NavAgentHasPath(*scene, agent));
		// Five seconds of updates. With no mesh to walk on, the position stays and the target is
		// kept for later.
		for (int i = 0; i < 300; ++i)
			Update();
		EXPECT_EQ(agent.GetComponent<TransformComponent>().Translation, glm::vec3(0.0f));
		EXPECT_EQ(SceneNavigation::NavAgentGetVelocity(*scene, agent), glm::vec3(0.0f));
		EXPECT_TRUE(SceneNavigation::NavAgentHasPath(*scene, agent));
		const auto& component = agent.GetComponent<NavMeshAgentComponent>();
		EXPECT_TRUE(component.TargetDirty) << "nothing took it";
		// Index 0 is what an unregistered agent starts with, so the index alone does not tell
		// whether it is in the crowd. The epoch of 0 does.
		EXPECT_EQ(component.AgentIndex, 0);
		EXPECT_EQ(component.MeshEpoch, 0);

		SceneNavigation::NavAgentSetStopped(*scene, agent, true);
		EXPECT_TRUE(SceneNavigation::NavAgentIsStopped(*scene, agent));
		// Stopping hides the path but keeps the destination, so the remaining distance is still
		// 10.
		EXPECT_FALSE(SceneNavigation::NavAgentHasPath(*scene, agent));
		EXPECT_FLOAT_EQ(SceneNavigation::NavAgentGetRemainingDistance(*scene, agent), 10.0f);
	}

	TEST_F(SceneNavigationWithoutMesh, ArrivalIsWithinTheStoppingDistance)
	{
		Entity agent = Agent(glm::vec3(1, 0, 1));
		// The distances are 0, 0.09 and 0.11, placed on both sides of the 0.1 within which an
		// agent counts as arrived when its stopping distance is left alone.
		const struct
		{
			glm::vec3 Destination;
			bool HasPath;
		} cases[] = {
			{ glm::vec3(1, 0, 1), false },
			{ glm::vec3(1.09f, 0, 1), false },
			{ glm::vec3(1.11f, 0, 1), true },
		};
		for (const auto& c : cases)
		{
			SceneNavigation::NavAgentSetDestination(*scene, agent, c.Destination);
			EXPECT_EQ(SceneNavigation::NavAgentHasPath(*scene, agent), c.HasPath) << c.Destination.x;
		}
		// The last destination is still 0.11 away. Widening the stopping distance to 0.5 turns it
		// into an arrival without a new order.
		agent.GetComponent<NavMeshAgentComponent>().StoppingDistance = 0.5f;
		EXPECT_FALSE(SceneNavigation::NavAgentHasPath(*scene, agent));
	}

	TEST_F(SceneNavigationWithoutMesh, SettersMarkTheTargetOnlyOnAChange)
	{
		Entity agent = Agent(glm::vec3(0.0f));
		auto& component = agent.GetComponent<NavMeshAgentComponent>();
		// The agent is already going, so this changes nothing and must not mark the target for
		// another hand-over.
		SceneNavigation::NavAgentSetStopped(*scene, agent, false);
		EXPECT_FALSE(component.TargetDirty);
		SceneNavigation::NavAgentSetStopped(*scene, agent, true);
		EXPECT_TRUE(component.TargetDirty);
		// Cleared by hand, as an update on a mesh would do, so that the next call has to set the
		// mark itself.
		component.TargetDirty = false;
		SceneNavigation::NavAgentSetStopped(*scene, agent, true);
		EXPECT_FALSE(component.TargetDirty);

		SceneNavigation::NavAgentSetDestination(*scene, agent, glm::vec3(3, 0, 0));
		EXPECT_FALSE(component.IsStopped) << "a destination sets the agent going";
		EXPECT_TRUE(component.TargetDirty);
		SceneNavigation::NavAgentSetSpeed(*scene, agent, 7.5f);
		EXPECT_FLOAT_EQ(component.Speed, 7.5f);
	}

	TEST_F(SceneNavigationWithoutMesh, WarpMovesAtOnce)
	{
		Entity agent = Agent(glm::vec3(0.0f));
		SceneNavigation::NavAgentSetDestination(*scene, agent, glm::vec3(10, 0, 0));
		auto& component = agent.GetComponent<NavMeshAgentComponent>();
		// Cleared so that the mark checked below can only come from the warp.
		component.TargetDirty = false;
		SceneNavigation::NavAgentWarp(*scene, agent, glm::vec3(4, 0, 0));
		EXPECT_EQ(agent.GetComponent<TransformComponent>().Translation, glm::vec3(4, 0, 0));
		EXPECT_FLOAT_EQ(SceneNavigation::NavAgentGetRemainingDistance(*scene, agent), 6.0f);
		// A warp gives up the crowd slot, and -1 makes the next update on a mesh register the
		// agent at its new place.
		EXPECT_EQ(component.AgentIndex, -1);
		EXPECT_TRUE(component.TargetDirty);

		SceneNavigation::NavAgentSetStopped(*scene, agent, true);
		component.TargetDirty = false;
		SceneNavigation::NavAgentWarp(*scene, agent, glm::vec3(5, 0, 0));
		EXPECT_FALSE(component.TargetDirty) << "a stopped agent has nothing to hand on";
	}

	class SceneNavigationOnFloor : public NavMeshOnFloor, protected SceneWithAgents
	{
	protected:
		void TearDown() override
		{
			// The scene has to stop while the mesh still stands, so this runs before the base
			// fixture's TearDown.
			if (scene->IsRunning)
				scene->OnRuntimeStop();
			NavMeshOnFloor::TearDown();
		}
		// Tells whether a crowd slot holds a live agent. Position and velocity are required by the
		// call and thrown away.
		static bool Active(int32_t index)
		{
			glm::vec3 position, velocity;
			return NavMeshSystem::GetAgentState(index, position, velocity);
		}
	};

	TEST_F(SceneNavigationOnFloor, AgentWalksAroundTheBoxTurningWithinItsRate)
	{
		Entity entity = Agent(glm::vec3(-8, 0, 0));
		const glm::vec3 destination(8, 0, 0);
		SceneNavigation::NavAgentSetDestination(*scene, entity, destination);
		const auto& agent = entity.GetComponent<NavMeshAgentComponent>();
		const auto& transform = entity.GetComponent<TransformComponent>();
		// The largest turn in one frame, in radians. At 360 degrees per second it comes to 6
		// degrees a frame.
		const float maxTurn = agent.AngularSpeed * Radians * Step;

		int frames = 0;
		bool turned = false;
		// Ends within 0.15 of the target or after 600 frames, so an agent that gets stuck fails
		// the check below instead of looping on.
		for (; frames < 600 && Horizontal(transform.Translation, destination) >= 0.15f; ++frames)
		{
			const float heading = transform.Rotation.y;
			Update();
			ASSERT_FALSE(FloorWithBox::InFootprint(transform.Translation)) << "frame " << frames;
			const float turn = transform.Rotation.y - heading;
			EXPECT_LE(std::abs(turn), maxTurn + 1e-5f) << "frame " << frames;
			// An agent that barely moves has no dependable walking direction, so its heading must
			// stay exactly as it was.
			if (glm::length(glm::vec2(agent.Velocity.x, agent.Velocity.z)) <= 0.05f)
			{
				EXPECT_EQ(turn, 0.0f) << "frame " << frames;
			}
			turned = turned || turn != 0.0f;
		}
		EXPECT_LT(frames, 600) << "arrived in under ten seconds";
		EXPECT_TRUE(turned);
		EXPECT_GE(agent.AgentIndex, 0);
		EXPECT_EQ(agent.MeshEpoch, NavMeshSystem::GetEpoch());
		EXPECT_FALSE(agent.TargetDirty);
		// A path may remain open only while the agent is within 0.15 of the target.
		EXPECT_FALSE(SceneNavigation::NavAgentHasPath(*scene, entity) && Horizontal(transform.Translation, destination) > 0.15f);
	}

	TEST_F(SceneNavigationOnFloor, ZeroStepMovesNothing)
	{
		Entity entity = Agent(glm::vec3(-8, 0, 8));
		SceneNavigation::NavAgentSetDestination(*scene, entity, glm::vec3(8, 0, 8));
		// One real step first, so that the agent is registered and the zero steps have something
		// that could move.
		Update();
		const glm::vec3 before = entity.GetComponent<TransformComponent>().Translation;
		for (int i = 0; i < 5; ++i)
			Update(0.0f);
		EXPECT_EQ(entity.GetComponent<TransformComponent>().Translation, before);
	}

	TEST_F(SceneNavigationOnFloor, HeadingTakesTheShortWayRound)
	{
		// Walking along +x, a heading of 90 - 350 degrees is 10 degrees away the other way.
		Entity entity = Agent(glm::vec3(-8, 0, 8));
		SceneNavigation::NavAgentSetDestination(*scene, entity, glm::vec3(8, 0, 8));
		auto& transform = entity.GetComponent<TransformComponent>();
		// This is -260 degrees, with 90 as the goal. Plain subtraction says turn by +350, while
		// the short way is -10.
		const float start = (90.0f - 350.0f) * Radians;
		transform.Rotation.y = start;
		Update();
		// The 10 degrees left are more than one frame allows, so the heading goes down by 6
		// degrees, from -260 to -266.
		EXPECT_NEAR(transform.Rotation.y, start - 360.0f * Radians * Step, 1e-5f);
	}

	TEST_F(SceneNavigationOnFloor, HugeOrBrokenHeadingsDoNotHangTheFrame)
	{
		Entity entity = Agent(glm::vec3(-8, 0, 8));
		SceneNavigation::NavAgentSetDestination(*scene, entity, glm::vec3(8, 0, 8));
		auto& transform = entity.GetComponent<TransformComponent>();
		// Near 1e30 neighbouring floats lie about 7.6e22 apart, so taking off a full turn changes
		// nothing and a loop that wraps the angle that way would not end. The tolerance of 1e24
		// allows for a few such steps.
		transform.Rotation.y = 1e30f;
		Update();
		EXPECT_TRUE(std::isfinite(transform.Rotation.y));
		EXPECT_LE(std::abs(transform.Rotation.y - 1e30f), 1e24f);

		transform.Rotation.y = std::numeric_limits<float>::infinity();
		Update();
		// No direction can be worked out from infinity, so the heading is left as it is.
		EXPECT_EQ(transform.Rotation.y, std::numeric_limits<float>::infinity());
	}

	TEST_F(SceneNavigationOnFloor, NewEpochOrWarpRegistersAgain)
	{
		Entity entity = Agent(glm::vec3(-8, 0, 8));
		auto& agent = entity.GetComponent<NavMeshAgentComponent>();
		Update();
		ASSERT_GE(agent.AgentIndex, 0);

		// Installing a mesh again starts a new epoch, which makes the agent's stored index out of
		// date. The next update has to notice and register it afresh.
		InstallMesh();
		Update();
		EXPECT_EQ(agent.MeshEpoch, NavMeshSystem::GetEpoch());
		ASSERT_TRUE(Active(agent.AgentIndex));

		// Saved because the warp overwrites the component's index, and the old slot must be seen
		// to be free.
		const int32_t old = agent.AgentIndex;
		SceneNavigation::NavAgentWarp(*scene, entity, glm::vec3(5, 0, -8));
		EXPECT_FALSE(Active(old));
		Update();
		ASSERT_GE(agent.AgentIndex, 0);
		glm::vec3 position, velocity;
		ASSERT_TRUE(NavMeshSystem::GetAgentState(agent.AgentIndex, position, velocity));
		EXPECT_LT(Horizontal(position, glm::vec3(5, 0, -8)), 0.05f);
	}

	TEST_F(SceneNavigationOnFloor, DisabledOrInactiveAgentsStayOut)
	{
		Entity disabled = Agent(glm::vec3(-8, 0, 8));
		disabled.GetComponent<NavMeshAgentComponent>().Enabled = false;
		Entity inactive = Agent(glm::vec3(8, 0, 8));
		scene->SetEntityActive(inactive.GetHandle(), false);
		Update();
		// The crowd is created when the first agent registers, so a null crowd shows that neither
		// agent was added.
		EXPECT_EQ(NavMeshSystem::GetCrowdForTesting(), nullptr);
		EXPECT_EQ(disabled.GetComponent<NavMeshAgentComponent>().MeshEpoch, 0);
	}

	TEST_F(SceneNavigationOnFloor, WarpOfAnUnregisteredAgentLeavesSlotZeroAlone)
	{
		Entity first = Agent(glm::vec3(-8, 0, 8));
		Update();
		ASSERT_EQ(first.GetComponent<NavMeshAgentComponent>().AgentIndex, 0);
		Entity fresh = Agent(glm::vec3(8, 0, 8), "fresh");
		// A fresh component holds index 0, which is also the first agent's real slot. Its epoch is
		// what shows that it was not registered.
		ASSERT_EQ(fresh.GetComponent<NavMeshAgentComponent>().AgentIndex, 0);
		// If the warp trusted the index alone, it would remove the first agent from the crowd.
		SceneNavigation::NavAgentWarp(*scene, fresh, glm::vec3(8, 0, -8));
		EXPECT_TRUE(Active(0));
	}

	TEST_F(SceneNavigationOnFloor, DestroyingAnEntityOfARunningSceneRemovesItsAgent)
	{
		Entity doomed = Agent(glm::vec3(-8, 0, 8));
		Entity other = Agent(glm::vec3(8, 0, 8), "other");
		scene->OnRuntimeStart(false);
		// Registers both agents, so the slots read below are real ones and not the starting value
		// 0.
		Update();
		const int32_t slot = doomed.GetComponent<NavMeshAgentComponent>().AgentIndex;
		const int32_t otherSlot = other.GetComponent<NavMeshAgentComponent>().AgentIndex;
		ASSERT_TRUE(Active(slot));
		scene->DestroyEntity(doomed);
		EXPECT_FALSE(Active(slot));
		EXPECT_TRUE(Active(otherSlot));
	}

	TEST_F(SceneNavigationOnFloor, RuntimeStartAndThePhysicsPassDriveTheCrowd)
	{
		Entity entity = Agent(glm::vec3(-8, 0, 8));
		SceneNavigation::NavAgentSetDestination(*scene, entity, glm::vec3(8, 0, 8));
		// Stands in for an agent left over from an earlier run, so that there is a crowd for the
		// runtime start to free.
		ASSERT_GE(NavMeshSystem::AddAgent(glm::vec3(0, 0, 8), {}), 0);
		scene->OnRuntimeStart(false);
		EXPECT_EQ(NavMeshSystem::GetCrowdForTesting(), nullptr) << "the earlier run's crowd is freed";
		// Every pass except physics. The crowd staying null shows that agents are not updated from
		// any other pass.
		scene->UpdateScene(Timestep{ Step, 0.0f }, SceneUpdateFlags::All & ~SceneUpdateFlags::Physics);
		EXPECT_EQ(NavMeshSystem::GetCrowdForTesting(), nullptr);
		for (int i = 0; i < 10; ++i)
			scene->UpdateScene(Timestep{ Step, 0.0f }, SceneUpdateFlags::Physics);
		// The start was x -8 and the target lies along +x, so any growth shows that the physics
		// pass moved the agent.
		EXPECT_GT(entity.GetComponent<TransformComponent>().Translation.x, -8.0f);
	}

}
