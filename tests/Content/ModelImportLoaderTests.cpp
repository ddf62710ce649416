// The asset loaders of a project importing through the engine's model importer.
#include "AssetManager/AssetTestSupport.h"
#include "Content/ModelFixtures.h"

#include "Content/Animation.h"
#include "Content/Mesh.h"
#include "Content/MeshAssetSerializers.h"

#include <gtest/gtest.h>

namespace Zelvane::Testing {

namespace {
	namespace fs = std::filesystem;

	// Gives each test an active project rooted at Game with its assets in Game/Assets, so a
	// record's path is relative to that folder and caches land under Game/Cache.
	class ModelImportLoaderTest : public AssetTest
	{
	protected:
		void SetUp() override
		{
			// The order matters: the base fixture comes first, and the config lines below edit the
			// project that Activate has just made active.
			AssetTest::SetUp();
			StartApplication(false);
			Activate(RegistryText({}));
			Project::GetActive()->GetConfig().ProjectDirectory = "Game";
			Project::GetActive()->GetConfig().AssetDirectory = "Assets";
		}
		// The handle is 7 in each record, which is why the cache files are named 7.zvmesh and
		// 7.zvanim.
		static AssetMetadata Record(AssetType type, const char* path) { return AssetMetadata{ 7, type, path, false, false }; }
	};
}

TEST_F(ModelImportLoaderTest, AModelIsImportedOnceAndItsStampedCacheReadAfterwards)
{
	Write("Game/Assets/Models/shapes.obj", QuadAndTriangle);
	Write("Game/Assets/Models/shapes.mtl", ShapesMaterials);
	const fs::path cache = "Game/Cache/Mesh/7.zvmesh";
	Ref<Asset> first;
	ASSERT_TRUE(MeshAssetSerializer().Load(Record(AssetType::Mesh, "Models/shapes.obj"), first));
	ASSERT_TRUE(fs::exists(cache));
	EXPECT_EQ(fs::last_write_time(cache), fs::last_write_time("Game/Assets/Models/shapes.obj"));

	// A model that no longer imports, with its time kept, still loads: from the cache.
	const fs::file_time_type stamp = fs::last_write_time("Game/Assets/Models/shapes.obj");
	Write("Game/Assets/Models/shapes.obj", "not a model");
	// Writing the file gave it a new time, so the saved one is put back to match the cache's stamp
	// again.
	fs::last_write_time("Game/Assets/Models/shapes.obj", stamp);
	Ref<Asset> second;
	ASSERT_TRUE(MeshAssetSerializer().Load(Record(AssetType::Mesh, "Models/shapes.obj"), second));
	// The overwritten text holds no geometry, so an equal vertex count can only come from the
	// cache.
	EXPECT_EQ(second.As<Mesh>()->Source->Vertices.size(), first.As<Mesh>()->Source->Vertices.size());
	EXPECT_EQ(second.As<Mesh>()->Source->Submeshes.size(), 2u);
}

TEST_F(ModelImportLoaderTest, AClipAssetIsTheModelsFirstClip)
{
	Write("Game/Assets/Models/wave.gltf", ArmModel(true, false));
	Ref<Asset> asset;
	ASSERT_TRUE(AnimationAssetSerializer().Load(Record(AssetType::Animation, "Models/wave.gltf"), asset));
	EXPECT_EQ(asset.As<Animation>()->Name, "Wave");
	// The handle comes from the record, as the model file knows nothing of it.
	EXPECT_EQ(asset->Handle, 7u);
	EXPECT_TRUE(fs::exists("Game/Cache/Animation/7.zvanim"));
}

}
