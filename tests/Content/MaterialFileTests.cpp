/*
 * Turns small YAML texts into materials and checks the result down to single bytes. The fixture
 * puts two shaders and a texture into the asset manager under fixed handles, so the texts can name
 * them by number. Load writes a text to one file name and reads it back through the serializer;
 * the tests then look at the plain fields, the packed parameter bytes and the references that were
 * resolved. The last test also goes the other way, from material to file and back again.
 */
#include "AssetManager/AssetTestSupport.h"
#include "support/FakeDevice.h"

#include "Asset/AssetManager.h"
#include "Content/Material.h"
#include "Content/MaterialSerializer.h"
#include "OS/FileSystem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Zelvane::Testing {

namespace {
	// The texts in the tests repeat these three numbers as literals, so a change here has to be
	// made there too.
	constexpr AssetHandle ShaderHandle = 500;
	constexpr AssetHandle UnbuiltShaderHandle = 501;
	constexpr AssetHandle TextureHandle = 600;

	class MaterialFileTest : public AssetTest
	{
	protected:
		void SetUp() override
		{
			AssetTest::SetUp(); // pack mode: the file is read through the VFS, from the folder
			Manager = Activate(RegistryText({}));
			ASSERT_TRUE(Manager);

			Ref<FakeShader> shader = Ref<FakeShader>::Create("Fake", true);
			ShaderUniformBuffer& block = shader->AddBlock(30, 64);
			// Offsets and sizes are bytes within the 64-byte block. Far ends exactly at 52 + 12 =
			// 64 and has to fit. Over would end at 56 + 16 = 72 and Matrix at 40 + 36 = 76, both
			// past the end, and both overlap Far.
			block.Members = {
				{ "Tint", 0, 16, ShaderUniformType::Float4 }, { "Gain", 16, 4, ShaderUniformType::Float },
				{ "Flag", 20, 4, ShaderUniformType::Bool }, { "Count", 24, 4, ShaderUniformType::Int },
				{ "Mask", 28, 4, ShaderUniformType::UInt }, { "Pair", 32, 8, ShaderUniformType::Float2 },
				{ "Matrix", 40, 36, ShaderUniformType::Mat3 }, { "Far", 52, 12, ShaderUniformType::Float3 },
				{ "Over", 56, 16, ShaderUniformType::Float4 },
			};
			shader->AddBlock(0, 128); // another binding comes first in a real shader too
			// With binding 0 in front, code that simply took the first block would size the
			// parameters at 128 bytes instead of 64.
			std::swap(shader->Reflection.UniformBuffers[0], shader->Reflection.UniformBuffers[1]);
			shader->Handle = ShaderHandle;
			Manager->AddMemoryAsset(shader);

			Ref<FakeShader> unbuilt = Ref<FakeShader>::Create("Fake", false);
			unbuilt->AddBlock(30, 64);
			unbuilt->Handle = UnbuiltShaderHandle;
			Manager->AddMemoryAsset(unbuilt);

			Ref<FakeTexture2D> texture = Ref<FakeTexture2D>::Create("Bricks");
			texture->Handle = TextureHandle;
			Manager->AddMemoryAsset(texture);
		}

		// Loads text written to "m.zvmaterial"; null when the load fails.
		Ref<Material> Load(const std::string& text)
		{
			WriteText("m.zvmaterial", text);
			Ref<Asset> asset;
			if (!MaterialAssetSerializer().Load(Record(), asset))
				return nullptr;
			// 77 is the handle in Record(), so the serializer has to put the record's handle on
			// the asset it makes.
			EXPECT_EQ(asset->Handle, 77u);
			return asset.As<Material>();
		}
		static AssetMetadata Record() { return AssetMetadata{ 77, AssetType::Material, "m.zvmaterial", false, false }; }

		// Copies the value out of the byte array instead of casting the pointer, since an offset
		// need not suit the alignment of T. The caller has to keep offset + sizeof(T) within
		// Params.
		template<typename T>
		static T At(const Material& material, size_t offset)
		{
			T value {};
			std::memcpy(&value, material.Params.data() + offset, sizeof(T));
			return value;
		}

		Ref<AssetManagerBase> Manager;
	};
}

TEST_F(MaterialFileTest, AnEmptyMapGivesTheDefaultsAndNoMaterialKeyGivesNothing)
{
	Ref<Material> material = Load("Material: {}\n");
	ASSERT_TRUE(material);
	EXPECT_EQ(material->Albedo, glm::vec4(1.0f));
	EXPECT_EQ(material->Roughness, 0.5f);
	EXPECT_EQ(material->Shader, 0u);
	EXPECT_TRUE(material->Params.empty());
	EXPECT_FALSE(material->ParamsBuffer);

	LogCapture log;
	WriteText("m.zvmaterial", "Other: {}\n");
	// The reference starts out filled, so a failed load that cleared or replaced it would be
	// noticed by the pointer comparison below.
	Ref<Asset> asset = Ref<Material>::Create();
	Asset* before = asset.Raw();
	EXPECT_FALSE(MaterialAssetSerializer().Load(Record(), asset));
	EXPECT_FALSE(MaterialAssetSerializer().Load(AssetMetadata{ 77, AssetType::Material, "missing.zvmaterial", false, false }, asset));
	EXPECT_EQ(asset.Raw(), before);
	EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MaterialFileTest, StrictValuesMakeTheFileMalformedAndLenientOnesKeepTheirDefault)
{
	struct Case { const char* Body; bool Loads; };
	// AlphaCutoff, Shader and the handles inside Textures fall back to 0 when their text does not
	// convert. The other rows fail the whole file: a word where a number belongs, a list that is
	// too short, a negative handle, a map key that is itself a list, or text that ends inside a
	// list.
	const Case cases[] = {
		{ "AlphaCutoff: soft", true },
		{ "Shader: none", true },
		{ "Textures: { u_Mask: none }", true },
		{ "Metallic: shiny", false },
		{ "Roughness: [1]", false },
		{ "Albedo: [1, 0.5, 0.25]", false },
		{ "Albedo: [1, 0.5, x, 1]", false },
		{ "Emissive: 3", false },
		{ "TwoSided: maybe", false },
		{ "NormalMap: -3", false },
		{ "AOMap: four", false },
		{ "Textures: { [a, b]: 600 }", false },
		{ "Albedo: [1, 0.5", false },
	};
	for (const Case& c : cases)
	{
		// A new capture for each row keeps the counts apart: a lenient value logs nothing, a
		// malformed file exactly one message, at error level.
		LogCapture log(Log::GetCoreLogger());
		Ref<Material> material = Load(std::string("Material:\n  ") + c.Body + "\n");
		EXPECT_EQ(bool(material), c.Loads) << c.Body;
		EXPECT_EQ(log.Messages().size(), c.Loads ? 0u : 1u) << c.Body;
		if (!c.Loads && !log.Messages().empty())
		{
			EXPECT_EQ(log.Messages()[0].Level, spdlog::level::err) << c.Body;
		}
		if (material)
		{
			EXPECT_EQ(material->AlphaCutoff, 0.0f);
			EXPECT_EQ(material->Shader, 0u);
		}
	}
	// The unreadable handle still leaves an entry, stored as 0, but there is nothing to resolve
	// for it.
	Ref<Material> extra = Load("Material:\n  Textures: { u_Mask: none }\n");
	ASSERT_TRUE(extra);
	EXPECT_EQ(extra->Textures.at("u_Mask"), 0u);
	EXPECT_TRUE(extra->ResolvedTextures.empty());
}

TEST_F(MaterialFileTest, ParamsLandLittleEndianAtTheirMemberOffsets)
{
	// 4000000000 fits an unsigned 32-bit value but not a signed one, Pair gives one element of
	// two, and Unknown matches no member of the block. The key ~ is YAML's null.
	Ref<Material> material = Load(
		"Material:\n"
		"  Albedo: [0.5, 0.25, 1, 1]\n"
		"  AlbedoMap: 600\n"
		"  NormalMap: 0\n"
		"  Shader: 500\n"
		"  Params:\n"
		"    Tint: [1, 2, 3, 4]\n"
		"    Gain: 0.5\n"
		"    Flag: 1\n"
		"    Count: -7\n"
		"    Mask: 4000000000\n"
		"    Pair: [9]\n"
		"    Far: [5, 6, 7]\n"
		"    Over: [8, 8, 8, 8]\n"
		"    Matrix: 3\n"
		"    Unknown: 12\n"
		"  Textures:\n"
		"    u_Detail: 600\n"
		"    u_None: 0\n"
		"    ~: 601\n");
	ASSERT_TRUE(material);
	EXPECT_EQ(material->Albedo, glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
	ASSERT_TRUE(material->AlbedoMap);
	EXPECT_EQ(material->AlbedoMap->Handle, TextureHandle);
	EXPECT_FALSE(material->NormalMap);
	ASSERT_TRUE(material->ResolvedShader);
	ASSERT_EQ(material->Params.size(), 64u);
	EXPECT_EQ(At<glm::vec4>(*material, 0), glm::vec4(1, 2, 3, 4));
	EXPECT_EQ(At<float>(*material, 16), 0.5f);
	// A Bool member fills four bytes and is stored as an integer.
	EXPECT_EQ(At<int32_t>(*material, 20), 1);
	EXPECT_EQ(At<int32_t>(*material, 24), -7);
	EXPECT_EQ(At<uint32_t>(*material, 28), 4000000000u);
	EXPECT_EQ(At<glm::vec2>(*material, 32), glm::vec2(9, 0)); // a missing element is 0
	EXPECT_EQ(At<glm::vec3>(*material, 52), glm::vec3(5, 6, 7));
	// These are the bytes Matrix would cover before Far begins at 52.
	for (size_t i = 40; i < 52; i++)
		EXPECT_EQ(material->Params[i], 0) << "byte " << i; // Mat3 is not carried
	EXPECT_EQ(material->Params.size(), 64u); // Over does not fit and is skipped
	EXPECT_EQ(material->ParamsBufferSize, 64u);

	// Textures keeps each handle as written, including 0 and 601, which no asset has.
	// ResolvedTextures holds only what the manager could find, here u_Detail.
	EXPECT_EQ(material->Textures.size(), 3u);
	EXPECT_EQ(material->Textures.at("u_None"), 0u);
	EXPECT_EQ(material->Textures.at("null"), 601u);
	ASSERT_EQ(material->ResolvedTextures.size(), 1u);
	EXPECT_EQ(material->ResolvedTextures.at("u_Detail")->Handle, TextureHandle);

	// A Bool parameter takes a number, not the word true. Neither word converts, so both members
	// stay 0, yet the file loads.
	Ref<Material> word = Load("Material:\n  Shader: 500\n  Params:\n    Flag: true\n    Gain: loud\n");
	ASSERT_TRUE(word);
	EXPECT_EQ(At<int32_t>(*word, 20), 0);
	EXPECT_EQ(At<float>(*word, 16), 0.0f);
}

TEST_F(MaterialFileTest, AnUnbuiltShaderSkipsEveryParam)
{
	// The shader is found and its reflection lists a 64-byte block at binding 30, but as long as
	// it is not built no bytes are laid out from it.
	Ref<Material> material = Load("Material:\n  Shader: 501\n  Params:\n    Tint: [1, 2, 3, 4]\n");
	ASSERT_TRUE(material);
	EXPECT_TRUE(material->ResolvedShader);
	EXPECT_TRUE(material->Params.empty());
	EXPECT_FALSE(material->ParamsBuffer);
}

TEST_F(MaterialFileTest, WrittenFilesReadBackTheSameMaterial)
{
	// Values such as 0.1 have no exact binary form, so the exact comparisons below hold only if
	// the writer prints enough digits to restore the same float.
	Ref<Material> material = Load(
		"Material:\n  Albedo: [0.1, 0.2, 0.3, 0.4]\n  Metallic: 0.7\n  Emissive: [1, 0.5, 0]\n  TwoSided: true\n"
		"  AlphaCutoff: 0.33\n  EmissiveMap: 600\n  Shader: 500\n"
		"  Params:\n    Tint: [0.1, 0.2, 0.3, 0.4]\n    Flag: 1\n    Mask: 7\n  Textures:\n    u_None: 0\n");
	ASSERT_TRUE(material);
	MaterialAssetSerializer().Serialize(AssetMetadata{ 78, AssetType::Material, "copy.zvmaterial", false, false }, material);
	const std::string text = FileSystem::ReadText("copy.zvmaterial");
	// Empty slots and texture entries are written out with handle 0 instead of being dropped,
	// while a member type that is not carried leaves no line.
	EXPECT_NE(text.find("AlbedoMap: 0"), std::string::npos) << text;
	EXPECT_NE(text.find("EmissiveMap: 600"), std::string::npos) << text;
	EXPECT_NE(text.find("u_None: 0"), std::string::npos) << text;
	EXPECT_EQ(text.find("Matrix"), std::string::npos) << text;

	WriteText("m.zvmaterial", text);
	Ref<Material> back = Load(text);
	ASSERT_TRUE(back);
	EXPECT_EQ(back->Albedo, material->Albedo);
	EXPECT_EQ(back->Metallic, material->Metallic);
	EXPECT_EQ(back->Emissive, material->Emissive);
	EXPECT_EQ(back->AlphaCutoff, material->AlphaCutoff);
	EXPECT_TRUE(back->TwoSided);
	EXPECT_EQ(back->Params, material->Params);
	EXPECT_EQ(back->Textures, material->Textures);
	ASSERT_TRUE(back->EmissiveMap);

	// Without its shader loaded, the values are not written.
	Ref<Material> loose = Ref<Material>::Create();
	// No asset has handle 999, so there is no reflection to give the 16 bytes member names; the
	// handle itself is still written.
	loose->Shader = 999;
	loose->Params.resize(16, 1);
	MaterialAssetSerializer().Serialize(AssetMetadata{ 79, AssetType::Material, "loose.zvmaterial", false, false }, loose);
	const std::string looseText = FileSystem::ReadText("loose.zvmaterial");
	EXPECT_NE(looseText.find("Shader: 999"), std::string::npos) << looseText;
	EXPECT_EQ(looseText.find("Params"), std::string::npos) << looseText;
}

}
