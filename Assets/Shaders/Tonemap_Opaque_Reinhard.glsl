// Tonemap_Opaque.glsl with the Reinhard curve (mode 1), no vignette, chosen before the
// draw: a CPU rasteriser would run the code of every curve for each pixel. The same pixels.
#type vertex
#version 450
#include "FullscreenVertex.glsl"

#type fragment
#version 450
#define TONEMAP_OPAQUE
#define TONEMAP_MODE 1
#define TONEMAP_NO_VIGNETTE
#include "TonemapFragment.glsl"
