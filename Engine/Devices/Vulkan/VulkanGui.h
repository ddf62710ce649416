#pragma once

#include "Renderer/RendererCapabilities.h"

namespace Zelvane {

// The GUI on the window's Vulkan device: its pass is the frame's last on the swap chain image.
extern const GuiBackend VulkanGuiBackend;

}
