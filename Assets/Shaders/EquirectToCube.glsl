// One face of the environment cube from the equirectangular image at binding 1 (its bottom row
// first, so +Y is at the top of the picture).
#type vertex
#version 450 core
#include "CubeCaptureVertex.glsl"

#type fragment
#version 450 core
#include "EnvironmentCommon.glsl"

layout(binding = 1) uniform sampler2D u_Equirect;

layout(location = 0) in vec3 v_Direction;
layout(location = 0) out vec4 o_Color;

void main()
{
	o_Color = vec4(texture(u_Equirect, EquirectUV(normalize(v_Direction))).rgb, 1.0);
}
