#pragma once

// The scene's post-process settings seen in the final picture, the same on every back end: a
// scene with an orange sprite before a perspective camera goes through the player's frame (the
// settings step, the viewport, transparency and bloom passes, the tone map) into a 64x64 post
// target; the depth effects look at an orange box at mid-depth instead.
#include "Renderer3D/RuntimeFramePixels.h"

namespace Zelvane::Testing::PostProcessPixels {

using RunFrame = RunPixelFrame;

void ModeThreeWithoutBloomShowsTheSpriteColourExactly(const RunFrame& run);
void ModeZeroMapsTheColourThroughItsCurve(const RunFrame& run);
void DepthOfFieldBlursOnlyAwayFromItsFocus(const RunFrame& run);
void AMeshAtMidDepthIsSharpOnlyAtItsFocusDistance(const RunFrame& run);
void ACameraMovingSidewaysBlursAMeshByItsDepth(const RunFrame& run);
void EachSettingChangesItsCheckedPixel(const RunFrame& run);

}
