#pragma once

namespace Zelvane {

// Whether a Vulkan instance can be made and sees at least one device; nothing is kept.
bool VulkanCanStart();

}
