// The first bloom level: the bright part of the scene colour, with a soft knee at the threshold.
#type vertex
#version 450
#include "FullscreenVertex.glsl"

#type fragment
#version 450
#include "PostProcessCommon.glsl"

#include "BloomSource.glsl"

void main()
{
	vec2 texel = 1.0 / vec2(textureSize(u_Source, 0));
	vec3 color = 0.25 * (texture(u_Source, v_UV + texel * vec2(-0.5, -0.5)).rgb
		+ texture(u_Source, v_UV + texel * vec2(0.5, -0.5)).rgb
		+ texture(u_Source, v_UV + texel * vec2(-0.5, 0.5)).rgb
		+ texture(u_Source, v_UV + texel * vec2(0.5, 0.5)).rgb);
	color = min(color, vec3(65000.0));

	float brightness = max(color.r, max(color.g, color.b));
	float knee = u_Post.BloomThreshold * u_Post.BloomKnee + 1e-5;
	float soft = clamp(brightness - u_Post.BloomThreshold + knee, 0.0, 2.0 * knee);
	soft = soft * soft / (4.0 * knee);
	float contribution = max(soft, brightness - u_Post.BloomThreshold) / max(brightness, 1e-5);
	o_Color = vec4(color * contribution, 1.0);
}
