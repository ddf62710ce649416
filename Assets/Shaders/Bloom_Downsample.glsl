// Halves the level above with a 13-tap filter.
#type vertex
#version 450
#include "FullscreenVertex.glsl"

#type fragment
#version 450

#include "BloomSource.glsl"

void main()
{
	vec2 t = 1.0 / vec2(textureSize(u_Source, 0));
	vec3 a = Tap(t * vec2(-2, 2)), b = Tap(t * vec2(0, 2)), c = Tap(t * vec2(2, 2));
	vec3 d = Tap(t * vec2(-2, 0)), e = Tap(vec2(0.0)), f = Tap(t * vec2(2, 0));
	vec3 g = Tap(t * vec2(-2, -2)), h = Tap(t * vec2(0, -2)), i = Tap(t * vec2(2, -2));
	vec3 j = Tap(t * vec2(-1, 1)), k = Tap(t * vec2(1, 1)), l = Tap(t * vec2(-1, -1)), m = Tap(t * vec2(1, -1));
	vec3 color = e * 0.125 + (a + c + g + i) * 0.03125 + (b + d + f + h) * 0.0625 + (j + k + l + m) * 0.125;
	o_Color = vec4(color, 1.0);
}
