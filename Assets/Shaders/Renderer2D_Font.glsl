// Batched text from multi-channel signed-distance-field atlases (pixel range 2). The slot is
// the font-atlas slot, plus 32 for bold glyphs, which are drawn with a thicker edge.
#type vertex
#version 450 core

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec4 a_Color;
layout(location = 2) in vec2 a_TexCoord;
layout(location = 3) in float a_TexIndex;
layout(location = 4) in int a_EntityID;

#include "Renderer2D_Camera.glsl"

layout(location = 0) out vec4 v_Color;
layout(location = 1) out vec2 v_TexCoord;
layout(location = 2) out flat float v_TexIndex;
layout(location = 3) out flat int v_EntityID;

void main()
{
	v_Color = a_Color;
	v_TexCoord = a_TexCoord;
	v_TexIndex = a_TexIndex;
	v_EntityID = a_EntityID;
	gl_Position = u_Camera.ViewProjection * vec4(a_Position, 1.0);
}

#type fragment
#version 450 core
#extension GL_EXT_control_flow_attributes : require

layout(binding = 1) uniform sampler2D u_FontAtlases[32];

layout(location = 0) in vec4 v_Color;
layout(location = 1) in vec2 v_TexCoord;
layout(location = 2) in flat float v_TexIndex;
layout(location = 3) in flat int v_EntityID;

layout(location = 0) out vec4 o_Color;
layout(location = 1) out int o_EntityID;

const float PixelRange = 2.0;
const float BoldBias = 0.1;

// A loop up to the slot, as in the quad shader: its counter is the only index of the atlas array.
vec3 SampleAtlas(int slot, vec2 uv, out vec2 size)
{
	[[dont_unroll]] for (int i = 0; i <= min(slot, 31); i++)
		if (i == slot)
		{
			size = vec2(textureSize(u_FontAtlases[i], 0));
			return texture(u_FontAtlases[i], uv).rgb;
		}
	size = vec2(1.0);
	return vec3(0.0);
}

float Median(vec3 v)
{
	return max(min(v.r, v.g), min(max(v.r, v.g), v.b));
}

void main()
{
	int index = int(v_TexIndex + 0.5);
	bool bold = index >= 32;
	vec2 atlasSize;
	vec3 distances = SampleAtlas(bold ? index - 32 : index, v_TexCoord, atlasSize);

	// Distance in screen pixels: the atlas range scaled by how many screen pixels a texel covers.
	vec2 unitRange = vec2(PixelRange) / atlasSize;
	vec2 screenTexSize = vec2(1.0) / max(fwidth(v_TexCoord), vec2(1e-6));
	float screenPxRange = max(0.5 * dot(unitRange, screenTexSize), 1.0);
	float screenPxDistance = screenPxRange * (Median(distances) - 0.5 + (bold ? BoldBias : 0.0));
	float opacity = clamp(screenPxDistance + 0.5, 0.0, 1.0);
	if (opacity <= 0.0)
		discard;

	o_Color = vec4(v_Color.rgb, v_Color.a * opacity);
	o_EntityID = v_EntityID;
}
