#pragma once

namespace Zelvane {

// Lets the factories make Vulkan objects; the context calls it as it is made.
void InstallVulkanDeviceConstructors();

}
