#pragma once

#include <cstddef>

namespace Zelvane {

// The GUI library's allocation hooks: counted under MemoryCategoryGUI.
void* ImGuiAllocate(size_t size, void* userData);
void ImGuiFree(void* block, void* userData);
void InstallImGuiAllocator();

}
