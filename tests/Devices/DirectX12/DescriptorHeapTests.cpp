/*
 * Checks which slots the descriptor heaps hand out, turning handles back into indices to see them.
 * One heap has a persistent region, whose slots are freed singly, followed by a range for each
 * frame that is reset as a whole; the CPU-only heap has single slots alone. Small heaps are then
 * run full to check the refusals and their log lines.
 */
#include "support/StandInFixture.h"
#include "Devices/DirectX12/D3D12DescriptorHeap.h"
#include "Renderer/Renderer.h"
#include "support/LogCapture.h"

namespace Zelvane::Testing {
namespace {

class DescriptorHeaps : public StandInFixture
{
protected:
	// Divides the byte distance from the heap's start by the descriptor size, so the handle must
	// come from the same heap.
	uint32_t IndexOf(const D3D12DescriptorHeap& heap, D3D12_CPU_DESCRIPTOR_HANDLE handle) const
	{
		return uint32_t((handle.ptr - heap.GetCpuStart().ptr) / heap.GetDescriptorSize());
	}
};

TEST_F(DescriptorHeaps, PersistentRegionHandsOutInOrderAndReusesTheLastFreed)
{
	D3D12DescriptorHeap heap;
	heap.Init(Device.Get(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 8192, 16384, 3);
	// With a size above one, mixing up an index and a byte offset shows in the checks below.
	EXPECT_GT(heap.GetDescriptorSize(), 1u);
	std::vector<D3D12DescriptorAllocation> first;
	for (uint32_t i = 0; i < 3; ++i)
	{
		first.push_back(heap.Allocate());
		EXPECT_EQ(first.back().Index, i);
		EXPECT_EQ(IndexOf(heap, first.back().CpuHandle), i);
		EXPECT_EQ(first.back().GpuHandle.ptr, heap.GetGpuStart().ptr + uint64_t(i) * heap.GetDescriptorSize());
	}
	// Slot 1 is freed before slot 0, so 0 comes back first and 1 second.
	heap.Free(first[1].CpuHandle);
	heap.Free(first[0].CpuHandle);
	EXPECT_EQ(heap.Allocate().Index, 0u);
	EXPECT_EQ(heap.Allocate().Index, 1u);
}

TEST_F(DescriptorHeaps, FrameRangesFollowThePersistentRegion)
{
	D3D12DescriptorHeap heap;
	heap.Init(Device.Get(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 8192, 16384, 3);
	const auto a = heap.AllocateFrameRange(1, 5);
	const auto b = heap.AllocateFrameRange(1, 3);
	// Frame 1 begins behind the 8192 persistent slots and the 16384 of frame 0, at 24576; the
	// second range follows the first one's five slots, at 24581.
	EXPECT_EQ(IndexOf(heap, a.Cpu), 8192u + 16384u);
	EXPECT_EQ(IndexOf(heap, b.Cpu), 8192u + 16384u + 5u);
	EXPECT_EQ(b.Gpu.ptr - heap.GetGpuStart().ptr, b.Cpu.ptr - heap.GetCpuStart().ptr);
	heap.ResetFrame(1);
	EXPECT_EQ(IndexOf(heap, heap.AllocateFrameRange(1, 1).Cpu), 8192u + 16384u);
}

TEST_F(DescriptorHeaps, CpuOnlyHeapReusesFreedIndicesFirst)
{
	D3D12CpuDescriptorHeap heap;
	heap.Init(Device.Get(), 8192);
	const uint32_t size = heap.GetDescriptorSize();
	std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> handles;
	for (uint32_t i = 0; i < 3; ++i)
		handles.push_back(heap.Allocate());
	EXPECT_EQ((handles[2].ptr - heap.GetCpuStart().ptr) / size, 2u);
	heap.Free(handles[1]);
	EXPECT_EQ((heap.Allocate().ptr - heap.GetCpuStart().ptr) / size, 1u);
	// With the freed slot 1 used up, the heap goes on from where it had stopped, at 3.
	EXPECT_EQ((heap.Allocate().ptr - heap.GetCpuStart().ptr) / size, 3u);
	// The index comes from the handle, whatever order frees come in.
	heap.Free({ heap.GetCpuStart().ptr + 7 * size });
	// Only 0 to 3 were handed out so far, so a 7 can come from nowhere but the free list.
	EXPECT_EQ((heap.Allocate().ptr - heap.GetCpuStart().ptr) / size, 7u);
}

// Full regions refuse with a null handle and say so once per frame.
TEST_F(DescriptorHeaps, FullRegionsGiveNullHandlesAndLogOncePerFrame)
{
	LogCapture log(Log::GetCoreLogger());
	D3D12DescriptorHeap heap;
	heap.Init(Device.Get(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 2, 4, 3);
	D3D12CpuDescriptorHeap cpu;
	cpu.Init(Device.Get(), 1);
	heap.Allocate();
	heap.Allocate();
	EXPECT_TRUE(heap.Allocate().IsNull());
	EXPECT_TRUE(heap.Allocate().IsNull());
	EXPECT_FALSE(heap.AllocateFrameRange(0, 4).IsNull());
	EXPECT_TRUE(heap.AllocateFrameRange(0, 1).IsNull());
	// Five exceeds a whole frame's four, so even the untouched frame 2 refuses. No line is added,
	// as this region already logged one in the current frame.
	EXPECT_TRUE(heap.AllocateFrameRange(2, 5).IsNull());
	EXPECT_NE(cpu.Allocate().ptr, 0u);
	EXPECT_EQ(cpu.Allocate().ptr, 0u);
	EXPECT_EQ(log.Messages(), (std::vector<LogCapture::Message>{
		{ spdlog::level::err, "[D3D12] Out of persistent descriptors (2)" },
		{ spdlog::level::err, "[D3D12] Out of per-frame descriptors (4)" },
		{ spdlog::level::err, "[D3D12] Out of CPU-only descriptors (1)" } }));
	// A new frame lets the same refusal be logged again.
	Renderer::BeginFrame();
	EXPECT_TRUE(heap.Allocate().IsNull());
	EXPECT_EQ(log.Count("Out of persistent descriptors"), 2u);
	Renderer::FlushResourceFreeQueues();
}

} // namespace
} // namespace Zelvane::Testing
