// Adds the level below, upsampled with a 3x3 tent filter (the pipeline blends one plus one).
#type vertex
#version 450
#include "FullscreenVertex.glsl"

#type fragment
#version 450

#include "BloomSource.glsl"

void main()
{
	vec2 t = 1.0 / vec2(textureSize(u_Source, 0));
	vec3 color = Tap(vec2(0.0)) * 4.0
		+ (Tap(t * vec2(-1, 0)) + Tap(t * vec2(1, 0)) + Tap(t * vec2(0, -1)) + Tap(t * vec2(0, 1))) * 2.0
		+ Tap(t * vec2(-1, -1)) + Tap(t * vec2(1, -1)) + Tap(t * vec2(-1, 1)) + Tap(t * vec2(1, 1));
	o_Color = vec4(color / 16.0, 1.0);
}
