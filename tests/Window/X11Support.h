#pragma once

#include <cstdint>
#include <vector>

struct GLFWwindow;

// X11 helpers of the window tests, kept apart because Xlib's macros clash with the engine's names.

// The window's icon as the X server holds it (_NET_WM_ICON): width, height, then one ARGB
// word per pixel, top row first. Empty when the window has none.
std::vector<uint32_t> ReadX11Icon(GLFWwindow* window);
