// The post-process pixel cases on this back end, under the validation layer.
#include "Renderer3D/PostProcessPixelCases.h"
#include "RuntimeFrameVulkanTest.h"

namespace Zelvane::Testing {

class VulkanPostProcessTest : public RuntimeFrameVulkanTest {};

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
