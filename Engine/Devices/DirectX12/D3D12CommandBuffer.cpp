/*
 * Records draws and dispatches on the frame's D3D12 command list. Bind calls for uniform and
 * storage buffers, textures and views only gather pointers and descriptors by binding number; a
 * draw or dispatch turns them into root arguments and a fresh descriptor table, then clears them.
 * Pipelines, vertex and index buffers go to the list at once and stay bound. BeginRenderPass comes
 * before BindPipeline, because the pipeline variant depends on whether the current target has
 * depth. While no frame is begun, nothing is recorded.
 */
#include "Devices/DirectX12/D3D12CommandBuffer.h"

#include "Devices/DirectX12/D3D12Barrier.h"
#include "Devices/DirectX12/D3D12Buffer.h"
#include "Devices/DirectX12/D3D12Check.h"
#include "Devices/DirectX12/D3D12Context.h"
#include "Devices/DirectX12/D3D12Framebuffer.h"
#include "Devices/DirectX12/D3D12Pipeline.h"
#include "Devices/DirectX12/D3D12Texture.h"
#include "Renderer/Renderer.h"

#include <algorithm>

namespace Zelvane {

namespace {
	// Shared by all command buffers: ResetScissor uses the viewport size that any of them set
	// last, and 0 makes it use the context's size.
	uint32_t s_LastViewportWidth = 0;
	uint32_t s_LastViewportHeight = 0;

	// The frame's list, or null while no frame is begun (a closed list takes no commands).
	ID3D12GraphicsCommandList* FrameList()
	{
		D3D12Context* context = D3D12Context::Get();
		return context && context->IsFrameBegun() ? context->GetCommandList() : nullptr;
	}

	// Draws recorded earlier in the frame may still use the object.
	template<typename T>
	void DeferReleaseObject(Microsoft::WRL::ComPtr<T>& object)
	{
		if (object)
			Renderer::SubmitResourceFree([held = std::move(object)]() mutable { held.Reset(); });
	}

	// Copies the table's sources into a fresh range of the frame's region; a null range (the region
	// is full) gives a null GPU handle. Sources that are null views read the null view.
	template<typename SourceOf>
	D3D12_GPU_DESCRIPTOR_HANDLE WriteTable(D3D12Context& context, uint32_t size, const std::vector<D3D12Pipeline::TableEntry>& entries, SourceOf&& sourceOf)
	{
		D3D12DescriptorHeap& heap = context.GetSrvHeap();
		// Each call takes a new range, because the GPU reads descriptors when the list executes:
		// writing over an earlier draw's table would change what that draw samples.
		const D3D12DescriptorHeap::Range range = heap.AllocateFrameRange(Renderer::GetCurrentFrameIndex(), size);
		if (range.IsNull())
			return {};
		ID3D12Device* device = context.GetDevice();
		const SIZE_T increment = heap.GetDescriptorSize();
		const D3D12_CPU_DESCRIPTOR_HANDLE nullSrv = context.GetNullSrv();
		for (const D3D12Pipeline::TableEntry& entry : entries)
			for (uint32_t i = 0; i < entry.Count; ++i)
			{
				D3D12_CPU_DESCRIPTOR_HANDLE source = sourceOf(entry.Binding, i);
				if (source.ptr == 0)
					source = nullSrv;
				// Offset counts descriptors, not bytes. With an increment of 32, an entry at
				// offset 2 puts its element 1 at (2 + 1) * 32 = 96 bytes past the start of the
				// range.
				device->CopyDescriptorsSimple(1, { range.Cpu.ptr + (entry.Offset + i) * increment }, source, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
			}
		return range.Gpu;
	}
}

D3D12CommandBuffer::~D3D12CommandBuffer()
{
	DeferReleaseObject(m_IndirectSignature);
}

void D3D12CommandBuffer::ResetLastViewport()
{
	s_LastViewportWidth = 0;
	s_LastViewportHeight = 0;
}

void D3D12CommandBuffer::BeginRenderPass(const Ref<RenderPass>& renderPass)
{
	ID3D12GraphicsCommandList* list = FrameList();
	if (!renderPass || !list)
		return;
	const RenderPassSpecification& specification = renderPass->GetSpecification();
	D3D12Context& context = *D3D12Context::Get();
	m_CurrentFramebuffer = static_cast<D3D12Framebuffer*>(specification.TargetFramebuffer.Raw());
	if (!m_CurrentFramebuffer)
	{
		// The back buffer has no depth view: ClearDepthAttachment has nothing to clear.
		const D3D12_CPU_DESCRIPTOR_HANDLE rtv = context.GetCurrentBackBufferRTV();
		list->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
		if (specification.ClearColorAttachments)
		{
			const float color[4] = { specification.ClearColor.r, specification.ClearColor.g, specification.ClearColor.b, specification.ClearColor.a };
			list->ClearRenderTargetView(rtv, color, 0, nullptr);
		}
		SetViewport(0, 0, context.GetWidth(), context.GetHeight());
		return;
	}

	D3D12Framebuffer& framebuffer = *m_CurrentFramebuffer;
	// The attachments must be render targets before they are bound or cleared; EndRenderPass makes
	// the opposite transition.
	framebuffer.TransitionToRenderTarget(list);
	const auto& attachments = framebuffer.GetColorAttachments();
	D3D12_CPU_DESCRIPTOR_HANDLE targets[D3D12_SIMULTANEOUS_RENDER_TARGET_COUNT];
	const UINT count = UINT(std::min<size_t>(attachments.size(), D3D12_SIMULTANEOUS_RENDER_TARGET_COUNT));
	for (UINT i = 0; i < count; ++i)
		targets[i] = framebuffer.GetRTV(i);
	const bool hasDepth = framebuffer.HasDepthAttachment();
	const D3D12_CPU_DESCRIPTOR_HANDLE depth = hasDepth ? framebuffer.GetDSV() : D3D12_CPU_DESCRIPTOR_HANDLE{};
	// Without colour attachments the array is never filled, so null is passed for a depth-only
	// pass. FALSE says that the handles are listed one by one, not taken from one contiguous heap
	// range.
	list->OMSetRenderTargets(count, count ? targets : nullptr, FALSE, hasDepth ? &depth : nullptr);
	// An attachment without a colour of its own takes the shared one: with two entries and three
	// attachments, 0 and 1 use theirs and 2 uses ClearColor.
	if (specification.ClearColorAttachments)
		for (UINT j = 0; j < count; ++j)
		{
			// Entity ids clear to -1, "no entity".
			glm::vec4 clear = j < specification.AttachmentClearColors.size() ? specification.AttachmentClearColors[j] : specification.ClearColor;
			if (attachments[j].Format == FramebufferTextureFormat::RED_INTEGER)
				clear = glm::vec4(-1.0f);
			const float color[4] = { clear.r, clear.g, clear.b, clear.a };
			list->ClearRenderTargetView(targets[j], color, 0, nullptr);
		}
	if (specification.ClearDepthAttachment && hasDepth)
		list->ClearDepthStencilView(depth, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
	SetViewport(0, 0, framebuffer.GetSpecification().Width, framebuffer.GetSpecification().Height);
}

void D3D12CommandBuffer::EndRenderPass()
{
	ID3D12GraphicsCommandList* list = FrameList();
	// Makes the attachments readable by shaders, so later passes can sample them. After a back
	// buffer pass the pointer is null and nothing is transitioned here.
	if (m_CurrentFramebuffer && list)
		m_CurrentFramebuffer->TransitionToShaderResource(list);
	m_CurrentFramebuffer = nullptr;
}

void D3D12CommandBuffer::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
	// Stored before the list check, so ResetScissor knows the size even if this was called with no
	// frame begun.
	m_ViewportWidth = width;
	m_ViewportHeight = height;
	s_LastViewportWidth = width;
	s_LastViewportHeight = height;
	ID3D12GraphicsCommandList* list = FrameList();
	if (!list)
		return;
	const D3D12_VIEWPORT viewport{ float(x), float(y), float(width), float(height), 0.0f, 1.0f };
	list->RSSetViewports(1, &viewport);
	// D3D12 always applies the scissor, so a new viewport would otherwise stay clipped to the
	// previous rectangle. The rectangle holds edges, not a size: x 10 and width 100 give right
	// 110.
	const D3D12_RECT scissor{ LONG(x), LONG(y), LONG(x + width), LONG(y + height) };
	list->RSSetScissorRects(1, &scissor);
}

void D3D12CommandBuffer::SetScissor(int x, int y, uint32_t width, uint32_t height)
{
	// Rows count from the top of the target, as the rectangle is given.
	if (ID3D12GraphicsCommandList* list = FrameList())
	{
		// x and y may be negative, so the sums are taken in signed 64-bit arithmetic: x -20 with
		// width 100 gives left -20 and right 80.
		const D3D12_RECT scissor{ LONG(x), LONG(y), LONG(x + int64_t(width)), LONG(y + int64_t(height)) };
		list->RSSetScissorRects(1, &scissor);
	}
}

void D3D12CommandBuffer::ResetScissor()
{
	ID3D12GraphicsCommandList* list = FrameList();
	if (!list)
		return;
	const D3D12Context& context = *D3D12Context::Get();
	const uint32_t width = s_LastViewportWidth ? s_LastViewportWidth : context.GetWidth();
	const uint32_t height = s_LastViewportHeight ? s_LastViewportHeight : context.GetHeight();
	const D3D12_RECT scissor{ 0, 0, LONG(width), LONG(height) };
	list->RSSetScissorRects(1, &scissor);
}

void D3D12CommandBuffer::BindPipeline(const Ref<Pipeline>& pipeline)
{
	ID3D12GraphicsCommandList* list = FrameList();
	if (!pipeline || !list)
		return;
	// A pipeline without a state is remembered too, so that FlushGraphicsBindings finds it and
	// refuses the draw; otherwise the draw would run with the pipeline bound before.
	m_CurrentPipeline = static_cast<D3D12Pipeline*>(pipeline.Raw());
	// A refused pipeline has nothing to bind; its draws are skipped.
	if (!m_CurrentPipeline->GetPipelineState())
		return;
	// The root signature goes first: changing it drops the root arguments set so far, the sampler
	// table included. Samplers are set once here, while the other arguments are written for each
	// draw.
	list->SetGraphicsRootSignature(m_CurrentPipeline->GetRootSignature());
	// The back buffer (no framebuffer) has no depth view either.
	list->SetPipelineState(m_CurrentPipeline->GetPipelineStateFor(m_CurrentFramebuffer && m_CurrentFramebuffer->HasDepthAttachment()));
	list->IASetPrimitiveTopology(m_CurrentPipeline->GetTopology());
	if (m_CurrentPipeline->GetSamplerTableIndex() >= 0)
		list->SetGraphicsRootDescriptorTable(UINT(m_CurrentPipeline->GetSamplerTableIndex()), D3D12Context::Get()->GetSamplerHeapGpuStart());
}

void D3D12CommandBuffer::BindVertexBuffer(const Ref<VertexBuffer>& buffer)
{
	ID3D12GraphicsCommandList* list = FrameList();
	if (!buffer || !list)
		return;
	// The view is taken now, so for a dynamic buffer it covers the write made last before this
	// call; a later SetData needs another bind.
	const D3D12_VERTEX_BUFFER_VIEW view = static_cast<const D3D12VertexBuffer*>(buffer.Raw())->GetView();
	list->IASetVertexBuffers(0, 1, &view);
}

void D3D12CommandBuffer::BindIndexBuffer(const Ref<IndexBuffer>& buffer)
{
	ID3D12GraphicsCommandList* list = FrameList();
	if (!buffer || !list)
		return;
	const D3D12_INDEX_BUFFER_VIEW view = static_cast<const D3D12IndexBuffer*>(buffer.Raw())->GetView();
	list->IASetIndexBuffer(&view);
	m_IndexCount = buffer->GetCount();
}

void D3D12CommandBuffer::BindUniformBuffer(const Ref<UniformBuffer>& buffer, uint32_t binding)
{
	// Only a raw pointer is kept, so the buffer must stay alive until the draw or dispatch that
	// consumes the binding.
	if (buffer)
		m_UniformBuffers.Set(binding, static_cast<D3D12UniformBuffer*>(buffer.Raw()));
}

void D3D12CommandBuffer::BindTexture(const Ref<Texture2D>& texture, uint32_t binding, uint32_t arrayIndex)
{
	if (!texture)
		return;
	bool added;
	std::vector<D3D12Texture2D*>& elements = m_Textures.Slot(binding, added);
	if (added)
		elements.clear();
	// The elements of one binding are gathered over several calls. Array index 3 on an empty
	// vector makes four elements with 0 to 2 null, and the table lookup falls back for those.
	if (elements.size() <= arrayIndex)
		elements.resize(size_t(arrayIndex) + 1, nullptr);
	elements[arrayIndex] = static_cast<D3D12Texture2D*>(texture.Raw());
}

void D3D12CommandBuffer::BindFramebufferDepth(const Ref<Framebuffer>& framebuffer, uint32_t binding, uint32_t)
{
	const auto* ours = static_cast<const D3D12Framebuffer*>(framebuffer.Raw());
	// The descriptor handle is copied, not the framebuffer. A null framebuffer, or one without
	// depth, leaves the binding as it was.
	if (ours && ours->HasDepthAttachment())
		m_ViewDescriptors.Set(binding, ours->GetDepthAttachment().StagingSrv);
}

void D3D12CommandBuffer::BindTextureCube(const Ref<TextureCube>& cube, uint32_t binding, uint32_t)
{
	if (cube)
		m_ViewDescriptors.Set(binding, static_cast<const D3D12TextureCube*>(cube.Raw())->GetStagingSrv());
}

void D3D12CommandBuffer::BindFramebufferColor(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex, uint32_t binding)
{
	const auto* ours = static_cast<const D3D12Framebuffer*>(framebuffer.Raw());
	if (ours && attachmentIndex < ours->GetColorAttachments().size())
		m_ViewDescriptors.Set(binding, ours->GetColorAttachments()[attachmentIndex].StagingSrv);
}

bool D3D12CommandBuffer::FlushGraphicsBindings(ID3D12GraphicsCommandList* list)
{
	if (!m_CurrentPipeline)
		return true;
	if (!m_CurrentPipeline->GetPipelineState())
		return false;
	D3D12Context& context = *D3D12Context::Get();
	const uint32_t frame = Renderer::GetCurrentFrameIndex();
	ID3D12Resource* dummy = context.GetDummyConstantBuffer();
	const D3D12_GPU_VIRTUAL_ADDRESS dummyAddress = dummy ? dummy->GetGPUVirtualAddress() : 0;
	// A uniform parameter with nothing gathered gets the dummy buffer's address, so the shader
	// does not read through a root argument left over or never set.
	for (const D3D12Pipeline::RootParam& param : m_CurrentPipeline->GetUniformBufferRootParams())
	{
		D3D12UniformBuffer** buffer = m_UniformBuffers.Find(param.Binding);
		list->SetGraphicsRootConstantBufferView(param.Index, buffer ? (*buffer)->GetGPUAddress(frame) : dummyAddress);
	}
	for (const D3D12Pipeline::RootParam& param : m_CurrentPipeline->GetStorageBufferRootParams())
		if (D3D12StorageBuffer** buffer = m_StorageBuffers.Find(param.Binding))
			list->SetGraphicsRootUnorderedAccessView(param.Index, (*buffer)->GetGPUAddress());

	const int32_t tableIndex = m_CurrentPipeline->GetTextureTableIndex();
	const uint32_t tableSize = m_CurrentPipeline->GetTextureTableSize();
	if (tableIndex < 0 || tableSize == 0)
		return true;
	const D3D12_GPU_DESCRIPTOR_HANDLE table = WriteTable(context, tableSize, m_CurrentPipeline->GetTextureTableEntries(), [this](uint32_t binding, uint32_t i) {
		// A gathered texture wins; element 0 falls back to a gathered attachment or cube view.
		if (const std::vector<D3D12Texture2D*>* elements = m_Textures.Find(binding); elements && i < elements->size() && (*elements)[i])
			return (*elements)[i]->GetStagingSrv();
		if (const D3D12_CPU_DESCRIPTOR_HANDLE* view = m_ViewDescriptors.Find(binding); view && i == 0)
			return *view;
		return D3D12_CPU_DESCRIPTOR_HANDLE{};
	});
	// The frame's descriptor region is full; the draw is dropped, since its texture table could
	// not be written.
	if (table.ptr == 0)
		return false;
	list->SetGraphicsRootDescriptorTable(UINT(tableIndex), table);
	return true;
}

void D3D12CommandBuffer::ClearBindings()
{
	// Bindings last for one draw or dispatch, so callers gather their resources again before the
	// next. The pipeline, vertex buffer and index buffer are not touched.
	m_UniformBuffers.Clear();
	m_Textures.Clear();
	m_ViewDescriptors.Clear();
	m_StorageBuffers.Clear();
}

void D3D12CommandBuffer::DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int vertexOffset)
{
	DrawIndexedInstanced(indexCount, 1, firstIndex, vertexOffset);
}

void D3D12CommandBuffer::DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, int vertexOffset)
{
	ID3D12GraphicsCommandList* list = FrameList();
	// An index count of 0 means the whole index buffer bound last: with 36 indices in it, 36 are
	// drawn.
	if (list && FlushGraphicsBindings(list))
		list->DrawIndexedInstanced(indexCount ? indexCount : m_IndexCount, instanceCount, firstIndex, vertexOffset, 0);
	ClearBindings();
}

void D3D12CommandBuffer::DrawIndexedIndirect(const Ref<StorageBuffer>& args, uint32_t offset, uint32_t drawCount, uint32_t stride)
{
	ID3D12GraphicsCommandList* list = FrameList();
	ID3D12Resource* arguments = args ? static_cast<D3D12StorageBuffer*>(args.Raw())->GetResource() : nullptr;
	if (!list || !arguments)
		return;
	if (!FlushGraphicsBindings(list))
		return ClearBindings();
	// The signature fixes the byte distance between commands, so it is kept while stride repeats
	// and rebuilt when it changes. A failed creation leaves it null, so the next call tries again.
	if (!m_IndirectSignature || stride != m_IndirectStride)
	{
		DeferReleaseObject(m_IndirectSignature);
		D3D12_INDIRECT_ARGUMENT_DESC argument{};
		argument.Type = D3D12_INDIRECT_ARGUMENT_TYPE_DRAW_INDEXED;
		const D3D12_COMMAND_SIGNATURE_DESC desc{ stride, 1, &argument, 0 };
		D3D12_CHECK(D3D12Context::Get()->GetDevice()->CreateCommandSignature(&desc, nullptr, IID_ID3D12CommandSignature, &m_IndirectSignature));
		m_IndirectStride = stride;
	}
	if (m_IndirectSignature)
	{
		// ExecuteIndirect needs its arguments in INDIRECT_ARGUMENT. The transition also makes
		// earlier compute writes to them visible, and the one after the draw restores the state in
		// which storage buffers rest.
		const D3D12_RESOURCE_BARRIER toArguments = TransitionBarrier(arguments, D3D12_RESOURCE_STATE_UNORDERED_ACCESS, D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT);
		list->ResourceBarrier(1, &toArguments);
		// Command n is read at offset + n * stride: offset 0, stride 20 and drawCount 3 read at
		// bytes 0, 20 and 40. Without a count buffer, drawCount is the exact number of commands.
		list->ExecuteIndirect(m_IndirectSignature.Get(), drawCount, arguments, offset, nullptr, 0);
		const D3D12_RESOURCE_BARRIER back = TransitionBarrier(arguments, D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
		list->ResourceBarrier(1, &back);
	}
	ClearBindings();
}

void D3D12CommandBuffer::DrawLines(uint32_t vertexCount)
{
	// Whether vertices form lines is decided by the topology BindPipeline set, not by this call.
	Draw(vertexCount);
}

void D3D12CommandBuffer::Draw(uint32_t vertexCount)
{
	ID3D12GraphicsCommandList* list = FrameList();
	if (list && FlushGraphicsBindings(list))
		list->DrawInstanced(vertexCount, 1, 0, 0);
	ClearBindings();
}

void D3D12CommandBuffer::BindComputePipeline(const Ref<ComputePipeline>& pipeline)
{
	ID3D12GraphicsCommandList* list = FrameList();
	auto* ours = dynamic_cast<D3D12ComputePipeline*>(pipeline.Raw());
	if (!ours || !list)
		return;
	m_CurrentComputePipeline = ours;
	list->SetComputeRootSignature(ours->RootSignature.Get());
	// A list holds one pipeline state for graphics and compute together, so this replaces the
	// graphics one; call BindPipeline again before the next draw.
	list->SetPipelineState(ours->PipelineState.Get());
	if (ours->SamplerTableIndex >= 0)
		list->SetComputeRootDescriptorTable(UINT(ours->SamplerTableIndex), D3D12Context::Get()->GetSamplerHeapGpuStart());
}

void D3D12CommandBuffer::BindStorageBuffer(const Ref<StorageBuffer>& buffer, uint32_t binding)
{
	if (buffer)
		m_StorageBuffers.Set(binding, static_cast<D3D12StorageBuffer*>(buffer.Raw()));
}

void D3D12CommandBuffer::BindFramebufferDepthCompute(const Ref<Framebuffer>& framebuffer, uint32_t binding)
{
	BindFramebufferDepth(framebuffer, binding, 0);
}

void D3D12CommandBuffer::BindTextureCubeCompute(const Ref<TextureCube>& cube, uint32_t binding)
{
	BindTextureCube(cube, binding, 0);
}

void D3D12CommandBuffer::Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ)
{
	ID3D12GraphicsCommandList* list = FrameList();
	const D3D12ComputePipeline* pipeline = m_CurrentComputePipeline;
	if (!list || !pipeline)
		return;
	const uint32_t frame = Renderer::GetCurrentFrameIndex();
	// Finds the root parameter index for a binding number, or -1 when the pipeline has no such
	// parameter; those bindings are skipped.
	auto rootIndex = [](const std::vector<D3D12Pipeline::RootParam>& params, uint32_t binding) {
		for (const D3D12Pipeline::RootParam& param : params)
			if (param.Binding == binding)
				return int32_t(param.Index);
		return -1;
	};
	// Only what was gathered: compute binds no dummy buffer for the rest.
	for (size_t k = 0; k < m_UniformBuffers.Size(); ++k)
		if (const int32_t index = rootIndex(pipeline->UniformBufferRootParams, m_UniformBuffers[k].first); index >= 0)
			list->SetComputeRootConstantBufferView(UINT(index), m_UniformBuffers[k].second->GetGPUAddress(frame));
	for (size_t k = 0; k < m_StorageBuffers.Size(); ++k)
		if (const int32_t index = rootIndex(pipeline->StorageBufferRootParams, m_StorageBuffers[k].first); index >= 0)
			list->SetComputeRootUnorderedAccessView(UINT(index), m_StorageBuffers[k].second->GetGPUAddress());
	if (pipeline->TextureTableIndex >= 0 && pipeline->TextureTableSize > 0)
	{
		// Compute reads attachment and cube views only, not gathered textures.
		const D3D12_GPU_DESCRIPTOR_HANDLE table = WriteTable(*D3D12Context::Get(), pipeline->TextureTableSize, pipeline->TextureTableEntries, [this](uint32_t binding, uint32_t i) {
			const D3D12_CPU_DESCRIPTOR_HANDLE* view = m_ViewDescriptors.Find(binding);
			return view && i == 0 ? *view : D3D12_CPU_DESCRIPTOR_HANDLE{};
		});
		if (table.ptr == 0)
			return ClearBindings();
		list->SetComputeRootDescriptorTable(UINT(pipeline->TextureTableIndex), table);
	}
	list->Dispatch(groupsX, groupsY, groupsZ);
	ClearBindings();
}

void D3D12CommandBuffer::ComputeBarrier()
{
	if (ID3D12GraphicsCommandList* list = FrameList())
	{
		D3D12_RESOURCE_BARRIER barrier{ D3D12_RESOURCE_BARRIER_TYPE_UAV, D3D12_RESOURCE_BARRIER_FLAG_NONE };
		// A null resource makes the barrier cover all unordered access, so later work sees what
		// earlier dispatches wrote, whichever buffer they used.
		barrier.UAV.pResource = nullptr;
		list->ResourceBarrier(1, &barrier);
	}
}

}
