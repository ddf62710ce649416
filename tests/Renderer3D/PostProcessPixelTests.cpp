// The post-process pixel cases under OpenGL.
#include "Renderer3D/PostProcessPixelCases.h"
#include "support/GLTestContext.h"
#include "support/ScratchFolder.h"

namespace Zelvane::Testing {

namespace {
	class PostProcessGLTest : public WithGLContext<ScratchFolderTest>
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

TEST_F(PostProcessGLTest, ModeThreeWithoutBloomShowsTheSpriteColourExactly)
{
	PostProcessPixels::ModeThreeWithoutBloomShowsTheSpriteColourExactly(Run);
}

TEST_F(PostProcessGLTest, ModeZeroMapsTheColourThroughItsCurve)
{
	PostProcessPixels::ModeZeroMapsTheColourThroughItsCurve(Run);
}

TEST_F(PostProcessGLTest, DepthOfFieldBlursOnlyAwayFromItsFocus)
{
	PostProcessPixels::DepthOfFieldBlursOnlyAwayFromItsFocus(Run);
}

}
