#pragma once

#include <cstdint>

namespace Zelvane {

// The window's native handle narrowed to HWND, and its framebuffer size; 0 without a window.
int D3D12WindowHandle(void* glfwWindow);
void D3D12WindowSize(void* glfwWindow, uint32_t& width, uint32_t& height);

}
