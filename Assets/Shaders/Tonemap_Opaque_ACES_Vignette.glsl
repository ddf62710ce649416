// Tonemap_Opaque.glsl with the ACES filmic curve (mode 0) and the vignette, chosen before the
// draw: a CPU rasteriser would run the code of every curve for each pixel. The same pixels.
#type vertex
#version 450
#include "FullscreenVertex.glsl"

#type fragment
#version 450
#define TONEMAP_OPAQUE
#define TONEMAP_MODE 0
#include "TonemapFragment.glsl"
