// The post-process pixel cases on this back end, under the validation layer.
#include "support/VulkanTestSupport.h"
#include "Renderer3D/PostProcessPixelCases.h"

namespace Zelvane::Testing {

namespace {
	class VulkanPostProcessTest : public VulkanTest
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
		PostProcessPixels::RunFrame Run()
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

TEST_F(VulkanPostProcessTest, ModeThreeWithoutBloomShowsTheSpriteColourExactly)
{
	PostProcessPixels::ModeThreeWithoutBloomShowsTheSpriteColourExactly(Run());
}

TEST_F(VulkanPostProcessTest, ModeZeroMapsTheColourThroughItsCurve)
{
	PostProcessPixels::ModeZeroMapsTheColourThroughItsCurve(Run());
}

TEST_F(VulkanPostProcessTest, DepthOfFieldBlursOnlyAwayFromItsFocus)
{
	PostProcessPixels::DepthOfFieldBlursOnlyAwayFromItsFocus(Run());
}

}
