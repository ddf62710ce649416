// The quad shaders' fragment stage; QUAD_UNLIT leaves out the 2D lights, QUAD_SLOTS n serves
// batches that use no texture slot above n.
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

#ifdef QUAD_SLOTS
// A batch whose textures fill slots 1..QUAD_SLOTS only: one sample per slot, unrolled, which a
// CPU rasteriser runs for far less than the loop below; slot 0 is the white texture, which
// samples as 1.
vec4 SampleSlot(int slot, vec2 uv)
{
	vec4 color = vec4(1.0);
	[[unroll]] for (int i = 1; i <= QUAD_SLOTS; i++)
		if (i == slot)
			color = texture(u_Textures[i], uv);
	return color;
}
#else
// A loop up to the slot, not a switch: a CPU rasteriser runs every case of a switch for every
// pixel, but a loop only as far as the highest slot among the pixels it shades together.
vec4 SampleSlot(int slot, vec2 uv)
{
	[[dont_unroll]] for (int i = 0; i <= min(slot, 30); i++)
		if (i == slot)
			return texture(u_Textures[i], uv);
	return texture(u_WhiteTexture, uv);
}
#endif

#ifndef QUAD_UNLIT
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
#endif

void main()
{
	vec4 color = v_Color * SampleSlot(int(v_TexIndex + 0.5), v_TexCoord);
	if (color.a <= 0.0)
		discard;

#ifndef QUAD_UNLIT
	if (v_LightCount > 0u)
	{
		bool hasNormal = v_NormalIndex >= 0.0;
		vec3 normal = vec3(0.0, 0.0, 1.0);
		if (hasNormal)
			normal = normalize(SampleSlot(int(v_NormalIndex + 0.5), v_TexCoord).xyz * 2.0 - 1.0);
		color.rgb *= LightSum(hasNormal, normal);
	}
#endif

	o_Color = color;
	o_EntityID = v_EntityID;
}
