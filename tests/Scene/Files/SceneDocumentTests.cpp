/*
 * Checks scene files as whole documents: naming, settings blocks, the dependency list, and what
 * remains after a read or save fails. Most tests pass text through LoadScene, or through
 * WriteSceneFile and Deserialize when the file name or an existing scene matters. Failed reads are
 * judged by three things together: the result, the log and the leftovers in the scene. Script
 * values live in the static ScriptFieldOverrides store, which a successful read replaces and a
 * failed read must leave as it was. Tests that count log lines call VFS::Get first where its own
 * start-up message would spoil the count.
 */
#include "Scene/ScriptFieldOverrides.h"
#include "SceneFileSupport.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "OS/FileSystem.h"
#include "Files/VFS.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace Zelvane;
using namespace Zelvane::Testing;

TEST(SceneName, StoredNameOrFileName)
{
	struct Case { const char* Stored; const char* Path; const char* Expected; };
	// The stored name wins unless it is empty or one of two placeholders, "Untitled" and the
	// spelling "Unititled". Then the part after the last slash or backslash is used, without its
	// last extension: "x.y.zelvane" gives "x.y". A dot in a folder name does not count, so
	// "a/b.c/d" gives "d", and ".zelvane" leaves an empty name.
	const Case cases[] = {
		{ "Level", "a/b.zelvane", "Level" },
		{ "", "Levels/Intro.zelvane", "Intro" },
		{ "Untitled", "Levels/Intro.zelvane", "Intro" },
		{ "Unititled", "x/Menu.zelvane", "Menu" },
		{ "", "a/b.c/d", "d" },
		{ "", "C:\\Game\\x.y.zelvane", "x.y" },
		{ "", "Level.01.zelvane", "Level.01" },
		{ "", "dir/.zelvane", "" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(SceneSerializer::GetSceneName(c.Stored, c.Path), c.Expected) << c.Path;
}

TEST(SceneDocument, EmptyNameIsWrittenUntitledAndReadAsTheFileName)
{
	auto scene = Ref<Scene>::Create();
	const std::string text = SceneSerializer(scene).SerializeToYaml();
	// Searching backwards from position 0 can match only at the start, so this requires the name
	// to be the first line of the text.
	EXPECT_EQ(text.rfind("Scene: Untitled\n", 0), 0u);
	auto loaded = Ref<Scene>::Create();
	// "Untitled" in the text counts as no name, so the reader falls back to the file name and
	// yields "Intro".
	ASSERT_TRUE(SceneSerializer(loaded).Deserialize(WriteSceneFile(text, "Intro.zelvane")));
	EXPECT_EQ(loaded->Name, "Intro");
}

TEST(SceneDocument, EnvironmentWrittenOnlyForAMapOrANonZeroAmbient)
{
	auto scene = Ref<Scene>::Create();
	// Intensity alone does not cause the block to be written. The 2 is lost on saving, and the
	// loaded scene has the default 1.
	scene->Environment.Intensity = 2.0f;
	std::string text = SceneSerializer(scene).SerializeToYaml();
	EXPECT_EQ(text.find("Environment"), std::string::npos);
	LoadedScene loaded = LoadScene(text);
	ASSERT_TRUE(loaded.Loaded);
	EXPECT_EQ(loaded.Scene->Environment.Intensity, 1.0f);

	// NaN differs from zero in a comparison, so this ambient counts as set and the block is
	// written. Intensity then survives as well.
	scene->Environment.Ambient = glm::vec3(0.0f, NAN, 0.0f);
	text = SceneSerializer(scene).SerializeToYaml();
	EXPECT_NE(text.find("Environment"), std::string::npos);
	EXPECT_NE(text.find(".nan"), std::string::npos);
	loaded = LoadScene(text);
	// NaN is unequal even to itself, so an equality check could not succeed here.
	EXPECT_TRUE(std::isnan(loaded.Scene->Environment.Ambient.y));
	EXPECT_EQ(loaded.Scene->Environment.Intensity, 2.0f);
}

TEST(SceneDocument, SettingsFallbacks)
{
	// Settings are read leniently: a vector of the wrong shape does not fail the load, unlike a
	// wrong one inside an entity. A null Map becomes the text "null", Ambient with two numbers
	// ends as zero, and keys left out take their defaults, such as 8 for MotionBlurSamples.
	LoadedScene loaded = LoadScene("Scene: S\nEnvironment:\n  Map: ~\n  Ambient: [1, 2]\nPostProcess:\n  ColorFilter: 1\n  Exposure: 3\nGizmos:\n  Grid: false\n");
	ASSERT_TRUE(loaded.Loaded);
	const Scene& scene = *loaded.Scene;
	EXPECT_EQ(scene.Environment.Map, "null");
	EXPECT_EQ(scene.Environment.Ambient, glm::vec3(0.0f));
	EXPECT_EQ(scene.PostProcess.ColorFilter, glm::vec3(1.0f));
	EXPECT_EQ(scene.PostProcess.Exposure, 3.0f);
	EXPECT_EQ(scene.PostProcess.MotionBlurSamples, 8);
	EXPECT_TRUE(scene.Gizmos.Present);
	EXPECT_FALSE(scene.Gizmos.Grid);
	EXPECT_TRUE(scene.Gizmos.LightGizmos && scene.Gizmos.CameraGizmos && scene.Gizmos.AudioGizmos);
	EXPECT_FALSE(scene.EditorCamera.Present);
}

TEST(SceneDocument, AbsentPostProcessLeavesTheValuesAndEmptyGivesDefaults)
{
	auto scene = Ref<Scene>::Create();
	scene->PostProcess.Exposure = 4.0f;
	// The same scene is read into twice. Without the block its exposure of 4 stays, so reading
	// into a used scene can carry old settings over; an empty block resets it to 1.
	ASSERT_TRUE(SceneSerializer(scene).Deserialize(WriteSceneFile("Scene: S\n")));
	EXPECT_EQ(scene->PostProcess.Exposure, 4.0f);
	ASSERT_TRUE(SceneSerializer(scene).Deserialize(WriteSceneFile("Scene: S\nPostProcess: {}\n")));
	EXPECT_EQ(scene->PostProcess.Exposure, 1.0f);
}

TEST(SceneDocument, SettingsRoundTrip)
{
	auto scene = Ref<Scene>::Create();
	scene->Name = "Round";
	scene->EditorCamera = { true, glm::vec3(1, 2, 3), 4.0f, 0.5f, -0.25f };
	scene->Environment = { "env/sky.hdr", 1.5f, 0.3f, glm::vec3(0.1f, 0.2f, 0.3f) };
	scene->PostProcess.TonemapMode = 2;
	scene->PostProcess.SSAO = true;
	scene->PostProcess.SSAOBias = 0.1f;
	scene->Gizmos = { true, false, true, false, true };
	const std::string text = SceneSerializer(scene).SerializeToYaml();
	// Nine significant digits are enough to restore any 32-bit float exactly, which lets the
	// checks below compare without a tolerance. Whole numbers are written without a decimal point,
	// as with 4.
	EXPECT_NE(text.find("SSAOBias: 0.100000001"), std::string::npos);
	EXPECT_NE(text.find("Distance: 4\n"), std::string::npos);

	LoadedScene loaded = LoadScene(text);
	ASSERT_TRUE(loaded.Loaded);
	const Scene& back = *loaded.Scene;
	EXPECT_EQ(back.Name, "Round");
	EXPECT_TRUE(back.EditorCamera.Present);
	EXPECT_EQ(back.EditorCamera.FocalPoint, glm::vec3(1, 2, 3));
	EXPECT_EQ(back.EditorCamera.Yaw, -0.25f);
	EXPECT_EQ(back.Environment.Map, "env/sky.hdr");
	EXPECT_EQ(back.Environment.Ambient, glm::vec3(0.1f, 0.2f, 0.3f));
	EXPECT_EQ(back.PostProcess.TonemapMode, 2);
	EXPECT_EQ(back.PostProcess.SSAOBias, 0.1f);
	EXPECT_FALSE(back.Gizmos.Grid);
	// One round is enough for equal text here because the scene has no entities whose order could
	// change.
	EXPECT_EQ(SceneSerializer(loaded.Scene).SerializeToYaml(), text);

	SceneSerializer(loaded.Scene).Serialize("Saved.zelvane");
	// Binary mode prevents line ends from being translated, so the bytes are compared as written.
	std::ifstream saved("Saved.zelvane", std::ios::binary);
	EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), text);
}

TEST(SceneDependencies, ReadDependencies)
{
	// An unreadable entry becomes handle 0 and keeps its place, so callers have to expect zeros in
	// the list. A file that cannot be parsed or found, or is not a mapping, gives an empty list.
	EXPECT_EQ(SceneSerializer::ReadDependencies(WriteSceneFile("Scene: S\nDependencies: [5, word, 7]\n")),
		(std::vector<AssetHandle>{ 5, 0, 7 }));
	EXPECT_TRUE(SceneSerializer::ReadDependencies(WriteSceneFile("Scene: [unclosed\n")).empty());
	EXPECT_TRUE(SceneSerializer::ReadDependencies("missing.zelvane").empty());
	EXPECT_TRUE(SceneSerializer::ReadDependencies(WriteSceneFile("just text")).empty());
	// Deserialize ignores the list.
	EXPECT_TRUE(LoadScene("Scene: S\nDependencies: [a, {b: 1}]\n").Loaded);
}

TEST(SceneDependencies, CollectedOncePerHandleWhateverTheComponentState)
{
	auto scene = Ref<Scene>::Create();
	EXPECT_TRUE(scene->CollectDependencies().empty());
	// Ten sprites share handle 11, and those with an odd index are disabled. The handle must
	// appear once, and being disabled must not remove it.
	for (int i = 0; i < 10; ++i)
	{
		auto& sprite = scene->CreateEntity().AddComponent<SpriteComponent>();
		sprite.TextureHandle = 11;
		sprite.Enabled = i % 2 == 0;
	}
	auto& mesh = scene->CreateEntity().AddComponent<MeshComponent>();
	mesh.Mesh = 12;
	// Slot 0 keeps a handle that was not set, and it must not show up in the list.
	mesh.MaterialSlots.resize(2);
	mesh.MaterialSlots[1].MaterialHandle = 13;
	scene->CreateEntity().AddComponent<AudioSourceComponent>().Clip = 14;
	scene->CreateEntity().AddComponent<AudioSourceComponent>().OutputMixer = 99; // mixers are not listed
	auto& tilemap = scene->CreateEntity().AddComponent<TilemapComponent>();
	tilemap.TilemapData = 15;
	tilemap.Palette = 16;
	scene->CreateEntity().AddComponent<UIImageComponent>().Texture = 17;
	scene->CreateEntity().AddComponent<TerrainComponent>().Terrain = 18;
	scene->CreateEntity().AddComponent<ParticleSystemComponent>().ParticleAsset = 19;
	scene->CreateEntity().AddComponent<TextComponent>().FontHandle = 98; // fonts are not listed

	std::vector<AssetHandle> handles = scene->CollectDependencies();
	// Sorted by number first, so the check does not depend on the order in which handles are
	// collected.
	std::sort(handles.begin(), handles.end(), [](UUID a, UUID b) { return uint64_t(a) < uint64_t(b); });
	EXPECT_EQ(handles, (std::vector<AssetHandle>{ 11, 12, 13, 14, 15, 16, 17, 18, 19 }));
	const std::string text = SceneSerializer(scene).SerializeToYaml();
	// Saving writes the same list into the file, where ReadDependencies finds it without loading
	// the scene: handles 11 to 19 make nine.
	EXPECT_EQ(SceneSerializer::ReadDependencies(WriteSceneFile(text)).size(), 9u);
}

TEST(SceneDocument, ParseErrorIsLoggedOnceWithTheFileName)
{
	VFS::Get(); // its first use logs
	LogCapture capture(Log::GetCoreLogger());
	auto scene = Ref<Scene>::Create();
	const std::string path = WriteSceneFile("Scene: [unclosed\n", "Broken.zelvane");
	EXPECT_FALSE(SceneSerializer(scene).Deserialize(path));
	ASSERT_EQ(capture.CountStartingWith("Failed to load .zelvane file Broken.zelvane'\n\t"), 1u);
	// Together with the count above, this means the parse error is the only line logged; no second
	// message follows from the failed load.
	EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST(SceneDocument, NotASceneFileIsRefusedSilently)
{
	// Called before the capture opens, because its first use logs and this test expects no lines.
	VFS::Get();
	LogCapture capture;
	for (const char* text : { "", "Entities: []\n", "plain words", "- a\n- b\n" })
		EXPECT_FALSE(LoadScene(text).Loaded) << text;
	EXPECT_FALSE(SceneSerializer(Ref<Scene>::Create()).Deserialize("no-such-file.zelvane"));
	EXPECT_TRUE(capture.Lines().empty());
}

// Damage of the kinds a real file suffers: a block cut down to a word, a required key lost,
// a number overwritten by a word. The read fails, is logged with the file name, and the
// scene keeps none of the entities read before the fault.
TEST(SceneDocument, DamagedValuesFailTheLoadCleanly)
{
	// Each entry breaks one rule: a word, a negative number or nothing where a handle belongs, a
	// number where a block belongs, two or three numbers for a vector of another size, or a list
	// in place of a name. Unlike the settings blocks, these stop the whole load.
	const char* damaged[] = {
		"  - Entity: 8\n    AudioSourceComponent:\n      Clip: abc\n",
		"  - Entity: 8\n    AudioSourceComponent:\n      OutputGroup: -4\n",
		"  - Entity: 8\n    AudioSourceComponent:\n      OutputMixer:\n",
		"  - Entity: 8\n    Joint3DComponent: 5\n",
		"  - Entity: 8\n    PolygonCollider2DComponent:\n      Points:\n        - [1, 2, 3]\n",
		"  - Entity: 8\n    LineRendererComponent:\n      Positions:\n        - [1, 2]\n",
		"  - Entity: 8\n    CameraComponent:\n      Camera:\n        ProjectionType: wide\n",
		"  - Entity: 8\n    TransformComponent:\n      Translation: [1, x, 3]\n",
		"  - Entity: 8\n    TransformComponent:\n      Children: [1, two]\n",
		"  - Entity: 8\n    FoliageComponent:\n      DensityData: [1, 2]\n",
		"  - Entity: 8\n    ScriptComponent:\n      AttachedEntityScripts:\n        - Name: A\n          FieldValues:\n            - {Name: F, Type: Int, Value: many}\n",
		"  - Entity: 8\n    PrefabInstance:\n      Overrides:\n        - {Entity: 1, Components: [[x]]}\n",
	};
	for (const char* entity : damaged)
	{
		// Entity 7 is intact and comes first, so the checks for an empty registry and a failed
		// lookup show that earlier entities are removed too.
		const std::string text = std::string("Scene: S\nEntities:\n  - Entity: 7\n") + entity;
		LogCapture capture(Log::GetCoreLogger());
		LoadedScene loaded = LoadScene(text);
		EXPECT_FALSE(loaded.Loaded) << entity;
		EXPECT_EQ(capture.CountStartingWith("[Scene] Failed to read scene file 'Test.zelvane': "), 1u) << entity;
		EXPECT_EQ(loaded.Scene->Registry.AliveCount(), 0u) << entity;
		EXPECT_FALSE(loaded.Scene->GetEntityByUUID(7)) << entity;
	}
	const std::string editorCamera = "Scene: S\nEditorCamera:\n  FocalPoint: [0, 0, 0]\n  Distance: 1\n  Pitch: 0\n";
	// The same text loads once "Yaw" is added, so the missing key is the one reason for the
	// refusal.
	EXPECT_FALSE(LoadScene(editorCamera).Loaded);
	EXPECT_TRUE(LoadScene(editorCamera + "  Yaw: 0\n").Loaded);
}

TEST(SceneDocument, AFailedReadLeavesNoScriptValues)
{
	// The value of entity 7 has already been read when the clip of entity 8 fails. It may reach
	// the shared store only after the whole document is accepted.
	LoadedScene loaded = LoadScene("Scene: S\nEntities:\n"
		"  - Entity: 7\n    ScriptComponent:\n      AttachedEntityScripts:\n        - Name: C\n          FieldValues:\n            - {Name: A, Type: Int, Value: 1}\n"
		"  - Entity: 8\n    AudioSourceComponent: {Clip: none}\n");
	EXPECT_FALSE(loaded.Loaded);
	EXPECT_FALSE(ScriptFieldOverrides::Has(7));
}

// The scene read before keeps its script values when the next read fails, whatever breaks it:
// the file cut short inside a value, a value overwritten, a required key lost. A read that
// succeeds replaces them.
TEST(SceneDocument, AFailedReadKeepsTheScriptValuesOfTheSceneReadBefore)
{
	const std::string running = "Scene: Running\nEntities:\n"
		"  - Entity: 5\n    ScriptComponent:\n      AttachedEntityScripts:\n        - Name: C\n          FieldValues:\n            - {Name: Speed, Type: Int, Value: 3}\n";
	const std::string next = "Scene: Next\nEntities:\n"
		"  - Entity: 7\n    ScriptComponent:\n      AttachedEntityScripts:\n        - Name: C\n          FieldValues:\n            - {Name: Speed, Type: Int, Value: 4}\n"
		"  - Entity: 8\n    TransformComponent:\n      Translation: [1, 2, 3]\n"
		"EditorCamera:\n  FocalPoint: [0, 0, 0]\n  Distance: 1\n  Pitch: 0\n  Yaw: 0\n";
	const size_t translation = next.find("[1, 2, 3]");
	std::string overwritten = next;
	// Offset 4 from the bracket in "[1, 2, 3]" is the digit 2, so the text becomes "[1, x, 3]".
	// The cut below takes five characters from the bracket and ends at "[1, 2".
	overwritten.replace(translation + 4, 1, "x");
	const std::string damaged[] = {
		next.substr(0, translation + 5), // cut inside the vector
		overwritten,                     // a word over a number
		next.substr(0, next.find("  Yaw")), // a required key lost at the end
	};
	for (const std::string& text : damaged)
	{
		// The running scene is loaded again in each round, so every kind of damage starts from the
		// same stored value.
		ASSERT_TRUE(LoadScene(running).Loaded);
		ASSERT_TRUE(ScriptFieldOverrides::Has(5));
		EXPECT_FALSE(LoadScene(text).Loaded) << text;
		// Has is asked before Get, which would create an empty entry for a lost one.
		EXPECT_TRUE(ScriptFieldOverrides::Has(5)) << text;
		EXPECT_EQ(ScriptFieldOverrides::Get(5)["C"]["Speed"].Get<int32_t>(), 3) << text;
		EXPECT_FALSE(ScriptFieldOverrides::Has(7)) << text;
	}
	ASSERT_TRUE(LoadScene(next).Loaded);
	// A successful read replaces the store as a whole; it does not add to it, so entity 5 is gone.
	EXPECT_FALSE(ScriptFieldOverrides::Has(5));
	EXPECT_TRUE(ScriptFieldOverrides::Has(7));
}

// A save that cannot be finished (a full disk) leaves the old file whole and says so.
TEST(SceneDocument, ASaveThatFailsKeepsTheOldFile)
{
	auto scene = Ref<Scene>::Create();
	// 600 entities push the text past 64 KiB, about 110 bytes each, so the limit below is reached
	// during the write. The size check after this guards that assumption if the format becomes
	// shorter.
	for (int i = 0; i < 600; i++)
		scene->CreateEntity("Entity number " + std::to_string(i));
	const std::string previous = "Scene: Previous\nEntities: []\n";
	WriteSceneFile(previous, "Saved.zelvane");
	ASSERT_GT(SceneSerializer(scene).SerializeToYaml().size(), 64u * 1024);

	LogCapture capture(Log::GetCoreLogger());
	{
		// The limit lasts until the end of this block. It has to be lifted before the second save,
		// which is expected to succeed.
		FileSizeLimit limit(64 * 1024);
		EXPECT_FALSE(SceneSerializer(scene).Serialize("Saved.zelvane"));
	}
	// The old text must be complete, so Serialize may not empty or overwrite the target before the
	// new content is fully written.
	EXPECT_EQ(FileSystem::ReadText("Saved.zelvane"), previous);
	EXPECT_EQ(capture.Messages(), (std::vector<LogCapture::Message>{ { spdlog::level::err, "Could not write 'Saved.zelvane': File too large" } }));

	// Saving to the same path works right after the failure, so nothing the failed attempt left
	// behind stands in the way.
	EXPECT_TRUE(SceneSerializer(scene).Serialize("Saved.zelvane"));
	LoadedScene loaded = LoadScene(FileSystem::ReadText("Saved.zelvane"));
	ASSERT_TRUE(loaded.Loaded);
	EXPECT_EQ(loaded.Scene->Registry.AliveCount(), 600u);
}

// An alias repeats a whole entity for every element of "Entities" at no cost in bytes: refused
// at the parse, with the reader's message, before any entity is made. '&' and '*' inside texts
// are no anchors.
TEST(SceneDocument, AnchorsAndAliasesAreRefused)
{
	VFS::Get();
	std::string positions;
	for (int i = 0; i < 2000; i++)
		positions += "[1, 2, 3], ";
	// The text stays near 30 KB: 2000 points of 11 characters and 2000 aliases of 4. Expanded, it
	// would be 2000 entities with 2000 points each, or 4 million points.
	std::string bomb = "Scene: Bomb\nShape: &e {Entity: 5, LineRendererComponent: {Positions: [" + positions + "]}}\nEntities: [";
	for (int i = 0; i < 2000; i++)
		bomb += "*e, ";
	bomb += "]\n";

	// Besides the large case, an anchor that is never used, an anchor on a plain name and a merge
	// key are refused, so the rule does not depend on size or on an alias being present.
	const std::string refused[] = {
		bomb,
		"Scene: S\nEntities:\n  - &one {Entity: 5}\n",
		"Scene: &name S\nEntities: []\n",
		"Scene: S\nBase: &b {Layer: 2}\nEntities:\n  - {Entity: 5, <<: *b}\n",
	};
	for (const std::string& text : refused)
	{
		LogCapture capture(Log::GetCoreLogger());
		const auto start = std::chrono::steady_clock::now();
		LoadedScene loaded = LoadScene(text);
		// A time bound catches a reader that expands the aliases first and refuses them later,
		// which the other checks would not notice.
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
		EXPECT_FALSE(loaded.Loaded) << text.substr(0, 60);
		EXPECT_EQ(loaded.Scene->Registry.AliveCount(), 0u);
		ASSERT_EQ(capture.Lines().size(), 1u) << text.substr(0, 60);
		EXPECT_TRUE(capture.Lines()[0].starts_with("Failed to load .zelvane file Test.zelvane'\n\t")) << capture.Lines()[0];
		EXPECT_TRUE(capture.Lines()[0].ends_with("anchors and aliases are not accepted")) << capture.Lines()[0];
	}

	// An ampersand inside a plain text and an asterisk inside quotes are ordinary characters, so a
	// simple search of the file for these signs would refuse valid names.
	LoadedScene names = LoadScene("Scene: Tom & Jerry\nEntities:\n  - {Entity: 5, NameComponent: {Name: '*star*'}}\n");
	ASSERT_TRUE(names.Loaded);
	EXPECT_EQ(names.Scene->Name, "Tom & Jerry");
	EXPECT_EQ(names.Scene->GetEntityByUUID(5).GetName(), "*star*");
}
