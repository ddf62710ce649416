// The quad shader for scenes without 2D lights: the same pixels as Renderer2D_Quad.glsl gives
// them (no light shades a quad there), without the lighting code, which a CPU rasteriser would run
// for every pixel whatever the branch decides.
#type vertex
#version 450 core
#include "Renderer2D_QuadVertex.glsl"

#type fragment
#version 450 core
#extension GL_EXT_control_flow_attributes : require
#define QUAD_UNLIT
#include "Renderer2D_QuadFragment.glsl"
