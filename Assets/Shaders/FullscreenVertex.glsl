// The full-screen quad in the static mesh layout: position at 0, texture coordinate at 3.
layout(location = 0) in vec3 a_Position;
layout(location = 3) in vec2 a_TexCoord;

layout(location = 0) out vec2 v_UV;

void main()
{
	v_UV = a_TexCoord;
	gl_Position = vec4(a_Position.xy, 0.0, 1.0);
}
