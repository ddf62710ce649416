// Shadow casters into a depth-only target: the light's matrix at 0, the caster's model at 1.
#type vertex
#version 450 core

layout(std140, binding = 0) uniform ShadowMatrix
{
	mat4 LightViewProjection;
} u_Shadow;

layout(std140, binding = 1) uniform ShadowObject
{
	mat4 Transform;
} u_Caster;

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec3 a_Tangent;
layout(location = 3) in vec2 a_TexCoord;
layout(location = 4) in vec2 a_TexCoord1;

void main()
{
	// Only the position matters; a factor the optimiser cannot fold keeps the other inputs read.
	vec3 unused = (a_Normal + a_Tangent + vec3(a_TexCoord + a_TexCoord1, 0.0)) * 1e-30;
	gl_Position = u_Shadow.LightViewProjection * u_Caster.Transform * vec4(a_Position + unused, 1.0);
}

#type fragment
#version 450 core

void main()
{
}
