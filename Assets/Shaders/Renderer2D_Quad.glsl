// Batched quads, sprites and triangles: up to 31 textures per batch, optional normal maps and
// the scene's 2D lights. Texture slots arrive as floats; the sampler array is indexed only by a
// loop counter, which keeps every access dynamically uniform for drivers that require it.
#type vertex
#version 450 core

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec4 a_Color;
layout(location = 2) in vec2 a_TexCoord;
layout(location = 3) in float a_TexIndex;
layout(location = 4) in float a_TilingFactor;
layout(location = 5) in int a_EntityID;
layout(location = 6) in float a_NormalIndex;

#include "Renderer2D_Camera.glsl"

// The fragment stage takes its light count from here.
#include "Renderer2D_Lights.glsl"

layout(location = 0) out vec4 v_Color;
layout(location = 1) out vec2 v_TexCoord;
layout(location = 2) out vec2 v_WorldPosition;
layout(location = 3) out flat float v_TexIndex;
layout(location = 4) out flat float v_NormalIndex;
layout(location = 5) out flat int v_EntityID;
// Lights that shade this quad: none in screen space. Passed on rather than read in the fragment
// stage, where a branch on uniform-buffer values makes some drivers build a shader variant per
// frame (Mesa's lavapipe keeps each one until the device goes).
layout(location = 6) out flat uint v_LightCount;

void main()
{
	v_Color = a_Color;
	v_TexCoord = a_TexCoord * a_TilingFactor;
	v_WorldPosition = a_Position.xy;
	v_TexIndex = a_TexIndex;
	v_NormalIndex = a_NormalIndex;
	v_EntityID = a_EntityID;
	v_LightCount = u_Camera.ScreenSpace == 0u ? min(u_Lights.LightCount, 32u) : 0u;
	gl_Position = u_Camera.ViewProjection * vec4(a_Position, 1.0);
}

#type fragment
#version 450 core
#extension GL_EXT_control_flow_attributes : require

#include "Renderer2D_Camera.glsl"

#include "Renderer2D_Lights.glsl"

layout(binding = 1) uniform sampler2D u_Textures[31];
layout(binding = 32) uniform sampler2D u_WhiteTexture;

layout(location = 0) in vec4 v_Color;
layout(location = 1) in vec2 v_TexCoord;
layout(location = 2) in vec2 v_WorldPosition;
layout(location = 3) in flat float v_TexIndex;
layout(location = 4) in flat float v_NormalIndex;
layout(location = 5) in flat int v_EntityID;
layout(location = 6) in flat uint v_LightCount;

layout(location = 0) out vec4 o_Color;
layout(location = 1) out int o_EntityID;

// A loop up to the slot, not a switch: a CPU rasteriser runs every case of a switch for every
// pixel, but a loop only as far as the highest slot among the pixels it shades together.
vec4 SampleSlot(int slot, vec2 uv)
{
	[[dont_unroll]] for (int i = 0; i <= min(slot, 30); i++)
		if (i == slot)
			return texture(u_Textures[i], uv);
	return texture(u_WhiteTexture, uv);
}

vec3 LightSum(bool hasNormal, vec3 normal)
{
	vec3 sum = vec3(0.0);
	for (uint i = 0; i < v_LightCount; i++)
	{
		Light2D light = u_Lights.Lights[i];
		if (light.Type == 0)
		{
			sum += light.Color;
			continue;
		}
		vec2 toLight = light.Position - v_WorldPosition;
		float falloff = clamp(1.0 - length(toLight) / max(light.Radius, 1e-4), 0.0, 1.0);
		falloff *= falloff;
		if (light.Type == 2 && length(toLight) > 1e-5)
			falloff *= smoothstep(light.CosOuter, light.CosInner, dot(normalize(-toLight), light.Direction));
		if (hasNormal)
			falloff *= max(dot(normal, normalize(vec3(toLight, light.ZDistance))), 0.0);
		sum += light.Color * falloff;
	}
	return sum;
}

void main()
{
	vec4 color = v_Color * SampleSlot(int(v_TexIndex + 0.5), v_TexCoord);
	if (color.a <= 0.0)
		discard;

	if (v_LightCount > 0u)
	{
		bool hasNormal = v_NormalIndex >= 0.0;
		vec3 normal = vec3(0.0, 0.0, 1.0);
		if (hasNormal)
			normal = normalize(SampleSlot(int(v_NormalIndex + 0.5), v_TexCoord).xyz * 2.0 - 1.0);
		color.rgb *= LightSum(hasNormal, normal);
	}

	o_Color = color;
	o_EntityID = v_EntityID;
}
