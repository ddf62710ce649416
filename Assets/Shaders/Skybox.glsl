// The environment cube (binding 1) behind the scene: drawn at the far plane, rotated about Y by
// the environment's rotation and scaled by its intensity (binding 0).
#type vertex
#version 450 core

layout(std140, binding = 0) uniform Skybox
{
	mat4 ViewProjection; // rotation-only view
	float Intensity;
	float Rotation;
	float Padding0;
	float Padding1;
} u_Sky;

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec3 a_Tangent;
layout(location = 3) in vec2 a_TexCoord;
layout(location = 4) in vec2 a_TexCoord1;

layout(location = 0) out vec3 v_Direction;

#include "EnvironmentRotation.glsl"

void main()
{
	v_Direction = EnvironmentDirection(a_Position, u_Sky.Rotation)
		+ (a_Normal + a_Tangent + vec3(a_TexCoord + a_TexCoord1, 0.0)) * 1e-30;
	vec4 clip = u_Sky.ViewProjection * vec4(a_Position, 1.0);
	gl_Position = clip.xyww;
}

#type fragment
#version 450 core

layout(std140, binding = 0) uniform Skybox
{
	mat4 ViewProjection;
	float Intensity;
	float Rotation;
	float Padding0;
	float Padding1;
} u_Sky;

layout(binding = 1) uniform samplerCube u_Environment;

layout(location = 0) in vec3 v_Direction;
layout(location = 0) out vec4 o_Color;
layout(location = 1) out int o_EntityID;

void main()
{
	o_Color = vec4(texture(u_Environment, normalize(v_Direction)).rgb * u_Sky.Intensity, 1.0);
	o_EntityID = -1;
}
