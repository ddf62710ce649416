// The tone map of a frame that drew nothing transparent and blurs nothing: its transparency layers
// hold only their clear values, under which the composite gives the scene colour itself, so they
// are not read, and neither is the depth. A CPU rasteriser runs every branch of the full shader, so
// the settings' choice is made before the draw. Otherwise as Tonemap.glsl.
#type vertex
#version 450
#include "FullscreenVertex.glsl"

#type fragment
#version 450
#define TONEMAP_OPAQUE
#include "TonemapFragment.glsl"
