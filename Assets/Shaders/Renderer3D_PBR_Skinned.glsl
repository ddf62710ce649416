// Skinned meshes: each vertex blended from up to four of the 128 bone matrices.
#type vertex
#version 450 core
#include "Renderer3D_SkinnedVertex.glsl"

#type fragment
#version 450 core
#include "Renderer3D_Shading.glsl"

layout(location = 0) out vec4 o_Color;
layout(location = 1) out int o_EntityID;

void main()
{
	o_Color = SurfaceColor();
	o_EntityID = v_EntityID;
}
