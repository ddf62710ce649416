// The split-sum BRDF table: scale and bias of F0 by (n.v, roughness) over the full-screen quad.
#type vertex
#version 450 core
#include "FullscreenVertex.glsl"

#type fragment
#version 450 core
#include "EnvironmentCommon.glsl"

layout(location = 0) in vec2 v_UV;
layout(location = 0) out vec4 o_Color;

float GeometrySchlickGGX(float nDotV, float roughness)
{
	float k = roughness * roughness / 2.0;
	return nDotV / (nDotV * (1.0 - k) + k);
}

void main()
{
	vec2 uv = v_UV;
#ifdef ZELVANE_DX12
	uv.y = 1.0 - uv.y; // row 0 is the top
#endif
	float nDotV = max(uv.x, 1e-3);
	float roughness = uv.y;
	vec3 v = vec3(sqrt(1.0 - nDotV * nDotV), 0.0, nDotV);
	float a = 0.0, b = 0.0;
	const uint samples = 256u;
	for (uint i = 0u; i < samples; i++)
	{
		vec3 h = ImportanceSampleGGX(Hammersley(i, samples), roughness);
		vec3 l = normalize(2.0 * dot(v, h) * h - v);
		float nDotL = max(l.z, 0.0);
		float nDotH = max(h.z, 0.0);
		float vDotH = max(dot(v, h), 0.0);
		if (nDotL > 0.0)
		{
			float g = GeometrySchlickGGX(nDotV, roughness) * GeometrySchlickGGX(nDotL, roughness);
			float visibility = g * vDotH / max(nDotH * nDotV, 1e-6);
			float fresnel = pow(1.0 - vDotH, 5.0);
			a += (1.0 - fresnel) * visibility;
			b += fresnel * visibility;
		}
	}
	o_Color = vec4(a / float(samples), b / float(samples), 0.0, 1.0);
}
