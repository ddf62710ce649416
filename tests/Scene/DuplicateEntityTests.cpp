/*
 * Checks what Scene::DuplicateEntity gives a copy: component values, tag, flags and script field
 * values come across and a whole subtree is repeated, while UUIDs, hierarchy links and runtime
 * handles are made anew or reset. The copied root has no parent, even if the source has one.
 * Script values live outside the scene in ScriptFieldOverrides, keyed by UUID, so they need a copy
 * and a cleanup of their own.
 */
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/ScriptFieldOverrides.h"
#include "SceneSystems/ScenePhysics.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Zelvane;

namespace {

	// Lists direct children in child order, so comparing the vectors checks order as well as
	// membership.
	std::vector<std::string> ChildNames(const Entity& entity)
	{
		std::vector<std::string> names;
		for (size_t i = 0; i < entity.GetChildCount(); ++i)
			names.push_back(entity.GetChild(i).GetName());
		return names;
	}

	struct DuplicateFixture : testing::Test
	{
		// The overrides are static and would survive the scene, so they are cleared for the next
		// test.
		~DuplicateFixture() override { ScriptFieldOverrides::Clear(); }
		Ref<Scene> Owner = Ref<Scene>::Create();
	};

}

TEST_F(DuplicateFixture, LeafGetsANewUUIDAndTheSameEverythingElse)
{
	Entity parent = Owner->CreateEntity("Parent");
	Entity source = Owner->CreateEntity("Crate");
	source.SetParentRaw(parent);
	source.GetComponent<TransformComponent>().Scale = glm::vec3(2.0f);
	source.AddComponent<TagComponent>("Loot");
	source.AddComponent<CircleComponent>().Fade = 0.1f;
	source.GetComponent<IDComponent>().Layer = 3;

	Entity copy = Owner->DuplicateEntity(source);
	ASSERT_TRUE(copy);
	EXPECT_NE(copy.GetUUID(), source.GetUUID());
	EXPECT_EQ(copy.GetName(), "Crate");
	EXPECT_EQ(copy.GetComponent<TagComponent>().Tag, "Loot");
	EXPECT_FLOAT_EQ(copy.GetComponent<CircleComponent>().Fade, 0.1f);
	EXPECT_EQ(copy.GetComponent<IDComponent>().Layer, 3u);
	const TransformComponent& transform = copy.GetComponent<TransformComponent>();
	EXPECT_EQ(transform.Scale, glm::vec3(2.0f));
	// The new root is not attached to the source's parent, so a caller that wants a sibling has to
	// parent the copy itself.
	EXPECT_TRUE(IsNullEntity(transform.Parent));
	EXPECT_EQ(transform.OwningScene, Owner.Raw());
	EXPECT_EQ(Owner->GetEntityByUUID(copy.GetUUID()), copy);

	// The source is as it was.
	EXPECT_EQ(source.Parent(), parent);
	EXPECT_EQ(parent.GetChildCount(), 1u);
}

TEST_F(DuplicateFixture, SubtreeKeepsItsShapeAndOrderUnderNewUUIDs)
{
	Entity root = Owner->CreateEntity("Root");
	Entity a = Owner->CreateEntity("A");
	Entity b = Owner->CreateEntity("B");
	Entity a1 = Owner->CreateEntity("A1");
	a.SetParentRaw(root);
	b.SetParentRaw(root);
	a1.SetParentRaw(a);
	a1.GetComponent<TransformComponent>().Translation = glm::vec3(0.0f, 4.0f, 0.0f);

	Entity copy = Owner->DuplicateEntity(root);
	// Four sources and four copies; a node copied twice or missed would change the count.
	EXPECT_EQ(Owner->Registry.AliveCount(), 8u);
	EXPECT_EQ(ChildNames(copy), (std::vector<std::string>{ "A", "B" }));
	const Entity copyA = copy.GetChild(0);
	EXPECT_EQ(ChildNames(copyA), std::vector<std::string>{ "A1" });
	EXPECT_TRUE(ChildNames(copy.GetChild(1)).empty());
	const Entity copyA1 = copyA.GetChild(0);
	EXPECT_EQ(copyA1.GetComponent<TransformComponent>().Translation, glm::vec3(0.0f, 4.0f, 0.0f));

	std::set<uint64_t> ids;
	// Eight distinct values also rule out two copies sharing one new UUID, which comparing each
	// copy with its source would miss.
	for (const Entity& e : { root, a, b, a1, copy, copyA, copy.GetChild(1), copyA1 })
		ids.insert(e.GetUUID());
	EXPECT_EQ(ids.size(), 8u);
	EXPECT_EQ(ChildNames(root), (std::vector<std::string>{ "A", "B" }));
}

TEST_F(DuplicateFixture, ScriptValuesAreCopiedAndStillNameTheSourcesTarget)
{
	Entity target = Owner->CreateEntity("Target");
	Entity source = Owner->CreateEntity("Turret");
	source.AddComponent<ScriptComponent>().AttachedEntityScripts.push_back({ "Game.Turret", true });
	FieldValue aim;
	// Stored as the target's UUID in a plain 64-bit field. The copy keeps that number, so both
	// turrets aim at the same entity.
	aim.Set<uint64_t>(target.GetUUID());
	FieldValue speed;
	speed.Set(5.0f);
	ScriptFieldOverrides::Get(source.GetUUID())["Game.Turret"] = { { "Aim", aim }, { "Speed", speed } };

	Entity copy = Owner->DuplicateEntity(source);
	ASSERT_TRUE(ScriptFieldOverrides::Has(copy.GetUUID()));
	FieldValueMap& values = ScriptFieldOverrides::Get(copy.GetUUID())["Game.Turret"];
	EXPECT_EQ(values["Aim"].Get<uint64_t>(), uint64_t(target.GetUUID()));
	EXPECT_FLOAT_EQ(values["Speed"].Get<float>(), 5.0f);

	// Each holds its own values.
	values["Speed"].Set(9.0f);
	EXPECT_FLOAT_EQ(ScriptFieldOverrides::Get(source.GetUUID())["Game.Turret"]["Speed"].Get<float>(), 5.0f);

	// The target has no overrides, and duplicating it must not create an entry for the copy.
	Entity plain = Owner->DuplicateEntity(target);
	EXPECT_FALSE(ScriptFieldOverrides::Has(plain.GetUUID()));
}

TEST_F(DuplicateFixture, CopyInARunningSceneGetsBodiesOfItsOwn)
{
	Entity source = Owner->CreateEntity("Walker");
	// Each handle is set to something other than its reset value, so one carried over would show.
	// Two entities holding the same body would both drive it.
	Owner->Registry.Emplace<Rigidbody2DComponent>(source.GetHandle()).RuntimeBody = 41;
	Owner->Registry.Emplace<Rigidbody3DComponent>(source.GetHandle()).BodyID = 7;
	Owner->Registry.Emplace<CharacterController3DComponent>(source.GetHandle()).CharacterIndex = 2;
	auto& agent = Owner->Registry.Emplace<NavMeshAgentComponent>(source.GetHandle());
	agent.AgentIndex = 3;
	agent.MeshEpoch = 4;
	Owner->Registry.Emplace<CircleCollider2DComponent>(source.GetHandle()).RuntimeShape = 5;
	Owner->Registry.Emplace<WeldJoint2DComponent>(source.GetHandle()).RuntimeJoint = 6;
	Owner->Registry.Emplace<TilemapComponent>(source.GetHandle()).RuntimeBody = 8;
	// For terrain 0 is a real body, so the reset has to write -1 and cannot treat 0 as none.
	Owner->Registry.Emplace<TerrainComponent>(source.GetHandle()).BodyID = 0;
	// The scene runs only during the duplication, so the pending flag read afterwards comes from
	// the copy.
	Owner->IsRunning = true;

	Entity copy = Owner->DuplicateEntity(source);
	Owner->IsRunning = false;
	EXPECT_TRUE(ScenePhysics::State(*Owner).NewRigidBodiesPending);
	EXPECT_EQ(copy.GetComponent<Rigidbody2DComponent>().RuntimeBody, 0u);
	EXPECT_EQ(copy.GetComponent<Rigidbody3DComponent>().BodyID, -1);
	EXPECT_EQ(copy.GetComponent<CharacterController3DComponent>().CharacterIndex, -1);
	EXPECT_EQ(copy.GetComponent<NavMeshAgentComponent>().AgentIndex, -1);
	EXPECT_EQ(copy.GetComponent<NavMeshAgentComponent>().MeshEpoch, 0);
	EXPECT_EQ(copy.GetComponent<CircleCollider2DComponent>().RuntimeShape, 0u);
	EXPECT_EQ(copy.GetComponent<WeldJoint2DComponent>().RuntimeJoint, 0u);
	EXPECT_EQ(copy.GetComponent<TilemapComponent>().RuntimeBody, 0u);
	EXPECT_EQ(copy.GetComponent<TerrainComponent>().BodyID, -1);
	// The reset touches the copy alone; the source keeps its handles and so its bodies.
	EXPECT_EQ(source.GetComponent<Rigidbody2DComponent>().RuntimeBody, 41u);
	EXPECT_EQ(source.GetComponent<Rigidbody3DComponent>().BodyID, 7);
	EXPECT_EQ(source.GetComponent<NavMeshAgentComponent>().AgentIndex, 3);
}
