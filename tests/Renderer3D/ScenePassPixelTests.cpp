// The shadow, environment, transparency and render-texture pixel cases under OpenGL.
#include "Renderer3D/ScenePassPixelCases.h"
#include "support/GLTestContext.h"
#include "support/ScratchFolder.h"

namespace Zelvane::Testing {

namespace {
	class ScenePassGLTest : public WithGLContext<ScratchFolderTest>
	{
	protected:
		void SetUp() override
		{
			WithGLContext<ScratchFolderTest>::SetUp();
			if (HasFatalFailure())
				return;
			InitPixelRenderers();
			m_Initialised = true;
		}
		void TearDown() override
		{
			if (m_Initialised)
				ShutdownPixelRenderers();
			WithGLContext<ScratchFolderTest>::TearDown();
		}

		// OpenGL draws as it records.
		static void Run(const std::function<void()>& record) { record(); }

	private:
		bool m_Initialised = false;
	};
}

TEST_F(ScenePassGLTest, EachLightKindShadowsThePlaneOnlyWhenItCastsShadows)
{
	ScenePassPixels::EachLightKindShadowsThePlaneOnlyWhenItCastsShadows(Run);
}

TEST_F(ScenePassGLTest, ATwoBandImageGivesTheUpAndDownFacesItsBands)
{
	ScenePassPixels::ATwoBandImageGivesTheUpAndDownFacesItsBands(Run);
}

TEST_F(ScenePassGLTest, AUniformImageGivesIrradianceAndPrefilteredFacesOfItsColour)
{
	ScenePassPixels::AUniformImageGivesIrradianceAndPrefilteredFacesOfItsColour(Run);
}

TEST_F(ScenePassGLTest, TheSkyGoesWithANullEnvironment)
{
	ScenePassPixels::TheSkyGoesWithANullEnvironment(Run);
}

TEST_F(ScenePassGLTest, TwoViewsLookingApartShowTheirOwnSkies)
{
	ScenePassPixels::TwoViewsLookingApartShowTheirOwnSkies(Run);
}

TEST_F(ScenePassGLTest, OverlappingPanesCompositeAlikeInEitherOrder)
{
	ScenePassPixels::OverlappingPanesCompositeAlikeInEitherOrder(Run);
}

TEST_F(ScenePassGLTest, APaneBehindAnOpaqueCubeDoesNotShowAndAPaneIsPicked)
{
	ScenePassPixels::APaneBehindAnOpaqueCubeDoesNotShowAndAPaneIsPicked(Run);
}

TEST_F(ScenePassGLTest, ASpriteShowsASecondCamerasCubeOnTheClearColour)
{
	ScenePassPixels::ASpriteShowsASecondCamerasCubeOnTheClearColour(Run);
}

}
