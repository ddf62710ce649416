/*
 * Checks that a scene's settings reach the renderer and that reading a scene file clears a
 * remembered map. The fixture sets the renderer's static post-process data to the defaults,
 * RenderShadowMaps copies the scene's PostProcess into it, and the test compares the fields. The
 * last test needs no renderer data: it deserializes a scene and looks at its drawing state.
 */
#include "Scene/Files/SceneFileSupport.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"

#include <gtest/gtest.h>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {
	// The renderer's post-process state as it starts, put back afterwards; nothing is uploaded
	// while the renderer has no buffers.
	class SceneRenderSettingsTest : public ::testing::Test
	{
	protected:
		void SetUp() override { Reset(); }
		void TearDown() override { Reset(); }
		static void Reset()
		{
			Renderer3DData& data = Renderer3D::GetData();
			data.PostProcess = MakePostProcessData(PostProcessSettings());
			data.SSAOEnabled = false;
			// The SSAO radius in these defaults is 0.5, the value the test expects to find
			// untouched while SSAO is off.
			data.SSAO = SSAOParamsOf(PostProcessSettings());
		}
	};
}

// The shadow step opens every frame by handing the scene's post-process settings to the renderer;
// the SSAO values go only while SSAO is on.
TEST_F(SceneRenderSettingsTest, EachFrameStartsByHandingThePostProcessSettingsToTheRenderer)
{
	Scene scene;
	PostProcessSettings& settings = scene.PostProcess;
	settings.BloomThreshold = 2.0f;
	settings.BloomKnee = 0.25f;
	settings.BloomIntensity = 0.0f;
	settings.Exposure = 1.5f;
	// The mode is an integer in the settings and arrives as a float in the renderer's data.
	settings.TonemapMode = 2;
	settings.VignetteIntensity = 0.4f;
	settings.VignetteRadius = 0.6f;
	settings.VignetteSoftness = 0.3f;
	settings.Saturation = 0.8f;
	settings.Contrast = 1.2f;
	settings.Temperature = -0.5f;
	settings.Tint = 0.25f;
	settings.ColorFilter = { 0.5f, 0.625f, 0.75f };
	// Set while SSAO is still off, so 0.9 must not show up until the second call.
	settings.SSAORadius = 0.9f;
	SceneRenderer::RenderShadowMaps(scene, glm::mat4(1.0f));

	const Renderer3DData& data = Renderer3D::GetData();
	// References into the static data: after the second call they show the new values without
	// being fetched again.
	const PostProcessData& post = data.PostProcess;
	EXPECT_EQ(post.BloomThreshold, 2.0f);
	EXPECT_EQ(post.BloomKnee, 0.25f);
	EXPECT_EQ(post.BloomIntensity, 0.0f);
	EXPECT_EQ(post.Exposure, 1.5f);
	EXPECT_EQ(post.TonemapMode, 2.0f);
	EXPECT_EQ(post.VignetteIntensity, 0.4f);
	EXPECT_EQ(post.VignetteRadius, 0.6f);
	EXPECT_EQ(post.VignetteSoftness, 0.3f);
	EXPECT_EQ(post.Saturation, 0.8f);
	EXPECT_EQ(post.Contrast, 1.2f);
	EXPECT_EQ(post.Temperature, -0.5f);
	EXPECT_EQ(post.Tint, 0.25f);
	EXPECT_EQ(post.ColorFilter, glm::vec3(0.5f, 0.625f, 0.75f));
	EXPECT_FALSE(data.SSAOEnabled);
	EXPECT_EQ(data.SSAO.Radius, 0.5f) << "SSAO off: its values are not handed over";

	settings.TonemapMode = 3;
	settings.SSAO = true;
	SceneRenderer::RenderShadowMaps(scene, glm::mat4(1.0f));
	EXPECT_EQ(post.TonemapMode, 3.0f) << "again in the next frame";
	EXPECT_TRUE(data.SSAOEnabled);
	EXPECT_EQ(data.SSAO.Radius, 0.9f);
	EXPECT_EQ(data.SSAO.Bias, settings.SSAOBias);
}

TEST(SceneDocument, ReadingAnEnvironmentForgetsTheLoadedMap)
{
	auto scene = Ref<Scene>::Create();
	// Seeded with an old path, so that finding it empty afterwards proves the read cleared it.
	SceneDrawingState::Of(*scene).LoadedEnvironmentMap = "old.hdr";
	ASSERT_TRUE(SceneSerializer(scene).Deserialize(WriteSceneFile("Scene: S\nEnvironment:\n  Map: new.hdr\n")));
	EXPECT_TRUE(SceneDrawingState::Of(*scene).LoadedEnvironmentMap.empty());
	EXPECT_EQ(scene->Environment.Map, "new.hdr");
}
