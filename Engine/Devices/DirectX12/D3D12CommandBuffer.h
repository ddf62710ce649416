#pragma once

#include "D3D12StandIn/D3D12.h"
#include "Renderer/CommandBuffer.h"

#include <wrl/client.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Zelvane {

class D3D12ComputePipeline;
class D3D12Framebuffer;
class D3D12Pipeline;
class D3D12StorageBuffer;
class D3D12Texture2D;
class D3D12UniformBuffer;

// Bindings gathered for one draw, keyed by binding number. A draw binds a few dozen at most, so a
// linear search beats hashing; Clear keeps every entry's storage for the next draw.
template<typename T>
class D3D12BindingMap
{
public:
	T* Find(uint32_t binding)
	{
		for (size_t i = 0; i < m_Count; ++i)
			if (m_Entries[i].first == binding)
				return &m_Entries[i].second;
		return nullptr;
	}
	// The entry of the binding; added tells a new entry, whose storage may hold an earlier draw's value.
	T& Slot(uint32_t binding, bool& added)
	{
		added = false;
		if (T* found = Find(binding))
			return *found;
		added = true;
		if (m_Count == m_Entries.size())
			m_Entries.emplace_back();
		m_Entries[m_Count].first = binding;
		return m_Entries[m_Count++].second;
	}
	void Set(uint32_t binding, const T& value)
	{
		bool added;
		Slot(binding, added) = value;
	}
	void Clear() { m_Count = 0; }
	size_t Size() const { return m_Count; }
	const std::pair<uint32_t, T>& operator[](size_t i) const { return m_Entries[i]; }

private:
	std::vector<std::pair<uint32_t, T>> m_Entries;
	size_t m_Count = 0;
};

// Records into the context's frame command list (nothing while no frame is begun). Pipeline,
// buffers, viewport and scissor go to the list at once; resource bindings are gathered and written
// at each draw or dispatch as root descriptors and one fresh descriptor table in the frame's region.
// Nothing given to it is kept alive: the caller keeps it until the frame has run.
class D3D12CommandBuffer : public CommandBuffer
{
public:
	D3D12CommandBuffer() = default;
	~D3D12CommandBuffer() override;

#define ZV_COMMAND_BUFFER_OPERATION(Name, Parameters, Arguments) void Name Parameters override;
#include "Renderer/CommandBufferOperations.inc"
#undef ZV_COMMAND_BUFFER_OPERATION

	// The size of the last SetViewport of any Direct3D 12 command buffer is process-wide; a new
	// run (or test) starts from none.
	static void ResetLastViewport();

private:
	// False when the draw cannot have its pipeline or descriptor table; it is then skipped.
	bool FlushGraphicsBindings(ID3D12GraphicsCommandList* list);
	void ClearBindings();

	D3D12Pipeline* m_CurrentPipeline = nullptr;
	D3D12ComputePipeline* m_CurrentComputePipeline = nullptr;
	D3D12Framebuffer* m_CurrentFramebuffer = nullptr;
	uint32_t m_IndexCount = 0;
	uint32_t m_ViewportWidth = 0;
	uint32_t m_ViewportHeight = 0;
	D3D12BindingMap<D3D12UniformBuffer*> m_UniformBuffers;
	D3D12BindingMap<std::vector<D3D12Texture2D*>> m_Textures;
	D3D12BindingMap<D3D12_CPU_DESCRIPTOR_HANDLE> m_ViewDescriptors;
	D3D12BindingMap<D3D12StorageBuffer*> m_StorageBuffers;
	Microsoft::WRL::ComPtr<ID3D12CommandSignature> m_IndirectSignature;
	uint32_t m_IndirectStride = 0;
};

}
