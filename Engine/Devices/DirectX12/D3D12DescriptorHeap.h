#pragma once

#include "D3D12StandIn/D3D12.h"

#include <wrl/client.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace Zelvane {

struct D3D12DescriptorAllocation
{
	D3D12_CPU_DESCRIPTOR_HANDLE CpuHandle{};
	D3D12_GPU_DESCRIPTOR_HANDLE GpuHandle{};
	uint32_t Index = 0;
	bool IsNull() const { return CpuHandle.ptr == 0; }
};

// The shader-visible heap: a persistent region handed out one descriptor at a time through a free
// list, then one region per frame slot handed out front to back and reset each frame. A full
// region logs "[D3D12] Out of {kind} descriptors ({capacity})" once per frame and gives null handles.
class D3D12DescriptorHeap
{
public:
	void Init(ID3D12Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type, uint32_t persistentCount, uint32_t perFrameCount, uint32_t frameCount);
	void Shutdown();

	D3D12DescriptorAllocation Allocate();
	void Free(D3D12_CPU_DESCRIPTOR_HANDLE handle);
	struct Range
	{
		D3D12_CPU_DESCRIPTOR_HANDLE Cpu{};
		D3D12_GPU_DESCRIPTOR_HANDLE Gpu{};
		bool IsNull() const { return Cpu.ptr == 0; }
	};
	Range AllocateFrameRange(uint32_t frameSlot, uint32_t count);
	void ResetFrame(uint32_t frameSlot);

	ID3D12DescriptorHeap* GetHeap() const { return m_Heap.Get(); }
	D3D12_CPU_DESCRIPTOR_HANDLE GetCpuStart() const { return m_CpuStart; }
	D3D12_GPU_DESCRIPTOR_HANDLE GetGpuStart() const { return m_GpuStart; }
	uint32_t GetDescriptorSize() const { return m_DescriptorSize; }

private:
	ID3D12Device* m_Device = nullptr;
	Microsoft::WRL::ComPtr<ID3D12DescriptorHeap> m_Heap;
	D3D12_CPU_DESCRIPTOR_HANDLE m_CpuStart{};
	D3D12_GPU_DESCRIPTOR_HANDLE m_GpuStart{};
	uint32_t m_DescriptorSize = 0;
	uint32_t m_PersistentCount = 0;
	uint32_t m_PerFrameCount = 0;
	uint32_t m_FrameCount = 0;
	std::vector<uint32_t> m_FreeList;
	std::vector<uint32_t> m_FrameOffsets;
	std::mutex m_Mutex;
	uint64_t m_PersistentWarnedFrame = UINT64_MAX;
	uint64_t m_FrameWarnedFrame = UINT64_MAX;
};

// The CPU-only heap holding a second copy of each long-lived view, the source of per-draw tables.
class D3D12CpuDescriptorHeap
{
public:
	void Init(ID3D12Device* device, uint32_t capacity);
	void Shutdown();

	D3D12_CPU_DESCRIPTOR_HANDLE Allocate(); // null when full
	void Free(D3D12_CPU_DESCRIPTOR_HANDLE handle);

	ID3D12DescriptorHeap* GetHeap() const { return m_Heap.Get(); }
	D3D12_CPU_DESCRIPTOR_HANDLE GetCpuStart() const { return m_CpuStart; }
	uint32_t GetDescriptorSize() const { return m_DescriptorSize; }

private:
	Microsoft::WRL::ComPtr<ID3D12DescriptorHeap> m_Heap;
	D3D12_CPU_DESCRIPTOR_HANDLE m_CpuStart{};
	uint32_t m_DescriptorSize = 0;
	uint32_t m_NextUnused = 0;
	uint32_t m_Capacity = 0;
	std::vector<uint32_t> m_FreeList;
	std::mutex m_Mutex;
	uint64_t m_WarnedFrame = UINT64_MAX;
};

}
