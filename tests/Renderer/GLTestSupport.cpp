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
