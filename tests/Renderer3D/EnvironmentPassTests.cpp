// Environment capture, sky and the per-view buffer rings over the fake device.
#include "FakeDeviceRow.h"
#include "HdrImageWriter.h"
#include "support/LogCapture.h"

#include "Asset/AssetContext.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer2D/Renderer2D.h"

#include <glm/gtc/matrix_transform.hpp>

#include <unistd.h>

namespace Zelvane::Testing {

namespace {
	using EnvironmentPassTest = FakeDeviceRenderer3DTest;

	// Environment, irradiance and prefiltered faces are all drawn in passes of this name, so the
	// count is the sum over the three cubes.
	size_t Captures(const PassRecordingCommandBuffer& commands) { return commands.Count("BeginRenderPass EnvCapture"); }

	// The asset directory hook is a plain function pointer and its lambda can capture nothing, so
	// the folder has to be reachable through a function rather than a fixture member.
	std::filesystem::path& AssetFolder()
	{
		static std::filesystem::path folder;
		return folder;
	}

	// The scene's environment from files in a folder of its own, handed over as the asset directory.
	class SceneEnvironmentTest : public FakeDeviceRenderer3DTest
	{
	protected:
		void SetUp() override
		{
			FakeDeviceRenderer3DTest::SetUp();
			// The process id keeps test processes running at the same time out of each other's
			// folders.
			AssetFolder() = std::filesystem::temp_directory_path() / ("ZelvaneEnvironment" + std::to_string(getpid()));
			std::filesystem::create_directories(AssetFolder());
			m_Previous = AssetContext::Get().AssetDirectory;
			AssetContext::Get().AssetDirectory = [] { return AssetFolder(); };
		}
		// The previous hook goes back before the folder is deleted, so the context does not keep
		// pointing at a directory that is gone.
		void TearDown() override
		{
			AssetContext::Get().AssetDirectory = m_Previous;
			std::filesystem::remove_all(AssetFolder());
			FakeDeviceRenderer3DTest::TearDown();
		}
		// Tests compare this counter with a value read beforehand instead of expecting an absolute
		// number.
		uint32_t Loads() const { return FakeDeviceLog::Get().FloatTextures; }

		// The member hides the class name inside the fixture, hence the qualified type.
		Ref<Zelvane::Scene> Scene = Ref<Zelvane::Scene>::Create();

	private:
		std::filesystem::path (*m_Previous)() = nullptr;
	};
}

TEST_F(EnvironmentPassTest, ANewImageIsCapturedOnceAndTheBRDFTableDrawnOnlyTheFirstTime)
{
	Renderer3DData& data = Renderer3D::GetData();
	const Ref<Texture2D> first = Ref<FakeTexture2D>::Create("Sky");
	Renderer3D::SetEnvironment(first, 1.0f, 0.0f);
	// SetEnvironment decides this flag from the maps present at that moment. The update that
	// creates them does not raise it for this test; the second SetEnvironment below does.
	EXPECT_EQ(data.SceneData.IBLEnabled, 0.0f) << "the maps do not exist before the update";
	Renderer3D::UpdateEnvironmentMaps();
	EXPECT_EQ(Captures(Commands()), 42u) << "6 environment, 6 irradiance, 5 x 6 prefiltered faces";
	EXPECT_EQ(Commands().Count("BeginRenderPass BRDFLut"), 1u);
	// Each captured face is copied into its cube once: 6 for the environment and 5 mips x 6 faces
	// = 30 for the prefiltered one.
	EXPECT_EQ(data.EnvironmentCube.As<CountingTextureCube>()->Copies, 6u);
	EXPECT_EQ(data.PrefilteredCube.As<CountingTextureCube>()->Copies, 30u);
	// The prefiltered cube halves from 128, so mip 2 is 32 wide, the same as an irradiance face: 6
	// + 6 = 12 viewports. Mip 4 is 128 / 16 = 8.
	EXPECT_EQ(Commands().Count("SetViewport 32"), 12u) << "irradiance and prefiltered mip 2";
	EXPECT_EQ(Commands().Count("SetViewport 8"), 6u) << "mip 4 of the prefiltered cube";

	// Clearing the record makes the following counts cover only the second update.
	Commands().Calls.clear();
	Renderer3D::SetEnvironment(first, 1.0f, 0.0f);
	EXPECT_EQ(data.SceneData.IBLEnabled, 1.0f);
	Renderer3D::UpdateEnvironmentMaps();
	EXPECT_EQ(Captures(Commands()), 0u) << "the same object again";

	Renderer3D::SetEnvironment(Ref<FakeTexture2D>::Create("Sky"), 1.0f, 0.0f); // equal pixels, another object
	Renderer3D::UpdateEnvironmentMaps();
	EXPECT_EQ(Captures(Commands()), 42u);
	// The table does not depend on the image, so a new environment leaves it as it is.
	EXPECT_EQ(Commands().Count("BeginRenderPass BRDFLut"), 0u);
}

TEST_F(EnvironmentPassTest, ANullEnvironmentRemovesOnlyTheSky)
{
	Renderer3DData& data = Renderer3D::GetData();
	Renderer3D::SetEnvironment(Ref<FakeTexture2D>::Create(), 1.0f, 0.0f);
	Renderer3D::UpdateEnvironmentMaps();
	Renderer3D::SetEnvironment(nullptr, 1.0f, 0.0f);
	Renderer3D::UpdateEnvironmentMaps();
	EXPECT_FALSE(data.EnvironmentCube);
	EXPECT_TRUE(data.IrradianceCube && data.PrefilteredCube);
	// Setting null once more makes the flag be worked out again after the sky cube has gone; it
	// stays 1 because the irradiance and prefiltered cubes remain.
	Renderer3D::SetEnvironment(nullptr, 1.0f, 0.0f);
	EXPECT_EQ(data.SceneData.IBLEnabled, 1.0f) << "lighting keeps the last maps";

	// The captures above filled the record, so it is emptied first; with no environment cube the
	// sky must then record nothing at all.
	Commands().Calls.clear();
	Renderer3D::DrawSkybox(glm::mat4(1.0f), glm::mat4(1.0f));
	EXPECT_TRUE(Commands().Calls.empty());
}

TEST_F(EnvironmentPassTest, EachMipLevelGetsItsRoughnessAndTheSourceResolution)
{
	Renderer3D::SetEnvironment(Ref<FakeTexture2D>::Create(), 1.0f, 0.0f);
	Renderer3D::UpdateEnvironmentMaps();
	const auto& mip3 = Bytes(Renderer3D::GetData().PrefilterUniformBuffers[3]);
	// Roughness runs evenly from 0 to 1 over the five levels, so mip 3 gets 3 / 4 = 0.75.
	EXPECT_EQ(ReadAt<float>(mip3, 0), 0.75f);
	EXPECT_EQ(ReadAt<float>(mip3, 4), 512.0f);
	EXPECT_EQ(ReadAt<float>(mip3, 8), 0.0f);
}

TEST(CaptureFaceMatrices, OnlyDirect3D12FlipsTheYScale)
{
	for (RendererAPIType api : { RendererAPIType::OpenGL, RendererAPIType::Vulkan, RendererAPIType::DirectX12 })
	{
		ScopedRendererAPI scope(api);
		glm::mat4 faces[6];
		Renderer3D::GetCaptureFaceMatrices(faces);
		// Face 4 looks down +z with (0, -1, 0) up: the view keeps y negated, so the sign of [1][1]
		// is the projection's.
		EXPECT_EQ(faces[4][1][1] > 0.0f, api == RendererAPIType::DirectX12) << int(api);
	}
}

// The mend: every view's sky and post-process values sit in a buffer of their own within a frame.
TEST_F(EnvironmentPassTest, TwoViewsOfAFrameKeepTheirOwnSkyAndPostProcessBuffers)
{
	ScopedRendererAPI api(RendererAPIType::DirectX12);
	Renderer3DData& data = Renderer3D::GetData();
	Renderer3D::SetEnvironment(Ref<FakeTexture2D>::Create(), 2.0f, 0.5f);
	Renderer3D::UpdateEnvironmentMaps();
	Renderer::BeginFrame();

	const glm::mat4 projection = glm::perspective(1.0f, 1.0f, 0.1f, 100.0f);
	// Both views share one eye position and look in opposite directions along x, so their sky
	// matrices differ by rotation alone.
	const glm::mat4 left = glm::lookAt(glm::vec3(5, 6, 7), glm::vec3(4, 6, 7), glm::vec3(0, 1, 0));
	const glm::mat4 right = glm::lookAt(glm::vec3(5, 6, 7), glm::vec3(6, 6, 7), glm::vec3(0, 1, 0));
	// The views are interleaved as in a real frame. With one shared buffer the second view's
	// values would overwrite the first's before the checks below read them.
	Renderer3D::DrawSkybox(left, projection);
	Renderer3D::SetDepthOfField(10.0f, 5.0f, 1.0f, 0.1f, 100.0f);
	Renderer3D::DrawSkybox(right, projection);
	Renderer3D::SetDepthOfField(10.0f, 5.0f, 1.0f, 0.5f, 50.0f);

	// This is a reference to the live ring, so the size check after the next BeginFrame sees any
	// buffer added there.
	const auto& skies = data.SkyboxUniformBuffers.Buffers;
	ASSERT_EQ(skies.size(), 2u);
	EXPECT_EQ(ReadAt<glm::mat4>(Bytes(skies[0]), 0), projection * glm::mat4(glm::mat3(left))) << "no translation, no clip correction";
	EXPECT_EQ(ReadAt<glm::mat4>(Bytes(skies[1]), 0), projection * glm::mat4(glm::mat3(right)));
	// The matrix fills the first 64 bytes; the second and third arguments of SetEnvironment follow
	// at 64 and 68.
	EXPECT_EQ(ReadAt<float>(Bytes(skies[1]), 64), 2.0f);
	EXPECT_EQ(ReadAt<float>(Bytes(skies[1]), 68), 0.5f);

	const auto& posts = data.PostProcessUniformBuffers;
	// Two SetDepthOfField calls have taken two buffers. Their fourth arguments, 0.1 and 0.5, land
	// at offset 76, which shows that the first buffer kept its value and that the latest is the
	// second.
	EXPECT_EQ(posts.Position, 2u);
	EXPECT_EQ(ReadAt<float>(Bytes(posts.Buffers[0]), 76), 0.1f);
	EXPECT_EQ(ReadAt<float>(Bytes(data.LatestPostProcessBuffer()), 76), 0.5f);

	Renderer::BeginFrame();
	Renderer3D::DrawSkybox(left, projection);
	EXPECT_EQ(skies.size(), 2u) << "a new frame starts the ring again";
}

TEST_F(SceneEnvironmentTest, TheMapIsLoadedOnlyWhenItsPathChangesAndAFailureIsNotRetried)
{
	WriteTwoBandHdr(AssetFolder() / "sky.hdr", 4, 2, { 1.0f, 0.5f, 0.25f }, { 0.25f, 0.5f, 1.0f });
	const uint32_t before = Loads();
	Scene->Environment.Map = "sky.hdr";
	// Drawing the shadow maps is what brings the scene's environment up to date here. The second
	// call sees the same path and must not load again.
	SceneRenderer::RenderShadowMaps(*Scene, glm::mat4(1.0f));
	SceneRenderer::RenderShadowMaps(*Scene, glm::mat4(1.0f));
	EXPECT_EQ(Loads(), before + 1);
	EXPECT_TRUE(Renderer3D::GetData().EnvironmentTexture);

	// An empty path must release the texture in both places, the scene's drawing state and the
	// renderer.
	Scene->Environment.Map = "";
	SceneRenderer::RenderShadowMaps(*Scene, glm::mat4(1.0f));
	EXPECT_FALSE(SceneDrawingState::Of(*Scene).EnvironmentMapTexture);
	EXPECT_FALSE(Renderer3D::GetData().EnvironmentTexture);

	// Capturing starts before the bad path is first drawn, so the one expected message cannot be
	// missed.
	LogCapture log;
	Scene->Environment.Map = "missing.hdr";
	SceneRenderer::RenderShadowMaps(*Scene, glm::mat4(1.0f));
	SceneRenderer::RenderShadowMaps(*Scene, glm::mat4(1.0f));
	const std::string message = "Failed to load HDR environment: " + (AssetFolder() / "missing.hdr").string();
	EXPECT_TRUE(log.Contains(spdlog::level::err, message));
	const auto lines = log.Lines();
	// Two draws with the same bad path must log exactly one line, because a retry would log a
	// second.
	EXPECT_EQ(std::count(lines.begin(), lines.end(), message), 1);
	// The failed load creates no float texture, so the total still counts only sky.hdr.
	EXPECT_EQ(Loads(), before + 1);
}

}
