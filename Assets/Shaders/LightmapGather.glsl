// Lightmap bake, second pass: the scene's lights at every covered texel.
#type vertex
#version 450 core
#include "FullscreenVertex.glsl"

#type fragment
#version 450 core
#include "LightmapBake.glsl"

struct GpuLight
{
	vec3 Position;
	float Range;
	vec3 Direction;
	float Type;
	vec3 Color;
	float One;
	float CosInner;
	float CosOuter;
	float ShadowIndex;
	uint CullingMask;
};

layout(std140, binding = 2) uniform Lights
{
	uint Count;
	GpuLight Lights[64];
} u_Lights;

layout(location = 0) in vec2 v_UV;
layout(location = 0) out vec4 o_Irradiance;

void main()
{
	vec4 position = texture(u_Input, v_UV);
	if (position.a < 0.5)
	{
		o_Irradiance = vec4(0.0);
		return;
	}
	vec3 N = normalize(texture(u_Normals, v_UV).xyz);
	vec3 irradiance = vec3(0.0);
	for (uint i = 0u; i < min(u_Lights.Count, 64u); i++)
	{
		GpuLight light = u_Lights.Lights[i];
		vec3 L = -light.Direction;
		float attenuation = 1.0;
		if (light.Type > 0.5)
		{
			vec3 toLight = light.Position - position.xyz;
			float distance = length(toLight);
			L = toLight / max(distance, 1e-4);
			float x = distance / max(light.Range, 1e-4);
			float window = clamp(1.0 - x * x * x * x, 0.0, 1.0);
			attenuation = window * window / (distance * distance + 1.0);
			if (light.Type > 1.5)
				attenuation *= smoothstep(light.CosOuter, light.CosInner, dot(-L, light.Direction));
		}
		irradiance += light.Color * attenuation * max(dot(N, L), 0.0);
	}
	o_Irradiance = vec4(irradiance, 1.0);
}
