// The post-process pixel cases on this back end, under the validation layer.
#include "Renderer3D/PostProcessPixelCases.h"
#include "RuntimeFrameVulkanTest.h"

namespace Zelvane::Testing {

// The expectations live in PostProcessPixels; each test passes Run() to the case of the same name
// and checks nothing itself. A changed expected pixel therefore belongs in the shared cases, and a
// changed way of producing frames in the base fixture. A new shared case needs its own TEST_F here
// to run on Vulkan.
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

TEST_F(VulkanPostProcessTest, AMeshAtMidDepthIsSharpOnlyAtItsFocusDistance)
{
	PostProcessPixels::AMeshAtMidDepthIsSharpOnlyAtItsFocusDistance(Run());
}

TEST_F(VulkanPostProcessTest, ACameraMovingSidewaysBlursAMeshByItsDepth)
{
	PostProcessPixels::ACameraMovingSidewaysBlursAMeshByItsDepth(Run());
}

TEST_F(VulkanPostProcessTest, EachSettingChangesItsCheckedPixel)
{
	PostProcessPixels::EachSettingChangesItsCheckedPixel(Run());
}

}
