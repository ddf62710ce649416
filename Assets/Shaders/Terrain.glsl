// Terrains: up to four tiled layers blended by the splat map's channels, shaded like any
// static mesh with the block's shading values as metallic and roughness.
#type vertex
#version 450 core
#include "Renderer3D_StaticVertex.glsl"

#type fragment
#version 450 core
#include "Renderer3D_Shading.glsl"

layout(location = 0) out vec4 o_Color;
layout(location = 1) out int o_EntityID;

// The C++ side is TerrainAsset::UpdateMaterial.
layout(std140, binding = 30) uniform TerrainParams
{
	vec4 LayerTiling;
	float LayerCount;
	float ShadingValueA; // metallic
	float ShadingValueB; // roughness
	float TerrainPadding;
} u_Terrain;

layout(binding = 41) uniform sampler2D u_Splatmap;
layout(binding = 42) uniform sampler2D u_Layer0;
layout(binding = 43) uniform sampler2D u_Layer1;
layout(binding = 44) uniform sampler2D u_Layer2;
layout(binding = 45) uniform sampler2D u_Layer3;

void main()
{
	vec4 weights = texture(u_Splatmap, v_TexCoord);
	vec4 used = vec4(greaterThan(vec4(u_Terrain.LayerCount), vec4(0.5, 1.5, 2.5, 3.5)));
	weights *= used;
	float total = dot(weights, vec4(1.0));
	vec3 color = texture(u_Layer0, v_TexCoord * u_Terrain.LayerTiling.x).rgb * weights.x
		+ texture(u_Layer1, v_TexCoord * u_Terrain.LayerTiling.y).rgb * weights.y
		+ texture(u_Layer2, v_TexCoord * u_Terrain.LayerTiling.z).rgb * weights.z
		+ texture(u_Layer3, v_TexCoord * u_Terrain.LayerTiling.w).rgb * weights.w;
	// Without layers (or weights) the terrain shows white, as an untextured mesh does.
	vec3 albedo = total > 1e-4 ? color / total : vec3(1.0);
	float metallic = clamp(u_Terrain.ShadingValueA, 0.0, 1.0);
	float roughness = clamp(u_Terrain.ShadingValueB, 0.04, 1.0);
	float ao = texelFetch(u_AmbientOcclusion, ivec2(0), 0).r;
	o_Color = LitColor(vec4(albedo, 1.0), metallic, roughness, ao, vec3(0.0));
	o_EntityID = v_EntityID;
}
