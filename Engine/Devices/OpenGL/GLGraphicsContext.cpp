/*
 * Connects a GLFW window to OpenGL. The window hints have to be set before the window is created;
 * the constructor then only stores the window and installs the device constructors, and Init makes
 * the context current and turns down drivers that are too old. SwapBuffers and SetVSync rely on
 * that: the swap interval applies to whichever context is current.
 */
#include "Devices/OpenGL/GLGraphicsContext.h"
#include "Core/Log.h"
#include "Devices/OpenGL/GLDeviceConstructors.h"

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

namespace Zelvane {

namespace {
	const char* GLString(GLenum name)
	{
		// glGetString returns null on an error, which the logger could not format as text.
		const GLubyte* text = glGetString(name);
		return text ? reinterpret_cast<const char*>(text) : "";
	}

	// 4.6, or 4.5 with SPIR-V shader binaries; both give every entry point the back end calls.
	bool HasRequiredVersion(int version)
	{
		return version >= 46 || (version == 45 && epoxy_has_gl_extension("GL_ARB_gl_spirv"));
	}
}

void GLGraphicsContext::ApplyWindowHints(int major, int minor)
{
	glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
	glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, major);
	glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, minor);
	glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
}

GLGraphicsContext::GLGraphicsContext(void* nativeWindow)
	: m_Window(nativeWindow)
{
	InstallGLDeviceConstructors();
}

void GLGraphicsContext::SetVSync(bool enabled)
{
	glfwSwapInterval(enabled ? 1 : 0);
}

bool GLGraphicsContext::Init()
{
	auto* window = static_cast<GLFWwindow*>(m_Window);
	if (window)
		glfwMakeContextCurrent(window);
	// A window made without an OpenGL context leaves no current context; epoxy would abort on it.
	if (!window || glfwGetCurrentContext() != window)
	{
		ZV_CORE_ERROR("[OpenGL] The window has no OpenGL context to make current");
		return false;
	}

	// Epoxy packs the version as major * 10 + minor, so 4.5 reads as 45 and must also have the
	// extension, while 46 passes alone. The query needs the context made current above.
	const int version = epoxy_gl_version();
	if (!epoxy_is_desktop_gl() || !HasRequiredVersion(version))
	{
		ZV_CORE_ERROR("[OpenGL] OpenGL 4.6, or 4.5 with GL_ARB_gl_spirv, is required; the driver gives '{0}'", GLString(GL_VERSION));
		return false;
	}

	ZV_CORE_INFO("----------------------------------");
	ZV_CORE_INFO(" OpenGL:");
	ZV_CORE_INFO("    {0}", GLString(GL_VERSION));
	ZV_CORE_INFO("    {0}", GLString(GL_VENDOR));
	ZV_CORE_INFO("    {0}", GLString(GL_RENDERER));
	ZV_CORE_INFO("----------------------------------");
	if (version < 46)
		ZV_CORE_INFO("[OpenGL] Running on an OpenGL {0}.{1} core context with GL_ARB_gl_spirv", version / 10, version % 10);
	else
		ZV_CORE_INFO("[OpenGL] Running on an OpenGL {0}.{1} core context", version / 10, version % 10);

	int width = 0, height = 0;
	// The framebuffer size is in pixels, which differs from the window size in screen coordinates
	// on scaled displays.
	glfwGetFramebufferSize(window, &width, &height);
	m_Width = static_cast<uint32_t>(width);
	m_Height = static_cast<uint32_t>(height);
	return true;
}

void GLGraphicsContext::SwapBuffers()
{
	glfwSwapBuffers(static_cast<GLFWwindow*>(m_Window));
}

void GLGraphicsContext::OnResize(uint32_t width, uint32_t height)
{
	m_Width = width;
	m_Height = height;
}

}
