/*
 * The first request for the window or a test scope builds the shared context in a function-local
 * static, which lives until program exit. A failed attempt is kept too and not repeated. Each
 * scope then borrows that context, switching the renderer API on Begin and restoring it on End.
 */
#include "support/GLTestContext.h"

#include "Devices/OpenGL/GLGraphicsContext.h"
#include "Files/VFS.h"

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include <memory>

namespace Zelvane::Testing {

namespace {
	int s_GlfwHolders = 0; // constant-initialised, so it outlives every static context

	struct SharedContext
	{
		GLFWwindow* Window = nullptr;
		std::unique_ptr<GLGraphicsContext> Context;
		bool HoldsGlfw = false;

		SharedContext()
		{
			HoldsGlfw = HoldGlfw();
			if (!HoldsGlfw)
				return;
			// The same fallback the player's window takes: 4.6 core, then 4.5 core.
			for (const GLContextVersion& version : GLGraphicsContext::ContextVersions)
			{
				// Hints persist between window creations, so each attempt starts from the
				// defaults.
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
			// After a failed Init the window remains but Context is null, so Begin reports false.
			if (!Context->Init())
				Context.reset();
		}

		~SharedContext()
		{
			// The context goes before its window, and the window before the hold on GLFW.
			Context.reset();
			if (Window)
				glfwDestroyWindow(Window);
			if (HoldsGlfw)
				ReleaseGlfw();
		}
	};

	SharedContext& GetShared()
	{
		static SharedContext shared;
		return shared;
	}
}

bool HoldGlfw()
{
	// A failed start leaves the count at 0, so the next call tries again.
	if (s_GlfwHolders == 0 && !glfwInit())
		return false;
	++s_GlfwHolders;
	return true;
}

void ReleaseGlfw()
{
	if (--s_GlfwHolders == 0)
		glfwTerminate();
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

bool GLTestScope::Begin()
{
	auto& shared = GetShared();
	if (!shared.Context)
		return false;
	glfwMakeContextCurrent(shared.Window);
	EnsureVFS();
	m_API.emplace(RendererAPIType::OpenGL);
	// glGetError hands out one recorded error at a time, hence the loop.
	while (glGetError() != GL_NO_ERROR) {}
	return true;
}

void GLTestScope::End()
{
	// Without a successful Begin there is nothing to restore or check.
	if (!m_API)
		return;
	m_API.reset();
	EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the test left an OpenGL error";
}

}
