// The shadow, environment, transparency, render-texture, terrain and foliage pixel cases on this
// back end, under the validation layer.
#include "Renderer3D/ScenePassPixelCases.h"
#include "RuntimeFrameVulkanTest.h"

namespace Zelvane::Testing {

// Adds nothing to the fixture but a name of its own, which becomes the suite's name in test
// filters and reports.
class VulkanScenePassTest : public RuntimeFrameVulkanTest {};

TEST_F(VulkanScenePassTest, EachLightKindShadowsThePlaneOnlyWhenItCastsShadows)
{
	// Run() wraps one frame followed by a wait for the device, so the shared case can read its
	// targets as soon as the callback returns. A frame that fails is recorded as a non-fatal
	// failure and the case continues.
	ScenePassPixels::EachLightKindShadowsThePlaneOnlyWhenItCastsShadows(Run());
}

TEST_F(VulkanScenePassTest, OnlyTheDirectionalLightThatCastsIsShadowed)
{
	ScenePassPixels::OnlyTheDirectionalLightThatCastsIsShadowed(Run());
}

TEST_F(VulkanScenePassTest, ASpotAimedAcrossTheFloorShadowsOnlyWhereACubeHidesIt)
{
	ScenePassPixels::ASpotAimedAcrossTheFloorShadowsOnlyWhereACubeHidesIt(Run());
}

TEST_F(VulkanScenePassTest, TurningTheEnvironmentTurnsAMirrorFloorsReflection)
{
	ScenePassPixels::TurningTheEnvironmentTurnsAMirrorFloorsReflection(Run());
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
	// The callback may be called repeatedly within a case; each call is a whole frame of its own.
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
	// The callback captures the fixture by pointer, so a case may use it only until the test body
	// ends.
	ScenePassPixels::ASpriteShowsASecondCamerasCubeOnTheClearColour(Run());
}

TEST_F(VulkanScenePassTest, ATwoLayerTerrainShowsEachLayerWhereTheSplatMapWeighsIt)
{
	ScenePassPixels::ATwoLayerTerrainShowsEachLayerWhereTheSplatMapWeighsIt(Run());
}

TEST_F(VulkanScenePassTest, FoliageShowsItsAlbedoOnlyWithinMaxDistanceOfTheCamera)
{
	ScenePassPixels::FoliageShowsItsAlbedoOnlyWithinMaxDistanceOfTheCamera(Run());
}

TEST_F(VulkanScenePassTest, FoliageReadFromASceneFileDrawsTheBuiltInMeshItNames)
{
	// SetUp starts the pixel renderers for each test and TearDown stops them after waiting for the
	// device, so a case added here needs only this one call.
	ScenePassPixels::FoliageReadFromASceneFileDrawsTheBuiltInMeshItNames(Run());
}

}
