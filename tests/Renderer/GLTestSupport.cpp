#include "GLTestSupport.h"

#include "Core/Log.h"
#include "Platform/OpenGL/GLGraphicsContext.h"
#include "System/File/VFS.h"

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include <algorithm>

namespace Zelvane::Testing {

namespace {
	struct SharedContext
	{
		GLFWwindow* Window = nullptr;
		std::unique_ptr<GLGraphicsContext> Context;

		SharedContext()
		{
			if (!glfwInit())
				return;
			// The same fallback the player's window takes: 4.6 core, then 4.5 core.
			for (const auto& version : GLGraphicsContext::ContextVersions)
			{
				glfwDefaultWindowHints();
				glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
				GLGraphicsContext::ApplyWindowHints(version.Major, version.Minor);
				Window = glfwCreateWindow(320, 240, "Zelvane GL tests", nullptr, nullptr);
				if (Window)
					break;
			}
			if (!Window)
				return;
			Context = std::make_unique<GLGraphicsContext>(Window);
			if (!Context->Init())
				Context.reset();
		}

		~SharedContext()
		{
			Context.reset();
			if (Window)
				glfwDestroyWindow(Window);
			glfwTerminate();
		}
	};

	SharedContext& GetShared()
	{
		static SharedContext shared;
		return shared;
	}
}

void EnsureVFS()
{
	static const bool ready = [] { VFS::Initialize(); return true; }();
	(void)ready;
}

GLFWwindow* SharedGLWindow()
{
	return GetShared().Window;
}

void GLTest::SetUp()
{
	auto& shared = GetShared();
	ASSERT_NE(shared.Context, nullptr) << "no OpenGL 4.5 context under this DISPLAY";
	glfwMakeContextCurrent(shared.Window);
	EnsureVFS();
	m_PreviousAPI = CurrentRendererAPI;
	CurrentRendererAPI = RendererAPIType::OpenGL;
	while (glGetError() != GL_NO_ERROR) {}
}

void GLTest::TearDown()
{
	CurrentRendererAPI = m_PreviousAPI;
	EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the test left an OpenGL error";
}

LogCapture::LogCapture()
	: m_Sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256))
{
	m_Sink->set_pattern("%v");
	for (auto* logger : { &Log::GetCoreLogger(), &Log::GetClientLogger(), &Log::GetConsoleLogger() })
		if (*logger)
			(*logger)->sinks().push_back(m_Sink);
}

LogCapture::~LogCapture()
{
	for (auto* logger : { &Log::GetCoreLogger(), &Log::GetClientLogger(), &Log::GetConsoleLogger() })
	{
		if (!*logger)
			continue;
		auto& sinks = (*logger)->sinks();
		sinks.erase(std::remove(sinks.begin(), sinks.end(), m_Sink), sinks.end());
	}
}

std::vector<std::string> LogCapture::Messages() const
{
	auto messages = m_Sink->last_formatted();
	for (auto& message : messages)
		while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
			message.pop_back();
	return messages;
}

bool LogCapture::Contains(const std::string& text) const
{
	for (const auto& message : Messages())
		if (message.find(text) != std::string::npos)
			return true;
	return false;
}

}

namespace Zelvane::Testing {

namespace {
	GLuint CompileStage(GLenum stage, const char* source)
	{
		GLuint shader = glCreateShader(stage);
		glShaderSource(shader, 1, &source, nullptr);
		glCompileShader(shader);
		GLint ok = 0;
		glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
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
