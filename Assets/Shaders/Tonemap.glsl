// Scene colour with transparency, bloom, depth of field, motion blur and grading, tone-mapped
// to display values. Modes: 0 ACES filmic, 1 Reinhard, 2 Uncharted 2 filmic, 3 none (clamped).
// Textures are sampled as stored, not decoded from sRGB, so the result is written without a
// further gamma curve.
#type vertex
#version 450
#include "FullscreenVertex.glsl"

#type fragment
#version 450
#include "TonemapFragment.glsl"
