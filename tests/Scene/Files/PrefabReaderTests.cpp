/*
 * Feeds small YAML texts to the prefab reader and checks what it loads, what it refuses, what it
 * logs and what it leaves behind. Read writes a text to disk, runs PrefabSerializer on that path
 * and returns the asset with the result flag, so a test can look at the asset even after a
 * refusal. Log captures are opened before the read they observe. The last test also watches
 * ScriptFieldOverrides, which is shared state, and therefore clears it at both ends.
 */
#include "SceneFileSupport.h"

#include "Scene/Prefab.h"
#include "Scene/PrefabSerializer.h"
#include "Scene/ScriptFieldOverrides.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

	// Indented to stand directly below "Entities:". Text appended with four spaces becomes another
	// block of entity 12, and text starting with "  - Entity" begins the next entity.
	const std::string CrateEntity = "  - Entity: 12\n    NameComponent:\n      Name: Crate\n";

	struct ReadPrefab
	{
		Ref<Prefab> Asset = Ref<Prefab>::Create();
		bool Loaded = false;
	};

	// A fresh asset is made for each call, so nothing from an earlier read can satisfy a later
	// check. WriteSceneFile hands back the path that the reader opens.
	ReadPrefab Read(const std::string& text, const std::string& path = "Crate.zvprefab")
	{
		ReadPrefab result;
		result.Loaded = PrefabSerializer(result.Asset).Deserialize(WriteSceneFile(text, path));
		return result;
	}

}

TEST(PrefabReader, CrateWithAndWithoutEntities)
{
	LogCapture log(Log::GetCoreLogger());
	// The message checked below is logged at trace level, which a logger with a higher threshold
	// would drop.
	Log::GetCoreLogger()->set_level(spdlog::level::trace);
	ReadPrefab crate = Read("Prefab: Crate\nRoot: 12\nEntities:\n" + CrateEntity);
	ASSERT_TRUE(crate.Loaded);
	EXPECT_EQ(uint64_t(crate.Asset->Root), 12u);
	EXPECT_EQ(crate.Asset->Registry.AliveCount(), 1u);
	ASSERT_TRUE(crate.Asset->GetEntityByUUID(12));
	EXPECT_EQ(crate.Asset->GetEntityByUUID(12).GetName(), "Crate");
	EXPECT_TRUE(log.Contains(spdlog::level::trace, "Deserializing prefab 'Crate'"));
	EXPECT_EQ(crate.Asset->GetAssetType(), AssetType::Prefab);

	// Key order does not matter, and a missing "Entities" list is accepted: the prefab keeps its
	// root id and has no entities.
	ReadPrefab bare = Read("Root: 12\nPrefab: Crate\n");
	ASSERT_TRUE(bare.Loaded);
	EXPECT_EQ(uint64_t(bare.Asset->Root), 12u);
	EXPECT_EQ(bare.Asset->Registry.AliveCount(), 0u);
}

TEST(PrefabReader, RootIsNeverComparedWithTheEntities)
{
	// Only entity 12 exists, yet root 99 is accepted and kept as it stands. Code that uses Root
	// must cope with an id that finds nothing.
	ReadPrefab read = Read("Prefab: Crate\nRoot: 99\nEntities:\n" + CrateEntity);
	ASSERT_TRUE(read.Loaded);
	EXPECT_EQ(uint64_t(read.Asset->Root), 99u);
}

TEST(PrefabReader, MessagesOfEachRejection)
{
	struct Case
	{
		const char* What;
		std::string Text;
		bool Loaded;
		std::string Message; // console error; empty: nothing logged
	};
	// The messages quote the path, so the same string names the file written and builds the
	// expected texts.
	const std::string path = "Crate.zvprefab";
	const std::string noName = "Prefab " + path + " has no name: its \"Prefab\" key should be the root entity's name.";
	const std::string noRoot = "Prefab " + path + " has no readable \"Root\" id naming its root entity.";
	const std::string malformed = "Prefab " + path + " is malformed and was not loaded\n\t";
	// Small differences decide the outcome. A missing "Prefab" key is refused without a word, a
	// bare "Prefab:" is a null and loads, and a quoted empty name is refused with a message. Root
	// must be a nonzero unsigned number, so 0, abc and -12 end in the same message.
	const std::vector<Case> cases = {
		{ "no Prefab key", "Root: 12\nEntities:\n" + CrateEntity, false, "" },
		{ "empty file", "", false, "" },
		{ "null name", "Prefab:\nRoot: 12\n", true, "" },
		{ "empty name", "Prefab: ''\nRoot: 12\n", false, noName },
		{ "name as a list", "Prefab: [a, b]\nRoot: 12\n", false, noName },
		{ "no Root", "Prefab: Crate\n", false, noRoot },
		{ "Root 0", "Prefab: Crate\nRoot: 0\n", false, noRoot },
		{ "Root abc", "Prefab: Crate\nRoot: abc\n", false, noRoot },
		{ "negative Root", "Prefab: Crate\nRoot: -12\n", false, noRoot },
		{ "invalid YAML", "Prefab: Crate\nRoot: [12\n", false, malformed },
		{ "cut short", std::string("Prefab: Crate\nRoot: 12\nEntities:\n  - Entity: 12\n    SpotLightComponent:\n      Color: [1, 0"), false, malformed },
		{ "word among numbers", "Prefab: Crate\nRoot: 12\nEntities:\n" + CrateEntity + "    SpotLightComponent:\n      Color: [1, x, 0]\n", false, malformed },
		{ "scalar document", "Crate\n", false, malformed },
	};
	for (const Case& c : cases)
	{
		// Opened anew for each case, so the count of messages belongs to this read alone.
		LogCapture log(Log::GetConsoleLogger());
		ReadPrefab read = Read(c.Text, path);
		EXPECT_EQ(read.Loaded, c.Loaded) << c.What;
		const auto messages = log.Messages();
		if (c.Message.empty())
		{
			EXPECT_TRUE(messages.empty()) << c.What;
			continue;
		}
		ASSERT_EQ(messages.size(), 1u) << c.What;
		EXPECT_EQ(messages[0].Level, spdlog::level::err) << c.What;
		// Only the beginning is compared, because a malformed prefab's message continues with
		// details of the error.
		EXPECT_EQ(messages[0].Text.substr(0, c.Message.size()), c.Message) << c.What << ": " << messages[0].Text;
		if (c.Message == malformed)
		{
			// The fixed part alone is not enough; some detail must follow it.
			EXPECT_GT(messages[0].Text.size(), malformed.size()) << c.What;
		}
		EXPECT_EQ(read.Asset->Registry.AliveCount(), 0u) << c.What;
	}
}

TEST(PrefabReader, AFailedReadLeavesNoEntityToFind)
{
	// Entity 12 is valid and comes first, and the fault is in entity 13. An empty registry
	// therefore shows that entities already made were removed again.
	ReadPrefab read = Read("Prefab: Crate\nRoot: 12\nEntities:\n" + CrateEntity +
		"  - Entity: 13\n    SpotLightComponent:\n      Color: [1, x, 0]\n");
	EXPECT_FALSE(read.Loaded);
	EXPECT_EQ(uint64_t(read.Asset->Root), 12u); // set before the entities are read
	EXPECT_EQ(read.Asset->Registry.AliveCount(), 0u);
	EXPECT_FALSE(read.Asset->GetEntityByUUID(12));
	EXPECT_TRUE(read.Asset->EntityMap.empty());
}

TEST(PrefabReader, ScriptValuesGoToThePrefabAndTheHostsStoreStays)
{
	ScriptFieldOverrides::Clear();
	FieldValue kept;
	kept.Set(3);
	// Entity 5 stands for a value already in the shared store. It must still be 3 after a prefab
	// with the same script and field names is read.
	ScriptFieldOverrides::Get(5)["Game.Crate"]["Speed"] = kept;

	ReadPrefab read = Read("Prefab: Crate\nRoot: 12\nEntities:\n" + CrateEntity +
		"    ScriptComponent:\n      AttachedEntityScripts:\n        - Name: Game.Crate\n          FieldValues:\n"
		"            - {Name: Speed, Type: Float, Value: 5}\n");
	ASSERT_TRUE(read.Loaded);
	EXPECT_FLOAT_EQ(read.Asset->EntityOverrides.at(12).at("Game.Crate").at("Speed").Get<float>(), 5.0f);
	// Asked through Has, since Get creates an entry when there is none and would hide the answer.
	EXPECT_FALSE(ScriptFieldOverrides::Has(12));
	EXPECT_EQ(ScriptFieldOverrides::Get(5)["Game.Crate"]["Speed"].Get<int32_t>(), 3);
	ScriptFieldOverrides::Clear();
}
