/*
 * Exercises SpawnPrefab, which copies a prefab's entities into a target scene under new UUIDs and
 * returns the UUID of the new root. Tests fill Source with fixed ids, set its Root, spawn, and
 * look the result up in Target. References between entities, script values included, must name the
 * new entities by the time scripts are created; RecordingScripts stands in for the script system
 * to capture that moment. Script values sit in a store that outlives a single test, so the fixture
 * clears it at the end.
 */
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Prefab.h"
#include "Scene/SceneSystem.h"
#include "Scene/ScriptFieldOverrides.h"
#include "SceneSystems/ScenePhysics.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

	// Declares Game.Turret's fields and records, at each creation, the values its entity holds.
	class RecordingScripts : public SceneScriptSystem
	{
	public:
		// The current systems are saved before this object takes the script slot, and the
		// destructor puts them back. It has to stay in scope for the whole spawn; without the
		// restore the global would keep a dangling pointer.
		RecordingScripts() : m_Saved(SceneSystems::Get()) { SceneSystems::Get().Scripts = this; }
		~RecordingScripts() override { SceneSystems::Get() = m_Saved; }

		// Returns a reference, so a class without declared fields needs the lasting member m_None
		// to refer to, not a temporary.
		const ScriptFieldMap& GetEntityFields(const std::string& className) override { return className == "Game.Turret" ? Fields : m_None; }
		void DispatchCollisionEvent(Scene&, const Entity&, const Entity&, const std::string&) override {}
		void CleanupDestroyedEntities() override {}
		void OnCreateEntity(Entity& entity) override
		{
			// Values are stored at this moment because the tests ask what a script would find on
			// starting. Both lists grow together, so equal indices belong to the same entity.
			Created.push_back(entity.GetUUID());
			ValuesAtCreation.push_back(ScriptFieldOverrides::Get(entity.GetUUID()));
		}

		ScriptFieldMap Fields;
		std::vector<UUID> Created;
		std::vector<EntityOverrideMap> ValuesAtCreation;

	private:
		SceneSystems m_Saved;
		ScriptFieldMap m_None;
	};

	FieldValue EntityValue(uint64_t id)
	{
		FieldValue value;
		value.Set(id);
		return value;
	}

	struct SpawnFixture : testing::Test
	{
		~SpawnFixture() override { ScriptFieldOverrides::Clear(); }

		Ref<Prefab> Source = Ref<Prefab>::Create();
		Ref<Scene> Target = Ref<Scene>::Create();

		Entity Add(uint64_t id, const std::string& name) { return Source->CreateEntityWithId(UUID(id), name); }
		Entity Spawned(UUID id) { return Target->GetEntityByUUID(id); }
	};

}

// The UUID changes while the Layer held in the same IDComponent is carried over. OwningScene must
// be set to the target, since a plain copy would still point at the prefab, and
// PrefabInstanceComponent is left out of the copy.
TEST_F(SpawnFixture, OneEntityBecomesOneNewEntity)
{
	Entity crate = Add(12, "Crate");
	crate.GetComponent<TransformComponent>().Translation = glm::vec3(1.0f, 2.0f, 0.0f);
	crate.AddComponent<CircleComponent>().Thickness = 0.25f;
	crate.AddComponent<TagComponent>("Loot");
	crate.AddComponent<PrefabInstanceComponent>().SourceRoot = 12;
	crate.GetComponent<IDComponent>().Layer = 4;
	Source->Root = 12;

	const UUID result = Source->SpawnPrefab(Target);
	ASSERT_EQ(Target->Registry.AliveCount(), 1u);
	Entity spawned = Spawned(result);
	ASSERT_TRUE(spawned);
	EXPECT_NE(uint64_t(result), 12u);
	EXPECT_EQ(spawned.GetName(), "Crate");
	EXPECT_TRUE(spawned.Parent().IsNull());
	EXPECT_EQ(spawned.GetComponent<TransformComponent>().Translation, glm::vec3(1.0f, 2.0f, 0.0f));
	EXPECT_EQ(spawned.GetComponent<TransformComponent>().OwningScene, Target.Raw());
	EXPECT_FLOAT_EQ(spawned.GetComponent<CircleComponent>().Thickness, 0.25f);
	EXPECT_EQ(spawned.GetComponent<TagComponent>().Tag, "Loot");
	EXPECT_EQ(spawned.GetComponent<IDComponent>().Layer, 4u);
	EXPECT_FALSE(spawned.HasComponent<PrefabInstanceComponent>());
	// The prefab is unchanged.
	EXPECT_EQ(Source->Registry.AliveCount(), 1u);
	EXPECT_EQ(Source->GetEntityByUUID(12), crate);
}

TEST_F(SpawnFixture, HierarchyFollowsTheChildLists)
{
	Entity root = Add(1, "Root");
	Entity a = Add(2, "A");
	Entity b = Add(3, "B");
	Entity a1 = Add(4, "A1");
	// B before A in the child list, and A1's parent field left empty: only child lists count.
	Source->Registry.Get<TransformComponent>(root.GetHandle()).Children = { b.GetHandle(), a.GetHandle() };
	Source->Registry.Get<TransformComponent>(a.GetHandle()).Children = { a1.GetHandle() };
	Source->Root = 1;

	Entity spawned = Spawned(Source->SpawnPrefab(Target));
	ASSERT_TRUE(spawned);
	ASSERT_EQ(spawned.GetChildCount(), 2u);
	EXPECT_EQ(spawned.GetChild(0).GetName(), "B");
	EXPECT_EQ(spawned.GetChild(1).GetName(), "A");
	ASSERT_EQ(spawned.GetChild(1).GetChildCount(), 1u);
	EXPECT_EQ(spawned.GetChild(1).GetChild(0).GetName(), "A1");
	// A1's parent field was empty in the prefab, so this parent has to come from A's child list.
	EXPECT_EQ(spawned.GetChild(1).GetChild(0).Parent(), spawned.GetChild(1));
	EXPECT_EQ(Target->Registry.AliveCount(), 4u);
}

// An id that matches a prefab entity is replaced by the new UUID; 0 and outside ids such as 777
// pass through unchanged. References nested in a list, like the IK constraint's target, are
// followed as well.
TEST_F(SpawnFixture, ReferencesInsideThePrefabAreRemapped)
{
	Entity root = Add(1, "Slider");
	Entity handle = Add(2, "Handle");
	handle.SetParentRaw(root);
	auto& slider = Source->Registry.Emplace<UISliderComponent>(root.GetHandle());
	slider.HandleRect = 2;
	slider.FillRect = 0;
	auto& scrollbar = Source->Registry.Emplace<UIScrollbarComponent>(root.GetHandle());
	scrollbar.HandleRect = 777; // outside the prefab
	Source->Registry.Emplace<HingeJoint2DComponent>(handle.GetHandle()).ConnectedBody = 1;
	Source->Registry.Emplace<IKComponent>(handle.GetHandle()).Constraints.push_back({});
	Source->Registry.Get<IKComponent>(handle.GetHandle()).Constraints[0].TargetEntity = 1;
	Source->Root = 1;

	Entity spawned = Spawned(Source->SpawnPrefab(Target));
	const Entity spawnedHandle = spawned.GetChild(0);
	EXPECT_EQ(spawned.GetComponent<UISliderComponent>().HandleRect, spawnedHandle.GetUUID());
	EXPECT_EQ(uint64_t(spawned.GetComponent<UISliderComponent>().FillRect), 0u);
	EXPECT_EQ(uint64_t(spawned.GetComponent<UIScrollbarComponent>().HandleRect), 777u);
	EXPECT_EQ(spawnedHandle.GetComponent<HingeJoint2DComponent>().ConnectedBody, spawned.GetUUID());
	EXPECT_EQ(spawnedHandle.GetComponent<IKComponent>().Constraints[0].TargetEntity, spawned.GetUUID());
	// The rewrite happens on the spawned copies; changing the prefab's own ids would break its
	// next spawn.
	EXPECT_EQ(uint64_t(Source->Registry.Get<UISliderComponent>(root.GetHandle()).HandleRect), 2u);
}

// Remapping goes by the declared type of a field, not by its value: Count holds 2, the barrel's
// prefab id, but as a ULong it stays 2. In Targets each item is mapped by itself, so 2 and 1
// become new ids while 99, which names no prefab entity, stays.
TEST_F(SpawnFixture, EntityScriptValuesAreRemappedBeforeCreation)
{
	RecordingScripts scripts;
	ScriptField target;
	target.Type = ScriptFieldType::Entity;
	ScriptField targets = target;
	targets.IsCollection = true;
	targets.IsList = true;
	ScriptField count;
	count.Type = ScriptFieldType::ULong;
	scripts.Fields = { { "Target", target }, { "Targets", targets }, { "Count", count } };

	Entity root = Add(1, "Turret");
	Add(2, "Barrel").SetParentRaw(root);
	root.AddComponent<ScriptComponent>().AttachedEntityScripts.push_back({ "Game.Turret", true });
	FieldValue list;
	list.Items = { EntityValue(2), EntityValue(1), EntityValue(99) };
	// Count holds a prefab id too, but is no entity field; Undeclared is no field at all.
	Source->EntityOverrides[1]["Game.Turret"] = { { "Target", EntityValue(2) }, { "Targets", list }, { "Count", EntityValue(2) },
		{ "Undeclared", EntityValue(1) } };
	Source->Root = 1;

	const UUID result = Source->SpawnPrefab(Target);
	// The barrel has no script, so a single creation is recorded, that of the root.
	ASSERT_EQ(scripts.Created, std::vector<UUID>{ result });
	const uint64_t barrel = Spawned(result).GetChild(0).GetUUID();
	FieldValueMap& values = scripts.ValuesAtCreation[0]["Game.Turret"];
	EXPECT_EQ(values["Target"].Get<uint64_t>(), barrel);
	ASSERT_EQ(values["Targets"].Items.size(), 3u);
	EXPECT_EQ(values["Targets"].Items[0].Get<uint64_t>(), barrel);
	EXPECT_EQ(values["Targets"].Items[1].Get<uint64_t>(), uint64_t(result));
	EXPECT_EQ(values["Targets"].Items[2].Get<uint64_t>(), 99u);
	EXPECT_EQ(values["Count"].Get<uint64_t>(), 2u);
	EXPECT_EQ(values["Undeclared"].Get<uint64_t>(), 1u);
	EXPECT_EQ(Source->EntityOverrides[1]["Game.Turret"]["Target"].Get<uint64_t>(), 2u);
}

// The prefab's UUID index has no order; scripts start, and a child that two lists name is placed,
// by ascending prefab UUID.
TEST_F(SpawnFixture, PassesRunInAscendingPrefabUUIDOrder)
{
	RecordingScripts scripts;
	std::vector<Entity> entities;
	for (uint64_t id : { 3, 5, 9, 40, 77 })
	{
		entities.push_back(Add(id, std::to_string(id)));
		entities.back().AddComponent<ScriptComponent>().AttachedEntityScripts.push_back({ "Game.Other", true });
	}
	const EntityId shared = entities[0].GetHandle();
	// Both 77 and 9 claim entity 3. Entity 9 is handled first and 77 after it, and the later one
	// takes the child, so the parent ends up as 77 even though its list is written first here.
	Source->Registry.Get<TransformComponent>(entities[4].GetHandle()).Children = { shared };
	Source->Registry.Get<TransformComponent>(entities[2].GetHandle()).Children = { shared };
	Source->Root = 3;

	Source->SpawnPrefab(Target);
	std::vector<std::string> created;
	for (UUID id : scripts.Created)
		created.push_back(Spawned(id).GetName());
	EXPECT_EQ(created, (std::vector<std::string>{ "3", "5", "9", "40", "77" }));
	const Entity child = Spawned(scripts.Created[0]);
	EXPECT_EQ(child.Parent().GetName(), "77");
}

TEST_F(SpawnFixture, AClassWithoutPrefabValuesStartsEmpty)
{
	RecordingScripts scripts;
	Entity root = Add(1, "Root");
	root.AddComponent<ScriptComponent>().AttachedEntityScripts.push_back({ "Game.Other", true });
	Source->Root = 1;
	const UUID result = Source->SpawnPrefab(Target);
	ASSERT_EQ(scripts.ValuesAtCreation.size(), 1u);
	// Checked before the lookup below, because operator[] would add a missing class and make it
	// look present.
	ASSERT_TRUE(scripts.ValuesAtCreation[0].contains("Game.Other"));
	EXPECT_TRUE(scripts.ValuesAtCreation[0]["Game.Other"].empty());
	EXPECT_EQ(scripts.Created[0], result);
}

// Each spawn needs its own id mapping; one kept between spawns could point the second toggle's
// Checkmark at the first instance's child.
TEST_F(SpawnFixture, TwoInstancesAreDisjoint)
{
	Entity root = Add(1, "Root");
	Add(2, "Child").SetParentRaw(root);
	Source->Registry.Emplace<UIToggleComponent>(root.GetHandle()).Checkmark = 2;
	Source->Root = 1;

	Entity first = Spawned(Source->SpawnPrefab(Target));
	Entity second = Spawned(Source->SpawnPrefab(Target));
	ASSERT_TRUE(first && second);
	std::set<uint64_t> ids = { first.GetUUID(), first.GetChild(0).GetUUID(), second.GetUUID(), second.GetChild(0).GetUUID() };
	EXPECT_EQ(ids.size(), 4u);
	EXPECT_EQ(first.GetComponent<UIToggleComponent>().Checkmark, first.GetChild(0).GetUUID());
	EXPECT_EQ(second.GetComponent<UIToggleComponent>().Checkmark, second.GetChild(0).GetUUID());
}

// With IsRunning set, the spawn also readies its entities for play: new bodies are flagged as
// pending, and PlayOnAwake turns Playing on in the copy while the prefab's component stays off.
TEST_F(SpawnFixture, ARunningTargetGetsBodiesPendingAndParticlesPlaying)
{
	Entity root = Add(1, "Root");
	Source->Registry.Emplace<Rigidbody3DComponent>(root.GetHandle());
	auto& particles = Source->Registry.Emplace<ParticleSystemComponent>(root.GetHandle());
	particles.PlayOnAwake = true;
	particles.Playing = false;
	Source->Root = 1;
	Target->IsRunning = true;

	Entity spawned = Spawned(Source->SpawnPrefab(Target));
	Target->IsRunning = false;
	EXPECT_TRUE(ScenePhysics::State(*Target).NewRigidBodiesPending);
	EXPECT_TRUE(spawned.GetComponent<ParticleSystemComponent>().Playing);
	EXPECT_FALSE(Source->Registry.Get<ParticleSystemComponent>(root.GetHandle()).Playing);
}

TEST_F(SpawnFixture, ScriptValuesOfSpawnsAndCopiesGoWithTheirEntitiesInARunningScene)
{
	Entity root = Add(1, "Turret");
	root.AddComponent<ScriptComponent>().AttachedEntityScripts.push_back({ "Game.Turret", true });
	Entity barrel = Add(2, "Barrel");
	barrel.AddComponent<ScriptComponent>().AttachedEntityScripts.push_back({ "Game.Barrel", true });
	barrel.SetParentRaw(root);
	Source->Root = 1;
	// Counts by swapping the store out and back in. It is empty in between, so nothing may look up
	// a value there.
	auto storeSize = [] {
		ScriptFieldOverrides::Store store = ScriptFieldOverrides::Exchange({});
		const size_t size = store.size();
		ScriptFieldOverrides::Exchange(std::move(store));
		return size;
	};
	Target->IsRunning = true;
	Entity kept = Spawned(Source->SpawnPrefab(Target));
	const size_t before = storeSize();
	// Each spawn adds entries for the turret and the barrel, so 10000 rounds that left them behind
	// would grow the store by at least 20000. Destroying a root therefore has to remove its
	// children's entries too.
	for (int i = 0; i < 10000; ++i)
	{
		Entity spawned = Spawned(Source->SpawnPrefab(Target));
		Target->DestroyEntity(Target->DuplicateEntity(spawned));
		Target->DestroyEntity(spawned);
	}
	EXPECT_EQ(storeSize(), before);
	EXPECT_TRUE(ScriptFieldOverrides::Has(kept.GetUUID())) << "the living keep theirs";
	EXPECT_TRUE(ScriptFieldOverrides::Has(kept.GetChild(0).GetUUID()));
	Target->IsRunning = false;
}

// A wrong Root does not stop the copying: both entities arrive, but there is no root to return, so
// the result is 0 and one warning names the prefab by its Handle.
TEST_F(SpawnFixture, ARootNamingNoEntityGivesZeroWithAWarning)
{
	Add(1, "A");
	Add(2, "B");
	Source->Root = 99;
	Source->Handle = 4242;
	LogCapture log(Log::GetConsoleLogger());

	EXPECT_EQ(uint64_t(Source->SpawnPrefab(Target)), 0u);
	EXPECT_EQ(Target->Registry.AliveCount(), 2u);
	const auto messages = log.Messages();
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].Level, spdlog::level::warn);
	EXPECT_NE(messages[0].Text.find("4242"), std::string::npos) << messages[0].Text;
}
