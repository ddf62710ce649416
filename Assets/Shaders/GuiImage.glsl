// The GUI's images: textured, vertex-coloured triangles in the GUI's own coordinates.
#type vertex
#version 450

layout(push_constant) uniform Transform { vec2 Scale; vec2 Translate; } u_Transform;
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec2 a_UV;
layout(location = 2) in vec4 a_Colour;
layout(location = 0) out vec4 v_Colour;
layout(location = 1) out vec2 v_UV;

void main()
{
	v_Colour = a_Colour;
	v_UV = a_UV;
	gl_Position = vec4(a_Position * u_Transform.Scale + u_Transform.Translate, 0.0, 1.0);
}

#type fragment
#version 450

layout(binding = 0) uniform sampler2D u_Texture;
layout(location = 0) in vec4 v_Colour;
layout(location = 1) in vec2 v_UV;
layout(location = 0) out vec4 o_Colour;

void main() { o_Colour = v_Colour * texture(u_Texture, v_UV); }
