// The quad shaders' vertex stage (Renderer2D_Quad.glsl and Renderer2D_Quad_Unlit.glsl).
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec4 a_Color;
layout(location = 2) in vec2 a_TexCoord;
layout(location = 3) in float a_TexIndex;
layout(location = 4) in float a_TilingFactor;
layout(location = 5) in int a_EntityID;
layout(location = 6) in float a_NormalIndex;

#include "Renderer2D_Camera.glsl"

// The fragment stage takes its light count from here.
#include "Renderer2D_Lights.glsl"

layout(location = 0) out vec4 v_Color;
layout(location = 1) out vec2 v_TexCoord;
layout(location = 2) out vec2 v_WorldPosition;
layout(location = 3) out flat float v_TexIndex;
layout(location = 4) out flat float v_NormalIndex;
layout(location = 5) out flat int v_EntityID;
// Lights that shade this quad: none in screen space. Passed on rather than read in the fragment
// stage, where a branch on uniform-buffer values makes some drivers build a shader variant per
// frame (Mesa's lavapipe keeps each one until the device goes).
layout(location = 6) out flat uint v_LightCount;

void main()
{
	v_Color = a_Color;
	v_TexCoord = a_TexCoord * a_TilingFactor;
	v_WorldPosition = a_Position.xy;
	v_TexIndex = a_TexIndex;
	v_NormalIndex = a_NormalIndex;
	v_EntityID = a_EntityID;
	v_LightCount = u_Camera.ScreenSpace == 0u ? min(u_Lights.LightCount, 32u) : 0u;
	gl_Position = u_Camera.ViewProjection * vec4(a_Position, 1.0);
}

