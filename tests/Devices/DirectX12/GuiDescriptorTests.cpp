#include "support/D3D12TestSupport.h"
#include "Devices/DirectX12/D3D12Gui.h"

#include <gtest/gtest.h>

namespace Zelvane::Testing {

using GuiDescriptors = D3D12Test;

// The GUI's descriptors are persistent ones of the shader-visible heap, CPU and GPU handle at
// the same index, and a freed one is handed out again.
TEST_F(GuiDescriptors, ComeFromThePersistentRegionAndGoBackToIt)
{
	D3D12DescriptorHeap& heap = Context->GetSrvHeap();
	D3D12_CPU_DESCRIPTOR_HANDLE cpu{};
	D3D12_GPU_DESCRIPTOR_HANDLE gpu{};
	ImGuiSrvDescriptorAlloc(&cpu, &gpu);
	ASSERT_NE(cpu.ptr, 0u);
	const uint64_t index = (cpu.ptr - heap.GetCpuStart().ptr) / heap.GetDescriptorSize();
	EXPECT_LT(index, D3D12Context::PersistentDescriptors);
	EXPECT_EQ(cpu.ptr, heap.GetCpuStart().ptr + index * heap.GetDescriptorSize());
	EXPECT_EQ(gpu.ptr, heap.GetGpuStart().ptr + index * heap.GetDescriptorSize());

	ImGuiSrvDescriptorFree(cpu, gpu);
	D3D12_CPU_DESCRIPTOR_HANDLE again{};
	D3D12_GPU_DESCRIPTOR_HANDLE againGpu{};
	ImGuiSrvDescriptorAlloc(&again, &againGpu);
	EXPECT_EQ(again.ptr, cpu.ptr);
	EXPECT_EQ(againGpu.ptr, gpu.ptr);
	ImGuiSrvDescriptorFree(again, againGpu);
}

TEST_F(GuiDescriptors, WithoutAContextAreNull)
{
	Context.reset();
	D3D12_CPU_DESCRIPTOR_HANDLE cpu{ 1 };
	D3D12_GPU_DESCRIPTOR_HANDLE gpu{ 1 };
	ImGuiSrvDescriptorAlloc(&cpu, &gpu);
	EXPECT_EQ(cpu.ptr, 0u);
	EXPECT_EQ(gpu.ptr, 0u);
	ImGuiSrvDescriptorFree(cpu, gpu);
}

}
