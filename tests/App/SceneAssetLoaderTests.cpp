/*
 * Checks how scene and prefab records become assets through their serializers. The fixture writes
 * small files below the current directory and points the global AssetContext at "Game"; a test
 * then hands a serializer a record and looks at the asset it gets back or at the files on disk.
 * The context is shared by the whole process, so the fixture keeps a copy and puts it back after
 * each test.
 */
#include "App/SceneAssetSerializers.h"
#include "Asset/AssetContext.h"
#include "AssetManager/AssetImporter.h"
#include "Scene/Entity.h"
#include "Scene/Prefab.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace Zelvane;

namespace {

	void WriteFile(const std::filesystem::path& path, const std::string& text)
	{
		// A bare name such as "Crate.zvprefab" has an empty parent path, so "." is passed instead.
		std::filesystem::create_directories(path.parent_path().empty() ? "." : path.parent_path());
		// The temporary stream closes at the end of the statement, so the text is on disk before a
		// loader opens the file.
		std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
	}

	// Scene and prefab files under an asset directory "Game", and a prefab of the same path outside it.
	struct LoaderFixture : testing::Test
	{
		LoaderFixture()
		{
			AssetContext& context = AssetContext::Get();
			context.AssetDirectory = [] { return std::filesystem::path("Game"); };
			WriteFile("Game/Level.zelvane", "Scene: Level\nEntities:\n  - Entity: 5\n    NameComponent:\n      Name: Floor\n");
			// The two crates differ only in Root, 1 here and 2 outside "Game", so the loaded value
			// tells which file was opened.
			WriteFile("Game/Crate.zvprefab", "Prefab: Crate\nRoot: 1\n");
			WriteFile("Crate.zvprefab", "Prefab: Crate\nRoot: 2\n");
			WriteFile("Level.zelvane", "Scene: Elsewhere\n");
		}
		~LoaderFixture() override { AssetContext::Get() = m_Saved; }

		// Initialized before the constructor body runs, so it holds the context as it was before
		// the fixture changed it.
		AssetContext m_Saved = AssetContext::Get();
	};

	AssetMetadata Record(AssetHandle handle, AssetType type, const char* path) { return { handle, type, path }; }

}

TEST_F(LoaderFixture, PathsOfBothLoadersInBothModes)
{
	for (bool packMode : { false, true })
	{
		AssetContext::Get().PackMode = packMode;
		Ref<Asset> asset;
		ASSERT_TRUE(SceneAssetSerializer().Load(Record(7, AssetType::Scene, "Level.zelvane"), asset)) << packMode;
		Ref<Scene> scene = asset.As<Scene>();
		EXPECT_EQ(uint64_t(scene->Handle), 7u);
		EXPECT_EQ(scene->Name, "Level") << "read under the asset directory in either mode";
		EXPECT_TRUE(scene->GetEntityByUUID(5));

		ASSERT_TRUE(PrefabAssetSerializer().Load(Record(8, AssetType::Prefab, "Crate.zvprefab"), asset)) << packMode;
		Ref<Prefab> prefab = asset.As<Prefab>();
		EXPECT_EQ(uint64_t(prefab->Handle), 8u);
		EXPECT_EQ(uint64_t(prefab->Root), packMode ? 2u : 1u) << "a packed game opens the record's path unchanged";
	}
}

TEST_F(LoaderFixture, RejectedFilesAreFailures)
{
	Ref<Asset> asset;
	EXPECT_FALSE(SceneAssetSerializer().Load(Record(7, AssetType::Scene, "Missing.zelvane"), asset));
	WriteFile("Game/Broken.zvprefab", "Prefab: Crate\nRoot: abc\n");
	EXPECT_FALSE(PrefabAssetSerializer().Load(Record(8, AssetType::Prefab, "Broken.zvprefab"), asset));
	EXPECT_EQ(asset.As<Prefab>()->Registry.AliveCount(), 0u);
}

TEST_F(LoaderFixture, PrefabsWriteNothing)
{
	Ref<Asset> prefab = Ref<Prefab>::Create();
	PrefabAssetSerializer().Serialize(Record(8, AssetType::Prefab, "Written.zvprefab"), prefab);
	// Both places are checked, since the record's path could be taken below the asset directory or
	// as it stands.
	EXPECT_FALSE(std::filesystem::exists("Game/Written.zvprefab"));
	EXPECT_FALSE(std::filesystem::exists("Written.zvprefab"));
}

TEST(SceneAssetLoaders, InstalledKindsSurviveEveryInit)
{
	InstallSceneAssetSerializers();
	AssetImporter::Init();
	// A cast from null also gives null, so these checks fail for a missing serializer as well as
	// for one of another type.
	EXPECT_NE(dynamic_cast<const SceneAssetSerializer*>(AssetImporter::GetSerializer(AssetType::Scene)), nullptr);
	EXPECT_NE(dynamic_cast<const PrefabAssetSerializer*>(AssetImporter::GetSerializer(AssetType::Prefab)), nullptr);
}
