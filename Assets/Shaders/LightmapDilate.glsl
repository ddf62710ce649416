// Lightmap bake, last pass: texels no mesh covers take the mean of their covered neighbours, so
// that filtering at chart edges does not blend in black.
#type vertex
#version 450 core
#include "FullscreenVertex.glsl"

#type fragment
#version 450 core
#include "LightmapBake.glsl"

layout(location = 0) in vec2 v_UV;
layout(location = 0) out vec4 o_Color;

void main()
{
	vec4 centre = texture(u_Input, v_UV);
	if (centre.a > 0.5)
	{
		o_Color = centre;
		return;
	}
	vec4 sum = vec4(0.0);
	for (int y = -1; y <= 1; y++)
		for (int x = -1; x <= 1; x++)
		{
			vec4 neighbour = texture(u_Input, v_UV + vec2(x, y) * u_Bake.Params.xy);
			sum += neighbour.a > 0.5 ? vec4(neighbour.rgb, 1.0) : vec4(0.0);
		}
	o_Color = sum.a > 0.0 ? vec4(sum.rgb / sum.a, 1.0) : centre;
}
