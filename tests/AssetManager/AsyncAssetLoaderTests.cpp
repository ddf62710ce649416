#include "AssetTestSupport.h"

#include "Core/ThreadPool.h"
#include "Content/Mesh.h"
#include "support/ScopedRendererAPI.h"

#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

class AsyncAssetLoaderTest : public AssetTest
{
protected:
	// Audio records 1..count with a counting fake reader, and texture records 101.. whose PNG
	// files exist (or not, for handles past textures).
	void Activate(int audio, int textures = 0, int missingTextures = 0)
	{
		std::vector<RegistryRecord> records;
		for (int i = 1; i <= audio; i++)
			records.push_back({ uint64_t(i), "Audio", fmt::format("a{}", i) });
		for (int i = 0; i < textures + missingTextures; i++)
		{
			const std::string path = fmt::format("Textures/{}{}.png", i < textures ? "" : "missing", i);
			if (i < textures)
				WritePng(path);
			records.push_back({ uint64_t(101 + i), "Texture", path });
		}
		m_Manager = AssetTest::Activate(RegistryText(records));
		m_Audio = FakeSerializer::Install(AssetType::Audio);
	}

	static void WritePng(const std::string& path)
	{
		std::filesystem::create_directories(std::filesystem::path(path).parent_path());
		const uint8_t pixels[4 * 4 * 4] = { 255, 0, 0, 255 };
		ASSERT_TRUE(stbi_write_png(path.c_str(), 4, 4, 4, pixels, 16));
	}

	// Waits for the workers; the main-thread queue is not run meanwhile.
	static bool WaitForPending(uint32_t count)
	{
		for (int i = 0; i < 500 && AsyncAssetLoader::GetPendingCount() != count; i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		return AsyncAssetLoader::GetPendingCount() == count;
	}

	Ref<AssetManagerBase> m_Manager;
	std::shared_ptr<FakeSerializer::State> m_Audio;
};

}

TEST_F(AsyncAssetLoaderTest, CountsProgressDuplicatesAndLoadedHandles)
{
	Activate(4);
	EXPECT_EQ(AsyncAssetLoader::GetProgress(), 1.0f);
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 0u);

	AsyncAssetLoader::RequestAll({ 1, 2, 3, 2, 1 });
	AsyncAssetLoader::RequestAll({});
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 3u);
	EXPECT_EQ(AsyncAssetLoader::GetProgress(), 0.0f);
	EXPECT_EQ(m_Audio->Loads, 0); // other kinds load on the main thread, never inside Request

	App().RunMainThreadTasks();
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 0u);
	EXPECT_EQ(m_Audio->Loads, 3);
	EXPECT_TRUE(m_Manager->IsAssetLoaded(3));
	EXPECT_EQ(AsyncAssetLoader::GetProgress(), 1.0f);

	AsyncAssetLoader::Request(4);
	EXPECT_EQ(AsyncAssetLoader::GetProgress(), 0.75f);

	// Loaded handles are not requested again; once unloaded they are.
	AsyncAssetLoader::Request(3);
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 1u);
	ASSERT_TRUE(m_Manager->UnloadAsset(3));
	AsyncAssetLoader::Request(3);
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 2u);
	App().RunMainThreadTasks();
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 0u);
	EXPECT_EQ(AsyncAssetLoader::GetProgress(), 1.0f);
}

TEST_F(AsyncAssetLoaderTest, HandlesThatCannotBeLoadedAreIgnored)
{
	Activate(1);
	Ref<Mesh> mesh = Ref<Mesh>::Create();
	mesh->Handle = 900;
	m_Manager->AddMemoryAsset(mesh);

	AsyncAssetLoader::RequestAll({ 0, 77, 900 });
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 0u);
	EXPECT_EQ(AsyncAssetLoader::GetProgress(), 1.0f);

	Project::SetActive(nullptr);
	AsyncAssetLoader::Request(1);
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 0u);
	App().RunMainThreadTasks();
	EXPECT_EQ(m_Audio->Loads, 0);
}

TEST_F(AsyncAssetLoaderTest, WorkFromBeforeAResetNeverFinishesANewerRequest)
{
	Activate(1);
	AsyncAssetLoader::Request(1);
	AsyncAssetLoader::Reset();
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 0u);
	EXPECT_EQ(AsyncAssetLoader::GetProgress(), 1.0f);

	// The same handle again: the old item runs first and must leave this request pending.
	uint32_t pendingBetween = 99;
	App().ScheduleOnMainThread([&] { pendingBetween = AsyncAssetLoader::GetPendingCount(); });
	AsyncAssetLoader::Request(1);
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 1u);
	App().RunMainThreadTasks();
	EXPECT_EQ(pendingBetween, 1u);
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 0u);

	// A dropped request finishing after the Reset does not take the count below zero.
	ASSERT_TRUE(m_Manager->UnloadAsset(1));
	AsyncAssetLoader::Request(1);
	AsyncAssetLoader::Reset();
	App().RunMainThreadTasks();
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 0u);
	EXPECT_EQ(AsyncAssetLoader::GetProgress(), 1.0f);
}

TEST_F(AsyncAssetLoaderTest, WithTheWorkerPoolStoppedATextureFinishesInsideRequest)
{
	ScopedRendererAPI vulkan(RendererAPIType::Vulkan);
	Activate(0, 1);
	ASSERT_FALSE(ThreadPool::IsRunning());
	AsyncAssetLoader::Request(101);
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 0u);
	EXPECT_EQ(AsyncAssetLoader::GetProgress(), 1.0f);
}

TEST_F(AsyncAssetLoaderTest, TexturesFinishOnTheWorkerExceptOnOpenGL)
{
	ThreadPool::Start(2);
	{
		// Vulkan: decoded and finished on the worker, no main-thread step.
		ScopedRendererAPI vulkan(RendererAPIType::Vulkan);
		Activate(0, 1, 1);
		AsyncAssetLoader::RequestAll({ 101, 102 });
		EXPECT_TRUE(WaitForPending(0));
		// No back end makes Vulkan textures here, so nothing is created or stored.
		EXPECT_FALSE(m_Manager->IsAssetLoaded(101));
	}
	{
		// OpenGL: the worker decodes, the main thread finishes. The absent file decodes to
		// nothing, so no GL object is made here; GL tests cover the texture itself.
		ScopedRendererAPI openGL(RendererAPIType::OpenGL);
		AsyncAssetLoader::Reset();
		Activate(0, 0, 1);
		AsyncAssetLoader::Request(101);
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 1u);
		App().RunMainThreadTasks();
		EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 0u);
		EXPECT_FALSE(m_Manager->IsAssetLoaded(101));
	}
}

// Run under TSan: resets, re-requests and a replaced manager while workers finish old jobs.
TEST_F(AsyncAssetLoaderTest, ResetWithJobsInFlight)
{
	ScopedRendererAPI vulkan(RendererAPIType::Vulkan);
	ThreadPool::Start(4);
	Activate(8, 16);
	std::vector<AssetHandle> handles;
	for (uint64_t handle = 1; handle <= 8; handle++)
		handles.push_back(handle);
	for (uint64_t handle = 101; handle <= 116; handle++)
		handles.push_back(handle);

	for (int round = 0; round < 20; round++)
	{
		AsyncAssetLoader::RequestAll(handles);
		EXPECT_LE(AsyncAssetLoader::GetPendingCount(), handles.size());
		if (round % 3 == 0)
			App().RunMainThreadTasks();
		if (round % 5 == 4)
			Activate(8, 16); // a new manager while old jobs still run
		AsyncAssetLoader::Reset();
		EXPECT_LE(AsyncAssetLoader::GetPendingCount(), handles.size());
	}
	AsyncAssetLoader::RequestAll(handles);
	ThreadPool::Stop(); // runs what is queued
	App().RunMainThreadTasks();
	EXPECT_EQ(AsyncAssetLoader::GetPendingCount(), 0u);
	EXPECT_EQ(AsyncAssetLoader::GetProgress(), 1.0f);
}
