/*
 * Copies entities flagged to survive a scene change from one scene to another and checks what
 * arrives. Flagged entities bring their whole subtree along and keep their UUIDs, which is how the
 * tests find the copies, while the old scene keeps its originals. Both scenes record the carried
 * UUIDs. Components keep their data but lose handles into the old scene's runtime, and an entity
 * in the new scene with the same UUID gives way.
 */
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneSystems/ScenePhysics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zelvane;

namespace {

	struct CarryFixture : testing::Test
	{
		Ref<Scene> From = Ref<Scene>::Create();
		Ref<Scene> To = Ref<Scene>::Create();

		Entity Persistent(const std::string& name)
		{
			Entity entity = From->CreateEntity(name);
			entity.GetComponent<IDComponent>().DontDestroyOnLoad = true;
			return entity;
		}
		// Looks up by UUID because an entity handle is only meaningful in its own scene. The
		// result is null when nothing was carried, so tests assert it before use.
		Entity Arrived(const Entity& original) { return To->GetEntityByUUID(original.GetUUID()); }
	};

}

TEST_F(CarryFixture, NestedFlagsAreCarriedOnceInsideTheirParentsSubtree)
{
	Entity parent = Persistent("Parent");
	Entity child = Persistent("Child");
	Entity plain = From->CreateEntity("Plain");
	// Child is flagged itself and also sits below a flagged parent. It must travel once, as part
	// of that subtree, and not a second time as a root.
	child.SetParentRaw(parent);
	plain.SetParentRaw(child);
	plain.GetComponent<TransformComponent>().Translation = glm::vec3(3.0f);

	Scene::CarryPersistentEntities(*From, *To);
	// Exactly three: a second copy of Child or Plain would raise the count.
	EXPECT_EQ(To->Registry.AliveCount(), 3u);
	Entity newParent = Arrived(parent);
	Entity newChild = Arrived(child);
	Entity newPlain = Arrived(plain);
	ASSERT_TRUE(newParent && newChild && newPlain);
	EXPECT_TRUE(newParent.Parent().IsNull());
	EXPECT_EQ(newChild.Parent(), newParent);
	EXPECT_EQ(newPlain.Parent(), newChild);
	EXPECT_EQ(newParent.GetChildCount(), 1u);
	EXPECT_EQ(newPlain.GetName(), "Plain");
	// Plain came along only because an ancestor is flagged; carrying does not set the flag on it.
	EXPECT_FALSE(newPlain.GetComponent<IDComponent>().DontDestroyOnLoad);
	EXPECT_EQ(newPlain.GetComponent<TransformComponent>().Translation, glm::vec3(3.0f));
	// The transform holds a pointer to its scene, which must be redirected, or the copy would go
	// on referring to the old one.
	EXPECT_EQ(newPlain.GetComponent<TransformComponent>().OwningScene, To.Raw());
	EXPECT_EQ(From->CarriedOutEntities.size(), 3u);
	EXPECT_EQ(To->CarriedInEntities, From->CarriedOutEntities);
	EXPECT_TRUE(To->CarriedInEntities.contains(plain.GetUUID()));
	EXPECT_EQ(From->Registry.AliveCount(), 3u); // the old scene keeps its own
}

TEST_F(CarryFixture, AnUnflaggedParentStaysBehind)
{
	Entity parent = From->CreateEntity("Level");
	Entity child = Persistent("Music");
	Entity sibling = From->CreateEntity("Sibling");
	child.SetParentRaw(parent);
	sibling.SetParentRaw(parent);

	Scene::CarryPersistentEntities(*From, *To);
	EXPECT_EQ(To->Registry.AliveCount(), 1u);
	ASSERT_TRUE(Arrived(child));
	// The parent was not carried, so the copy becomes a root. The original keeps its link, as the
	// check on child below shows.
	EXPECT_TRUE(Arrived(child).Parent().IsNull());
	EXPECT_FALSE(Arrived(parent));
	EXPECT_EQ(child.Parent(), parent);
}

TEST_F(CarryFixture, TheNewScenesEntityOfTheSameUUIDIsReplaced)
{
	Entity player = Persistent("Player");
	player.AddComponent<TagComponent>("Hero");
	player.GetComponent<IDComponent>().Layer = 6;
	// Shares the player's UUID but has a child and a component the player lacks, to tell
	// replacement from merging.
	Entity stale = To->CreateEntityWithId(player.GetUUID(), "Stale");
	Entity staleChild = To->CreateEntity("StaleChild");
	staleChild.SetParentRaw(stale);
	stale.AddComponent<CircleComponent>();

	Scene::CarryPersistentEntities(*From, *To);
	// The stale entity's child is gone too: the whole old subtree is removed before the player
	// takes its place.
	EXPECT_EQ(To->Registry.AliveCount(), 1u);
	Entity arrived = Arrived(player);
	ASSERT_TRUE(arrived);
	EXPECT_EQ(arrived.GetName(), "Player");
	EXPECT_EQ(arrived.GetComponent<TagComponent>().Tag, "Hero");
	EXPECT_EQ(arrived.GetComponent<IDComponent>().Layer, 6u);
	EXPECT_FALSE(arrived.HasComponent<CircleComponent>());
}

TEST_F(CarryFixture, RuntimeHandlesAreClearedAndNoRuleRuns)
{
	Entity walker = Persistent("Walker");
	// Written straight to the registry, so components get made-up runtime handles without the
	// steps that AddComponent may run.
	From->Registry.Emplace<Rigidbody2DComponent>(walker.GetHandle()).RuntimeBody = 12;
	From->Registry.Emplace<Rigidbody3DComponent>(walker.GetHandle()).BodyID = 3;
	From->Registry.Emplace<CharacterController3DComponent>(walker.GetHandle()).CharacterIndex = 1;
	auto& agent = From->Registry.Emplace<NavMeshAgentComponent>(walker.GetHandle());
	agent.AgentIndex = 2;
	agent.MeshEpoch = 5;
	From->Registry.Emplace<SpriteAnimationComponent>(walker.GetHandle()).Time = 0.5f;
	From->Registry.Emplace<BoxCollider2DComponent>(walker.GetHandle()).RuntimeShape = 4;
	From->Registry.Emplace<HingeJoint2DComponent>(walker.GetHandle()).RuntimeJoint = 6;
	From->Registry.Emplace<TilemapComponent>(walker.GetHandle()).RuntimeBody = 8;
	// 0 is a live index here, so the cleared value has to be -1. The 2D handles are cleared to 0
	// instead.
	From->Registry.Emplace<TerrainComponent>(walker.GetHandle()).BodyID = 0;
	// Marks the target as running while entities arrive, when a newly added rigid body could
	// otherwise be queued for creation.
	To->IsRunning = true;

	Scene::CarryPersistentEntities(*From, *To);
	To->IsRunning = false;
	Entity arrived = Arrived(walker);
	EXPECT_EQ(arrived.GetComponent<Rigidbody2DComponent>().RuntimeBody, 0u);
	EXPECT_EQ(arrived.GetComponent<Rigidbody3DComponent>().BodyID, -1);
	EXPECT_EQ(arrived.GetComponent<CharacterController3DComponent>().CharacterIndex, -1);
	EXPECT_EQ(arrived.GetComponent<NavMeshAgentComponent>().AgentIndex, -1);
	EXPECT_EQ(arrived.GetComponent<NavMeshAgentComponent>().MeshEpoch, 0);
	EXPECT_EQ(arrived.GetComponent<BoxCollider2DComponent>().RuntimeShape, 0u);
	EXPECT_EQ(arrived.GetComponent<HingeJoint2DComponent>().RuntimeJoint, 0u);
	EXPECT_EQ(arrived.GetComponent<TilemapComponent>().RuntimeBody, 0u);
	EXPECT_EQ(arrived.GetComponent<TerrainComponent>().BodyID, -1);
	// Playback time is ordinary data and not a runtime handle, so it survives.
	EXPECT_FLOAT_EQ(arrived.GetComponent<SpriteAnimationComponent>().Time, 0.5f);
	EXPECT_FALSE(arrived.HasComponent<SpriteComponent>());
	EXPECT_FALSE(ScenePhysics::State(*To).NewRigidBodiesPending);
	// Clearing applies to the copy alone; the old scene still holds the handle to its own body.
	EXPECT_EQ(walker.GetComponent<Rigidbody2DComponent>().RuntimeBody, 12u);
}

TEST_F(CarryFixture, NothingFlaggedChangesNeitherScene)
{
	From->CreateEntity("A");
	To->CreateEntity("B");
	Scene::CarryPersistentEntities(*From, *To);
	EXPECT_EQ(To->Registry.AliveCount(), 1u);
	EXPECT_TRUE(From->CarriedOutEntities.empty());
	EXPECT_TRUE(To->CarriedInEntities.empty());
}

TEST_F(CarryFixture, AnEntityWithoutATransformIsCarriedAlone)
{
	Entity loose = Persistent("Loose");
	Entity other = From->CreateEntity("Other");
	From->Registry.Remove<TransformComponent>(loose.GetHandle());
	// Leaves a one-sided link: Other names Loose as its parent, but Loose has no transform to list
	// children in. The carry must cope with that and take Loose alone.
	From->Registry.Get<TransformComponent>(other.GetHandle()).Parent = loose.GetHandle();

	Scene::CarryPersistentEntities(*From, *To);
	EXPECT_EQ(To->Registry.AliveCount(), 1u);
	ASSERT_TRUE(Arrived(loose));
	EXPECT_EQ(Arrived(loose).GetName(), "Loose");
}

TEST_F(CarryFixture, RootsArriveInIdentityStorageOrderLastFirst)
{
	// Neither entity has a parent, so both are roots of their own. The target starts empty, which
	// lets the index comparison below reveal the order of creation.
	Entity first = Persistent("First");
	Entity second = Persistent("Second");
	Scene::CarryPersistentEntities(*From, *To);
	// Created in carry order, so the second root took the first index.
	EXPECT_LT(EntityIndex(Arrived(second).GetHandle()), EntityIndex(Arrived(first).GetHandle()));
}
