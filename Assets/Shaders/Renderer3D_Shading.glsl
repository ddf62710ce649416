// Metallic-roughness shading of the scene's lights and their shadows, the ambient colour and, when they
// hold data, the image-based and baked lighting inputs; the passes write the result.
#include "Renderer3D_Blocks.glsl"

struct GpuLight
{
	vec3 Position;
	float Range;
	vec3 Direction; // unit length, where the light points
	float Type;     // 0 directional, 1 point, 2 spot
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

layout(std140, binding = 12) uniform Scene
{
	mat4 CascadeMatrices[4];
	float DirectionalShadowEnabled;
	float ShadowBias;
	float ShadowDepthScale;
	float ShadowDepthOffset;
	mat4 SpotMatrices[4];
	mat4 PointFaceMatrices[6];
	vec3 PointLightPosition;
	float PointLightRange;
	float IBLEnabled;
	float EnvironmentIntensity;
	float PrefilterMaxMip;
	float EnvironmentRotation;
	vec3 AmbientColor;
	float AmbientPadding;
} u_Scene;

#include "Renderer3D_ShadowSampling.glsl"
#include "EnvironmentRotation.glsl"

// Probe capture: used while Intensity is above 0.
layout(std140, binding = 36) uniform Probe
{
	vec4 BoxMin;
	vec3 BoxMax;
	float Intensity;
} u_Probe;

// Irradiance volume: one RGB texel per cell in a row of GridX x GridY x GridZ; used while
// Intensity is above 0.
layout(std140, binding = 40) uniform IrradianceVolume
{
	vec4 BoxMin;
	vec3 BoxMax;
	float Intensity;
	ivec4 Grid;
} u_Volume;

layout(binding = 3) uniform sampler2D u_AlbedoMap;
layout(binding = 4) uniform sampler2D u_NormalMap;
layout(binding = 5) uniform sampler2D u_MetallicRoughnessMap;
layout(binding = 6) uniform sampler2D u_AOMap;
layout(binding = 7) uniform sampler2D u_EmissiveMap;
layout(binding = 23) uniform samplerCube u_IrradianceMap;
layout(binding = 24) uniform samplerCube u_PrefilterMap;
layout(binding = 25) uniform sampler2D u_BRDFLut;
layout(binding = 28) uniform sampler2D u_AmbientOcclusion;
layout(binding = 29) uniform sampler2D u_IrradianceVolumeAtlas;
layout(binding = 37) uniform samplerCube u_ProbeIrradiance;
layout(binding = 38) uniform samplerCube u_ProbePrefiltered;
layout(binding = 39) uniform sampler2D u_Lightmap;

layout(location = 0) in vec3 v_WorldPosition;
layout(location = 1) in vec3 v_Normal;
layout(location = 2) in vec3 v_Tangent;
layout(location = 3) in vec2 v_TexCoord;
layout(location = 4) in vec2 v_TexCoord1;
layout(location = 5) in flat int v_EntityID;

const float PI = 3.14159265359;

float DistributionGGX(float NdotH, float roughness)
{
	float a = roughness * roughness;
	float a2 = a * a;
	float d = NdotH * NdotH * (a2 - 1.0) + 1.0;
	return a2 / max(PI * d * d, 1e-6);
}

float GeometrySmith(float NdotV, float NdotL, float roughness)
{
	float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
	return (NdotV / (NdotV * (1.0 - k) + k)) * (NdotL / (NdotL * (1.0 - k) + k));
}

vec3 FresnelSchlick(float cosTheta, vec3 F0)
{
	return F0 + (1.0 - F0) * pow(clamp(1.0 - cosTheta, 0.0, 1.0), 5.0);
}

vec3 FresnelSchlickRoughness(float cosTheta, vec3 F0, float roughness)
{
	return F0 + (max(vec3(1.0 - roughness), F0) - F0) * pow(clamp(1.0 - cosTheta, 0.0, 1.0), 5.0);
}

vec3 ShadingNormal()
{
	vec3 N = normalize(v_Normal);
	vec3 T = v_Tangent - dot(v_Tangent, N) * N;
	if (dot(T, T) < 1e-8)
		return N;
	T = normalize(T);
	vec3 B = cross(N, T);
	vec3 tangentNormal = texture(u_NormalMap, v_TexCoord).xyz * 2.0 - 1.0;
	return normalize(mat3(T, B, N) * tangentNormal);
}

vec3 VolumeIrradiance(vec3 P)
{
	vec3 extent = max(u_Volume.BoxMax - u_Volume.BoxMin.xyz, vec3(1e-4));
	vec3 cellF = clamp((P - u_Volume.BoxMin.xyz) / extent, 0.0, 1.0) * vec3(max(u_Volume.Grid.xyz - 1, ivec3(0)));
	ivec3 cell = ivec3(cellF + 0.5);
	int index = cell.x + u_Volume.Grid.x * (cell.y + u_Volume.Grid.y * cell.z);
	ivec2 atlas = textureSize(u_IrradianceVolumeAtlas, 0);
	return texelFetch(u_IrradianceVolumeAtlas, ivec2(index % max(atlas.x, 1), index / max(atlas.x, 1)), 0).rgb;
}

// The lit colour and alpha of a surface whose material values the caller has worked out.
vec4 LitColor(vec4 albedo, float metallic, float roughness, float ao, vec3 emissive)
{
	vec3 N = ShadingNormal();
	vec3 surfaceNormal = normalize(v_Normal); // shadows leave the surface itself, not its normal map
	if (!gl_FrontFacing)
	{
		N = -N; // two-sided surfaces shade their back as a front
		surfaceNormal = -surfaceNormal;
	}
	vec3 V = normalize(u_Camera.CameraPosition - v_WorldPosition);
	float NdotV = max(dot(N, V), 1e-4);
	vec3 F0 = mix(vec3(0.04), albedo.rgb, metallic);
	uint layerBit = 1u << (u_Object.Layer & 31u);

	vec3 radiance = vec3(0.0);
	for (uint i = 0u; i < min(u_Lights.Count, 64u); i++)
	{
		GpuLight light = u_Lights.Lights[i];
		if ((light.CullingMask & layerBit) == 0u)
			continue;
		vec3 L;
		float attenuation = 1.0;
		if (light.Type < 0.5)
		{
			L = -light.Direction;
		}
		else
		{
			vec3 toLight = light.Position - v_WorldPosition;
			float distance = length(toLight);
			L = toLight / max(distance, 1e-4);
			float x = distance / max(light.Range, 1e-4);
			float window = clamp(1.0 - x * x * x * x, 0.0, 1.0);
			attenuation = window * window / (distance * distance + 1.0);
			if (light.Type > 1.5)
				attenuation *= smoothstep(light.CosOuter, light.CosInner, dot(-L, light.Direction));
		}
		float NdotL = max(dot(N, L), 0.0);
		if (NdotL <= 0.0 || attenuation <= 0.0)
			continue;
		attenuation *= LightShadow(light, v_WorldPosition, surfaceNormal, L);
		vec3 H = normalize(V + L);
		vec3 F = FresnelSchlick(max(dot(H, V), 0.0), F0);
		vec3 specular = DistributionGGX(max(dot(N, H), 0.0), roughness) * GeometrySmith(NdotV, NdotL, roughness) * F / (4.0 * NdotV * NdotL + 1e-4);
		vec3 diffuse = (1.0 - F) * (1.0 - metallic) * albedo.rgb / PI;
		radiance += (diffuse + specular) * light.Color * attenuation * NdotL;
	}

	vec3 ambient = u_Scene.AmbientColor * albedo.rgb;
	vec3 F = FresnelSchlickRoughness(NdotV, F0, roughness);
	vec3 kD = (1.0 - F) * (1.0 - metallic);
	if (u_Object.LightmapScaleOffset.x >= 0.0)
		ambient += kD * albedo.rgb * texture(u_Lightmap, v_TexCoord1 * u_Object.LightmapScaleOffset.xy + u_Object.LightmapScaleOffset.zw).rgb;
	else if (u_Volume.Intensity > 0.0)
		ambient += kD * albedo.rgb * VolumeIrradiance(v_WorldPosition) * u_Volume.Intensity;
	if (u_Scene.IBLEnabled > 0.5)
	{
		vec3 R = reflect(-V, N);
		// The scene's probes were captured in the scene's frame; the environment's cubes are turned.
		vec3 irradiance = texture(u_IrradianceMap, EnvironmentDirection(N, u_Scene.EnvironmentRotation)).rgb;
		vec3 prefiltered = textureLod(u_PrefilterMap, EnvironmentDirection(R, u_Scene.EnvironmentRotation), roughness * u_Scene.PrefilterMaxMip).rgb;
		if (u_Probe.Intensity > 0.0)
		{
			irradiance = texture(u_ProbeIrradiance, N).rgb * u_Probe.Intensity;
			prefiltered = textureLod(u_ProbePrefiltered, R, roughness * u_Scene.PrefilterMaxMip).rgb * u_Probe.Intensity;
		}
		vec2 brdf = texture(u_BRDFLut, vec2(NdotV, roughness)).rg;
		ambient += (kD * irradiance * albedo.rgb + prefiltered * (F * brdf.x + brdf.y)) * u_Scene.EnvironmentIntensity;
	}

	return vec4(radiance + ambient * ao + emissive, albedo.a);
}

// The lit colour of the material's surface and its alpha, for the opaque and the transparent passes.
vec4 SurfaceColor()
{
	vec4 albedo = u_Object.Albedo * texture(u_AlbedoMap, v_TexCoord);
	if (albedo.a < u_Object.AlphaCutoff)
		discard;
	vec2 metallicRoughness = texture(u_MetallicRoughnessMap, v_TexCoord).bg;
	float metallic = clamp(u_Object.Metallic * metallicRoughness.x, 0.0, 1.0);
	float roughness = clamp(u_Object.Roughness * metallicRoughness.y, 0.04, 1.0);
	float ao = texture(u_AOMap, v_TexCoord).r * texelFetch(u_AmbientOcclusion, ivec2(0), 0).r;
	vec3 emissive = u_Object.Emissive * u_Object.EmissiveStrength * texture(u_EmissiveMap, v_TexCoord).rgb;
	return LitColor(albedo, metallic, roughness, ao, emissive);
}
