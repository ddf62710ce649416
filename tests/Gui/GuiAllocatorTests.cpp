/*
 * Checks that memory ImGui requests is counted as GUI memory while the thread's own category stays
 * Physics. Counters are compared with values taken just before, since earlier allocations may
 * already be included.
 */
#include "Core/Allocator.h"
#include "Gui/ImGuiAllocator.h"
#include "support/AllocationHeader.h"

#include <gtest/gtest.h>
#include <imgui.h>

using namespace Zelvane;
using Zelvane::Testing::ReadHeader;

TEST(GuiAllocator, GuiAllocationsCountAsGuiAndKeepTheThreadCategory)
{
	// Must run before MemAlloc, which would otherwise use ImGui's default allocator.
	InstallImGuiAllocator();
	MemoryCategoryScope scope(MemoryCategoryPhysics);
	const AllocationStats gui = Allocator::GetCategoryStats(MemoryCategoryGUI);
	const AllocationStats physics = Allocator::GetCategoryStats(MemoryCategoryPhysics);

	void* block = ImGui::MemAlloc(64);
	ASSERT_NE(block, nullptr);
	EXPECT_EQ(ReadHeader(block).Category, MemoryCategoryGUI);
	EXPECT_EQ(Allocator::GetCurrentCategory(), MemoryCategoryPhysics);
	EXPECT_EQ(Allocator::GetCategoryStats(MemoryCategoryGUI).AllocationCount, gui.AllocationCount + 1);
	EXPECT_EQ(Allocator::GetCategoryStats(MemoryCategoryPhysics).AllocationCount, physics.AllocationCount);
	ImGui::MemFree(block);
	EXPECT_EQ(Allocator::GetCategoryStats(MemoryCategoryGUI).CurrentBytes, gui.CurrentBytes);
}
