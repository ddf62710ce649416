/*
 * Builds a small GLSL program from two embedded sources and owns it until destruction, so an
 * OpenGL context must be current at both ends.
 */
#include "GLTestSupport.h"

#include <epoxy/gl.h>

namespace Zelvane::Testing {

namespace {
	GLuint CompileStage(GLenum stage, const char* source)
	{
		GLuint shader = glCreateShader(stage);
		glShaderSource(shader, 1, &source, nullptr);
		glCompileShader(shader);
		GLint ok = 0;
		glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
		// A failed expectation does not stop the test: the bad stage is still attached, the link
		// fails and Compiled ends up false.
		EXPECT_TRUE(ok) << "test shader stage failed to compile";
		return shader;
	}
}

TestShader::TestShader()
{
	const char* vertex = R"(#version 450 core
layout(location = 0) in vec3 a_Position;
void main() { gl_Position = vec4(a_Position, 1.0); })";
	const char* fragment = R"(#version 450 core
layout(location = 0) out vec4 o_Color;
layout(location = 1) out int o_EntityID;
void main() { o_Color = vec4(1.0, 0.0, 0.0, 1.0); o_EntityID = 7; })";
	GLuint vs = CompileStage(GL_VERTEX_SHADER, vertex);
	GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragment);
	m_Program = glCreateProgram();
	glAttachShader(m_Program, vs);
	glAttachShader(m_Program, fs);
	glLinkProgram(m_Program);
	GLint linked = 0;
	glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
	Compiled = linked == GL_TRUE;
	// Attached shaders are only marked for deletion here; OpenGL frees them together with the
	// program.
	glDeleteShader(vs);
	glDeleteShader(fs);
}

TestShader::~TestShader()
{
	glDeleteProgram(m_Program);
}

void TestShader::Bind() const
{
	glUseProgram(m_Program);
}

void TestShader::Unbind() const
{
	glUseProgram(0);
}

}
