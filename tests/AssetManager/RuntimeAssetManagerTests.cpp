/*
 * Drives the runtime asset manager from reading registry text to loading, storing, replacing and
 * unloading objects. A test activates a project whose registry lists a handle, type and path per
 * record; the first GetAsset of a handle loads the object, and later calls return the stored one.
 * Objects added by hand as memory assets are tracked apart from loaded ones, though both answer to
 * GetAsset. Tests that must count, delay or fail loads install a fake serializer after activating
 * the project. Log output is part of the contract, so several tests compare the captured messages
 * exactly.
 */
#include "AssetTestSupport.h"
#include "PackWriter.h"

#include "Asset/AssetManager.h"
#include "AssetManager/RuntimeAssetManager.h"
#include "Audio/AudioClip.h"
#include "Content/Mesh.h"
#include "OS/FileSystem.h"
#include "Content/Font.h"
#include "Renderer/Texture.h"
#include "support/ScopedRendererAPI.h"

#include <gtest/gtest.h>

#include <barrier>
#include <optional>
#include <set>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

using Level = spdlog::level::level_enum;
using Messages = std::vector<LogCapture::Message>;
// Logged at the start of each registry read, even when there is no registry entry to read.
const LogCapture::Message Loading{ Level::info, "[AssetManager] Loading the Asset Registry" };

class RuntimeAssetManagerTest : public AssetTest
{
protected:
	// A registry of audio records whose files exist; audio loads need no GPU.
	Ref<AssetManagerBase> ActivateAudio(std::initializer_list<uint64_t> handles)
	{
		std::vector<RegistryRecord> records;
		for (uint64_t handle : handles)
		{
			// Handle 5 becomes Sounds/5.wav. The file is written before activation, when the
			// registry checks that it exists.
			const std::string path = "Sounds/" + std::to_string(handle) + ".wav";
			WriteText(path, "RIFF");
			records.push_back({ handle, "Audio", path });
		}
		return Activate(RegistryText(records));
	}
};

// The handles of every record, whatever its kind.
std::set<uint64_t> AllHandles(AssetManagerBase& manager)
{
	std::set<uint64_t> handles;
	// Memory assets are included, since GetAllAssetsOfType reports them too. A type numbered above
	// 22 would be missed, so the bound has to grow with the enum.
	for (uint16_t type = 0; type <= 22; type++)
		for (AssetHandle handle : manager.GetAllAssetsOfType(AssetType(type)))
			handles.insert(handle);
	return handles;
}

}

TEST_F(RuntimeAssetManagerTest, RegistryEntryCases)
{
	WriteText("Textures/a.png", "x");
	// The cache files are named by handle. Records 30 and 31 therefore raise no warning although
	// Models/gone.fbx does not exist, while mesh 32 warns although its source file does exist,
	// because it has no cache file.
	WriteText("Cache/Mesh/30.zvmesh", "x");
	WriteText("Cache/Animation/31.zvanim", "x");
	auto missingAsset = [](const std::string& path) { return LogCapture::Message{ Level::warn, "[AssetManager] Missing asset '" + path + "' detected in registry file" }; };
	const LogCapture::Message corrupted{ Level::err, "[AssetManager] Asset Registry appears to be corrupted!" };

	struct Case
	{
		const char* What;
		std::optional<std::string> Registry; // nothing: no "zvreg" entry at all
		std::set<uint64_t> Handles;
		// The messages expected after the Loading line, in order.
		Messages Logged;
	};
	// The cases pin the order of the checks on a record: kind, then file, then handle. "Sprite"
	// with a missing file logs nothing, so the kind is tested first; handle 0 with a missing file
	// logs the file warning before the handle warning. A missing file only warns and the record
	// stays, whereas handle 0 drops it.
	const Case cases[] = {
		{ "no registry entry", std::nullopt, {}, {} },
		{ "no Assets key", "Other: 1\n", {}, { corrupted } },
		{ "empty document", "", {}, { corrupted } },
		{ "Assets empty", "Assets:\n", {}, {} },
		{ "Assets a scalar", "Assets: 5\n", {}, {} },
		{ "one texture", RegistryText({ { 10, "Texture", "Textures/a.png" } }), { 10 }, {} },
		{ "lowercase kind skipped silently", RegistryText({ { 10, "texture", "Textures/a.png" } }), {}, {} },
		{ "unknown kind skipped silently", RegistryText({ { 10, "Sprite", "Textures/gone.png" } }), {}, {} },
		{ "missing file kept", RegistryText({ { 11, "Texture", "Textures/gone.png" } }), { 11 }, { missingAsset("Textures/gone.png") } },
		{ "handle 0 dropped", RegistryText({ { 0, "Texture", "Textures/a.png" } }), {},
			{ { Level::warn, "[AssetManager] AssetHandle for Textures/a.png is 0, this shouldn't happen." } } },
		{ "handle 0 and missing file", RegistryText({ { 0, "Texture", "Textures/gone.png" } }), {},
			{ missingAsset("Textures/gone.png"), { Level::warn, "[AssetManager] AssetHandle for Textures/gone.png is 0, this shouldn't happen." } } },
		{ "mesh and clip tested by their caches", RegistryText({ { 30, "Mesh", "Models/gone.fbx" }, { 31, "Animation", "Models/gone.fbx" } }), { 30, 31 }, {} },
		{ "mesh without its cache", RegistryText({ { 32, "Mesh", "Textures/a.png" } }), { 32 }, { missingAsset("Textures/a.png") } },
		{ "script file never tested", RegistryText({ { 33, "Script", "Scripts/gone.cs" } }), { 33 }, {} },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.What);
		// Clears what an earlier case left behind, so the case without an entry holds wherever it
		// stands in the table.
		std::filesystem::remove("zvreg");
		// The capture has to exist before activation, because the registry is read while the
		// project and its manager are set up.
		LogCapture core(Log::GetCoreLogger());
		Ref<AssetManagerBase> manager;
		if (c.Registry)
		{
			manager = Activate(*c.Registry);
		}
		else
		{
			Project::SetActive(Ref<Project>::Create());
			manager = Project::GetAssetManager();
		}
		ASSERT_TRUE(manager);
		EXPECT_EQ(AllHandles(*manager), c.Handles);
		Messages expected = { Loading };
		expected.insert(expected.end(), c.Logged.begin(), c.Logged.end());
		EXPECT_EQ(core.Messages(), expected);
	}
}

TEST_F(RuntimeAssetManagerTest, RegistryRecordFields)
{
	WriteText("Sounds/a.wav", "x");
	WriteText("Sounds/b.wav", "x");
	// Handle 5 appears twice with different paths to show which record wins. The last record is
	// added as raw YAML so that its path is a true null, "~".
	const std::string registry = RegistryText({ { 5, "Audio", "Sounds/a.wav" }, { 6, "Texture", "Textures/x.png" }, { 5, "Audio", "Sounds/b.wav" } })
		+ "  - Handle: 7\n    FilePath: ~\n    Type: Audio\n";
	Ref<AssetManagerBase> manager = Activate(registry);

	// A later element of a handle replaces the earlier one; a null path reads as the text "null".
	EXPECT_EQ(manager->GetAssetFilePath(5), std::filesystem::path("Sounds/b.wav"));
	EXPECT_EQ(manager->GetAssetFilePath(7), std::filesystem::path("null"));
	EXPECT_EQ(manager->GetAssetType(5), AssetType::Audio);
	EXPECT_EQ(manager->GetAssetType(6), AssetType::Texture);
	// Handle 5 is listed once despite its two records, and 6 is left out as a texture.
	EXPECT_EQ(manager->GetAllAssetsOfType(AssetType::Audio), (std::unordered_set<AssetHandle>{ 5, 7 }));
	// Valid means that a record exists; activation by itself loads nothing.
	EXPECT_TRUE(manager->IsValidAssetHandle(6));
	EXPECT_FALSE(manager->IsAssetLoaded(6));
	EXPECT_FALSE(manager->IsValidAssetHandle(99));
	// An unknown handle gets neutral answers, None and an empty path, rather than an error.
	EXPECT_EQ(manager->GetAssetType(99), AssetType::None);
	EXPECT_TRUE(manager->GetAssetFilePath(99).empty());
}

TEST_F(RuntimeAssetManagerTest, ADamagedRegistryIsReportedAndLeavesItEmpty)
{
	WriteText("Sounds/a.wav", "x");
	const std::string good = RegistryText({ { 5, "Audio", "Sounds/a.wav" }, { 6, "Audio", "Sounds/a.wav" } });
	// Besides broken YAML, these cover a handle that is absent, not a number or negative, a path
	// or type that is a list, and an element that is a plain number instead of a map.
	const std::string cases[] = {
		"Assets: [\n",                                       // not YAML
		good.substr(0, good.find("Handle: 6") + 8),          // cut short inside the second element
		good + "  - FilePath: Sounds/a.wav\n    Type: Audio\n", // an element without a handle
		good + "  - Handle: twelve\n    FilePath: Sounds/a.wav\n    Type: Audio\n",
		good + "  - Handle: -4\n    FilePath: Sounds/a.wav\n    Type: Audio\n",
		good + "  - Handle: 9\n    FilePath: Sounds/a.wav\n    Type: [Audio]\n",
		"Assets:\n  - Handle: 5\n    FilePath: [a, b]\n    Type: Audio\n",
		"Assets:\n  - 12\n",
	};
	for (const std::string& text : cases)
	{
		SCOPED_TRACE(text);
		LogCapture core(Log::GetCoreLogger());
		Ref<AssetManagerBase> manager = Activate(text);
		const auto messages = core.Messages();
		// Reading is all or nothing: the good records 5 and 6 that come before the damage in most
		// cases are dropped as well.
		EXPECT_TRUE(AllHandles(*manager).empty());
		// Exactly two messages, the Loading line and one error, so a damaged registry is reported
		// once. The assert also guards the index below.
		ASSERT_EQ(messages.size(), 2u);
		EXPECT_EQ(messages[1].Level, Level::err);
		// Only the prefix is compared, since the text after it depends on the cause.
		EXPECT_TRUE(messages[1].Text.starts_with("[AssetManager] Could not read the Asset Registry 'zvreg': ")) << messages[1].Text;
	}
}

TEST_F(RuntimeAssetManagerTest, GetAssetLoadsOnceAndNeverAddsRecords)
{
	Ref<AssetManagerBase> manager = ActivateAudio({ 5 });
	Ref<Asset> first = manager->GetAsset(5);
	ASSERT_TRUE(first);
	EXPECT_EQ(uint64_t(first->Handle), 5u);
	EXPECT_TRUE(manager->IsAssetLoaded(5));
	// The same object comes back, so the second call was served from the store.
	EXPECT_EQ(manager->GetAsset(5), first);
	EXPECT_EQ(manager->GetLoadedAssets().size(), 1u);

	EXPECT_FALSE(manager->GetAsset(0));
	EXPECT_FALSE(manager->GetAsset(77));
	// Asking for 0 and 77 must not have left empty records behind.
	EXPECT_EQ(AllHandles(*manager), std::set<uint64_t>{ 5 });
}

TEST_F(RuntimeAssetManagerTest, TypedFetchRefusesAnAssetOfAnotherKind)
{
	Ref<AssetManagerBase> manager = ActivateAudio({ 5 });
	Ref<Mesh> mesh = Ref<Mesh>::Create();
	mesh->Handle = 900;
	manager->AddMemoryAsset(mesh);

	EXPECT_TRUE(AssetManager::GetAsset<AudioClip>(5));
	// The asset behind 5 exists, but it is an audio clip, so the typed fetch gives null instead of
	// a wrongly cast reference.
	EXPECT_FALSE(AssetManager::GetAsset<Font>(5));
	EXPECT_FALSE(AssetManager::GetAsset<Texture>(900));
	EXPECT_EQ(AssetManager::GetAsset<Mesh>(900), mesh);
	EXPECT_FALSE(AssetManager::GetAsset<AudioClip>(0));

	// With no active project there is no manager to ask, and the fetch must still return null.
	Project::SetActive(nullptr);
	EXPECT_FALSE(AssetManager::GetAsset<AudioClip>(5));
}

TEST_F(RuntimeAssetManagerTest, MemoryAssets)
{
	// The registry is empty, so whatever the manager knows about 900 comes from the memory asset
	// alone.
	Ref<AssetManagerBase> manager = ActivateAudio({});
	Ref<Mesh> mesh = Ref<Mesh>::Create();
	mesh->Handle = 900;
	manager->AddMemoryAsset(mesh);

	EXPECT_TRUE(manager->IsValidAssetHandle(900));
	EXPECT_TRUE(manager->IsMemoryAsset(900));
	// "Loaded" covers objects that came from registry records; a memory asset does not count,
	// though it is valid and can be fetched.
	EXPECT_FALSE(manager->IsAssetLoaded(900));
	EXPECT_TRUE(manager->GetAssetFilePath(900).empty());
	EXPECT_EQ(manager->GetAssetType(900), AssetType::Mesh);
	EXPECT_EQ(manager->GetAllAssetsOfType(AssetType::Mesh), std::unordered_set<AssetHandle>{ 900 });
	EXPECT_EQ(manager->GetAsset(900), mesh);
	// Unload and reload both refuse a memory asset, and the object stays in place.
	EXPECT_FALSE(manager->UnloadAsset(900));
	EXPECT_FALSE(manager->ReloadAsset(900));
	EXPECT_EQ(manager->GetMemoryAssets().size(), 1u);

	// A second object under the handle replaces the first.
	Ref<Mesh> replacement = Ref<Mesh>::Create();
	replacement->Handle = 900;
	manager->AddMemoryAsset(replacement);
	EXPECT_EQ(manager->GetAsset(900), replacement);
	// The one remaining reference is the local variable, which shows that the manager let go of
	// the replaced object.
	EXPECT_EQ(mesh->GetRefCount(), 1u);
}

TEST_F(RuntimeAssetManagerTest, UnloadOnlyWhatNothingElseHolds)
{
	Ref<AssetManagerBase> manager = ActivateAudio({ 5, 6, 7 });
	Ref<Asset> held = manager->GetAsset(5);
	// The reference in held blocks the unload, and the object stays stored.
	EXPECT_FALSE(manager->UnloadAsset(5));
	EXPECT_TRUE(manager->IsAssetLoaded(5));

	held = nullptr;
	EXPECT_TRUE(manager->UnloadAsset(5));
	EXPECT_FALSE(manager->IsAssetLoaded(5));
	// A second unload finds nothing loaded and reports false.
	EXPECT_FALSE(manager->UnloadAsset(5));

	// The next fetch loads a new object; it is stamped with the handle again.
	Ref<Asset> again = manager->GetAsset(5);
	ASSERT_TRUE(again);
	EXPECT_TRUE(manager->IsAssetLoaded(5));

	// The returned references are dropped at once, so only the manager holds 6 and 7. Asset 5 is
	// still held by again, which is why the sweep below counts 2 and not 3.
	manager->GetAsset(6);
	manager->GetAsset(7);
	EXPECT_EQ(manager->UnloadUnreferenced(), 2u);
	EXPECT_TRUE(manager->IsAssetLoaded(5));
	EXPECT_FALSE(manager->IsAssetLoaded(6));
	EXPECT_FALSE(manager->IsAssetLoaded(7));
	EXPECT_EQ(manager->UnloadUnreferenced(), 0u);
}

TEST_F(RuntimeAssetManagerTest, UnloadedObjectsAreDestroyedOutsideTheLock)
{
	Ref<AssetManagerBase> manager = Activate(RegistryText({ { 5, "Audio", "a" }, { 6, "Audio", "b" } }));
	FakeSerializer::Install(AssetType::Audio);
	// A destructor that asks the manager would deadlock on its lock if it ran under it.
	int destroyed = 0;
	// Each pass drops its own reference at the end, leaving the manager as the sole owner;
	// otherwise the unloads below would be refused.
	for (AssetHandle handle : { AssetHandle(5), AssetHandle(6) })
	{
		Ref<Asset> asset = manager->GetAsset(handle);
		ASSERT_TRUE(asset);
		// The handle is captured by value because the callback runs after the loop variable is
		// gone. Inside it the asset must already read as not loaded, so the entry is removed
		// before the object is destroyed.
		asset.As<FakeSerializer::FakeAsset>()->OnDestroy = [&, handle] {
			EXPECT_FALSE(manager->IsAssetLoaded(handle));
			destroyed++;
		};
	}
	EXPECT_TRUE(manager->UnloadAsset(5));
	// Asset 5 is already gone, so only 6 is left to sweep.
	EXPECT_EQ(manager->UnloadUnreferenced(), 1u);
	EXPECT_EQ(destroyed, 2);
}

TEST_F(RuntimeAssetManagerTest, AddLoadedAssetKeepsTheFirstObject)
{
	Ref<AssetManagerBase> manager = ActivateAudio({ 5, 6 });
	Ref<Asset> loaded = manager->GetAsset(5);
	// The object already stored under 5 wins and the new one is ignored, so references handed out
	// earlier keep matching the store.
	manager->AddLoadedAsset(5, Ref<AudioClip>::Create());
	EXPECT_EQ(manager->GetAsset(5), loaded);

	// A null object is not stored, so it does not block the real one added next.
	manager->AddLoadedAsset(6, nullptr);
	EXPECT_FALSE(manager->IsAssetLoaded(6));
	Ref<AudioClip> given = Ref<AudioClip>::Create();
	manager->AddLoadedAsset(6, given);
	EXPECT_TRUE(manager->IsAssetLoaded(6));
	EXPECT_EQ(manager->GetAsset(6), given);
}

TEST_F(RuntimeAssetManagerTest, ReloadReplacesTheStoredObjectOnlyOnSuccess)
{
	Ref<AssetManagerBase> manager = Activate(RegistryText({ { 5, "Audio", "a" } }));
	auto fake = FakeSerializer::Install(AssetType::Audio);
	Ref<Asset> old = manager->GetAsset(5);
	ASSERT_TRUE(old);

	// Reload works although old is still held outside, unlike UnloadAsset. Keeping old alive also
	// means the new object cannot reuse its address, so the comparison below is meaningful.
	EXPECT_TRUE(manager->ReloadAsset(5));
	Ref<Asset> reloaded = manager->GetAsset(5);
	EXPECT_NE(reloaded, old);
	EXPECT_EQ(uint64_t(reloaded->Handle), 5u);
	EXPECT_EQ(old->GetRefCount(), 1u); // only this test holds the old one

	// A failed reload leaves the stored object as it was.
	fake->Fail = true;
	EXPECT_FALSE(manager->ReloadAsset(5));
	EXPECT_EQ(manager->GetAsset(5), reloaded);

	// Captured only from here on, so the exact comparison sees nothing but the message for handle
	// 99.
	LogCapture core(Log::GetCoreLogger());
	EXPECT_FALSE(manager->ReloadAsset(99));
	EXPECT_EQ(core.Messages(), (Messages{ { Level::err, "Trying to reload an invalid asset" } }));
}

TEST_F(RuntimeAssetManagerTest, AFailedLoadIsRetriedNextTime)
{
	Ref<AssetManagerBase> manager = Activate(RegistryText({ { 5, "Audio", "a" } }));
	auto fake = FakeSerializer::Install(AssetType::Audio);
	fake->Fail = true;
	EXPECT_FALSE(manager->GetAsset(5));
	EXPECT_FALSE(manager->IsAssetLoaded(5));
	fake->Fail = false;
	EXPECT_TRUE(manager->GetAsset(5));
	// One failed load and one good one: a failure is not remembered, and the next fetch calls the
	// serializer again.
	EXPECT_EQ(fake->Loads, 2);
}

TEST_F(RuntimeAssetManagerTest, ConcurrentFirstFetchesGetTheObjectStoredFirst)
{
	Ref<AssetManagerBase> manager = Activate(RegistryText({ { 5, "Audio", "a" } }));
	auto fake = FakeSerializer::Install(AssetType::Audio);
	// The barrier releases both threads together, and the delay keeps the first load open long
	// enough for the second fetch to begin before anything is stored.
	fake->Delay = std::chrono::milliseconds(100);

	std::barrier start(2);
	Ref<Asset> results[2];
	auto fetch = [&](int index) {
		start.arrive_and_wait();
		// Each thread writes its own slot, and the slots are read only after both joins, so no
		// lock is needed.
		results[index] = manager->GetAsset(5);
	};
	std::thread a(fetch, 0), b(fetch, 1);
	a.join();
	b.join();

	EXPECT_EQ(fake->Loads, 2); // neither waited for the other's load
	ASSERT_TRUE(results[0]);
	// Both loads finish, but the later one gives up its own object and returns the one stored
	// first.
	EXPECT_EQ(results[0], results[1]);
	EXPECT_EQ(manager->GetAsset(5), results[0]);
	// This fetch comes from the store, so the count stays at 2.
	EXPECT_EQ(fake->Loads, 2);
	EXPECT_EQ(manager->GetLoadedAssets().size(), 1u);
}

TEST_F(RuntimeAssetManagerTest, TheAudioFileOfAPackIsCopiedToDiskOnce)
{
	PackSpec spec;
	spec.Entries = { { "zvreg", RegistryText({ { 5, "Audio", "Sounds/a.wav" } }) }, { "Sounds/a.wav", "packed" } };
	WritePack("GamePack.zpk", spec);
	VFS::Get().MountPack("GamePack.zpk");
	// With packs first, the registry is read from the pack; no zvreg is written to disk in this
	// test.
	VFS::Get().LookupOrder = VfsLookupOrder::PacksFirst;
	Project::SetActive(Ref<Project>::Create());
	Ref<AssetManagerBase> manager = Project::GetAssetManager();

	Ref<AudioClip> clip = AssetManager::GetAsset<AudioClip>(5);
	ASSERT_TRUE(clip);
	EXPECT_EQ(clip->FilePath, "Sounds/a.wav");
	EXPECT_EQ(clip->LoadMode, 0);
	// Fetching the clip wrote the packed bytes to disk under the same relative path.
	EXPECT_EQ(FileSystem::ReadText("Sounds/a.wav"), "packed");

	// A file already on disk is not written again.
	WriteText("Sounds/a.wav", "edited");
	// The clip has to be released first, since UnloadAsset refuses an object that is still
	// referenced.
	clip = nullptr;
	ASSERT_TRUE(manager->UnloadAsset(5));
	// This is a fresh load that passes the copy step again, and "edited" below shows that the step
	// left the existing file alone.
	ASSERT_TRUE(AssetManager::GetAsset<AudioClip>(5));
	EXPECT_EQ(FileSystem::ReadText("Sounds/a.wav"), "edited");
}

TEST_F(RuntimeAssetManagerTest, AudioAndFontPathsInBothModes)
{
	for (bool isRuntime : { true, false })
	{
		SCOPED_TRACE(isRuntime);
		// Each pass starts the application in its own mode. The asset directory Game/Assets goes
		// in front of the path only when it is not the runtime.
		StartApplication(isRuntime);
		Ref<Project> project = Ref<Project>::Create();
		project->GetConfig().ProjectDirectory = "Game";
		project->GetConfig().AssetDirectory = "Assets";
		Project::SetActive(project);
		AssetImporter::Init();
		const std::string expected = isRuntime ? "Sounds/a.wav" : "Game/Assets/Sounds/a.wav";

		Ref<Asset> asset;
		// Sounds/a.wav is never written in this test: loading a clip records its resolved path and
		// does not need the file.
		ASSERT_TRUE(AssetImporter::Load({ 5, AssetType::Audio, "Sounds/a.wav", false, false }, asset));
		EXPECT_EQ(asset.As<AudioClip>()->FilePath, expected);
		EXPECT_EQ(uint64_t(asset->Handle), 5u);

		// A missing font still loads, without glyphs, carrying the handle.
		LogCapture core(Log::GetCoreLogger());
		ASSERT_TRUE(AssetImporter::Load({ 6, AssetType::Font, "Sounds/a.wav", false, false }, asset));
		EXPECT_EQ(asset->GetAssetType(), AssetType::Font);
		EXPECT_EQ(uint64_t(asset->Handle), 6u);
		// The name is the file name without directory or extension: Sounds/a.wav gives "a".
		EXPECT_EQ(asset.As<Font>()->GetName(), "a");
		EXPECT_EQ(core.Messages(), (Messages{ { Level::err, "Could not load font " + expected } }));
	}
}

TEST_F(RuntimeAssetManagerTest, WithoutARendererTexturesAndShadersDoNotLoad)
{
	ScopedRendererAPI none(RendererAPIType::None);
	// The texture file exists, so a missing file cannot be the reason that its load fails.
	WriteText("Textures/a.png", "x");
	Ref<AssetManagerBase> manager = Activate(RegistryText({ { 5, "Texture", "Textures/a.png" }, { 6, "Shader", "Shaders/a.glsl" } }));
	EXPECT_FALSE(manager->GetAsset(5));
	EXPECT_FALSE(manager->GetAsset(6));
	// The failed load leaves nothing stored under the handle.
	EXPECT_FALSE(manager->IsAssetLoaded(5));
}
