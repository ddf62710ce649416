// One mip level of the prefiltered environment: GGX importance samples of the environment cube
// (binding 1) for the level's roughness (binding 2), normalised by their weights.
#type vertex
#version 450 core
#include "CubeCaptureVertex.glsl"

#type fragment
#version 450 core
#include "EnvironmentCommon.glsl"

layout(binding = 1) uniform samplerCube u_Environment;

layout(std140, binding = 2) uniform Prefilter
{
	float Roughness;
	float EnvironmentResolution;
	float Padding0;
	float Padding1;
} u_Prefilter;

layout(location = 0) in vec3 v_Direction;
layout(location = 0) out vec4 o_Color;

void main()
{
	vec3 n = normalize(v_Direction);
	vec3 v = n;
	mat3 basis = TangentBasis(n);
	const uint samples = 256u;
	vec3 sum = vec3(0.0);
	float weight = 0.0;
	for (uint i = 0u; i < samples; i++)
	{
		vec3 h = basis * ImportanceSampleGGX(Hammersley(i, samples), u_Prefilter.Roughness);
		vec3 l = normalize(2.0 * dot(v, h) * h - v);
		float nDotL = dot(n, l);
		if (nDotL <= 0.0)
			continue;
		sum += textureLod(u_Environment, l, 0.0).rgb * nDotL;
		weight += nDotL;
	}
	o_Color = vec4(sum / max(weight, 1e-6), 1.0);
}
