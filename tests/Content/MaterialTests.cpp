/*
 * Checks a Material on its own, without files or an asset manager: the values it starts with, how
 * ResizeUniformData fits the parameter bytes to a shader's block, and what UploadUniforms leaves
 * behind when no renderer is selected.
 */
#include "support/FakeDevice.h"
#include "support/ScopedRendererAPI.h"

#include "Content/Material.h"

#include <gtest/gtest.h>

namespace Zelvane::Testing {

TEST(Material, StartsWithTheDefaults)
{
	Ref<Material> material = Ref<Material>::Create();
	EXPECT_EQ(material->GetAssetType(), AssetType::Material);
	EXPECT_EQ(material->Albedo, glm::vec4(1.0f));
	EXPECT_EQ(material->Metallic, 0.0f);
	EXPECT_EQ(material->Roughness, 0.5f);
	EXPECT_EQ(material->Emissive, glm::vec3(0.0f));
	EXPECT_EQ(material->EmissiveStrength, 1.0f);
	EXPECT_FALSE(material->TwoSided);
	EXPECT_EQ(material->AlphaCutoff, 0.0f);
	EXPECT_FALSE(material->AlbedoMap || material->NormalMap || material->MetallicRoughnessMap || material->AOMap || material->EmissiveMap);
	EXPECT_EQ(material->Shader, 0u);
	EXPECT_FALSE(material->ResolvedShader);
	EXPECT_TRUE(material->Params.empty());
	EXPECT_TRUE(material->Textures.empty() && material->ResolvedTextures.empty());
	EXPECT_FALSE(material->ParamsBuffer);
	EXPECT_EQ(material->ParamsBufferSize, 0u);
}

TEST(Material, ParamsAreSizedByTheFirstBlockAtBinding30)
{
	struct Case
	{
		const char* Name;
		bool HasShader, Compiled;
		std::vector<std::pair<uint32_t, uint32_t>> Blocks; // binding, size
		size_t Expected;
	};
	// The first block at binding 30 decides, even if a later one looks more useful: sizes 64 and
	// 16 give 64, sizes 0 and 64 give 0. Blocks at other bindings count as no block.
	const Case cases[] = {
		{ "no shader clears", false, true, {}, 0 },
		{ "unbuilt shader leaves the bytes", true, false, { { 30, 64 } }, 4 },
		{ "block grows with zeros", true, true, { { 0, 80 }, { 30, 64 }, { 30, 16 } }, 64 },
		{ "block shrinks", true, true, { { 30, 2 } }, 2 },
		{ "no block clears", true, true, { { 0, 64 }, { 31, 32 } }, 0 },
		{ "size 0 clears", true, true, { { 30, 0 }, { 30, 64 } }, 0 },
	};
	for (const Case& c : cases)
	{
		Ref<Material> material = Ref<Material>::Create();
		material->Params = { 1, 2, 3, 4 };
		if (c.HasShader)
		{
			Ref<FakeShader> shader = Ref<FakeShader>::Create("Fake", c.Compiled);
			for (auto [binding, size] : c.Blocks)
				shader->AddBlock(binding, size);
			material->ResolvedShader = shader;
		}
		material->ResizeUniformData();
		ASSERT_EQ(material->Params.size(), c.Expected) << c.Name;
		// Bytes are kept from the front and growth adds zeros, so byte i holds i + 1 for the first
		// four and 0 after that. The shrunk row compares only bytes 0 and 1.
		for (size_t i = 0; i < c.Expected; i++)
			EXPECT_EQ(material->Params[i], i < 4 ? i + 1 : 0) << c.Name << " byte " << i;
	}
}

TEST(Material, UploadWithoutARendererMakesNoBufferAndEmptyParamsDropIt)
{
	ScopedRendererAPI none(RendererAPIType::None);
	// Confirms that creation gives null here, which the upload below depends on.
	EXPECT_FALSE(UniformBuffer::Create(16, MaterialParamsBinding));
	Ref<Material> material = Ref<Material>::Create();
	material->Params.resize(16);
	material->UploadUniforms();
	EXPECT_FALSE(material->ParamsBuffer);
	// The size is recorded although no buffer was made, so a nonzero ParamsBufferSize does not
	// prove that ParamsBuffer is set.
	EXPECT_EQ(material->ParamsBufferSize, 16u);
	material->Params.clear();
	material->UploadUniforms();
	EXPECT_EQ(material->ParamsBufferSize, 0u);
}

}
