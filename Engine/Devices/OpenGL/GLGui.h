#pragma once

#include "Renderer/RendererCapabilities.h"

namespace Zelvane {

// The GUI on the window's OpenGL context, through the GUI library's own OpenGL 3 back end.
extern const GuiBackend GLGuiBackend;

}
