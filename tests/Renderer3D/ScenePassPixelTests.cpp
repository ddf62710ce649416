// The shadow, environment, transparency, render-texture, terrain and foliage pixel cases under
// OpenGL.
#include "Renderer3D/ScenePassPixelCases.h"
#include "Renderer3D/RuntimeFrameGLTest.h"

namespace Zelvane::Testing {

// Runs the shared pixel cases as separate OpenGL tests. Each body hands Run to the case of the
// same name, and that case builds its scene and does its checking through it, so nothing about the
// expected pictures is decided here. The fixture adds nothing to RuntimeFrameGLTest except a suite
// name of its own, which lets these cases be filtered and reported apart from others on the same
// base.
class ScenePassGLTest : public RuntimeFrameGLTest {};

TEST_F(ScenePassGLTest, EachLightKindShadowsThePlaneOnlyWhenItCastsShadows)
{
	// The qualified name reaches the shared function. The test macro joins suite and test name
	// into a class name of its own, so both can carry the same words without a clash. A new case
	// needs its declaration in the header and a test like this one to run under OpenGL.
	ScenePassPixels::EachLightKindShadowsThePlaneOnlyWhenItCastsShadows(Run);
}

TEST_F(ScenePassGLTest, OnlyTheDirectionalLightThatCastsIsShadowed)
{
	ScenePassPixels::OnlyTheDirectionalLightThatCastsIsShadowed(Run);
}

TEST_F(ScenePassGLTest, ASpotAimedAcrossTheFloorShadowsOnlyWhereACubeHidesIt)
{
	ScenePassPixels::ASpotAimedAcrossTheFloorShadowsOnlyWhereACubeHidesIt(Run);
}

TEST_F(ScenePassGLTest, TurningTheEnvironmentTurnsAMirrorFloorsReflection)
{
	ScenePassPixels::TurningTheEnvironmentTurnsAMirrorFloorsReflection(Run);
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

TEST_F(ScenePassGLTest, ATwoLayerTerrainShowsEachLayerWhereTheSplatMapWeighsIt)
{
	ScenePassPixels::ATwoLayerTerrainShowsEachLayerWhereTheSplatMapWeighsIt(Run);
}

TEST_F(ScenePassGLTest, FoliageShowsItsAlbedoOnlyWithinMaxDistanceOfTheCamera)
{
	ScenePassPixels::FoliageShowsItsAlbedoOnlyWithinMaxDistanceOfTheCamera(Run);
}

TEST_F(ScenePassGLTest, FoliageReadFromASceneFileDrawsTheBuiltInMeshItNames)
{
	ScenePassPixels::FoliageReadFromASceneFileDrawsTheBuiltInMeshItNames(Run);
}

}
