// The post-process pixel cases under OpenGL.
#include "Renderer3D/PostProcessPixelCases.h"
#include "Renderer3D/RuntimeFrameGLTest.h"

namespace Zelvane::Testing {

// Runs the shared post-process cases as googletest tests on the OpenGL fixture. Each test does
// nothing but hand the fixture's Run to the case of the same name, so the expectations live in the
// cases. A case added to the shared header runs here only once it has a test too.
class PostProcessGLTest : public RuntimeFrameGLTest {};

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

TEST_F(PostProcessGLTest, AMeshAtMidDepthIsSharpOnlyAtItsFocusDistance)
{
	PostProcessPixels::AMeshAtMidDepthIsSharpOnlyAtItsFocusDistance(Run);
}

TEST_F(PostProcessGLTest, ACameraMovingSidewaysBlursAMeshByItsDepth)
{
	PostProcessPixels::ACameraMovingSidewaysBlursAMeshByItsDepth(Run);
}

TEST_F(PostProcessGLTest, EachSettingChangesItsCheckedPixel)
{
	PostProcessPixels::EachSettingChangesItsCheckedPixel(Run);
}

}
