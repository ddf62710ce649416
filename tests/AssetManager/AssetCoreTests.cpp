/*
 * Pins down the basic rules of the asset layer: how kinds convert to and from names and
 * extensions, how assets compare, how registry records behave, and what the importer does with
 * each kind. The plain TEST cases build their objects directly and start no application. The
 * importer cases derive from AssetTest, whose SetUp starts an application in pack mode; the last
 * of them restarts it in the other mode to compare the resolved paths.
 */
#include "AssetTestSupport.h"

#include "Asset/AssetExtensions.h"
#include "AssetManager/AssetImporter.h"
#include "Asset/AssetRegistry.h"
#include "Audio/AudioClip.h"
#include "Content/Material.h"
#include "Content/Mesh.h"
#include "Scene/Scene.h"
#include "Content/Font.h"
#include "Renderer/Shader.h"
#include "Renderer/Texture.h"

#include <gtest/gtest.h>

using namespace Zelvane;
using namespace Zelvane::Testing;

TEST(AssetTypeNames, EveryKindRoundTripsAndOtherValuesAreNone)
{
	// The index is the numeric value of the kind, so the order matters: entry 3 is "Texture" and
	// must match AssetType(3) in both directions.
	const char* names[] = {
		"None", "Scene", "Script", "Texture", "Audio", "Font", "Prefab", "MeshSource", "Mesh",
		"Material", "Animation", "Shader", "Terrain", "RenderTexture", "AudioMixer", "Tile",
		"TilePalette", "Tilemap", "Particle", "Animator", "Sequence", "StringTable", "VisualScript",
	};
	for (uint16_t value = 0; value < std::size(names); value++)
	{
		EXPECT_STREQ(AssetTypeToString(AssetType(value)), names[value]);
		EXPECT_EQ(AssetTypeFromString(names[value]), AssetType(value));
	}
	// The 23 names cover values 0 to 22, so 23 is the first one past the end.
	EXPECT_STREQ(AssetTypeToString(AssetType(23)), "None");
	EXPECT_STREQ(AssetTypeToString(AssetType(0xFFFF)), "None");
	// Names match exactly: case counts, spaces are not trimmed, and "3" is not read as the number
	// of Texture.
	for (const char* text : { "texture", "TEXTURE", "Texture ", " Texture", "", "Textures", "3" })
		EXPECT_EQ(AssetTypeFromString(text), AssetType::None) << text;
}

TEST(AssetExtensions, TableAndCaseFolding)
{
	// The count is exact, so adding or removing an extension means changing this number; the cases
	// below are only a sample of the table.
	EXPECT_EQ(AssetExtensionCount(), 63u);
	struct Case { const char* Extension; AssetType Type; };
	// Case is ignored but the leading dot is required. ".jpeg" has no entry although ".jpg" does.
	const Case cases[] = {
		{ ".zelvane", AssetType::Scene }, { ".cs", AssetType::Script },
		{ ".png", AssetType::Texture }, { ".PNG", AssetType::Texture }, { ".Png", AssetType::Texture },
		{ ".jpg", AssetType::Texture }, { ".jpeg", AssetType::None }, { ".tga", AssetType::Texture },
		{ ".flac", AssetType::Audio }, { ".OTF", AssetType::Font }, { ".zvprefab", AssetType::Prefab },
		{ ".fbx", AssetType::Mesh }, { ".md5mesh", AssetType::Mesh }, { ".zgl", AssetType::Mesh },
		{ ".zvmaterial", AssetType::Material }, { ".glsl", AssetType::Shader }, { ".zvshader", AssetType::Shader },
		{ ".zvterrain", AssetType::Terrain }, { ".zvrendertexture", AssetType::RenderTexture },
		{ ".zvmixer", AssetType::AudioMixer }, { ".zvtile", AssetType::Tile }, { ".zvtilepalette", AssetType::TilePalette },
		{ ".zvtilemap", AssetType::Tilemap }, { ".zvparticle", AssetType::Particle }, { ".zvanimator", AssetType::Animator },
		{ ".zvsequence", AssetType::Sequence }, { ".zvstringtable", AssetType::StringTable },
		{ ".zvvisualscript", AssetType::VisualScript },
		// Caches are no assets; nothing maps to MeshSource or Animation.
		{ ".zvmesh", AssetType::None }, { ".zvanim", AssetType::None }, { "png", AssetType::None }, { "", AssetType::None },
	};
	for (const Case& c : cases)
		EXPECT_EQ(AssetTypeFromExtension(c.Extension), c.Type) << c.Extension;

	// Only the last extension counts, so ".backup" plays no part.
	EXPECT_EQ(AssetTypeFromPath("Scenes/scene.backup.zelvane"), AssetType::Scene);
	// A name that is just a dot and a word has no extension, the same rule
	// std::filesystem::path::extension follows.
	EXPECT_EQ(AssetTypeFromPath("Scenes/.zelvane"), AssetType::None);
	EXPECT_EQ(AssetTypeFromPath("Textures/Hero.PNG"), AssetType::Texture);
	EXPECT_EQ(AssetTypeFromPath("Textures/png"), AssetType::None);
}

TEST(AssetObjects, KindsAndHandleComparison)
{
	// A new asset has handle 0 until its reader or creator sets it.
	Ref<AudioClip> clip = Ref<AudioClip>::Create();
	Ref<Font> font = Ref<Font>::Create();
	EXPECT_EQ(uint64_t(clip->Handle), 0u);
	EXPECT_EQ(clip->GetAssetType(), AssetType::Audio);
	EXPECT_EQ(font->GetAssetType(), AssetType::Font);
	EXPECT_EQ(Ref<Mesh>::Create()->GetAssetType(), AssetType::Mesh);
	EXPECT_EQ(Ref<Material>::Create()->GetAssetType(), AssetType::Material);
	EXPECT_EQ(Texture::GetStaticType(), AssetType::Texture);
	EXPECT_EQ(Shader::GetStaticType(), AssetType::Shader);
	// A Scene object answers None, although the kind Scene exists and ".zelvane" maps to it.
	EXPECT_EQ(Ref<Scene>::Create()->GetAssetType(), AssetType::None);

	// Only handles are compared, across classes too.
	clip->Handle = 7;
	font->Handle = 7;
	const Asset& a = *clip;
	const Asset& b = *font;
	EXPECT_TRUE(a == b);
	EXPECT_FALSE(a != b);
	// The references alias the same objects, so the comparison sees the new handle.
	font->Handle = 8;
	EXPECT_FALSE(a == b);
	EXPECT_TRUE(a != b);
}

TEST(AssetRegistryTest, LookupInsertAndRemove)
{
	AssetRegistry registry;
	EXPECT_FALSE(registry.Contains(5));
	// Remove returns how many records it erased. The 0 also shows that Contains did not insert
	// one.
	EXPECT_EQ(registry.Remove(5), 0u);

	// Indexing an absent handle inserts a default record. The key is not copied into it, so Handle
	// stays 0 until the caller fills it in.
	const AssetMetadata& inserted = registry[5];
	EXPECT_TRUE(registry.Contains(5));
	EXPECT_EQ(uint64_t(inserted.Handle), 0u);
	EXPECT_EQ(inserted.Type, AssetType::None);
	EXPECT_TRUE(inserted.FilePath.empty());
	EXPECT_FALSE(inserted.IsLoaded || inserted.IsMemoryOnly);

	// Records keep their address while others are added.
	registry[5] = { 5, AssetType::Audio, "a.wav", false, false };
	const AssetMetadata* address = &registry[5];
	// A thousand inserts make a container that moves its elements as it grows likely to break the
	// saved pointer.
	for (uint64_t handle = 100; handle < 1100; handle++)
		registry[handle].Handle = handle;
	EXPECT_EQ(&registry[5], address);
	EXPECT_EQ(address->FilePath, "a.wav");

	EXPECT_EQ(registry.Remove(5), 1u);
	EXPECT_FALSE(registry.Contains(5));
	// 1001 records less the one removed.
	EXPECT_EQ(registry.Count(), 1000u);
}

TEST(AssetRecords, UsableAndTheEmptyRecord)
{
	EXPECT_FALSE(AssetMetadata{}.IsUsable());
	EXPECT_TRUE((AssetMetadata{ 1, AssetType::Audio, "a", false, false }).IsUsable());
	// Being marked loaded does not make up for the empty path of a memory-only record.
	EXPECT_FALSE((AssetMetadata{ 1, AssetType::Audio, {}, true, true }).IsUsable());
	EXPECT_FALSE((AssetMetadata{ 0, AssetType::Audio, "a", false, false }).IsUsable());
	const AssetMetadata& empty = EmptyAssetMetadata();
	EXPECT_EQ(uint64_t(empty.Handle), 0u);
	EXPECT_EQ(empty.Type, AssetType::None);
}

// Adds nothing to the fixture; it only gives these tests their own suite name.
class AssetImporterTest : public AssetTest {};

TEST_F(AssetImporterTest, InitTwiceLeavesOneSerializerPerLoadableKind)
{
	AssetImporter::Init();
	AssetImporter::Init();
	// 23 kinds less None, Script and MeshSource; a second Init must not add to the count.
	EXPECT_EQ(AssetImporter::GetSerializerCount(), 20u);
	for (uint16_t value = 0; value <= 22; value++)
	{
		const auto type = AssetType(value);
		const bool loadable = type != AssetType::None && type != AssetType::Script && type != AssetType::MeshSource;
		EXPECT_EQ(AssetImporter::GetSerializer(type) != nullptr, loadable) << AssetTypeToString(type);
	}
}

TEST_F(AssetImporterTest, KindsWithoutAnImporterWarnAndLeaveTheOutputAlone)
{
	AssetImporter::Init();
	struct Case { uint16_t Type; const char* Name; };
	// 40 lies past the last kind, 22, so the warning names it "None".
	for (const Case& c : { Case{ 2, "Script" }, Case{ 0, "None" }, Case{ 40, "None" }, Case{ 7, "MeshSource" } })
	{
		LogCapture core(Log::GetCoreLogger());
		// The output starts with a live asset, so a failed load that cleared or replaced it would
		// show in the pointer.
		Ref<Asset> output = Ref<AudioClip>::Create();
		Asset* before = output.Raw();
		const AssetMetadata record{ 9, AssetType(c.Type), "x", false, false };
		EXPECT_FALSE(AssetImporter::Load(record, output));
		EXPECT_EQ(output.Raw(), before);
		const std::vector<LogCapture::Message> expected = { { spdlog::level::warn, std::string("There's no importer for assets of type ") + c.Name } };
		// Comparing the whole list also fails on any additional message.
		EXPECT_EQ(core.Messages(), expected) << c.Type;
	}
}

TEST_F(AssetImporterTest, ThePathRuleInBothModes)
{
	Project::SetActive(Ref<Project>::Create());
	Project::GetActive()->GetConfig().ProjectDirectory = "Game";
	Project::GetActive()->GetConfig().AssetDirectory = "Assets";
	const AssetMetadata record{ 3, AssetType::Texture, "Textures/a.png", false, false };
	// In pack mode the path stays as recorded and the project's folders are ignored.
	EXPECT_EQ(ResolveAssetPath(record), std::filesystem::path("Textures/a.png"));

	// Replacing the application destroys the first one, which deactivates the project, so the
	// project must be set up again before the path is resolved.
	StartApplication(false);
	Project::SetActive(Ref<Project>::Create());
	Project::GetActive()->GetConfig().ProjectDirectory = "Game";
	Project::GetActive()->GetConfig().AssetDirectory = "Assets";
	EXPECT_EQ(ResolveAssetPath(record), std::filesystem::path("Game/Assets/Textures/a.png"));
}
