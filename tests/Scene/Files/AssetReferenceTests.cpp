/*
 * Checks how loading a scene turns asset handles into asset references. Text from OneEntity goes
 * through LoadScene, Only picks the single entity, and its component fields show what the active
 * project's asset manager returned. A handle whose asset is of another kind leaves the reference
 * null but is kept, so that saving writes it back. The fixture uses memory assets, while the last
 * test builds a project folder of its own.
 */
#include "AssetManager/EditorAssetManager.h"
#include "Content/ParticleAsset.h"
#include "Content/RenderTextureAsset.h"
#include "Content/TilemapAsset.h"
#include "Content/TerrainAsset.h"
#include "SceneFileSupport.h"
#include "support/FakeDevice.h"
#include "support/HeadlessProject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

	// A packed game's asset manager with an empty registry; the assets are memory assets.
	class AssetReferenceTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// The temporary stream closes at the end of the statement, so the registry is on disk
			// before the project is created.
			std::ofstream("zvreg") << "Assets: []\n";
			m_Project.emplace();
			m_Manager = Project::GetAssetManager();
			ASSERT_TRUE(m_Manager);
		}
		void TearDown() override
		{
			// The fixture's reference goes first, so that it does not keep the manager alive past
			// the project.
			m_Manager = nullptr;
			m_Project.reset();
		}

		template<typename T>
		Ref<T> Add(uint64_t handle)
		{
			return m_Project->Add<T>(handle);
		}

		Ref<AssetManagerBase> m_Manager;

	private:
		// Optional because the project must be built in SetUp, after the registry file is written,
		// and not together with the fixture.
		std::optional<HeadlessProject> m_Project;
	};

}

TEST_F(AssetReferenceTest, RecordsFetchTheirAssetsByKind)
{
	Ref<Mesh> mesh = Add<Mesh>(1);
	Ref<Material> material = Add<Material>(2);
	Ref<Font> font = Add<Font>(3);
	Ref<TilemapAsset> tilemap = Add<TilemapAsset>(4);
	Ref<TerrainAsset> terrain = Add<TerrainAsset>(5);
	Ref<ParticleAsset> particles = Add<ParticleAsset>(6);

	// The slot handles cover three cases: 2 is a material, 0 names nothing and 1 is the mesh,
	// which is the wrong kind for a slot.
	LoadedScene loaded = LoadScene(OneEntity(
		"    TextComponent: {FontHandle: 3}\n"
		"    MeshComponent: {Mesh: 1, BaseMaterial: 2, MaterialSlots: [2, 0, 1]}\n"
		"    SpriteComponent: {MaterialHandle: 2}\n"
		"    TilemapComponent: {TilemapData: 4}\n"
		"    TerrainComponent: {Terrain: 5}\n"
		"    ParticleSystemComponent: {ParticleAsset: 6}\n"
		"    UITextComponent: {Font: 3}\n"));
	ASSERT_TRUE(loaded.Loaded);
	Entity e = Only(loaded.Scene);
	EXPECT_EQ(e.GetComponent<TextComponent>().FontRef, font);
	const auto& meshComponent = e.GetComponent<MeshComponent>();
	EXPECT_EQ(meshComponent.MeshRef, mesh);
	EXPECT_EQ(meshComponent.BaseMaterial.Material, material);
	ASSERT_EQ(meshComponent.MaterialSlots.size(), 3u);
	EXPECT_EQ(meshComponent.MaterialSlots[0].Material, material);
	EXPECT_EQ(e.GetComponent<SpriteComponent>().MaterialRef, material);
	EXPECT_EQ(e.GetComponent<TilemapComponent>().TilemapRef, tilemap);
	EXPECT_EQ(e.GetComponent<TerrainComponent>().TerrainRef, terrain);
	EXPECT_EQ(e.GetComponent<ParticleSystemComponent>().LoadedAsset, particles);
	EXPECT_EQ(e.GetComponent<UITextComponent>().FontRef, font);

	// A handle of another kind resolves to nothing: the mesh named as a slot material.
	EXPECT_FALSE(meshComponent.MaterialSlots[2].Material);
	// Saving must keep all three slot handles, including the two that gave no material, or a save
	// would lose references and shift the slots.
	const std::string text = SceneSerializer(loaded.Scene).SerializeToYaml();
	EXPECT_NE(text.find("MaterialSlots: [2, 0, 1]"), std::string::npos) << text;
}

TEST_F(AssetReferenceTest, HandlesOfAnotherKindResolveToNothing)
{
	// Both assets exist, so each null below is due to the kind and not to an unknown handle.
	Add<Mesh>(1);
	Add<Font>(3);
	LoadedScene loaded = LoadScene(OneEntity(
		"    TextComponent: {FontHandle: 1}\n"
		"    SpriteComponent: {TextureHandle: 1, NormalHandle: 3, MaterialHandle: 3}\n"
		"    MeshComponent: {Mesh: 3, BaseMaterial: 1}\n"
		"    UIImageComponent: {Texture: 3}\n"
		"    TilemapComponent: {TilemapData: 1}\n"));
	ASSERT_TRUE(loaded.Loaded);
	Entity e = Only(loaded.Scene);
	EXPECT_FALSE(e.GetComponent<TextComponent>().FontRef);
	EXPECT_FALSE(e.GetComponent<SpriteComponent>().TextureRef);
	EXPECT_FALSE(e.GetComponent<SpriteComponent>().NormalRef);
	EXPECT_FALSE(e.GetComponent<SpriteComponent>().MaterialRef);
	EXPECT_FALSE(e.GetComponent<MeshComponent>().MeshRef);
	EXPECT_FALSE(e.GetComponent<MeshComponent>().BaseMaterial.Material);
	EXPECT_FALSE(e.GetComponent<UIImageComponent>().TextureRef);
	EXPECT_FALSE(e.GetComponent<TilemapComponent>().TilemapRef);
	// The handles stay and are written back, the failed base material with its own handle.
	const std::string text = SceneSerializer(loaded.Scene).SerializeToYaml();
	EXPECT_NE(text.find("BaseMaterial: 1\n"), std::string::npos) << text;
	EXPECT_NE(text.find("FontHandle: 1\n"), std::string::npos);
}

// A render texture goes wherever a texture does: what it shows is the picture its camera draws.
TEST_F(AssetReferenceTest, RenderTexturesGiveTheirPictureWhereverATextureGoes)
{
	Ref<RenderTextureAsset> monitor = Add<RenderTextureAsset>(8);
	// The picture is in place before the load, since the sprite and the image are compared with
	// this texture and not with the asset.
	monitor->ColorTexture = Ref<FakeTexture2D>::Create("Monitor picture");
	LoadedScene loaded = LoadScene(OneEntity("    SpriteComponent: {TextureHandle: 8, NormalHandle: 8}\n    UIImageComponent: {Texture: 8}\n"));
	ASSERT_TRUE(loaded.Loaded);
	Entity e = Only(loaded.Scene);
	EXPECT_EQ(e.GetComponent<SpriteComponent>().TextureRef, monitor->ColorTexture);
	EXPECT_EQ(e.GetComponent<SpriteComponent>().NormalRef, monitor->ColorTexture);
	EXPECT_EQ(e.GetComponent<UIImageComponent>().TextureRef, monitor->ColorTexture);
}

// The older "TexturePath" names the texture by its file: the project folder's manager gives the
// handle it records for that file, and a "TextureHandle" in the same block wins.
TEST(TexturePathReference, TheProjectFoldersManagerTurnsThePathIntoItsHandle)
{
	HeadlessApplication<> application(false);
	std::filesystem::create_directories("Assets/Textures");
	// The content need not decode: the test compares handles and does not look at a loaded
	// texture.
	std::ofstream("Assets/Textures/a.png") << "not an image";
	// The recorded path leaves out the asset directory, which the project config supplies: Assets
	// plus Textures/a.png.
	std::ofstream("assets.zvreg") << "Assets:\n  - Handle: 77\n    FilePath: Textures/a.png\n    Type: Texture\n";
	Ref<Project> project = Ref<Project>::Create();
	project->GetConfig().AssetDirectory = "Assets";
	Project::SetActive(project);
	ASSERT_TRUE(dynamic_cast<EditorAssetManager*>(Project::GetAssetManager().Raw())) << "a project folder's manager";

	// A recorded path gives 77, an unrecorded one 0, and an explicit handle wins over the path: 5,
	// although the path alone would give 77.
	for (const auto& [block, expected] : { std::pair{ "      TexturePath: Textures/a.png\n", 77u }, std::pair{ "      TexturePath: Textures/none.png\n", 0u },
			 std::pair{ "      TexturePath: Textures/a.png\n      TextureHandle: 5\n", 5u } })
	{
		LoadedScene loaded = LoadScene(OneEntity(std::string("    SpriteComponent:\n") + block));
		ASSERT_TRUE(loaded.Loaded) << block;
		EXPECT_EQ(uint64_t(Only(loaded.Scene).GetComponent<SpriteComponent>().TextureHandle), expected) << block;
	}
	// The active project is static, so it is released here to keep it out of later tests.
	Project::SetActive(nullptr);
}
