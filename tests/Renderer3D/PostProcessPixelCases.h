#pragma once

// The scene's post-process settings seen in the final picture, the same on every back end: a
// scene with an orange sprite before a perspective camera goes through the player's frame (the
// settings step, the viewport, transparency and bloom passes, the tone map) into a 64x64 post
// target.
#include <functional>

namespace Zelvane::Testing::PostProcessPixels {

// Runs one frame on the back end: the argument records it; the targets can be read afterwards.
using RunFrame = std::function<void(const std::function<void()>& record)>;

// Copies the engine's shaders and the default font under the working folder and starts the 2D
// and 3D renderers from there.
void InitRenderers();
void ShutdownRenderers();

void ModeThreeWithoutBloomShowsTheSpriteColourExactly(const RunFrame& run);
void ModeZeroMapsTheColourThroughItsCurve(const RunFrame& run);
void DepthOfFieldBlursOnlyAwayFromItsFocus(const RunFrame& run);

}
