// The vertex stage of static meshes, the world transform in the object block; shared by the
// opaque and transparent passes and the terrain.
#include "Renderer3D_Blocks.glsl"

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec3 a_Tangent;
layout(location = 3) in vec2 a_TexCoord;
layout(location = 4) in vec2 a_TexCoord1;

#include "Renderer3D_Vertex.glsl"

void main()
{
	EmitVertex3D(u_Object.Transform, a_Position, a_Normal, a_Tangent, a_TexCoord, a_TexCoord1, u_Object.EntityID);
}
