// Batched circles: a disc of radius 1 in local coordinates, a ring of the given thickness
// (1 fills it) with an edge that fades over the given width.
#type vertex
#version 450 core

layout(location = 0) in vec3 a_WorldPosition;
layout(location = 1) in vec3 a_LocalPosition;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in float a_Thickness;
layout(location = 4) in float a_Fade;
layout(location = 5) in int a_EntityID;

#include "Renderer2D_Camera.glsl"

layout(location = 0) out vec3 v_LocalPosition;
layout(location = 1) out vec4 v_Color;
layout(location = 2) out flat float v_Thickness;
layout(location = 3) out flat float v_Fade;
layout(location = 4) out flat int v_EntityID;

void main()
{
	v_LocalPosition = a_LocalPosition;
	v_Color = a_Color;
	v_Thickness = a_Thickness;
	v_Fade = a_Fade;
	v_EntityID = a_EntityID;
	gl_Position = u_Camera.ViewProjection * vec4(a_WorldPosition, 1.0);
}

#type fragment
#version 450 core

layout(location = 0) in vec3 v_LocalPosition;
layout(location = 1) in vec4 v_Color;
layout(location = 2) in flat float v_Thickness;
layout(location = 3) in flat float v_Fade;
layout(location = 4) in flat int v_EntityID;

layout(location = 0) out vec4 o_Color;
layout(location = 1) out int o_EntityID;

void main()
{
	// smoothstep needs distinct edges, so a zero fade becomes a hard edge.
	float fade = max(v_Fade, 1e-4);
	float distance = 1.0 - length(v_LocalPosition.xy);
	float circle = smoothstep(0.0, fade, distance) * smoothstep(v_Thickness + fade, v_Thickness, distance);
	if (circle <= 0.0)
		discard;

	o_Color = vec4(v_Color.rgb, v_Color.a * circle);
	o_EntityID = v_EntityID;
}
