/*
 * Window frame operations on an opaque handle that must be a GLFWwindow; a null handle reads as
 * not maximised at 0, 0, and setting it does nothing.
 */
#include "Window/WindowFrame.h"

#include <GLFW/glfw3.h>

namespace Zelvane::WindowFrame {

bool IsMaximized(void* nativeWindow)
{
	return nativeWindow && glfwGetWindowAttrib(static_cast<GLFWwindow*>(nativeWindow), GLFW_MAXIMIZED) == GLFW_TRUE;
}

void GetPosition(void* nativeWindow, int& x, int& y)
{
	// Gives the outputs defined values without a window.
	x = y = 0;
	if (nativeWindow)
		glfwGetWindowPos(static_cast<GLFWwindow*>(nativeWindow), &x, &y);
}

void SetPositionAndSize(void* nativeWindow, int x, int y, int width, int height)
{
	if (!nativeWindow)
		return;
	glfwSetWindowPos(static_cast<GLFWwindow*>(nativeWindow), x, y);
	glfwSetWindowSize(static_cast<GLFWwindow*>(nativeWindow), width, height);
}

}
