// Static meshes: one draw per object, its world transform in the object block.
#type vertex
#version 450 core
#include "Renderer3D_StaticVertex.glsl"

#type fragment
#version 450 core
#include "Renderer3D_Shading.glsl"

void main()
{
	ShadeSurface();
}
