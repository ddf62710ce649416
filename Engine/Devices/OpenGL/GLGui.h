#pragma once

#include "Renderer/RendererCapabilities.h"

namespace Zelvane {

// The GUI on the window's OpenGL context, through the GUI library's own OpenGL 3 back end.
extern const GuiBackend GLGuiBackend;

class GLFramebuffer;
// Copies colour attachment 0 of the target at its own size to the default framebuffer with its
// lower-left corner at (x, y), the pixels a nearest blit would write. Between InitScreenCopy
// (false when the driver refuses the copy's program; the copy then blits) and ShutdownScreenCopy,
// which the back end's own Init and Shutdown call.
void CopyToScreen(const GLFramebuffer& target, int x, int y);
bool InitScreenCopy();
void ShutdownScreenCopy();

}
