// Batched quads, sprites and triangles: up to 31 textures per batch, optional normal maps and
// the scene's 2D lights. Texture slots arrive as floats; the sampler array is indexed only by a
// loop counter, which keeps every access dynamically uniform for drivers that require it.
#type vertex
#version 450 core
#include "Renderer2D_QuadVertex.glsl"

#type fragment
#version 450 core
#extension GL_EXT_control_flow_attributes : require
#include "Renderer2D_QuadFragment.glsl"
