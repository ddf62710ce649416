#include "Devices/DirectX12/D3D12Window.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace Zelvane {

int D3D12WindowHandle(void* glfwWindow)
{
	// The X11 window id stands in for the HWND; the stand-in device never draws into it.
	return glfwWindow ? static_cast<int>(glfwGetX11Window(static_cast<GLFWwindow*>(glfwWindow))) : 0;
}

void D3D12WindowSize(void* glfwWindow, uint32_t& width, uint32_t& height)
{
	if (!glfwWindow)
		return;
	int w = 0, h = 0;
	glfwGetFramebufferSize(static_cast<GLFWwindow*>(glfwWindow), &w, &h);
	width = static_cast<uint32_t>(w > 0 ? w : 0);
	height = static_cast<uint32_t>(h > 0 ? h : 0);
}

}
