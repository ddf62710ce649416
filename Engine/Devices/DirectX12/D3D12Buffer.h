#pragma once

#include "D3D12StandIn/D3D12.h"
#include "D3D12StandIn/D3D12MemAlloc.h"
#include "Renderer/Buffer.h"
#include "Renderer/Renderer.h"

#include <wrl/client.h>

#include <cstdint>
#include <vector>

namespace Zelvane {

using D3D12ResourceRef = Microsoft::WRL::ComPtr<ID3D12Resource>;

// A committed upload-heap buffer in GENERIC_READ, mapped for its whole life when mapped is given.
D3D12ResourceRef CreateUploadBuffer(uint64_t size, uint8_t** mapped, D3D12MA::Allocation** allocation);
// Three frames from now: frees the shader-visible views, then the CPU-only views, then releases
// the resources and then the allocations. Null handles and allocations are skipped.
void DeferRelease(std::vector<D3D12ResourceRef> resources, std::vector<D3D12MA::Allocation*> allocations,
	std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> srvs = {}, std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> stagingSrvs = {});
// Frees a one-shot copy's staging buffer at once when the copy is known finished, else through
// DeferRelease: a submission that failed after executing may still be reading it.
void ReleaseStaging(D3D12ResourceRef staging, D3D12MA::Allocation* allocation, bool finished);

// Vertex data in persistently mapped upload memory. A buffer made with a size only keeps one copy
// per frame slot and appends the writes of a frame; a copy that runs out grows (the old one is
// released three frames later), so data a recorded draw still reads is never overwritten.
class D3D12VertexBuffer : public VertexBuffer
{
public:
	explicit D3D12VertexBuffer(uint32_t size);
	D3D12VertexBuffer(const void* data, uint32_t size);
	~D3D12VertexBuffer() override;

	void Bind() const override {}
	void Unbind() const override {}
	void SetData(const void* data, uint32_t size) override;
	const VertexLayout& GetLayout() const override { return m_Layout; }
	void SetLayout(const VertexLayout& layout) override { m_Layout = layout; }

	D3D12_VERTEX_BUFFER_VIEW GetView() const;
	uint32_t GetLastOffset() const { return m_LastOffset; }

private:
	uint32_t Slot() const { return m_Dynamic ? Renderer::GetCurrentFrameIndex() : 0; }
	bool Replace(uint32_t slot, uint32_t capacity);

	VertexLayout m_Layout;
	bool m_Dynamic;
	uint32_t m_Size;
	uint32_t m_Capacity[Renderer::FramesInFlight]{};
	D3D12ResourceRef m_Buffers[Renderer::FramesInFlight];
	D3D12MA::Allocation* m_Allocations[Renderer::FramesInFlight]{};
	uint8_t* m_Mapped[Renderer::FramesInFlight]{};
	uint32_t m_WriteOffset = 0;
	uint32_t m_WriteFrame = UINT32_MAX;
	uint32_t m_LastOffset = 0;
	uint32_t m_LastSize = 0;
};

class D3D12IndexBuffer : public IndexBuffer
{
public:
	D3D12IndexBuffer(const uint32_t* indices, uint32_t count);
	~D3D12IndexBuffer() override;

	void Bind() const override {}
	void Unbind() const override {}
	uint32_t GetCount() const override { return m_Count; }
	D3D12_INDEX_BUFFER_VIEW GetView() const;

private:
	uint32_t m_Count;
	D3D12ResourceRef m_Buffer;
	D3D12MA::Allocation* m_Allocation = nullptr;
	uint8_t* m_Mapped = nullptr;
};

// One 256-byte aligned copy per frame slot; the current slot's copy is written and bound.
class D3D12UniformBuffer : public UniformBuffer
{
public:
	D3D12UniformBuffer(uint32_t size, uint32_t binding);
	~D3D12UniformBuffer() override;

	void SetData(const void* data, uint32_t size, uint32_t offset = 0) override;
	D3D12_GPU_VIRTUAL_ADDRESS GetGPUAddress(uint32_t frameSlot) const;
	uint32_t GetBinding() const { return m_Binding; }
	uint32_t GetAlignedSize() const { return m_AlignedSize; }

private:
	uint32_t m_Size;
	uint32_t m_AlignedSize;
	uint32_t m_Binding;
	D3D12ResourceRef m_Buffers[Renderer::FramesInFlight];
	D3D12MA::Allocation* m_Allocations[Renderer::FramesInFlight]{};
	uint8_t* m_Mapped[Renderer::FramesInFlight]{};
};

// GPU memory in UNORDERED_ACCESS, written and read back through one-shot lists.
class D3D12StorageBuffer : public StorageBuffer
{
public:
	D3D12StorageBuffer(uint32_t size, uint32_t binding, bool indirectArguments);
	~D3D12StorageBuffer() override;

	void SetData(const void* data, uint32_t size, uint32_t offset = 0) override;
	void GetData(void* out, uint32_t size, uint32_t offset = 0) override;
	uint32_t GetSize() const override { return m_Size; }
	D3D12_GPU_VIRTUAL_ADDRESS GetGPUAddress() const { return m_Buffer ? m_Buffer->GetGPUVirtualAddress() : 0; }
	ID3D12Resource* GetResource() const { return m_Buffer.Get(); }
	uint32_t GetBinding() const { return m_Binding; }

private:
	uint32_t m_Size;
	uint32_t m_Binding;
	D3D12ResourceRef m_Buffer;
	D3D12MA::Allocation* m_Allocation = nullptr;
};

}
