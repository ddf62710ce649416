// Tonemap_Opaque.glsl with the Uncharted 2 filmic curve (mode 2), no vignette, chosen before the
// draw: a CPU rasteriser would run the code of every curve for each pixel. The same pixels.
#type vertex
#version 450
#include "FullscreenVertex.glsl"

#type fragment
#version 450
#define TONEMAP_OPAQUE
#define TONEMAP_MODE 2
#define TONEMAP_NO_VIGNETTE
#include "TonemapFragment.glsl"
