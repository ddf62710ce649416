#pragma once

#include "support/ScopedRendererAPI.h"

#include <gtest/gtest.h>

#include <optional>

struct GLFWwindow;

namespace Zelvane::Testing {

// VFS::Initialize once per test program.
void EnsureVFS();

// The window library under the shared test contexts: glfwInit on the first hold, glfwTerminate
// when the last holder lets go, so that no context outlives it (the player's windows keep the
// same order). HoldGlfw is false when the library does not start.
bool HoldGlfw();
void ReleaseGlfw();

// One hidden GLFW window with an OpenGL core context (4.6, else 4.5) made by the engine's
// GLGraphicsContext, shared by every GL test of the program; nullptr when there is none.
GLFWwindow* SharedGLWindow();

// Around one GL test: Begin makes the shared context current, makes sure the VFS exists, selects
// the OpenGL API and clears pending GL errors (false when there is no context); End gives back
// the API that was selected before and expects the test to have left no GL error.
class GLTestScope
{
public:
	bool Begin();
	void End();

private:
	std::optional<ScopedRendererAPI> m_API;
};

// A fixture Base (set up first, torn down last) with the shared OpenGL context around each test.
template<typename Base>
class WithGLContext : public Base
{
protected:
	void SetUp() override
	{
		Base::SetUp();
		ASSERT_TRUE(m_GL.Begin()) << "no OpenGL 4.5 context under this DISPLAY";
	}
	void TearDown() override
	{
		m_GL.End();
		Base::TearDown();
	}

private:
	GLTestScope m_GL;
};

// GL tests: the shared context is current, the API is OpenGL and the VFS exists.
class GLTest : public WithGLContext<::testing::Test> {};

}
