// The full-screen quad in the static mesh layout. Every attribute of the layout is declared and
// read, so that no back end finds a vertex input the shader leaves unconsumed.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec3 a_Tangent;
layout(location = 3) in vec2 a_TexCoord;
layout(location = 4) in vec2 a_TexCoord1;

layout(location = 0) out vec2 v_UV;

void main()
{
	// The quad's other attributes are zero; a factor the optimiser cannot fold away keeps them read.
	v_UV = a_TexCoord + (a_Normal.xy + a_Tangent.xy + a_TexCoord1) * 1e-30;
	gl_Position = vec4(a_Position.xy, 0.0, 1.0);
}
