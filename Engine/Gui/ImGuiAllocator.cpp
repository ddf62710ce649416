/*
 * Routes the GUI library's memory through the engine's allocator; install the hooks before the
 * library allocates, so blocks are freed by the allocator that made them.
 */
#include "Gui/ImGuiAllocator.h"

#include "Core/Allocator.h"

#include <imgui.h>

namespace Zelvane {

void* ImGuiAllocate(size_t size, void* userData)
{
	MemoryCategoryScope scope(MemoryCategoryGUI);
	return Allocator::Allocate(size, Allocator::MinAlignment);
}

void ImGuiFree(void* block, void* userData)
{
	Allocator::Free(block);
}

void InstallImGuiAllocator()
{
	ImGui::SetAllocatorFunctions(ImGuiAllocate, ImGuiFree, nullptr);
}

}
