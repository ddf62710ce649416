#pragma once

// Shadows, the environment and its sky, transparency, render textures, terrains and foliage seen
// in the pictures of the player's frame, the same on every back end: small scenes drawn into 64x64
// targets.
#include "Renderer3D/RuntimeFramePixels.h"

namespace Zelvane::Testing::ScenePassPixels {

void EachLightKindShadowsThePlaneOnlyWhenItCastsShadows(const RunPixelFrame& run);
void OnlyTheDirectionalLightThatCastsIsShadowed(const RunPixelFrame& run);
void ASpotAimedAcrossTheFloorShadowsOnlyWhereACubeHidesIt(const RunPixelFrame& run);
void TurningTheEnvironmentTurnsAMirrorFloorsReflection(const RunPixelFrame& run);
void ATwoBandImageGivesTheUpAndDownFacesItsBands(const RunPixelFrame& run);
void AUniformImageGivesIrradianceAndPrefilteredFacesOfItsColour(const RunPixelFrame& run);
void TheSkyGoesWithANullEnvironment(const RunPixelFrame& run);
void TwoViewsLookingApartShowTheirOwnSkies(const RunPixelFrame& run);
void OverlappingPanesCompositeAlikeInEitherOrder(const RunPixelFrame& run);
void APaneBehindAnOpaqueCubeDoesNotShowAndAPaneIsPicked(const RunPixelFrame& run);
void ASpriteShowsASecondCamerasCubeOnTheClearColour(const RunPixelFrame& run);
void ATwoLayerTerrainShowsEachLayerWhereTheSplatMapWeighsIt(const RunPixelFrame& run);
void FoliageShowsItsAlbedoOnlyWithinMaxDistanceOfTheCamera(const RunPixelFrame& run);
void FoliageReadFromASceneFileDrawsTheBuiltInMeshItNames(const RunPixelFrame& run);

}
