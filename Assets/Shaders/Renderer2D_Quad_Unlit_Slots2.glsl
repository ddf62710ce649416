// The unlit quad shader for batches whose textures take no slot above 2:
// the same pixels as Renderer2D_Quad_Unlit.glsl gives them, the slot chosen without a loop.
#type vertex
#version 450 core
#include "Renderer2D_QuadVertex.glsl"

#type fragment
#version 450 core
#extension GL_EXT_control_flow_attributes : require
#define QUAD_UNLIT
#define QUAD_SLOTS 2
#include "Renderer2D_QuadFragment.glsl"
