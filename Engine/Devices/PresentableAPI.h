#pragma once

#include "Renderer/RendererAPI.h"

namespace Zelvane {

// Direct3D 12 runs here only on the stand-in device, which presents nothing. Asked for by a
// switch, it stays, with a warning; as the default, Vulkan takes its place so the game can be seen,
// or OpenGL when Vulkan cannot start or would run only on a CPU rasteriser (which it then says).
// Logs the choice once either way. Any other API is kept as it is.
RendererAPIType PresentableAPI(RendererAPIType selected, bool askedBySwitch);

class VulkanProbeQueries;
// The same with the Vulkan probe's questions answered by queries.
RendererAPIType PresentableAPI(RendererAPIType selected, bool askedBySwitch, VulkanProbeQueries& queries);

}
