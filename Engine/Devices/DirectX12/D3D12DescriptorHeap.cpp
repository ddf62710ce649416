/*
 * Hands out descriptor slots from two kinds of heap, turning a slot index into an address as start
 * + index * descriptor size and back again on Free. The shader-visible heap serves long-lived
 * descriptors from a free list and per-draw ranges from a bump offset per frame slot; the CPU-only
 * heap has just single slots. Init must come first, and without a device or heap allocation yields
 * null handles, as it does when space runs out.
 */
#include "Devices/DirectX12/D3D12DescriptorHeap.h"

#include "Core/Log.h"
#include "Devices/DirectX12/D3D12Check.h"
#include "Renderer/Renderer.h"

namespace Zelvane {

namespace {

// Once per frame and kind, so a scene that overruns a heap does not flood the log.
void ReportFull(uint64_t& warnedFrame, const char* kind, uint32_t capacity)
{
	// The warned frame starts at UINT64_MAX, so a shortage in frame 0 is logged too.
	const uint64_t frame = Renderer::GetFrameNumber();
	if (warnedFrame == frame)
		return;
	warnedFrame = frame;
	ZV_CORE_ERROR("[D3D12] Out of {0} descriptors ({1})", kind, capacity);
}

}

void D3D12DescriptorHeap::Init(ID3D12Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type, uint32_t persistentCount, uint32_t perFrameCount, uint32_t frameCount)
{
	m_Device = device;
	m_PersistentCount = persistentCount;
	m_PerFrameCount = perFrameCount;
	m_FrameCount = frameCount;
	m_FreeList.clear();
	m_FrameOffsets.assign(frameCount, 0);
	if (!device)
		return;
	m_DescriptorSize = device->GetDescriptorHandleIncrementSize(type);
	m_Heap.Reset();
	const D3D12_DESCRIPTOR_HEAP_DESC desc{ type, persistentCount + perFrameCount * frameCount, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0 };
	D3D12_CHECK(device->CreateDescriptorHeap(&desc, IID_ID3D12DescriptorHeap, &m_Heap));
	if (!m_Heap)
		return;
	m_CpuStart = m_Heap->GetCPUDescriptorHandleForHeapStart();
	m_GpuStart = m_Heap->GetGPUDescriptorHandleForHeapStart();
	m_FreeList.reserve(persistentCount);
	// Filled from high to low because Allocate takes from the back: the first slots handed out are
	// 0, 1, 2.
	for (uint32_t i = persistentCount; i > 0; --i)
		m_FreeList.push_back(i - 1);
}

// With m_Heap null, a Free that arrives later is ignored.
void D3D12DescriptorHeap::Shutdown()
{
	m_FrameOffsets.clear();
	m_FreeList.clear();
	m_Heap.Reset();
	m_CpuStart = {};
	m_GpuStart = {};
}

D3D12DescriptorAllocation D3D12DescriptorHeap::Allocate()
{
	std::scoped_lock lock(m_Mutex);
	if (m_FreeList.empty() || !m_Heap)
	{
		ReportFull(m_PersistentWarnedFrame, "persistent", m_PersistentCount);
		// The null result also has Index 0, which is a valid slot, so callers must test IsNull.
		return {};
	}
	const uint32_t index = m_FreeList.back();
	m_FreeList.pop_back();
	return { { m_CpuStart.ptr + SIZE_T(index) * m_DescriptorSize }, { m_GpuStart.ptr + UINT64(index) * m_DescriptorSize }, index };
}

// Takes a handle from Allocate, to be given back once. The slot can be handed out again
// immediately, so the GPU must have finished reading it. With a size of 32, a handle 96 bytes past
// the start is slot 3.
void D3D12DescriptorHeap::Free(D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
	if (handle.ptr == 0 || !m_Heap)
		return;
	std::scoped_lock lock(m_Mutex);
	m_FreeList.push_back(uint32_t((handle.ptr - m_CpuStart.ptr) / m_DescriptorSize));
}

// Takes no lock, unlike Allocate, so ranges for one slot must be requested by one thread at a
// time.
D3D12DescriptorHeap::Range D3D12DescriptorHeap::AllocateFrameRange(uint32_t frameSlot, uint32_t count)
{
	if (frameSlot >= m_FrameOffsets.size() || !m_Heap)
		return {};
	const uint32_t offset = m_FrameOffsets[frameSlot];
	// The offset never exceeds the region size, so the subtraction cannot wrap, whereas offset +
	// count could. A refused request leaves the offset alone, and a smaller one may still fit.
	if (count > m_PerFrameCount - offset)
	{
		ReportFull(m_FrameWarnedFrame, "per-frame", m_PerFrameCount);
		return {};
	}
	m_FrameOffsets[frameSlot] = offset + count;
	// With 8192 persistent and 16384 per-frame descriptors, slot 1 at offset 10 gives 8192 + 16384
	// + 10 = 24586.
	const uint64_t first = m_PersistentCount + uint64_t(frameSlot) * m_PerFrameCount + offset;
	return { { m_CpuStart.ptr + SIZE_T(first * m_DescriptorSize) }, { m_GpuStart.ptr + first * m_DescriptorSize } };
}

// Only rewinds the offset; the next ranges overwrite the old descriptors, so the GPU must be done
// with that slot's frame.
void D3D12DescriptorHeap::ResetFrame(uint32_t frameSlot)
{
	if (frameSlot < m_FrameOffsets.size())
		m_FrameOffsets[frameSlot] = 0;
}

void D3D12CpuDescriptorHeap::Init(ID3D12Device* device, uint32_t capacity)
{
	m_Capacity = capacity;
	m_NextUnused = 0;
	m_FreeList.clear();
	if (!device)
		return;
	m_DescriptorSize = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
	m_Heap.Reset();
	// Not shader-visible, as Direct3D 12 requires of a heap that descriptors are copied from.
	const D3D12_DESCRIPTOR_HEAP_DESC desc{ D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, capacity, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0 };
	D3D12_CHECK(device->CreateDescriptorHeap(&desc, IID_ID3D12DescriptorHeap, &m_Heap));
	if (m_Heap)
		m_CpuStart = m_Heap->GetCPUDescriptorHandleForHeapStart();
}

void D3D12CpuDescriptorHeap::Shutdown()
{
	m_FreeList.clear();
	m_Heap.Reset();
	m_CpuStart = {};
}

D3D12_CPU_DESCRIPTOR_HANDLE D3D12CpuDescriptorHeap::Allocate()
{
	std::scoped_lock lock(m_Mutex);
	uint32_t index;
	// Returned slots are reused before untouched ones, so m_NextUnused marks the most slots ever
	// in use at once.
	if (!m_FreeList.empty())
	{
		index = m_FreeList.back();
		m_FreeList.pop_back();
	}
	else if (m_NextUnused < m_Capacity && m_Heap)
		index = m_NextUnused++;
	else
	{
		ReportFull(m_WarnedFrame, "CPU-only", m_Capacity);
		return {};
	}
	return { m_CpuStart.ptr + SIZE_T(index) * m_DescriptorSize };
}

// Same contract as the shader-visible heap's Free: a handle from this heap, returned once.
void D3D12CpuDescriptorHeap::Free(D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
	if (handle.ptr == 0 || !m_Heap)
		return;
	std::scoped_lock lock(m_Mutex);
	m_FreeList.push_back(uint32_t((handle.ptr - m_CpuStart.ptr) / m_DescriptorSize));
}

}
