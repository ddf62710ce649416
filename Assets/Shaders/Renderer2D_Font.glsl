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

layout(binding = 1) uniform sampler2D u_FontAtlases[32];

layout(location = 0) in vec4 v_Color;
layout(location = 1) in vec2 v_TexCoord;
layout(location = 2) in flat float v_TexIndex;
layout(location = 3) in flat int v_EntityID;

layout(location = 0) out vec4 o_Color;
layout(location = 1) out int o_EntityID;

const float PixelRange = 2.0;
const float BoldBias = 0.1;

vec3 SampleAtlas(int slot, vec2 uv, out vec2 size)
{
	switch (slot)
	{
		case 0: size = vec2(textureSize(u_FontAtlases[0], 0)); return texture(u_FontAtlases[0], uv).rgb;
		case 1: size = vec2(textureSize(u_FontAtlases[1], 0)); return texture(u_FontAtlases[1], uv).rgb;
		case 2: size = vec2(textureSize(u_FontAtlases[2], 0)); return texture(u_FontAtlases[2], uv).rgb;
		case 3: size = vec2(textureSize(u_FontAtlases[3], 0)); return texture(u_FontAtlases[3], uv).rgb;
		case 4: size = vec2(textureSize(u_FontAtlases[4], 0)); return texture(u_FontAtlases[4], uv).rgb;
		case 5: size = vec2(textureSize(u_FontAtlases[5], 0)); return texture(u_FontAtlases[5], uv).rgb;
		case 6: size = vec2(textureSize(u_FontAtlases[6], 0)); return texture(u_FontAtlases[6], uv).rgb;
		case 7: size = vec2(textureSize(u_FontAtlases[7], 0)); return texture(u_FontAtlases[7], uv).rgb;
		case 8: size = vec2(textureSize(u_FontAtlases[8], 0)); return texture(u_FontAtlases[8], uv).rgb;
		case 9: size = vec2(textureSize(u_FontAtlases[9], 0)); return texture(u_FontAtlases[9], uv).rgb;
		case 10: size = vec2(textureSize(u_FontAtlases[10], 0)); return texture(u_FontAtlases[10], uv).rgb;
		case 11: size = vec2(textureSize(u_FontAtlases[11], 0)); return texture(u_FontAtlases[11], uv).rgb;
		case 12: size = vec2(textureSize(u_FontAtlases[12], 0)); return texture(u_FontAtlases[12], uv).rgb;
		case 13: size = vec2(textureSize(u_FontAtlases[13], 0)); return texture(u_FontAtlases[13], uv).rgb;
		case 14: size = vec2(textureSize(u_FontAtlases[14], 0)); return texture(u_FontAtlases[14], uv).rgb;
		case 15: size = vec2(textureSize(u_FontAtlases[15], 0)); return texture(u_FontAtlases[15], uv).rgb;
		case 16: size = vec2(textureSize(u_FontAtlases[16], 0)); return texture(u_FontAtlases[16], uv).rgb;
		case 17: size = vec2(textureSize(u_FontAtlases[17], 0)); return texture(u_FontAtlases[17], uv).rgb;
		case 18: size = vec2(textureSize(u_FontAtlases[18], 0)); return texture(u_FontAtlases[18], uv).rgb;
		case 19: size = vec2(textureSize(u_FontAtlases[19], 0)); return texture(u_FontAtlases[19], uv).rgb;
		case 20: size = vec2(textureSize(u_FontAtlases[20], 0)); return texture(u_FontAtlases[20], uv).rgb;
		case 21: size = vec2(textureSize(u_FontAtlases[21], 0)); return texture(u_FontAtlases[21], uv).rgb;
		case 22: size = vec2(textureSize(u_FontAtlases[22], 0)); return texture(u_FontAtlases[22], uv).rgb;
		case 23: size = vec2(textureSize(u_FontAtlases[23], 0)); return texture(u_FontAtlases[23], uv).rgb;
		case 24: size = vec2(textureSize(u_FontAtlases[24], 0)); return texture(u_FontAtlases[24], uv).rgb;
		case 25: size = vec2(textureSize(u_FontAtlases[25], 0)); return texture(u_FontAtlases[25], uv).rgb;
		case 26: size = vec2(textureSize(u_FontAtlases[26], 0)); return texture(u_FontAtlases[26], uv).rgb;
		case 27: size = vec2(textureSize(u_FontAtlases[27], 0)); return texture(u_FontAtlases[27], uv).rgb;
		case 28: size = vec2(textureSize(u_FontAtlases[28], 0)); return texture(u_FontAtlases[28], uv).rgb;
		case 29: size = vec2(textureSize(u_FontAtlases[29], 0)); return texture(u_FontAtlases[29], uv).rgb;
		case 30: size = vec2(textureSize(u_FontAtlases[30], 0)); return texture(u_FontAtlases[30], uv).rgb;
		case 31: size = vec2(textureSize(u_FontAtlases[31], 0)); return texture(u_FontAtlases[31], uv).rgb;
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
