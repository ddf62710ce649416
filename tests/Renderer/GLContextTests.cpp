/*
 * Checks how an OpenGL context is brought up on a GLFW window and what global state the renderer
 * sets at start. The fixture makes a hidden window on request, with or without a context, and the
 * tests that ask for none run on the shared context. A thread has one current context, and Init
 * makes the window's own current, so teardown has to hand the thread back to the shared window.
 */
#include "GLTestSupport.h"

#include "Devices/OpenGL/GLGraphicsContext.h"
#include "Renderer/GraphicsContext.h"
#include "Renderer/Renderer.h"

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

namespace Zelvane::Testing {

namespace {
	class GLContextTest : public GLTest
	{
	protected:
		void TearDown() override
		{
			// Destroying a window whose context is current leaves the thread with none, so the
			// shared context is made current before the base teardown and the next test.
			if (m_Window)
				glfwDestroyWindow(m_Window);
			glfwMakeContextCurrent(SharedGLWindow());
			GLTest::TearDown();
		}

		GLFWwindow* MakeWindow(bool withContext)
		{
			// GLFW hints persist from one window to the next; without the reset, GLFW_NO_API from
			// an earlier window would carry over.
			glfwDefaultWindowHints();
			glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
			if (withContext)
				GLGraphicsContext::ApplyWindowHints(4, 5);
			else
				glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
			m_Window = glfwCreateWindow(200, 100, "context test", nullptr, nullptr);
			return m_Window;
		}

		GLFWwindow* m_Window = nullptr;
	};
}

TEST_F(GLContextTest, InitLogsTheDriverAndReadsTheFramebufferSize)
{
	GLFWwindow* window = MakeWindow(true);
	ASSERT_NE(window, nullptr);
	auto context = GraphicsContext::Create(window);
	ASSERT_NE(context, nullptr);
	EXPECT_EQ(context->GetWidth(), 0u);

	// The capture begins after Create, so index 0 is the first line logged by Init.
	LogCapture log;
	ASSERT_TRUE(context->Init());
	EXPECT_EQ(glfwGetCurrentContext(), window);

	const auto messages = log.Lines();
	ASSERT_GE(messages.size(), 6u);
	EXPECT_EQ(messages[0], "----------------------------------");
	EXPECT_EQ(messages[1], " OpenGL:");
	EXPECT_EQ(messages[2], std::string("    ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)));
	EXPECT_EQ(messages[3], std::string("    ") + reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
	EXPECT_EQ(messages[4], std::string("    ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
	EXPECT_EQ(messages[5], "----------------------------------");

	// Compared with the framebuffer rather than the 200 x 100 asked for, because window sizes are
	// in screen coordinates and can differ from pixels on a scaled display.
	int width = 0, height = 0;
	glfwGetFramebufferSize(window, &width, &height);
	EXPECT_EQ(context->GetWidth(), uint32_t(width));
	EXPECT_EQ(context->GetHeight(), uint32_t(height));
	EXPECT_EQ(context->GetBackBufferCount(), 2u);

	// A minimised window reports 0 x 0: the size is stored as given and a swap afterwards must
	// still work.
	context->OnResize(0, 0);
	EXPECT_EQ(context->GetWidth(), 0u);
	EXPECT_EQ(context->GetHeight(), 0u);
	context->SwapBuffers();
}

// Without a context epoxy would abort on the first call; Init must stop cleanly instead.
TEST_F(GLContextTest, InitFailsWithOneErrorWhenTheWindowHasNoContext)
{
	GLFWwindow* window = MakeWindow(false);
	ASSERT_NE(window, nullptr);
	GLGraphicsContext context(window);
	LogCapture log;
	EXPECT_FALSE(context.Init());
	EXPECT_TRUE(log.ContainsText("[OpenGL] The window has no OpenGL context"));

	GLGraphicsContext noWindow(nullptr);
	EXPECT_FALSE(noWindow.Init());
}

TEST_F(GLContextTest, TheSharedContextIsACoreContextWithSpirv)
{
	// epoxy gives major * 10 + minor, so 45 is OpenGL 4.5. SPIR-V shaders are core from 4.6; a 4.5
	// driver needs the extension.
	EXPECT_GE(epoxy_gl_version(), 45);
	EXPECT_TRUE(epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_gl_spirv"));
	GLint profile = 0;
	glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
	EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
}

TEST_F(GLContextTest, RendererInitSetsTheGlobalStateAndResizeSetsTheViewport)
{
	// Turned off first, so the checks below show that Init enables them.
	glDisable(GL_BLEND);
	glDisable(GL_DEPTH_TEST);
	Renderer::Init();
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
	GLint source = 0, destination = 0;
	glGetIntegerv(GL_BLEND_SRC_RGB, &source);
	glGetIntegerv(GL_BLEND_DST_RGB, &destination);
	EXPECT_EQ(source, GL_SRC_ALPHA);
	EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);

	Renderer::OnWindowResize(300, 200);
	GLint viewport[4] = {};
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(viewport[2], 300);
	EXPECT_EQ(viewport[3], 200);
	Renderer::Shutdown();
}

}
