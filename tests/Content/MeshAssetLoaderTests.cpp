/*
 * Loads meshes and animation clips through their serializers, first in a project that has source
 * models, then from a package that holds only caches. A fake importer counts its calls, which is
 * how the tests tell a cache hit from an import. Whether a cache is fresh depends on file times,
 * so the tests set those by hand. The packed tests use the base fixture alone and find their
 * caches relative to the working folder.
 */
#include "AssetManager/AssetTestSupport.h"

#include "Content/Animation.h"
#include "Content/BuiltInMeshes.h"
#include "Content/MeshAssetSerializers.h"
#include "Content/MeshCache.h"

#include <gtest/gtest.h>

#include <thread>

namespace Zelvane::Testing {

namespace {
	namespace fs = std::filesystem;
	using namespace std::chrono_literals;

	constexpr AssetHandle Handle = 42;

	class MeshLoaderTest : public AssetTest
	{
	protected:
		void SetUp() override
		{
			AssetTest::SetUp();
			StartApplication(false);
			Activate(RegistryText({}));
			Project::GetActive()->GetConfig().ProjectDirectory = "Game";
			Project::GetActive()->GetConfig().AssetDirectory = "Assets";
			SetModelImporter({
				[this](const fs::path& source) -> Ref<MeshSource> {
					MeshImports++;
					EXPECT_EQ(source, Source);
					std::this_thread::sleep_for(ImportDelay);
					// A plane of size 2 reaches from -1 to 1, which gives the BoundsMax.x of 1
					// that the freshness test expects.
					return CreatePlaneMeshSource(2.0f);
				},
				[this](const fs::path&) -> Ref<Animation> {
					ClipImports++;
					return Ref<Animation>::Create("Run", 10.0f, 30.0f, std::vector<AnimationChannel>{ AnimationChannel{ "Hips", {}, {}, {} } });
				},
			});
			// The fake importer ignores this text; the file is needed only for its existence and
			// its time.
			WriteText(Source.string(), "model");
		}
		void TearDown() override
		{
			// The importer's functions hold a pointer to this fixture, so they have to go before
			// it does, or a later load could call into a destroyed object.
			SetModelImporter({});
			AssetTest::TearDown();
		}

		bool LoadMesh(Ref<Asset>& asset) { return MeshAssetSerializer().Load(Record(AssetType::Mesh), asset); }
		bool LoadClip(Ref<Asset>& asset) { return AnimationAssetSerializer().Load(Record(AssetType::Animation), asset); }
		static AssetMetadata Record(AssetType type) { return AssetMetadata{ Handle, type, "Models/hero.fbx", false, false }; }

		static void SetTime(const fs::path& path, fs::file_time_type time) { fs::last_write_time(path, time); }
		static fs::file_time_type Time(const fs::path& path) { return fs::last_write_time(path); }

		// Built from the project folder, its asset folder and the path in Record(). The settings
		// file appends .import to the whole name, and the caches are named after Handle.
		const fs::path Source = "Game/Assets/Models/hero.fbx";
		const fs::path Settings = "Game/Assets/Models/hero.fbx.import";
		const fs::path MeshCache = "Game/Cache/Mesh/42.zvmesh";
		const fs::path ClipCache = "Game/Cache/Animation/42.zvanim";
		int MeshImports = 0;
		int ClipImports = 0;
		// Slept inside the mesh importer only; clip imports are not delayed.
		std::chrono::milliseconds ImportDelay { 0 };
	};
}

TEST_F(MeshLoaderTest, CachesAreFreshOnlyWhileTheirTimeEqualsTheSources)
{
	// The steps share one set of files and one counter, so their order matters.
	const fs::file_time_type base = Time(Source);
	struct Step
	{
		const char* Name;
		std::function<void()> Change;
		int Imports; // after the step
	};
	// Imports is a running total. The first load makes 1. Moving the source to base - 1h breaks
	// the equality, giving 2. Settings at base + 1h are later than the source, giving 3, and the
	// new cache takes that time, so the next load is a hit. With the source gone, even a cache at
	// base - 5h is used.
	const Step steps[] = {
		{ "no cache imports", [] {}, 1 },
		{ "an equal time uses the cache", [] {}, 1 },
		{ "an older source is stale too", [&] { SetTime(Source, base - 1h); }, 2 },
		{ "a newer settings file makes it stale", [&] { WriteText(Settings.string(), "settings"); SetTime(Settings, base + 1h); }, 3 },
		{ "the cache stamped with the settings time is fresh", [] {}, 3 },
		{ "a cache without its source is used whatever its time", [&] { fs::remove(Source); SetTime(MeshCache, base - 5h); }, 3 },
	};
	for (const Step& step : steps)
	{
		step.Change();
		Ref<Asset> asset;
		ASSERT_TRUE(LoadMesh(asset)) << step.Name;
		EXPECT_EQ(MeshImports, step.Imports) << step.Name;
		ASSERT_TRUE(asset);
		EXPECT_EQ(asset->Handle, Handle);
		EXPECT_EQ(asset->GetAssetType(), AssetType::Mesh);
		ASSERT_TRUE(asset.As<Mesh>()->Source) << step.Name;
		EXPECT_EQ(asset.As<Mesh>()->Source->BoundsMax.x, 1.0f) << step.Name;
		if (fs::exists(Source))
		{
			// The cache carries the later of the two times. This is checked after hits as well, so
			// using a cache must not change its time.
			const fs::file_time_type expected = fs::exists(Settings) ? std::max(Time(Source), Time(Settings)) : Time(Source);
			EXPECT_EQ(Time(MeshCache), expected) << step.Name;
		}
	}
}

TEST_F(MeshLoaderTest, ADamagedMeshCacheIsImportedAgainAndRewritten)
{
	Ref<Asset> asset;
	ASSERT_TRUE(LoadMesh(asset));
	const fs::file_time_type stamp = Time(MeshCache);
	const auto size = fs::file_size(MeshCache);
	fs::resize_file(MeshCache, size / 2);
	// Cutting the file gave it a new time. With the old one put back, the cache looks fresh, and
	// only its damaged content can cause the second import.
	SetTime(MeshCache, stamp);
	ASSERT_TRUE(LoadMesh(asset));
	EXPECT_EQ(MeshImports, 2);
	EXPECT_EQ(fs::file_size(MeshCache), size);
	EXPECT_TRUE(LoadMeshCacheFile(MeshCache.string()));
}

TEST_F(MeshLoaderTest, NoSourceAndNoCacheWarnsWithTheFullSourcePath)
{
	fs::remove(Source);
	LogCapture log(Log::GetCoreLogger());
	Ref<Asset> asset;
	EXPECT_FALSE(LoadMesh(asset));
	EXPECT_FALSE(LoadClip(asset));
	EXPECT_FALSE(asset);
	// Comparing the whole list also rules out extra messages. The paths include the project and
	// asset folders, not just the path from the record.
	const std::vector<LogCapture::Message> expected = {
		{ spdlog::level::warn, "Mesh source 'Game/Assets/Models/hero.fbx' is missing and no usable cache exists." },
		{ spdlog::level::warn, "Animation source 'Game/Assets/Models/hero.fbx' is missing and no cache exists." },
	};
	EXPECT_EQ(log.Messages(), expected);
	EXPECT_EQ(MeshImports + ClipImports, 0);
}

TEST_F(MeshLoaderTest, ClipCachesFollowOnlyTheModelAndAreNotImportedAgainWhenDamaged)
{
	Ref<Asset> asset;
	ASSERT_TRUE(LoadClip(asset));
	EXPECT_EQ(ClipImports, 1);
	EXPECT_EQ(asset->Handle, Handle);
	EXPECT_EQ(asset.As<Animation>()->Name, "Run");
	EXPECT_EQ(Time(ClipCache), Time(Source));

	// The same change that makes a mesh cache stale has no effect on a clip cache, whose time is
	// compared with the model alone.
	WriteText(Settings.string(), "settings");
	SetTime(Settings, Time(Source) + 1h);
	ASSERT_TRUE(LoadClip(asset));
	EXPECT_EQ(ClipImports, 1);

	const fs::file_time_type stamp = Time(ClipCache);
	// With its time restored, this cache still counts as fresh. The clip load then fails on the
	// content, where a mesh load would go back to the importer.
	WriteText(ClipCache.string(), "MINA and more");
	SetTime(ClipCache, stamp);
	Ref<Asset> failed;
	EXPECT_FALSE(LoadClip(failed));
	EXPECT_FALSE(failed);
	EXPECT_EQ(ClipImports, 1);
}

TEST_F(MeshLoaderTest, ASlowLoadIsTracedWithItsOrigin)
{
	// The delay has to stay above the loader's limit for a slow load, or no trace is written.
	ImportDelay = 120ms;
	LogCapture log(Log::GetCoreLogger());
	Ref<Asset> asset;
	ASSERT_TRUE(LoadMesh(asset));
	std::vector<LogCapture::Message> traces;
	for (const LogCapture::Message& message : log.Messages())
		if (message.Level == spdlog::level::trace)
			traces.push_back(message);
	ASSERT_EQ(traces.size(), 1u);
	// The measured time differs from run to run, so only the text around it is compared.
	EXPECT_TRUE(traces[0].Text.starts_with("[Asset] Mesh 'Models/hero.fbx' took ")) << traces[0].Text;
	EXPECT_TRUE(traces[0].Text.ends_with(" ms to load (imported from source).")) << traces[0].Text;
}

class PackedMeshLoaderTest : public AssetTest {};

TEST_F(PackedMeshLoaderTest, CachesAreNamedByTheHandleInDecimal)
{
	Activate(RegistryText({}));
	struct Case { uint64_t Handle; const char* Path; };
	// The largest handle needs all 20 digits; formatted as a signed number it would become -1 and
	// name another file.
	for (const Case& c : { Case{ 42, "Cache/Mesh/42.zvmesh" }, Case{ UINT64_MAX, "Cache/Mesh/18446744073709551615.zvmesh" } })
	{
		LogCapture log(Log::GetCoreLogger());
		Ref<Asset> asset;
		const AssetMetadata record{ c.Handle, AssetType::Mesh, "Models/hero.fbx", false, false };
		EXPECT_FALSE(MeshAssetSerializer().Load(record, asset));
		EXPECT_TRUE(log.Contains(spdlog::level::warn, std::string("Packed mesh '") + c.Path + "' not found in the game package.")) << c.Path;

		// The comma operator creates the folder first and then yields the path, and the extra
		// parentheses make both a single argument.
		ASSERT_TRUE(CreateCubeMeshSource(glm::vec3(1.0f))->WriteCache((fs::create_directories("Cache/Mesh"), c.Path)));
		ASSERT_TRUE(MeshAssetSerializer().Load(record, asset));
		EXPECT_EQ(uint64_t(asset->Handle), c.Handle);
		// Six faces of two triangles with three indices each make 36.
		EXPECT_EQ(asset.As<Mesh>()->Source->Indices.size(), 36u);
	}
	EXPECT_EQ(MeshCachePath(42).generic_string(), "Cache/Mesh/42.zvmesh");
	EXPECT_EQ(AnimationCachePath(UINT64_MAX).generic_string(), "Cache/Animation/18446744073709551615.zvanim");
}

TEST_F(PackedMeshLoaderTest, EmptyOrForeignBytesFailTheLoad)
{
	Activate(RegistryText({}));
	WriteText("Cache/Mesh/7.zvmesh", "");
	WriteText("Cache/Mesh/8.zvmesh", "NOTAMESH");
	WriteText("Cache/Animation/9.zvanim", "ANIMshort");
	LogCapture log(Log::GetCoreLogger());
	Ref<Asset> asset;
	EXPECT_FALSE(MeshAssetSerializer().Load(AssetMetadata{ 7, AssetType::Mesh, "a.fbx", false, false }, asset));
	EXPECT_FALSE(MeshAssetSerializer().Load(AssetMetadata{ 8, AssetType::Mesh, "a.fbx", false, false }, asset));
	EXPECT_FALSE(AnimationAssetSerializer().Load(AssetMetadata{ 9, AssetType::Animation, "a.fbx", false, false }, asset));
	EXPECT_FALSE(AnimationAssetSerializer().Load(AssetMetadata{ 10, AssetType::Animation, "a.fbx", false, false }, asset));
	// An empty mesh file is reported as if it were missing, like clip 10, which has no file. The
	// foreign bytes in 8 and 9 fail the load without a message on this logger.
	const std::vector<LogCapture::Message> expected = {
		{ spdlog::level::warn, "Packed mesh 'Cache/Mesh/7.zvmesh' not found in the game package." },
		{ spdlog::level::warn, "Packed animation 'Cache/Animation/10.zvanim' not found in the game package." },
	};
	EXPECT_EQ(log.Messages(), expected);

	Ref<Animation> clip = Ref<Animation>::Create("Idle", 4.0f, 0.0f, std::vector<AnimationChannel>{});
	ASSERT_TRUE(clip->SaveToFile("Cache/Animation/11.zvanim"));
	ASSERT_TRUE(AnimationAssetSerializer().Load(AssetMetadata{ 11, AssetType::Animation, "a.fbx", false, false }, asset));
	EXPECT_EQ(asset.As<Animation>()->Name, "Idle");
	// The clip was made with 0 ticks per second and comes back with 25.
	EXPECT_EQ(asset.As<Animation>()->TicksPerSecond, 25.0f);
}

}
