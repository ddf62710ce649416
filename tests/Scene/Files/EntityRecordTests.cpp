/*
 * Checks what surrounds the components of an entity in a scene file: its id, the identity keys,
 * parent and child links, the prefab link, and the order in which entities are written. Scenes are
 * either written as YAML by hand or built in code, serialized and loaded again, and the results
 * are looked up by entity id. Ids are the stable link between the text and the loaded scene, so
 * the helpers turn the registry's own handles into ids before anything is compared.
 */
#include "SceneFileSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

	// Child handles belong to one registry and say nothing about the file, so they are translated
	// to ids. The stored order is kept because the tests compare it.
	std::vector<uint64_t> ChildIds(const Ref<Scene>& scene, uint64_t parent)
	{
		std::vector<uint64_t> ids;
		for (EntityId child : scene->GetEntityByUUID(parent).GetComponent<TransformComponent>().Children)
			ids.push_back(scene->Registry.Get<IDComponent>(child).ID);
		return ids;
	}

	// A root gives 0, which is free for that purpose because a loaded entity never keeps 0 as its
	// id.
	uint64_t ParentId(const Ref<Scene>& scene, uint64_t child)
	{
		Entity parent = scene->GetEntityByUUID(child).Parent();
		return parent ? uint64_t(parent.GetUUID()) : 0;
	}

	// Transform lines need six leading spaces and a final line break. Without them no
	// TransformComponent block is written at all. The result ends inside the entity's map, so a
	// caller can append further blocks with four spaces.
	std::string Entity_(uint64_t id, const std::string& transform = std::string())
	{
		return "  - Entity: " + std::to_string(id) + "\n" + (transform.empty() ? "" : "    TransformComponent:\n" + transform);
	}

}

TEST(EntityRecords, MissingOrZeroIdWarnsAndDrawsOne)
{
	// No key, an explicit 0 and text that is no number all count as having no id.
	for (const char* entity : { "  - NameComponent: {}\n", "  - Entity: 0\n", "  - Entity: x\n" })
	{
		LogCapture capture(Log::GetCoreLogger());
		LoadedScene loaded = LoadScene(std::string("Scene: S\nEntities:\n") + entity);
		ASSERT_TRUE(loaded.Loaded);
		ASSERT_EQ(loaded.Scene->Registry.AliveCount(), 1u);
		// The new id cannot be known in advance, so it is taken from the entity map and then
		// looked for in the warning.
		const auto& [uuid, handle] = *loaded.Scene->EntityMap.begin();
		EXPECT_NE(uint64_t(uuid), 0u);
		Entity e(handle, loaded.Scene);
		EXPECT_EQ(e.GetName(), "Entity");
		EXPECT_EQ(e.GetComponent<TransformComponent>().Scale, glm::vec3(1.0f));
		EXPECT_TRUE(capture.Contains("[Scene] An entity had no id; it has been given " + std::to_string(uint64_t(uuid)) + "."));
		// One entity without an id must give one message, with no second one from the same load.
		EXPECT_EQ(capture.Count("[Scene]"), 1u);
	}
}

TEST(EntityRecords, IdentityKeysAndTheirConditions)
{
	auto scene = Ref<Scene>::Create();
	Entity plain = scene->CreateEntityWithId(1, "Plain");
	Entity special = scene->CreateEntityWithId(2, "Special");
	auto& id = special.GetComponent<IDComponent>();
	id.Layer = 5;
	id.Active = false;
	id.DontDestroyOnLoad = true;
	special.AddComponent<TagComponent>("Enemy");
	const std::string text = SceneSerializer(scene).SerializeToYaml();
	// The tag comes before the name, right after the identity keys. Active is written only when
	// false and DontDestroyOnLoad only when true, while Layer is written even when 0.
	EXPECT_NE(text.find("  - Entity: 2\n    Layer: 5\n    Active: false\n    DontDestroyOnLoad: true\n    TagComponent:\n      Tag: Enemy\n    NameComponent:\n      Name: Special\n"), std::string::npos) << text;
	// The name directly after Layer proves that the two flags were left out. On reading, a missing
	// Active has to mean true, or plain entities would come back inactive.
	EXPECT_NE(text.find("  - Entity: 1\n    Layer: 0\n    NameComponent:"), std::string::npos) << text;

	LoadedScene loaded = LoadScene(text);
	ASSERT_TRUE(loaded.Loaded);
	Entity back = loaded.Scene->GetEntityByUUID(2);
	EXPECT_EQ(back.GetComponent<IDComponent>().Layer, 5u);
	EXPECT_FALSE(back.GetComponent<IDComponent>().Active);
	EXPECT_TRUE(back.GetComponent<IDComponent>().DontDestroyOnLoad);
	EXPECT_EQ(back.GetComponent<TagComponent>().Tag, "Enemy");
	Entity other = loaded.Scene->GetEntityByUUID(1);
	EXPECT_TRUE(other.GetComponent<IDComponent>().Active);
	EXPECT_FALSE(other.HasComponent<TagComponent>());
}

TEST(EntityRecords, WritingReversesTheEntityOrderOnEverySave)
{
	// Writing goes from the newest entity to the oldest, and loading creates entities in file
	// order. A, B, C is therefore saved as C, B, A, and the next save gives A, B, C again. Two
	// saves of an unchanged scene can differ in order, so a text comparison must allow for that.
	auto scene = Ref<Scene>::Create();
	scene->CreateEntityWithId(1, "A");
	scene->CreateEntityWithId(2, "B");
	scene->CreateEntityWithId(3, "C");
	const std::string first = SceneSerializer(scene).SerializeToYaml();
	EXPECT_LT(first.find("Name: C"), first.find("Name: B"));
	EXPECT_LT(first.find("Name: B"), first.find("Name: A"));

	LoadedScene loaded = LoadScene(first);
	const std::string second = SceneSerializer(loaded.Scene).SerializeToYaml();
	EXPECT_LT(second.find("Name: A"), second.find("Name: B"));
	EXPECT_LT(second.find("Name: B"), second.find("Name: C"));
}

TEST(EntityRecords, ReleasedSlotsAreSkipped)
{
	auto scene = Ref<Scene>::Create();
	scene->CreateEntityWithId(1, "A");
	Entity b = scene->CreateEntityWithId(2, "B");
	scene->CreateEntityWithId(3, "C");
	// Destroying the middle entity leaves a gap between two live ones, which the writer has to
	// pass over without stopping.
	scene->DestroyEntity(b);
	const std::string text = SceneSerializer(scene).SerializeToYaml();
	EXPECT_EQ(text.find("Name: B"), std::string::npos);
	EXPECT_EQ(LoadScene(text).Scene->Registry.AliveCount(), 2u);
}

// The hierarchy table: how parent links and child lists come out of the file.
TEST(EntityRecords, Hierarchy)
{
	// Children holds the expected child ids of Parent, in order; What names the case in failure
	// messages.
	struct Case
	{
		const char* What;
		std::string Entities;
		uint64_t Parent;
		std::vector<uint64_t> Children;
		std::vector<std::pair<uint64_t, uint64_t>> ParentOf; // child, parent (0 = root)
	};
	// The Parent key decides who belongs to whom, and a child may come before its parent, so links
	// can only be resolved once all entities exist. A parent that is missing or unreadable leaves
	// the entity as a root. With Children: [3] and two linked entities the result is 3, 2: listed
	// ones first, then the rest. In the relationship case the transform names 2, but the separate
	// block names 1 and wins.
	const Case cases[] = {
		{ "child before parent", Entity_(2, "      Parent: 1\n") + Entity_(1), 1, { 2 }, { { 2, 1 } } },
		{ "missing parent", Entity_(2, "      Parent: 99\n") + Entity_(1), 1, {}, { { 2, 0 } } },
		{ "unconvertible parent", Entity_(2, "      Parent: x\n") + Entity_(1), 1, {}, { { 2, 0 } } },
		{ "given child order", Entity_(1, "      Children: [3, 2]\n") + Entity_(2, "      Parent: 1\n") + Entity_(3, "      Parent: 1\n"),
			1, { 3, 2 }, { { 2, 1 }, { 3, 1 } } },
		{ "unlisted child after listed ones", Entity_(1, "      Children: [3]\n") + Entity_(2, "      Parent: 1\n") + Entity_(3, "      Parent: 1\n"),
			1, { 3, 2 }, { { 2, 1 } } },
		{ "relationship overrides the transform", Entity_(1) + Entity_(2) + Entity_(3, "      Parent: 2\n") + "    RelationshipComponent:\n      Parent: 1\n",
			1, { 3 }, { { 3, 1 } } },
		// A child list only orders: an entity linked elsewhere or nowhere, or listed twice,
		// is not put into the list.
		{ "listed but linked to another parent", Entity_(1, "      Children: [3, 2]\n") + Entity_(2, "      Parent: 1\n") + Entity_(3, "      Parent: 4\n") + Entity_(4),
			1, { 2 }, { { 3, 4 } } },
		{ "listed but linked nowhere", Entity_(1, "      Children: [2]\n") + Entity_(2), 1, {}, { { 2, 0 } } },
		{ "listed twice", Entity_(1, "      Children: [2, 2, 9]\n") + Entity_(2, "      Parent: 1\n"), 1, { 2 }, { { 2, 1 } } },
	};
	for (const Case& c : cases)
	{
		LoadedScene loaded = LoadScene("Scene: S\nEntities:\n" + c.Entities);
		ASSERT_TRUE(loaded.Loaded) << c.What;
		EXPECT_EQ(ChildIds(loaded.Scene, c.Parent), c.Children) << c.What;
		for (const auto& [child, parent] : c.ParentOf)
			EXPECT_EQ(ParentId(loaded.Scene, child), parent) << c.What;
	}
}

TEST(EntityRecords, TransformAndLinksRoundTrip)
{
	auto scene = Ref<Scene>::Create();
	Entity parent = scene->CreateEntityWithId(10, "P");
	Entity a = scene->CreateEntityWithId(11, "A");
	Entity b = scene->CreateEntityWithId(12, "B");
	// B is attached before A, so the child order 12, 11 differs from both the creation order and
	// the id order, and a save that sorted the children would fail.
	b.SetParentRaw(parent);
	a.SetParentRaw(parent);
	auto& transform = a.GetComponent<TransformComponent>();
	transform.Translation = glm::vec3(1.5f, -2.0f, 0.1f);
	transform.Rotation = glm::vec3(0.0f, 3.14159265f, 0.0f);
	transform.Scale = glm::vec3(2.0f);
	const std::string text = SceneSerializer(scene).SerializeToYaml();
	// Nine significant digits identify a float uniquely. 0.1f is therefore written as 0.100000001,
	// and the values read back can be compared exactly below.
	EXPECT_NE(text.find("Translation: [1.5, -2, 0.100000001]"), std::string::npos) << text;
	EXPECT_NE(text.find("Children:\n        - 12\n        - 11\n"), std::string::npos) << text;

	LoadedScene loaded = LoadScene(text);
	EXPECT_EQ(ChildIds(loaded.Scene, 10), (std::vector<uint64_t>{ 12, 11 }));
	const auto& back = loaded.Scene->GetEntityByUUID(11).GetComponent<TransformComponent>();
	EXPECT_EQ(back.Translation, transform.Translation);
	EXPECT_EQ(back.Rotation, transform.Rotation);
	EXPECT_EQ(back.Scale, transform.Scale);
}

TEST(EntityRecords, PrefabInstance)
{
	LoadedScene loaded = LoadScene(OneEntity(
		"    PrefabInstance:\n      Source: 18446744073709551615\n      SourceRoot: 4\n"
		"      Links:\n        - {I: 1, P: 2}\n        - {I: 1, P: 3}\n        - {P: 5}\n"
		"      Overrides:\n        - {Entity: 1, Components: [SpriteComponent, TagComponent]}\n        - {Entity: 2, Components: []}\n        - {Entity: 3}\n"));
	ASSERT_TRUE(loaded.Loaded);
	const auto& instance = Only(loaded.Scene).GetComponent<PrefabInstanceComponent>();
	EXPECT_EQ(uint64_t(instance.Source), UINT64_MAX);
	EXPECT_EQ(uint64_t(instance.SourceRoot), 4u);
	EXPECT_EQ(instance.Links.size(), 2u);
	EXPECT_EQ(uint64_t(instance.Links.at(1)), 3u);
	EXPECT_EQ(uint64_t(instance.Links.at(0)), 5u);
	EXPECT_EQ(instance.Overrides.size(), 1u);
	EXPECT_EQ(instance.Overrides.at(1).size(), 2u);

	const std::string text = SceneSerializer(loaded.Scene).SerializeToYaml();
	// Links are written in ascending order of I, not in file order, so the entry for 0 now comes
	// first.
	EXPECT_NE(text.find("    PrefabInstance:\n      Source: 18446744073709551615\n      SourceRoot: 4\n      Links:\n        - I: 0\n          P: 5\n        - I: 1\n          P: 3\n"
		"      Overrides:\n        - Entity: 1\n          Components:\n            - SpriteComponent\n            - TagComponent\n"), std::string::npos) << text;
	// Last block of the entity map.
	EXPECT_EQ(text.find("Components:\n            - SpriteComponent\n            - TagComponent\nDependencies:"), text.find("Components:\n            - SpriteComponent"));
}

TEST(EntityRecords, UnknownBlocksAreDroppedAndDuplicateIdsMerge)
{
	// The duplicate-id warning is captured from the console logger, not from the core logger used
	// for missing ids.
	LogCapture capture(Log::GetConsoleLogger());
	LoadedScene loaded = LoadScene("Scene: S\nEntities:\n  - Entity: 7\n    NameComponent: {Name: One}\n    FancyComponent: {A: 1}\n  - Entity: 7\n    NameComponent: {Name: Two}\n");
	ASSERT_TRUE(loaded.Loaded);
	// Both entities exist in the registry although they share id 7; what is found afterwards is
	// the second one, with the name Two.
	EXPECT_EQ(loaded.Scene->Registry.AliveCount(), 2u);
	EXPECT_EQ(Only(loaded.Scene).GetName(), "Two");
	EXPECT_TRUE(capture.Contains("[Scene] Entity id 7 is used more than once (by 'One' and 'Two'). They will be merged and one will lose its components; give each entity its own id."));
	// A block of an unknown kind does not stop the load, but it is not kept either, so saving the
	// scene loses it.
	EXPECT_EQ(SceneSerializer(loaded.Scene).SerializeToYaml().find("Fancy"), std::string::npos);
}
