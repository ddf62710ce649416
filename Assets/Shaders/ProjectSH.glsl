// Projects a captured cube onto nine spherical-harmonic coefficients: output texel x holds
// coefficient x (0..8), integrated over Params.x samples per axis of each face.
#type vertex
#version 450 core
#include "FullscreenVertex.glsl"

#type fragment
#version 450 core

layout(std140, binding = 0) uniform Projection
{
	vec4 Params;
} u_Projection;

layout(binding = 1) uniform samplerCube u_Capture;

layout(location = 0) in vec2 v_UV;
layout(location = 0) out vec4 o_Coefficient;

float Basis(int index, vec3 d)
{
	switch (index)
	{
		case 0: return 0.282095;
		case 1: return 0.488603 * d.y;
		case 2: return 0.488603 * d.z;
		case 3: return 0.488603 * d.x;
		case 4: return 1.092548 * d.x * d.y;
		case 5: return 1.092548 * d.y * d.z;
		case 6: return 0.315392 * (3.0 * d.z * d.z - 1.0);
		case 7: return 1.092548 * d.x * d.z;
		default: return 0.546274 * (d.x * d.x - d.y * d.y);
	}
}

vec3 FaceDirection(int face, vec2 st)
{
	switch (face)
	{
		case 0: return vec3(1.0, -st.y, -st.x);
		case 1: return vec3(-1.0, -st.y, st.x);
		case 2: return vec3(st.x, 1.0, st.y);
		case 3: return vec3(st.x, -1.0, -st.y);
		case 4: return vec3(st.x, -st.y, 1.0);
		default: return vec3(-st.x, -st.y, -1.0);
	}
}

void main()
{
	int index = clamp(int(gl_FragCoord.x), 0, 8);
	int samples = max(int(u_Projection.Params.x), 1);
	vec3 sum = vec3(0.0);
	float weight = 0.0;
	for (int face = 0; face < 6; face++)
		for (int j = 0; j < samples; j++)
			for (int i = 0; i < samples; i++)
			{
				vec2 st = (vec2(i, j) + 0.5) / float(samples) * 2.0 - 1.0;
				vec3 d = FaceDirection(face, st);
				float solidAngle = 4.0 / pow(dot(d, d), 1.5);
				d = normalize(d);
				sum += texture(u_Capture, d).rgb * Basis(index, d) * solidAngle;
				weight += solidAngle;
			}
	o_Coefficient = vec4(sum * (4.0 * 3.14159265 / max(weight, 1e-6)), 1.0) + vec4(v_UV, 0.0, 0.0) * 1e-30;
}
