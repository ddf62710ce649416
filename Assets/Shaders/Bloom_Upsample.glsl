// Adds the level below, upsampled with a 3x3 tent filter (the pipeline blends one plus one).
#type vertex
#version 450
#include "FullscreenVertex.glsl"

#type fragment
#version 450

layout(binding = 1) uniform sampler2D u_Source;

layout(location = 0) in vec2 v_UV;
layout(location = 0) out vec4 o_Color;

vec3 Tap(vec2 offset) { return texture(u_Source, v_UV + offset).rgb; }

void main()
{
	vec2 t = 1.0 / vec2(textureSize(u_Source, 0));
	vec3 color = Tap(vec2(0.0)) * 4.0
		+ (Tap(t * vec2(-1, 0)) + Tap(t * vec2(1, 0)) + Tap(t * vec2(0, -1)) + Tap(t * vec2(0, 1))) * 2.0
		+ Tap(t * vec2(-1, -1)) + Tap(t * vec2(1, -1)) + Tap(t * vec2(-1, 1)) + Tap(t * vec2(1, 1));
	o_Color = vec4(color / 16.0, 1.0);
}
