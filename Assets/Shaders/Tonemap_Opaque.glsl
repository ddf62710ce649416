// The tone map of a frame that drew nothing transparent: its transparency layers hold only their
// clear values, under which the composite gives the scene colour itself, so they are not read.
// Otherwise as Tonemap.glsl.
#type vertex
#version 450
#include "FullscreenVertex.glsl"

#type fragment
#version 450
#define TONEMAP_OPAQUE
#include "TonemapFragment.glsl"
