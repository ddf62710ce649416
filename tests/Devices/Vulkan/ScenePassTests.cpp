// The shadow, environment, transparency and render-texture pixel cases on this back end, under
// the validation layer.
#include "support/VulkanTestSupport.h"
#include "Renderer3D/ScenePassPixelCases.h"

namespace Zelvane::Testing {

namespace {
	class VulkanScenePassTest : public VulkanTest
	{
	protected:
		void SetUp() override
		{
			VulkanTest::SetUp();
			if (HasFatalFailure())
				return;
			InitPixelRenderers();
			m_Initialised = true;
		}
		void TearDown() override
		{
			Context().WaitIdle();
			if (m_Initialised)
				ShutdownPixelRenderers();
			VulkanTest::TearDown();
		}

		// One main-loop pass; the targets are read once the device has finished it.
		RunPixelFrame Run()
		{
			return [this](const std::function<void()>& record) {
				EXPECT_TRUE(RunFrame(record));
				Context().WaitIdle();
			};
		}

	private:
		bool m_Initialised = false;
	};
}

TEST_F(VulkanScenePassTest, EachLightKindShadowsThePlaneOnlyWhenItCastsShadows)
{
	ScenePassPixels::EachLightKindShadowsThePlaneOnlyWhenItCastsShadows(Run());
}

TEST_F(VulkanScenePassTest, ATwoBandImageGivesTheUpAndDownFacesItsBands)
{
	ScenePassPixels::ATwoBandImageGivesTheUpAndDownFacesItsBands(Run());
}

TEST_F(VulkanScenePassTest, AUniformImageGivesIrradianceAndPrefilteredFacesOfItsColour)
{
	ScenePassPixels::AUniformImageGivesIrradianceAndPrefilteredFacesOfItsColour(Run());
}

TEST_F(VulkanScenePassTest, TheSkyGoesWithANullEnvironment)
{
	ScenePassPixels::TheSkyGoesWithANullEnvironment(Run());
}

TEST_F(VulkanScenePassTest, TwoViewsLookingApartShowTheirOwnSkies)
{
	ScenePassPixels::TwoViewsLookingApartShowTheirOwnSkies(Run());
}

TEST_F(VulkanScenePassTest, OverlappingPanesCompositeAlikeInEitherOrder)
{
	ScenePassPixels::OverlappingPanesCompositeAlikeInEitherOrder(Run());
}

TEST_F(VulkanScenePassTest, APaneBehindAnOpaqueCubeDoesNotShowAndAPaneIsPicked)
{
	ScenePassPixels::APaneBehindAnOpaqueCubeDoesNotShowAndAPaneIsPicked(Run());
}

TEST_F(VulkanScenePassTest, ASpriteShowsASecondCamerasCubeOnTheClearColour)
{
	ScenePassPixels::ASpriteShowsASecondCamerasCubeOnTheClearColour(Run());
}

}
