/*
 * Keeps vertex, index, uniform and storage data in D3D12 buffers. The first three live in upload
 * memory that stays mapped, so a write is a plain memcpy; storage data sits in GPU memory and
 * travels through a staging or readback buffer and a one-shot command list. Dynamic vertex and
 * uniform writes go to the current frame slot's copy, apart from the bytes other frames in flight
 * read. Buffers that recorded work may still use leave through DeferRelease.
 */
#include "Devices/DirectX12/D3D12Buffer.h"

#include "Core/Log.h"
#include "Devices/DirectX12/D3D12Check.h"
#include "Devices/DirectX12/D3D12Context.h"

#include <algorithm>
#include <cstring>

namespace Zelvane {

namespace {
	D3D12_RESOURCE_DESC BufferDesc(uint64_t size, D3D12_RESOURCE_FLAGS flags = D3D12_RESOURCE_FLAG_NONE)
	{
		return { D3D12_RESOURCE_DIMENSION_BUFFER, 0, size, 1, 1, 1, DXGI_FORMAT_UNKNOWN, { 1, 0 }, D3D12_TEXTURE_LAYOUT_ROW_MAJOR, flags };
	}

	// Writes past the end corrupt the neighbouring memory; writes without a mapping have nowhere to go.
	bool WriteFits(const char* kind, const uint8_t* mapped, uint64_t offset, uint64_t size, uint64_t capacity)
	{
		if (!mapped)
		{
			ZV_CORE_ERROR("[D3D12] The {0} buffer is not mapped; the write of {1} bytes is refused", kind, size);
			return false;
		}
		// Testing size against the room left, not offset + size against capacity, cannot wrap
		// around. With capacity 256 and offset 200, 56 bytes are left and a write of 100 is
		// refused; the first test keeps capacity - offset from underflowing.
		if (offset > capacity || size > capacity - offset)
		{
			ZV_CORE_ERROR("[D3D12] A write of {0} bytes at offset {1} passes the {2} bytes of the {3} buffer; refused", size, offset, capacity, kind);
			return false;
		}
		return true;
	}

	void Transition(ID3D12GraphicsCommandList* list, ID3D12Resource* resource, D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after)
	{
		D3D12_RESOURCE_BARRIER barrier{ D3D12_RESOURCE_BARRIER_TYPE_TRANSITION, D3D12_RESOURCE_BARRIER_FLAG_NONE };
		barrier.Transition = { resource, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, before, after };
		list->ResourceBarrier(1, &barrier);
	}
}

D3D12ResourceRef CreateUploadBuffer(uint64_t size, uint8_t** mapped, D3D12MA::Allocation** allocation)
{
	// Cleared first so that a failed exit leaves the caller a null pointer. When Map fails the
	// buffer comes back valid but unmapped, so callers test this pointer before they write.
	if (mapped)
		*mapped = nullptr;
	D3D12Context* context = D3D12Context::Get();
	if (!context)
		return nullptr;
	// Upload heaps require GENERIC_READ and their resources stay in it, so these buffers need no
	// barriers.
	D3D12ResourceRef buffer = context->CreateResource(D3D12_HEAP_TYPE_UPLOAD, BufferDesc(size), D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, allocation);
	if (buffer && mapped)
	{
		// An empty range tells the driver that the CPU will not read this memory; it does not
		// limit writes.
		const D3D12_RANGE nothingRead{ 0, 0 };
		void* address = nullptr;
		if (SUCCEEDED(D3D12_CHECK(buffer->Map(0, &nothingRead, &address))))
			*mapped = static_cast<uint8_t*>(address);
	}
	return buffer;
}

void DeferRelease(std::vector<D3D12ResourceRef> resources, std::vector<D3D12MA::Allocation*> allocations,
	std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> srvs, std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> stagingSrvs)
{
	// The context pointer is taken now, not when the job runs. The vectors move into the closure,
	// which holds the references until then; mutable lets it reset them.
	Renderer::SubmitResourceFree([context = D3D12Context::Get(), resources = std::move(resources), allocations = std::move(allocations),
									 srvs = std::move(srvs), stagingSrvs = std::move(stagingSrvs)]() mutable {
		for (const D3D12_CPU_DESCRIPTOR_HANDLE srv : srvs)
			if (context && srv.ptr)
				context->GetSrvHeap().Free(srv);
		for (const D3D12_CPU_DESCRIPTOR_HANDLE staging : stagingSrvs)
			if (context && staging.ptr)
				context->GetCpuSrvHeap().Free(staging);
		for (auto& resource : resources)
			resource.Reset();
		for (D3D12MA::Allocation* allocation : allocations)
			if (allocation)
				allocation->Release();
		allocations.clear();
	});
}

void ReleaseStaging(D3D12ResourceRef staging, D3D12MA::Allocation* allocation, bool finished)
{
	if (!finished)
	{
		DeferRelease({ std::move(staging) }, { allocation });
		return;
	}
	staging.Reset();
	if (allocation)
		allocation->Release();
}

// ---- vertex buffers

D3D12VertexBuffer::D3D12VertexBuffer(uint32_t size) : m_Dynamic(true), m_Size(size)
{
	// Each slot starts with room for four full-size writes: size 1024 gives 4096 bytes, filled at
	// offsets 0, 1024, 2048 and 3072 before SetData has to grow the copy.
	for (uint32_t slot = 0; slot < Renderer::FramesInFlight; ++slot)
		Replace(slot, 4 * size);
}

D3D12VertexBuffer::D3D12VertexBuffer(const void* data, uint32_t size) : m_Dynamic(false), m_Size(size)
{
	Replace(0, size);
	if (m_Mapped[0] && data)
		std::memcpy(m_Mapped[0], data, size);
	m_LastSize = size;
}

D3D12VertexBuffer::~D3D12VertexBuffer()
{
	std::vector<D3D12ResourceRef> resources;
	std::vector<D3D12MA::Allocation*> allocations;
	for (uint32_t slot = 0; slot < Renderer::FramesInFlight; ++slot)
		if (m_Buffers[slot] || m_Allocations[slot])
		{
			resources.push_back(std::move(m_Buffers[slot]));
			allocations.push_back(m_Allocations[slot]);
		}
	DeferRelease(std::move(resources), std::move(allocations));
}

// A new copy for the slot; the old one may still be read by recorded frames, so it goes to the
// deferred release.
bool D3D12VertexBuffer::Replace(uint32_t slot, uint32_t capacity)
{
	if (m_Buffers[slot] || m_Allocations[slot])
		DeferRelease({ std::move(m_Buffers[slot]) }, { m_Allocations[slot] });
	// The old allocation now belongs to the deferred job; with the pointer cleared, a failed
	// creation cannot lead to releasing it twice.
	m_Allocations[slot] = nullptr;
	m_Buffers[slot] = CreateUploadBuffer(std::max<uint32_t>(capacity, 16), &m_Mapped[slot], &m_Allocations[slot]);
	// A failed mapping records capacity 0, so the next non-empty dynamic write finds no room and
	// tries Replace again.
	m_Capacity[slot] = m_Mapped[slot] ? std::max<uint32_t>(capacity, 16) : 0;
	return m_Mapped[slot] != nullptr;
}

void D3D12VertexBuffer::SetData(const void* data, uint32_t size)
{
	if (!m_Dynamic)
	{
		// The frames in flight still read the old bytes: the new ones get a buffer of their own.
		if (!Replace(0, size))
		{
			ZV_CORE_ERROR("[D3D12] The vertex buffer is not mapped; the write of {0} bytes is refused", size);
			return;
		}
		std::memcpy(m_Mapped[0], data, size);
		m_LastOffset = 0;
		m_LastSize = size;
		return;
	}
	const uint32_t slot = Renderer::GetCurrentFrameIndex();
	// The first write after a slot change starts at the front again. This relies on the GPU having
	// finished the frame that last used the slot.
	if (slot != m_WriteFrame)
	{
		m_WriteOffset = 0;
		m_WriteFrame = slot;
	}
	// Rounds up to a multiple of 16: after a write of 20 bytes the next one starts at (20 + 15) &
	// ~15 = 32. The 64-bit sum cannot wrap before the capacity test.
	uint64_t offset = (uint64_t(m_WriteOffset) + 15) & ~uint64_t(15);
	if (offset + size > m_Capacity[slot])
	{
		// Wrapping to 0 would overwrite vertices this frame's earlier draws read; grow instead.
		if (!Replace(slot, std::max<uint32_t>(2 * m_Capacity[slot], size)))
		{
			ZV_CORE_ERROR("[D3D12] The vertex buffer is not mapped; the write of {0} bytes is refused", size);
			return;
		}
		// The new copy is empty, so the write starts at its front. Draws recorded earlier keep the
		// address of the old copy.
		offset = 0;
	}
	if (!WriteFits("vertex", m_Mapped[slot], offset, size, m_Capacity[slot]))
		return;
	std::memcpy(m_Mapped[slot] + offset, data, size);
	m_LastOffset = uint32_t(offset);
	m_WriteOffset = uint32_t(offset + size);
	m_LastSize = size;
}

D3D12_VERTEX_BUFFER_VIEW D3D12VertexBuffer::GetView() const
{
	// The view covers only the last write, so take it after SetData and before the next one.
	// m_LastOffset belongs to the slot last written, hence a dynamic buffer has to be written in
	// the frame that binds it.
	const D3D12ResourceRef& buffer = m_Buffers[Slot()];
	if (!buffer)
		return {};
	return { buffer->GetGPUVirtualAddress() + m_LastOffset, m_LastSize, m_Layout.Stride };
}

// ---- index buffers

D3D12IndexBuffer::D3D12IndexBuffer(const uint32_t* indices, uint32_t count) : m_Count(count)
{
	// Four bytes per index, computed in 64 bits so that a large count does not wrap; a count of 0
	// still creates a buffer.
	m_Buffer = CreateUploadBuffer(std::max<uint64_t>(uint64_t(count) * 4, 4), &m_Mapped, &m_Allocation);
	if (m_Mapped && indices)
		std::memcpy(m_Mapped, indices, size_t(count) * 4);
}

D3D12IndexBuffer::~D3D12IndexBuffer()
{
	DeferRelease({ std::move(m_Buffer) }, { m_Allocation });
}

D3D12_INDEX_BUFFER_VIEW D3D12IndexBuffer::GetView() const
{
	if (!m_Buffer)
		return {};
	return { m_Buffer->GetGPUVirtualAddress(), m_Count * 4, DXGI_FORMAT_R32_UINT };
}

// ---- uniform buffers

D3D12UniformBuffer::D3D12UniformBuffer(uint32_t size, uint32_t binding)
	: m_Size(size), m_AlignedSize((size + 255) & ~255u), m_Binding(binding)
{
	// Constant buffer views need sizes in multiples of 256, hence the rounding above: 100 becomes
	// 256 and 300 becomes 512. A size of 0 rounds to 0, so the minimum here takes over.
	for (uint32_t slot = 0; slot < Renderer::FramesInFlight; ++slot)
		m_Buffers[slot] = CreateUploadBuffer(std::max(m_AlignedSize, 256u), &m_Mapped[slot], &m_Allocations[slot]);
}

D3D12UniformBuffer::~D3D12UniformBuffer()
{
	std::vector<D3D12ResourceRef> resources;
	std::vector<D3D12MA::Allocation*> allocations;
	for (uint32_t slot = 0; slot < Renderer::FramesInFlight; ++slot)
	{
		resources.push_back(std::move(m_Buffers[slot]));
		allocations.push_back(m_Allocations[slot]);
	}
	DeferRelease(std::move(resources), std::move(allocations));
}

void D3D12UniformBuffer::SetData(const void* data, uint32_t size, uint32_t offset)
{
	// Only the current slot's copy changes, so a value needed in every frame must be set in every
	// frame. The write is checked against the rounded size.
	const uint32_t slot = Renderer::GetCurrentFrameIndex();
	if (WriteFits("uniform", m_Mapped[slot], offset, size, m_AlignedSize))
		std::memcpy(m_Mapped[slot] + offset, data, size);
}

D3D12_GPU_VIRTUAL_ADDRESS D3D12UniformBuffer::GetGPUAddress(uint32_t frameSlot) const
{
	return frameSlot < Renderer::FramesInFlight && m_Buffers[frameSlot] ? m_Buffers[frameSlot]->GetGPUVirtualAddress() : 0;
}

// ---- storage buffers

D3D12StorageBuffer::D3D12StorageBuffer(uint32_t size, uint32_t binding, bool) : m_Size(size), m_Binding(binding)
{
	// Without a context m_Buffer stays null and SetData returns early. A size of 0 still creates 4
	// bytes, but m_Size keeps 0, so a non-empty access is refused.
	if (D3D12Context* context = D3D12Context::Get())
		m_Buffer = context->CreateResource(D3D12_HEAP_TYPE_DEFAULT, BufferDesc(std::max(size, 4u), D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS),
			D3D12_RESOURCE_STATE_UNORDERED_ACCESS, nullptr, &m_Allocation);
}

D3D12StorageBuffer::~D3D12StorageBuffer()
{
	DeferRelease({ std::move(m_Buffer) }, { m_Allocation });
}

void D3D12StorageBuffer::SetData(const void* data, uint32_t size, uint32_t offset)
{
	D3D12Context* context = D3D12Context::Get();
	if (!context || !m_Buffer || size == 0)
		return;
	if (offset > m_Size || size > m_Size - offset)
	{
		ZV_CORE_ERROR("[D3D12] A write of {0} bytes at offset {1} passes the {2} bytes of the storage buffer; refused", size, offset, m_Size);
		return;
	}
	D3D12MA::Allocation* allocation = nullptr;
	uint8_t* mapped = nullptr;
	D3D12ResourceRef staging = CreateUploadBuffer(size, &mapped, &allocation);
	if (!mapped)
	{
		ZV_CORE_ERROR("[D3D12] The storage buffer's staging copy could not be mapped; the write of {0} bytes is refused", size);
		staging.Reset();
		if (allocation)
			allocation->Release();
		return;
	}
	std::memcpy(mapped, data, size);
	staging->Unmap(0, nullptr);
	ID3D12Resource* buffer = m_Buffer.Get();
	// Between calls the buffer rests in UNORDERED_ACCESS, and draws and dispatches expect it
	// there, so the copy is bracketed by two transitions.
	const bool ran = context->ImmediateSubmit([&](ID3D12GraphicsCommandList* list) {
		Transition(list, buffer, D3D12_RESOURCE_STATE_UNORDERED_ACCESS, D3D12_RESOURCE_STATE_COPY_DEST);
		list->CopyBufferRegion(buffer, offset, staging.Get(), 0, size);
		Transition(list, buffer, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
	});
	ReleaseStaging(std::move(staging), allocation, ran);
}

void D3D12StorageBuffer::GetData(void* out, uint32_t size, uint32_t offset)
{
	// Whatever cannot be read comes back as zeros, never as stale bytes.
	std::memset(out, 0, size);
	D3D12Context* context = D3D12Context::Get();
	if (!context || !m_Buffer || size == 0)
		return;
	if (offset > m_Size || size > m_Size - offset)
	{
		ZV_CORE_ERROR("[D3D12] A read of {0} bytes at offset {1} passes the {2} bytes of the storage buffer; refused", size, offset, m_Size);
		return;
	}
	D3D12MA::Allocation* allocation = nullptr;
	D3D12ResourceRef readback = context->CreateResource(D3D12_HEAP_TYPE_READBACK, BufferDesc(size), D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &allocation);
	if (!readback)
		return;
	ID3D12Resource* buffer = m_Buffer.Get();
	const bool ran = context->ImmediateSubmit([&](ID3D12GraphicsCommandList* list) {
		Transition(list, buffer, D3D12_RESOURCE_STATE_UNORDERED_ACCESS, D3D12_RESOURCE_STATE_COPY_SOURCE);
		list->CopyBufferRegion(readback.Get(), 0, buffer, offset, size);
		Transition(list, buffer, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
	});
	const D3D12_RANGE read{ 0, size };
	void* mapped = nullptr;
	// When the submission or the mapping failed, out keeps the zeros written at the start.
	if (ran && SUCCEEDED(D3D12_CHECK(readback->Map(0, &read, &mapped))))
	{
		std::memcpy(out, mapped, size);
		readback->Unmap(0, nullptr);
	}
	ReleaseStaging(std::move(readback), allocation, ran);
}

}
