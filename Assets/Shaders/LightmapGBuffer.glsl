// Lightmap bake, first pass: each mesh drawn in its lightmap UVs, writing the world position
// and normal of every texel it covers (alpha 1 marks a covered texel).
#type vertex
#version 450 core
#include "Renderer3D_Blocks.glsl"

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec3 a_Tangent;
layout(location = 3) in vec2 a_TexCoord;
layout(location = 4) in vec2 a_TexCoord1;

layout(location = 0) out vec3 v_WorldPosition;
layout(location = 1) out vec3 v_Normal;

void main()
{
	v_WorldPosition = vec3(u_Object.Transform * vec4(a_Position, 1.0));
	v_Normal = transpose(inverse(mat3(u_Object.Transform))) * a_Normal + (a_Tangent + vec3(a_TexCoord, 0.0)) * 1e-30;
	vec2 uv = a_TexCoord1 * u_Object.LightmapScaleOffset.xy + u_Object.LightmapScaleOffset.zw;
	gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}

#type fragment
#version 450 core

layout(location = 0) in vec3 v_WorldPosition;
layout(location = 1) in vec3 v_Normal;
layout(location = 0) out vec4 o_Position;
layout(location = 1) out vec4 o_Normal;

void main()
{
	o_Position = vec4(v_WorldPosition, 1.0);
	o_Normal = vec4(normalize(v_Normal), 1.0);
}
