// Diffuse irradiance of the environment cube (binding 1) over the hemisphere of each direction,
// cosine-weighted and divided by the weights, so a uniform environment gives its own colour.
#type vertex
#version 450 core
#include "CubeCaptureVertex.glsl"

#type fragment
#version 450 core
#include "EnvironmentCommon.glsl"

layout(binding = 1) uniform samplerCube u_Environment;

layout(location = 0) in vec3 v_Direction;
layout(location = 0) out vec4 o_Color;

void main()
{
	vec3 n = normalize(v_Direction);
	mat3 basis = TangentBasis(n);
	vec3 sum = vec3(0.0);
	float weight = 0.0;
	const float step = 0.1;
	for (float phi = 0.0; phi < 2.0 * PI; phi += step)
		for (float theta = 0.0; theta < 0.5 * PI; theta += step)
		{
			vec3 local = vec3(sin(theta) * cos(phi), sin(theta) * sin(phi), cos(theta));
			float w = cos(theta) * sin(theta);
			sum += textureLod(u_Environment, basis * local, 0.0).rgb * w;
			weight += w;
		}
	o_Color = vec4(sum / max(weight, 1e-6), 1.0);
}
