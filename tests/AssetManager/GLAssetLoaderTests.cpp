/*
 * Loads textures and shaders through the asset importer and the asset manager with a GL context
 * up, then checks the path, name, handle, size, format and filter of the objects that come out.
 * The PNGs a test needs are written to disk before anything is loaded. The texture filter is
 * global state read when a texture is created, so a test sets it before the fetch it should
 * affect. One test drives the importer directly with hand-made records; the others go through a
 * registry and the active project.
 */
#include "AssetTestSupport.h"

#include "support/GLTestContext.h"

#include "Asset/AssetManager.h"
#include "Core/ThreadPool.h"
#include "Devices/OpenGL/GLTexture.h"
#include "Renderer/Shader.h"

#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

class GLAssetLoaderTest : public WithGLContext<AssetTest>
{
protected:
	void TearDown() override
	{
		// The filter outlives a test, and AMissingTextureStillLoadsAndTheFilterFollowsTheProject
		// expects 1 without setting it, so a leftover 2 would break it.
		SetGlobalTextureFilter(1);
		WithGLContext<AssetTest>::TearDown();
	}

	static void WritePng(const std::string& path, int width, int height)
	{
		std::filesystem::create_directories(std::filesystem::path(path).parent_path());
		// Widening width first makes the whole product a size_t. A 2x2 image takes 2 * 2 * 4 = 16
		// bytes, and the row stride below is width * 4 with no padding.
		std::vector<uint8_t> pixels(size_t(width) * height * 4, 200);
		// A failed ASSERT returns from this helper only; the calling test carries on.
		ASSERT_TRUE(stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4));
	}

	Ref<Project> ActivateProject(bool isRuntime)
	{
		StartApplication(isRuntime);
		Ref<Project> project = Ref<Project>::Create();
		project->GetConfig().ProjectDirectory = "Game";
		project->GetConfig().AssetDirectory = "Assets";
		Project::SetActive(project);
		AssetImporter::Init();
		return project;
	}
};

}

TEST_F(GLAssetLoaderTest, TextureAndShaderPathsInBothModes)
{
	// A file exists at both resolved paths, so the width check reads a real image in either mode.
	WritePng("Textures/a.png", 2, 2);
	WritePng("Game/Assets/Textures/a.png", 2, 2);
	for (bool isRuntime : { true, false })
	{
		SCOPED_TRACE(isRuntime);
		ActivateProject(isRuntime);
		const std::string expected = isRuntime ? "Textures/a.png" : "Game/Assets/Textures/a.png";

		Ref<Asset> asset;
		ASSERT_TRUE(AssetImporter::Load({ 5, AssetType::Texture, "Textures/a.png", false, false }, asset));
		auto texture = asset.As<GLTexture2D>();
		EXPECT_EQ(texture->GetPath(), expected);
		EXPECT_EQ(texture->GetName(), "Textures/a.png"); // the registry path, not the full one
		EXPECT_EQ(uint64_t(texture->Handle), 5u);
		EXPECT_EQ(texture->GetWidth(), 2u);

		// No shader file is written: the load must succeed all the same, with the path resolved
		// and the handle stamped.
		ASSERT_TRUE(AssetImporter::Load({ 6, AssetType::Shader, "Shaders/none.glsl", false, false }, asset));
		EXPECT_EQ(asset.As<Shader>()->GetFilePath(), isRuntime ? "Shaders/none.glsl" : "Game/Assets/Shaders/none.glsl");
		EXPECT_EQ(uint64_t(asset->Handle), 6u);
	}
}

TEST_F(GLAssetLoaderTest, AMissingTextureStillLoadsAndTheFilterFollowsTheProject)
{
	Ref<AssetManagerBase> manager = Activate(RegistryText({ { 5, "Texture", "Textures/gone.png" }, { 6, "Texture", "Textures/b.png" } }));
	WritePng("Textures/b.png", 2, 2);
	Ref<Texture> missing = AssetManager::GetAsset<Texture>(5);
	ASSERT_TRUE(missing);
	EXPECT_EQ(missing.As<GLTexture2D>()->GetSpecification().Filter, 1u);

	// Texture 6 has not been fetched yet, so it is created under the new filter.
	SetGlobalTextureFilter(2);
	Ref<Texture> point = AssetManager::GetAsset<Texture>(6);
	ASSERT_TRUE(point);
	EXPECT_EQ(point.As<GLTexture2D>()->GetSpecification().Filter, 2u);
}

TEST_F(GLAssetLoaderTest, OnOpenGLTheMainThreadCreatesTheDecodedTexture)
{
	WritePng("Textures/big.png", 64, 32);
	Ref<AssetManagerBase> manager = Activate(RegistryText({ { 5, "Texture", "Textures/big.png" } }));
	SetGlobalTextureFilter(2);
	ThreadPool::Start(2);
	AsyncAssetLoader::Request(5);

	// The worker decodes and hands the pixels over; nothing is created until the main thread runs.
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	// A request counts as pending until the main thread has finished it, not merely until its
	// pixels are decoded.
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 1u);
	EXPECT_FALSE(manager->IsAssetLoaded(5));
	App().RunMainThreadTasks();
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 0u);

	Ref<Texture> texture = AssetManager::GetAsset<Texture>(5);
	ASSERT_TRUE(texture);
	auto gl = texture.As<GLTexture2D>();
	EXPECT_EQ(uint64_t(gl->Handle), 5u);
	EXPECT_EQ(gl->GetWidth(), 64u);
	EXPECT_EQ(gl->GetHeight(), 32u);
	EXPECT_EQ(gl->GetSpecification().Filter, 2u);
	EXPECT_EQ(gl->GetSpecification().Format, TextureFormat::RGBA8);
}
