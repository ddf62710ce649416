// Transparent skinned meshes into the accumulation, revealage and entity-id targets.
#type vertex
#version 450 core
#include "Renderer3D_SkinnedVertex.glsl"

#type fragment
#version 450 core
#include "Renderer3D_Shading.glsl"
#include "Renderer3D_OITOutput.glsl"

void main()
{
	WriteTransparent(SurfaceColor(), v_EntityID);
}
