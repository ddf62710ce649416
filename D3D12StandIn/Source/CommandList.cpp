/*
 * Records command-list calls as closures and has the GPU thread run them later, checking Direct3D
 * 12's rules at both ends. Arguments and list state are checked while recording; resource states,
 * released resources and rewritten memory are checked when the closures run, because they depend
 * on the work before them. Reset ties a list to an allocator and opens a fresh Recording, Close
 * ends it, and ExecuteCommandLists submits it. Copies and clears change the resources' bytes,
 * while a draw freezes its bindings into a DrawPlan that is checked and logged as a DrawRecord,
 * with no pixels produced.
 */
#include "CommandList.h"

#include "Formats.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace Zelvane::D3D12StandIn {

namespace {

// Resources promoted out of COMMON during the submission the GPU thread is running.
thread_local std::vector<std::pair<Resource*, uint32_t>> t_Promoted;

// Either bit satisfies RequireState, so a texture left in only the pixel-shader or only the
// non-pixel-shader state passes as readable by shaders.
constexpr D3D12_RESOURCE_STATES ShaderRead = D3D12_RESOURCE_STATES(D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE | D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);

// FNV-1a over 8-byte words: constant buffers are hashed whole, up to 64 KB per draw.
uint64_t Hash(const uint8_t* bytes, size_t size)
{
	// Whole words are folded in first and the remaining bytes one at a time: 20 bytes take two
	// word steps and four byte steps. The result therefore differs from bytewise FNV-1a and may
	// only be compared with other results of this function.
	uint64_t hash = 1469598103934665603ull;
	size_t i = 0;
	for (; i + 8 <= size; i += 8)
	{
		// Copied out with memcpy because the span may start at an address that is not aligned for
		// a 64-bit read.
		uint64_t word;
		std::memcpy(&word, bytes + i, 8);
		hash = (hash ^ word) * 1099511628211ull;
	}
	for (; i < size; ++i)
		hash = (hash ^ bytes[i]) * 1099511628211ull;
	return hash;
}

// The most a shader reads through one constant-buffer view.
constexpr uint64_t ConstantBufferReach = 65536;

// Upload memory a draw reads, hashed when recorded and again when the draw runs.
struct UploadSpan
{
	// Holds an id and not a pointer, so that the run side looks the resource up again and can tell
	// when it is gone.
	uint64_t ResourceId;
	uint64_t Offset, Size, Hash;
};

// A draw's copy of the list state, owned by the recorded closure, so later calls on the list do
// not change it. The pipeline and signature are plain pointers, kept alive by the references the
// Recording took when they were set. RecordDraw fills the members by position in one braced list,
// so a member added or moved here must be matched there.
struct DrawPlan
{
	DrawRecord::Kind Type;
	PipelineState* Pipeline;
	RootSignature* Signature;
	std::vector<RootArgument> Arguments;
	std::vector<TargetView> Targets;
	bool HasDepth;
	TargetView Depth;
	std::vector<D3D12_VERTEX_BUFFER_VIEW> VertexBuffers;
	D3D12_INDEX_BUFFER_VIEW IndexBuffer;
	uint64_t ViewHeapGpu, SamplerHeapGpu;
	UINT Count, Instances, Start;
	INT BaseVertex;
	D3D_PRIMITIVE_TOPOLOGY Topology;
	std::vector<UploadSpan> Uploads;
	// Per root parameter, the descriptors of its table as they were when the draw was recorded.
	std::vector<std::vector<Descriptor>> Tables;
	D3D12_VIEWPORT Viewport{};
	D3D12_RECT Scissor{};
	// ExecuteIndirect: Count commands read from this buffer.
	uint64_t IndirectId = 0;
	uint64_t IndirectOffset = 0;
	UINT IndirectStride = 0;
};

// The five values of D3D12_DRAW_INDEXED_ARGUMENTS.
constexpr uint64_t DrawIndexedArgumentBytes = 20;

// Decides whether a resource in COMMON may change state without a barrier. Buffers may go to
// whichever state is asked for; a texture may only if every accepted bit is a shader read or a
// copy, so one needed as a render target or for depth writes must have had a barrier.
bool Promotable(const Resource* resource, D3D12_RESOURCE_STATES accepted)
{
	if (resource->Desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
		return true;
	const auto textureReads = D3D12_RESOURCE_STATES(ShaderRead | D3D12_RESOURCE_STATE_COPY_SOURCE | D3D12_RESOURCE_STATE_COPY_DEST);
	return (accepted & ~textureReads) == 0;
}

D3D12_RESOURCE_STATES FirstBit(D3D12_RESOURCE_STATES states)
{
	// Keeps the lowest set bit, since x & -x clears the others. ShaderRead is 0x40 | 0x80 = 0xC0,
	// which gives 0x40, the non-pixel-shader state.
	return D3D12_RESOURCE_STATES(states & -int(states));
}

} // namespace

// Checks on the GPU thread that a subresource is in one of the accepted states, promoting it out
// of COMMON where that is allowed. One shared bit is enough, so a caller can accept several states
// at once, as the depth target does with write or read. False means that the error is already
// posted; copies and clears then leave the data alone.
bool RequireState(Device* device, Resource* resource, uint32_t subresource, D3D12_RESOURCE_STATES accepted, const char* use)
{
	D3D12_RESOURCE_STATES& state = resource->States[subresource];
	if (state & accepted)
		return true;
	// COMMON is 0 and so never shares a bit with the accepted states; it gets here even when
	// promotion is allowed. Resources in upload and read-back heaps are not promoted.
	if (state == D3D12_RESOURCE_STATE_COMMON && resource->HeapType == D3D12_HEAP_TYPE_DEFAULT && Promotable(resource, accepted))
	{
		state = FirstBit(accepted);
		resource->Promoted[subresource] = 1;
		// The reference keeps the resource alive until DecayPromotedStates has visited this entry
		// and dropped it.
		resource->Retain();
		t_Promoted.emplace_back(resource, subresource);
		return true;
	}
	device->Error(fmt::format("RESOURCE_STATE_MISMATCH: {} subresource {} is in state 0x{:x} where {} needs 0x{:x}",
		resource->Label(), subresource, uint32_t(state), use, uint32_t(accepted)));
	return false;
}

// Returns promoted resources to COMMON after a recording has run; ExecuteCommandLists calls it
// once per recording, so a promotion does not carry over from one list to the next. A subresource
// can be listed twice, when a barrier took it back to COMMON and it was promoted again; the first
// visit clears the flag and the second only drops its reference.
void DecayPromotedStates()
{
	for (auto [resource, subresource] : t_Promoted)
	{
		// A promoted texture decays only from a read-only state. COPY_SOURCE is part of
		// GENERIC_READ and decays, but COPY_DEST is not, so a texture promoted for a copy into it
		// stays in COPY_DEST until a barrier moves it. Buffers decay from either.
		const bool readOnly = (resource->States[subresource] & ~D3D12_RESOURCE_STATE_GENERIC_READ) == 0;
		if (resource->Promoted[subresource] && (resource->Desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER || readOnly))
			resource->States[subresource] = D3D12_RESOURCE_STATE_COMMON;
		resource->Promoted[subresource] = 0;
		resource->Drop();
	}
	t_Promoted.clear();
}

// ---- list life

CommandList::CommandList(Device* device, D3D12_COMMAND_LIST_TYPE type, CommandAllocator* allocator, ID3D12PipelineState* initial)
	: Child(device, "command list"), m_Type(type)
{
	// Creation goes through the same path as a later Reset, so a new list starts out open and
	// recording.
	Reset(allocator, initial);
}

CommandList::~CommandList()
{
	// Only an open list may clear the flag. After Close the allocator can already be recording for
	// another list, and clearing it then would let a third list in.
	if (m_Open && m_Allocator)
		m_Allocator->Recording = false;
	if (m_Allocator)
		m_Allocator->Drop();
}

// Checks everything before changing anything, so a refused Reset leaves the list with its previous
// allocator and recording. A list may be Reset while its last recording still waits on the GPU; it
// is the allocator that must not be reset that early, which CommandAllocator::Reset checks.
HRESULT CommandList::Reset(ID3D12CommandAllocator* allocator, ID3D12PipelineState* initial)
{
	if (HRESULT hr = Injected("ID3D12GraphicsCommandList::Reset"); FAILED(hr))
		return hr;
	auto* ours = static_cast<CommandAllocator*>(allocator);
	if (m_Open && m_Recording)
	{
		m_Device->Error("COMMAND_LIST_OPEN: Reset of a list that is still recording; Close it first");
		return E_FAIL;
	}
	if (!ours)
	{
		m_Device->Error("Reset: no command allocator");
		return E_INVALIDARG;
	}
	if (ours->Recording)
	{
		m_Device->Error("COMMAND_ALLOCATOR_IN_USE: Reset with an allocator another list is recording into");
		return E_INVALIDARG;
	}
	if (ours->Type != m_Type)
	{
		m_Device->Error("Reset: the allocator is of another list type");
		return E_INVALIDARG;
	}
	if (m_Allocator)
		m_Allocator->Drop();
	m_Allocator = ours;
	m_Allocator->Retain();
	m_Allocator->Recording = true;
	m_Open = true;
	// A new object instead of a cleared one, because the queue may still share the previous
	// recording and run its commands.
	m_Recording = std::make_shared<Recording>();
	m_Recording->Keep(ours);
	m_Recording->Allocator = ours;
	// The order matters: SetPipelineState needs the list open and a recording to keep the pipeline
	// in, and ResetState would wipe a pipeline that was set before it.
	ResetState();
	if (initial)
		SetPipelineState(initial);
	return S_OK;
}

HRESULT CommandList::Close()
{
	// A failed Close still ends recording, as on a real device: only Reset opens the list again.
	if (HRESULT hr = Injected("ID3D12GraphicsCommandList::Close"); FAILED(hr))
	{
		if (m_Open)
		{
			m_Open = false;
			m_Allocator->Recording = false;
		}
		return hr;
	}
	if (!m_Open)
	{
		m_Device->Error("COMMAND_LIST_CLOSED: Close of a list that is not recording");
		return E_FAIL;
	}
	// The recording itself stays in place, so the closed list can be executed, more than once if
	// wanted, until Reset replaces it.
	m_Open = false;
	m_Allocator->Recording = false;
	return S_OK;
}

// Brings the bindings back to those of a fresh list, for both Reset and ClearState; commands
// already recorded are untouched. The stored depth view, viewport and scissor rectangle keep old
// values, which is harmless only while they are read behind m_HasDepth, m_Viewport and m_Scissor.
void CommandList::ResetState()
{
	m_Pipeline = nullptr;
	m_Graphics = {};
	m_Compute = {};
	m_ViewHeap = m_SamplerHeap = nullptr;
	m_Targets.clear();
	m_HasDepth = false;
	std::fill(std::begin(m_VertexBuffers), std::end(m_VertexBuffers), D3D12_VERTEX_BUFFER_VIEW{});
	m_IndexBuffer = {};
	m_Topology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
	m_Viewport = m_Scissor = false;
}

void CommandList::ClearState(ID3D12PipelineState* pso)
{
	if (!Recordable("ClearState"))
		return;
	ResetState();
	if (pso)
		SetPipelineState(pso);
}

// The gate at the head of the recording calls: on a closed list it posts an error naming the call,
// and the caller then returns without effect. Past it, m_Recording can be used.
bool CommandList::Recordable(const char* call)
{
	if (m_Open)
		return true;
	m_Device->Error(fmt::format("COMMAND_LIST_CLOSED: {} on a closed list", call));
	return false;
}

void CommandList::Unsupported(const char* call)
{
	m_Device->Unsupported(call);
}

Resource* CommandList::Keep(ID3D12Resource* resource, const char* call)
{
	if (!resource)
	{
		m_Device->Error(fmt::format("{}: no resource", call));
		return nullptr;
	}
	auto* ours = static_cast<Resource*>(resource);
	m_Recording->Keep(ours);
	return ours;
}

// ---- state

void CommandList::SetPipelineState(ID3D12PipelineState* pso)
{
	if (!Recordable("SetPipelineState"))
		return;
	m_Pipeline = static_cast<PipelineState*>(pso);
	if (m_Pipeline)
		m_Recording->Keep(m_Pipeline);
}

void CommandList::SetDescriptorHeaps(UINT count, ID3D12DescriptorHeap* const* heaps)
{
	if (!Recordable("SetDescriptorHeaps"))
		return;
	// Each call replaces both bindings. To change only the view heap, a caller must pass the
	// sampler heap again, or it ends up unbound.
	m_ViewHeap = m_SamplerHeap = nullptr;
	for (UINT i = 0; i < count; ++i)
	{
		auto* heap = static_cast<DescriptorHeap*>(heaps[i]);
		if (!heap || !heap->ShaderVisible())
		{
			m_Device->Error("SetDescriptorHeaps: every heap must be a shader-visible heap");
			continue;
		}
		// Refers to the member that the heap belongs in, so that the duplicate test and the
		// assignment below serve both kinds of heap.
		DescriptorHeap*& slot = heap->Desc.Type == D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER ? m_SamplerHeap : m_ViewHeap;
		if (heap->Desc.Type != D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER && heap->Desc.Type != D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV)
			m_Device->Error("SetDescriptorHeaps: only CBV/SRV/UAV and sampler heaps can be bound");
		else if (slot)
			m_Device->Error("SetDescriptorHeaps: two heaps of one type");
		else
		{
			slot = heap;
			m_Recording->Keep(heap);
		}
	}
}

// Sets the signature for graphics or compute, which have separate bindings, and sizes the argument
// list to it with nothing marked as set. This happens even when the same signature is set again,
// so the root arguments have to follow this call; RecordDraw refuses a draw with one missing.
void CommandList::SetRootSignature(bool compute, ID3D12RootSignature* signature)
{
	if (!Recordable(compute ? "SetComputeRootSignature" : "SetGraphicsRootSignature"))
		return;
	Bindings& bindings = compute ? m_Compute : m_Graphics;
	bindings.Signature = static_cast<RootSignature*>(signature);
	bindings.Arguments.assign(bindings.Signature ? bindings.Signature->Record.Parameters.size() : 0, {});
	if (bindings.Signature)
		m_Recording->Keep(bindings.Signature);
}

// Shared front of the root argument setters: checks that the list is open, that a signature is
// set, and that the parameter exists and has the expected type, then marks it as set. The pointer
// leads into the bindings' vector and is good only until the next SetRootSignature or ResetState.
RootArgument* CommandList::Argument(bool compute, UINT index, D3D12_ROOT_PARAMETER_TYPE type, const char* call)
{
	if (!Recordable(call))
		return nullptr;
	Bindings& bindings = compute ? m_Compute : m_Graphics;
	if (!bindings.Signature)
	{
		m_Device->Error(fmt::format("{}: no root signature is set", call));
		return nullptr;
	}
	if (index >= bindings.Arguments.size())
	{
		m_Device->Error(fmt::format("{}: root parameter {} does not exist (the signature has {})", call, index, bindings.Arguments.size()));
		return nullptr;
	}
	if (bindings.Signature->Record.Parameters[index].Type != type)
	{
		m_Device->Error(fmt::format("{}: root parameter {} is of another type", call, index));
		return nullptr;
	}
	bindings.Arguments[index].Set = true;
	return &bindings.Arguments[index];
}

void CommandList::SetTable(bool compute, UINT index, D3D12_GPU_DESCRIPTOR_HANDLE base)
{
	RootArgument* argument = Argument(compute, index, D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE,
		compute ? "SetComputeRootDescriptorTable" : "SetGraphicsRootDescriptorTable");
	if (!argument)
		return;
	const auto& ranges = (compute ? m_Compute : m_Graphics).Signature->Record.Parameters[index].Ranges;
	DescriptorHeap* heap = nullptr;
	// The first range's type speaks for the whole table, as Direct3D 12 does not let samplers
	// share a table with other descriptors. The heap is compared with those bound right now, so
	// SetDescriptorHeaps has to come before the tables.
	if (!m_Device->FindGpu(base.ptr, &heap))
		m_Device->Error(fmt::format("SetRootDescriptorTable: 0x{:x} is not a GPU handle of a live shader-visible heap", base.ptr));
	else if (heap != (ranges[0].Type == D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER ? m_SamplerHeap : m_ViewHeap))
		m_Device->Error("SetRootDescriptorTable: the table is not in the heap bound by SetDescriptorHeaps");
	argument->Table = base.ptr;
}

void CommandList::SetConstants(bool compute, UINT index, UINT count, const void* data, UINT offset)
{
	RootArgument* argument = Argument(compute, index, D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS, "SetRoot32BitConstants");
	if (!argument)
		return;
	const UINT capacity = (compute ? m_Compute : m_Graphics).Signature->Record.Parameters[index].Num32BitValues;
	// Added in 64 bits so that a huge offset cannot wrap past the check. With a capacity of 4, two
	// values at offset 3 make 5 and are refused.
	if (uint64_t(offset) + count > capacity)
	{
		m_Device->Error(fmt::format("SetRoot32BitConstants: {} values at {} pass the parameter's {}", count, offset, capacity));
		return;
	}
	// Grows to the full parameter size on first use and keeps values from earlier calls, so
	// constants can be set piece by piece; those not yet written are 0.
	argument->Constants.resize(capacity);
	std::memcpy(argument->Constants.data() + offset, data, count * 4);
}

void CommandList::SetRootView(bool compute, UINT index, D3D12_ROOT_PARAMETER_TYPE type, D3D12_GPU_VIRTUAL_ADDRESS address)
{
	RootArgument* argument = Argument(compute, index, type, "SetRootBufferView");
	if (!argument)
		return;
	if (type == D3D12_ROOT_PARAMETER_TYPE_CBV && address % 256 != 0)
		m_Device->Error(fmt::format("SetRootConstantBufferView: address 0x{:x} is not 256-byte aligned", address));
	argument->Address = address;
}

void CommandList::IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY topology)
{
	if (Recordable("IASetPrimitiveTopology"))
		m_Topology = topology;
}

void CommandList::RSSetViewports(UINT count, const D3D12_VIEWPORT* viewports)
{
	if (!Recordable("RSSetViewports"))
		return;
	for (UINT i = 0; i < count; ++i)
		if (viewports[i].Width <= 0 || viewports[i].Height <= 0 || viewports[i].MinDepth < 0 || viewports[i].MaxDepth > 1)
			m_Device->Error("RSSetViewports: a viewport with no area or depths outside 0..1");
	// Only the first viewport is kept, for the draw record. A count of 0 unsets it, and the next
	// graphics draw then fails its check.
	m_Viewport = count > 0;
	if (m_Viewport)
		m_FirstViewport = viewports[0];
}

void CommandList::RSSetScissorRects(UINT count, const D3D12_RECT* rects)
{
	if (!Recordable("RSSetScissorRects"))
		return;
	for (UINT i = 0; i < count; ++i)
		if (rects[i].right < rects[i].left || rects[i].bottom < rects[i].top)
			m_Device->Error("RSSetScissorRects: a rectangle with right below left or bottom above top");
	m_Scissor = count > 0;
	if (m_Scissor)
		m_FirstScissor = rects[0];
}

void CommandList::IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* view)
{
	if (!Recordable("IASetIndexBuffer"))
		return;
	m_IndexBuffer = view ? *view : D3D12_INDEX_BUFFER_VIEW{};
	if (view && view->Format != DXGI_FORMAT_R32_UINT && view->Format != DXGI_FORMAT_R16_UINT)
		m_Device->Error("IASetIndexBuffer: indices are R16_UINT or R32_UINT");
}

void CommandList::IASetVertexBuffers(UINT start, UINT count, const D3D12_VERTEX_BUFFER_VIEW* views)
{
	if (!Recordable("IASetVertexBuffers"))
		return;
	if (uint64_t(start) + count > D3D12_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT)
	{
		m_Device->Error("IASetVertexBuffers: slots out of range");
		return;
	}
	for (UINT i = 0; i < count; ++i)
		m_VertexBuffers[start + i] = views ? views[i] : D3D12_VERTEX_BUFFER_VIEW{};
}

// Copies the descriptors at the time of the call, as a real list does, so the caller may reuse the
// heap slots right after it. A handle that fails its check is reported and left out; the target
// list is then shorter, and the count check in RecordDraw normally catches it.
void CommandList::OMSetRenderTargets(UINT count, const D3D12_CPU_DESCRIPTOR_HANDLE* targets, BOOL singleRange, const D3D12_CPU_DESCRIPTOR_HANDLE* depth)
{
	if (!Recordable("OMSetRenderTargets"))
		return;
	m_Targets.clear();
	m_HasDepth = false;
	// Accepts a handle only if it lies in a heap of the wanted type and has been written. The
	// label is taken now so that the draw log can still name the target if it is released later.
	auto capture = [&](SIZE_T handle, bool wantDepth, TargetView& out) {
		DescriptorHeap* heap = nullptr;
		const Descriptor* view = m_Device->FindCpu(handle, &heap);
		const auto type = wantDepth ? D3D12_DESCRIPTOR_HEAP_TYPE_DSV : D3D12_DESCRIPTOR_HEAP_TYPE_RTV;
		if (!view || heap->Desc.Type != type || !view->TargetView)
		{
			m_Device->Error(fmt::format("OMSetRenderTargets: 0x{:x} is not a written {} descriptor", handle, wantDepth ? "DSV" : "RTV"));
			return false;
		}
		out.View = *view;
		Resource* resource = m_Device->FindResource(view->ResourceId);
		out.Label = resource ? resource->Label() : "released resource";
		return true;
	};
	if (count > D3D12_SIMULTANEOUS_RENDER_TARGET_COUNT)
	{
		m_Device->Error("OMSetRenderTargets: more than 8 targets");
		return;
	}
	for (UINT i = 0; i < count; ++i)
	{
		// With singleRange the first handle starts a run of neighbouring descriptors, so target 2
		// is two increments past it; otherwise each target has its own handle and they may lie in
		// different heaps.
		const SIZE_T handle = singleRange ? targets[0].ptr + SIZE_T(i) * m_Device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV) : targets[i].ptr;
		TargetView target;
		if (capture(handle, false, target))
			m_Targets.push_back(std::move(target));
	}
	if (depth)
		m_HasDepth = capture(depth->ptr, true, m_Depth);
}

// ---- barriers

void CommandList::ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* barriers)
{
	if (!Recordable("ResourceBarrier"))
		return;
	for (UINT i = 0; i < count; ++i)
	{
		const D3D12_RESOURCE_BARRIER& barrier = barriers[i];
		if (barrier.Type == D3D12_RESOURCE_BARRIER_TYPE_UAV)
		{
			// The GPU thread runs work in order, so the barrier only has to be well formed; no
			// resource means all unordered-access work.
			if (!barrier.UAV.pResource)
				continue;
			Resource* resource = Keep(barrier.UAV.pResource, "ResourceBarrier");
			if (!(resource->Desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS))
				m_Device->Error(fmt::format("ResourceBarrier: a UAV barrier on {}, which allows no unordered access", resource->Label()));
			continue;
		}
		if (barrier.Type != D3D12_RESOURCE_BARRIER_TYPE_TRANSITION)
		{
			Unsupported("ResourceBarrier with an aliasing barrier");
			continue;
		}
		const auto& transition = barrier.Transition;
		Resource* resource = Keep(transition.pResource, "ResourceBarrier");
		if (!resource)
			continue;
		if (transition.StateBefore == transition.StateAfter)
		{
			m_Device->Error(fmt::format("ResourceBarrier: a transition of {} from a state to the same state", resource->Label()));
			continue;
		}
		if (resource->HeapType != D3D12_HEAP_TYPE_DEFAULT)
		{
			m_Device->Error(fmt::format("ResourceBarrier: {} lives in an upload or read-back heap, whose state cannot change", resource->Label()));
			continue;
		}
		const UINT sub = transition.Subresource;
		// The special value for all subresources is larger than any real index, so it has to be
		// let through before the range test.
		if (sub != D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES && sub >= resource->States.size())
		{
			m_Device->Error(fmt::format("ResourceBarrier: subresource {} of {} does not exist", sub, resource->Label()));
			continue;
		}
		const auto before = transition.StateBefore, after = transition.StateAfter;
		Device* device = m_Device;
		m_Recording->Commands.push_back([device, resource, sub, before, after] {
			// Makes a half-open range: subresource 3 gives 3..4, and the special value covers the
			// whole list of states.
			const uint32_t first = sub == D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES ? 0 : sub;
			const uint32_t last = sub == D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES ? uint32_t(resource->States.size()) : sub + 1;
			for (uint32_t s = first; s < last; ++s)
			{
				if (resource->States[s] != before)
					device->Error(fmt::format("RESOURCE_BARRIER_BEFORE_AFTER_MISMATCH: {} subresource {} is in state 0x{:x}, not the before state 0x{:x}",
						resource->Label(), s, uint32_t(resource->States[s]), uint32_t(before)));
				// The new state is set even after a mismatch, so that one wrong barrier does not
				// set off errors in the work behind it. Clearing the promoted flag makes the state
				// explicit, which keeps DecayPromotedStates from undoing it.
				resource->States[s] = after;
				resource->Promoted[s] = 0;
			}
		});
	}
}

// ---- copies

void CommandList::CopyBufferRegion(ID3D12Resource* dst, UINT64 dstOffset, ID3D12Resource* src, UINT64 srcOffset, UINT64 bytes)
{
	if (!Recordable("CopyBufferRegion"))
		return;
	Resource* to = Keep(dst, "CopyBufferRegion");
	Resource* from = Keep(src, "CopyBufferRegion");
	if (!to || !from)
		return;
	if (to->Desc.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER || from->Desc.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER)
	{
		m_Device->Error("CopyBufferRegion: both resources must be buffers");
		return;
	}
	// Each offset is tested first so that the subtraction after it cannot wrap, and no sum can
	// overflow. In a 100-byte buffer, 20 bytes at offset 90 fail because only 10 are left.
	if (dstOffset > to->Bytes.size() || bytes > to->Bytes.size() - dstOffset || srcOffset > from->Bytes.size() || bytes > from->Bytes.size() - srcOffset)
	{
		m_Device->Error(fmt::format("CopyBufferRegion: {} bytes from {}+{} to {}+{} pass a buffer's end", bytes, from->Label(), srcOffset, to->Label(), dstOffset));
		return;
	}
	// Both ranges are half-open, so ranges that just touch are allowed: for 64 bytes from offset
	// 0, a destination at 32 overlaps and one at 64 does not.
	if (to == from && dstOffset < srcOffset + bytes && srcOffset < dstOffset + bytes)
	{
		m_Device->Error("CopyBufferRegion: the source and destination ranges overlap");
		return;
	}
	Device* device = m_Device;
	m_Recording->Commands.push_back([=] {
		if (RequireState(device, to, 0, D3D12_RESOURCE_STATE_COPY_DEST, "CopyBufferRegion's destination") &&
			RequireState(device, from, 0, D3D12_RESOURCE_STATE_COPY_SOURCE, "CopyBufferRegion's source"))
			std::memcpy(to->Bytes.data() + dstOffset, from->Bytes.data() + srcOffset, bytes);
	});
}

void CommandList::CopyResource(ID3D12Resource* dst, ID3D12Resource* src)
{
	if (!Recordable("CopyResource"))
		return;
	Resource* to = Keep(dst, "CopyResource");
	Resource* from = Keep(src, "CopyResource");
	if (!to || !from)
		return;
	// The formats may differ as long as their texels have the same size, because the copy moves
	// raw bytes.
	if (to->Bytes.size() != from->Bytes.size() || to->Desc.Dimension != from->Desc.Dimension || to->Desc.Width != from->Desc.Width ||
		to->Desc.Height != from->Desc.Height || FormatBytes(to->Desc.Format) != FormatBytes(from->Desc.Format))
	{
		m_Device->Error("CopyResource: the resources differ in size or shape");
		return;
	}
	Device* device = m_Device;
	m_Recording->Commands.push_back([=] {
		// All subresources are checked before a byte moves, so a state error leaves the
		// destination as it was.
		for (uint32_t s = 0; s < to->States.size(); ++s)
			if (!RequireState(device, to, s, D3D12_RESOURCE_STATE_COPY_DEST, "CopyResource's destination") ||
				!RequireState(device, from, s, D3D12_RESOURCE_STATE_COPY_SOURCE, "CopyResource's source"))
				return;
		to->Bytes = from->Bytes;
	});
}

// Copies a box of texels between textures and buffers. Both sides are first reduced to the same
// footprint form, a byte offset, row pitch and size, so that one loop serves each combination of
// buffer and texture.
void CommandList::CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* dst, UINT x, UINT y, UINT z, const D3D12_TEXTURE_COPY_LOCATION* src, const D3D12_BOX* box)
{
	if (!Recordable("CopyTextureRegion"))
		return;
	if (!dst || !src)
		return;
	Resource* to = Keep(dst->pResource, "CopyTextureRegion");
	Resource* from = Keep(src->pResource, "CopyTextureRegion");
	if (!to || !from)
		return;
	const bool toTexture = dst->Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
	const bool fromTexture = src->Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
	// Gives the footprint of one side. A texture's comes from the resource's own layout; a
	// buffer's comes from the caller and is therefore checked for alignment, pitch and size,
	// because the copy loop trusts it and does not check bounds again.
	auto shapeOf = [&](const D3D12_TEXTURE_COPY_LOCATION& location, Resource* resource, D3D12_PLACED_SUBRESOURCE_FOOTPRINT& out) -> bool {
		if (location.Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX)
		{
			if (resource->Desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER || location.SubresourceIndex >= resource->Layout.size())
			{
				m_Device->Error(fmt::format("CopyTextureRegion: subresource {} of {} is not a texture subresource", location.SubresourceIndex, resource->Label()));
				return false;
			}
			out = resource->Layout[location.SubresourceIndex];
			return true;
		}
		out = location.PlacedFootprint;
		const auto& footprint = out.Footprint;
		if (resource->Desc.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER)
		{
			m_Device->Error("CopyTextureRegion: a placed footprint must describe a buffer");
			return false;
		}
		if (out.Offset % D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT != 0 || footprint.RowPitch % D3D12_TEXTURE_DATA_PITCH_ALIGNMENT != 0)
		{
			m_Device->Error(fmt::format("CopyTextureRegion: footprint offset {} or row pitch {} is not aligned (512, 256)", out.Offset, footprint.RowPitch));
			return false;
		}
		const uint64_t rowBytes = uint64_t(footprint.Width) * FormatBytes(footprint.Format);
		if (FormatBytes(footprint.Format) == 0 || footprint.RowPitch < rowBytes || footprint.Height == 0 || footprint.Depth == 0)
		{
			m_Device->Error("CopyTextureRegion: the footprint's format, pitch or size is wrong");
			return false;
		}
		// The last row needs only its texels and not the full pitch. For offset 512, pitch 256, 4
		// rows, one slice and 10 texels of 4 bytes, the end is 512 + 256 * 3 + 40 = 1320.
		const uint64_t end = out.Offset + uint64_t(footprint.RowPitch) * (uint64_t(footprint.Height) * footprint.Depth - 1) + rowBytes;
		if (end > resource->Bytes.size())
		{
			m_Device->Error(fmt::format("CopyTextureRegion: the footprint ends at {}, past the {} bytes of {}", end, resource->Bytes.size(), resource->Label()));
			return false;
		}
		return true;
	};
	D3D12_PLACED_SUBRESOURCE_FOOTPRINT toShape{}, fromShape{};
	if (!shapeOf(*dst, to, toShape) || !shapeOf(*src, from, fromShape))
		return;
	if (FormatBytes(toShape.Footprint.Format) != FormatBytes(fromShape.Footprint.Format))
	{
		m_Device->Error("CopyTextureRegion: the two sides have texels of different sizes");
		return;
	}
	// No box means the whole source. The members run left, top, front, right, bottom, back, with
	// the last three exclusive.
	D3D12_BOX area = box ? *box : D3D12_BOX{ 0, 0, 0, fromShape.Footprint.Width, fromShape.Footprint.Height, fromShape.Footprint.Depth };
	// An empty or inverted box is refused here as well, which keeps the widths and heights below
	// from wrapping. The destination sums are 64-bit, so a large x, y or z cannot wrap back into
	// range.
	if (area.right > fromShape.Footprint.Width || area.bottom > fromShape.Footprint.Height || area.back > fromShape.Footprint.Depth ||
		area.left >= area.right || area.top >= area.bottom || area.front >= area.back ||
		uint64_t(x) + area.right - area.left > toShape.Footprint.Width || uint64_t(y) + area.bottom - area.top > toShape.Footprint.Height ||
		uint64_t(z) + area.back - area.front > toShape.Footprint.Depth)
	{
		m_Device->Error("CopyTextureRegion: the region passes an edge of the source or destination");
		return;
	}
	// A buffer has a single state, kept at index 0, whatever the location says.
	const uint32_t toSub = toTexture ? dst->SubresourceIndex : 0;
	const uint32_t fromSub = fromTexture ? src->SubresourceIndex : 0;
	Device* device = m_Device;
	m_Recording->Commands.push_back([=] {
		if (!RequireState(device, to, toSub, D3D12_RESOURCE_STATE_COPY_DEST, "CopyTextureRegion's destination") ||
			!RequireState(device, from, fromSub, D3D12_RESOURCE_STATE_COPY_SOURCE, "CopyTextureRegion's source"))
			return;
		const uint32_t texel = FormatBytes(fromShape.Footprint.Format);
		const size_t rowBytes = size_t(area.right - area.left) * texel;
		for (uint32_t slice = 0; slice < area.back - area.front; ++slice)
			for (uint32_t row = 0; row < area.bottom - area.top; ++row)
			{
				// Steps over whole slices, then rows, then texels. With offset 0, pitch 256 and
				// height 4, the texel at slice 1, row 2, column 3 of 4 bytes lies at (1 * 4 + 2) *
				// 256 + 12 = 1548.
				const uint64_t fromAt = fromShape.Offset + (uint64_t(area.front + slice) * fromShape.Footprint.Height + area.top + row) * fromShape.Footprint.RowPitch + uint64_t(area.left) * texel;
				const uint64_t toAt = toShape.Offset + (uint64_t(z + slice) * toShape.Footprint.Height + y + row) * toShape.Footprint.RowPitch + uint64_t(x) * texel;
				std::memmove(to->Bytes.data() + toAt, from->Bytes.data() + fromAt, rowBytes);
			}
	});
}

// ---- clears

void CommandList::ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE handle, const FLOAT color[4], UINT rectCount, const D3D12_RECT* rects)
{
	if (!Recordable("ClearRenderTargetView"))
		return;
	DescriptorHeap* heap = nullptr;
	const Descriptor* found = m_Device->FindCpu(handle.ptr, &heap);
	if (!found || heap->Desc.Type != D3D12_DESCRIPTOR_HEAP_TYPE_RTV || !found->TargetView)
	{
		m_Device->Error(fmt::format("ClearRenderTargetView: 0x{:x} is not a written RTV descriptor", handle.ptr));
		return;
	}
	// The view, colour and rectangles are copied because the caller's memory and the heap slot may
	// have changed by the time the command runs. The resource is looked up by id at that point,
	// since this call does not keep it alive.
	const Descriptor view = *found;
	const std::array<float, 4> value{ color[0], color[1], color[2], color[3] };
	std::vector<D3D12_RECT> areas(rects, rects + (rects ? rectCount : 0));
	Device* device = m_Device;
	m_Recording->Commands.push_back([=] {
		Resource* resource = device->FindResource(view.ResourceId);
		if (!resource)
		{
			device->Error("ClearRenderTargetView: the view's resource was released");
			return;
		}
		for (uint32_t slice = view.FirstSlice; slice < view.FirstSlice + view.SliceCount; ++slice)
		{
			const uint32_t mips = std::max<uint16_t>(resource->Desc.MipLevels, 1);
			// Subresources are numbered mip first: with 4 mips, mip 1 of slice 2 is 1 + 2 * 4 = 9.
			const uint32_t sub = view.MipSlice + slice * mips;
			if (sub >= resource->States.size() || !RequireState(device, resource, sub, D3D12_RESOURCE_STATE_RENDER_TARGET, "ClearRenderTargetView"))
				return;
			const auto& footprint = resource->Layout[sub].Footprint;
			// The colour is encoded once per slice and the resulting bytes are then copied to each
			// texel.
			std::vector<uint8_t> texel(FormatBytes(resource->Desc.Format));
			EncodeColor(view.Format, value.data(), texel.data());
			auto fill = [&](uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
				for (uint32_t y = top; y < std::min(bottom, footprint.Height); ++y)
					for (uint32_t x = left; x < std::min(right, footprint.Width); ++x)
						std::memcpy(resource->Texel(sub, x, y), texel.data(), texel.size());
			};
			if (areas.empty())
				fill(0, 0, footprint.Width, footprint.Height);
			// Negative edges are raised to 0 before the cast, as they would otherwise become huge
			// unsigned values; the far edges are limited to the subresource's size in fill.
			for (const auto& r : areas)
				fill(uint32_t(std::max<LONG>(r.left, 0)), uint32_t(std::max<LONG>(r.top, 0)), uint32_t(std::max<LONG>(r.right, 0)), uint32_t(std::max<LONG>(r.bottom, 0)));
		}
	});
}

void CommandList::ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE handle, D3D12_CLEAR_FLAGS flags, FLOAT depth, UINT8 stencil, UINT rectCount, const D3D12_RECT* rects)
{
	if (!Recordable("ClearDepthStencilView"))
		return;
	DescriptorHeap* heap = nullptr;
	const Descriptor* found = m_Device->FindCpu(handle.ptr, &heap);
	if (!found || heap->Desc.Type != D3D12_DESCRIPTOR_HEAP_TYPE_DSV || !found->DepthView)
	{
		m_Device->Error(fmt::format("ClearDepthStencilView: 0x{:x} is not a written DSV descriptor", handle.ptr));
		return;
	}
	if (depth < 0 || depth > 1)
		m_Device->Error("ClearDepthStencilView: depth outside 0..1");
	if (rectCount)
		Unsupported("ClearDepthStencilView with rectangles");
	const Descriptor view = *found;
	Device* device = m_Device;
	m_Recording->Commands.push_back([=] {
		Resource* resource = device->FindResource(view.ResourceId);
		if (!resource)
		{
			device->Error("ClearDepthStencilView: the view's resource was released");
			return;
		}
		const uint32_t mips = std::max<uint16_t>(resource->Desc.MipLevels, 1);
		for (uint32_t slice = view.FirstSlice; slice < view.FirstSlice + view.SliceCount; ++slice)
		{
			// Uses the same mip-first numbering as the colour clear. A slice in the wrong state
			// ends the command, leaving the slices before it cleared.
			const uint32_t sub = view.MipSlice + slice * mips;
			if (sub >= resource->States.size() || !RequireState(device, resource, sub, D3D12_RESOURCE_STATE_DEPTH_WRITE, "ClearDepthStencilView"))
				return;
			const auto& footprint = resource->Layout[sub].Footprint;
			// Goes through the encoder for each texel because the flags can select depth or
			// stencil alone, and the other part must then keep its old value.
			for (uint32_t y = 0; y < footprint.Height; ++y)
				for (uint32_t x = 0; x < footprint.Width; ++x)
					EncodeDepth(view.Format, flags, depth, stencil, resource->Texel(sub, x, y));
		}
	});
}

// ---- draws

void CommandList::DrawInstanced(UINT vertices, UINT instances, UINT start, UINT startInstance)
{
	RecordDraw(DrawRecord::Kind::Draw, vertices, instances, start, 0);
}

void CommandList::DrawIndexedInstanced(UINT indices, UINT instances, UINT start, INT baseVertex, UINT startInstance)
{
	RecordDraw(DrawRecord::Kind::DrawIndexed, indices, instances, start, baseVertex);
}

void CommandList::Dispatch(UINT x, UINT y, UINT z)
{
	// Stored in the fields of a draw: Dispatch(16, 4, 2) is logged with a Count of 16 and an
	// InstanceCount of 8.
	RecordDraw(DrawRecord::Kind::Dispatch, x, y * z, 0, 0);
}

// What ExecuteIndirect passes to RecordDraw. It lives on the caller's stack, so RecordDraw copies
// its values into the plan and does not store the pointer.
struct IndirectSource
{
	Resource* Arguments;
	uint64_t Offset;
	UINT Stride;
};

// Records one plan for a whole batch of indexed draws whose arguments are read from a buffer when
// the command runs. The bindings are checked once while recording; RunIndirect then repeats the
// run-time checks for each command.
void CommandList::ExecuteIndirect(ID3D12CommandSignature* signature, UINT maxCommands, ID3D12Resource* arguments, UINT64 argumentOffset,
	ID3D12Resource* countBuffer, UINT64)
{
	if (!Recordable("ExecuteIndirect"))
		return;
	auto* ours = static_cast<CommandSignature*>(signature);
	if (!ours)
	{
		m_Device->Error("ExecuteIndirect: no command signature");
		return;
	}
	if (countBuffer)
	{
		Unsupported("ExecuteIndirect with a count buffer");
		return;
	}
	Resource* buffer = Keep(arguments, "ExecuteIndirect");
	if (!buffer)
		return;
	m_Recording->Keep(ours);
	if (buffer->Desc.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER || argumentOffset % 4 != 0)
	{
		m_Device->Error(fmt::format("ExecuteIndirect: {} is not a buffer or offset {} is not a multiple of 4", buffer->Label(), argumentOffset));
		return;
	}
	// The last command needs only its 20 argument bytes, not a whole stride: 3 commands of stride
	// 32 from offset 16 need 16 + 64 + 20 = 100 bytes. Zero commands skip the test, as maxCommands
	// - 1 would wrap. RunIndirect relies on this and does not check again.
	if (maxCommands > 0 && argumentOffset + uint64_t(maxCommands - 1) * ours->ByteStride + DrawIndexedArgumentBytes > buffer->Bytes.size())
	{
		m_Device->Error(fmt::format("ExecuteIndirect: {} commands of {} bytes from offset {} pass the {} bytes of {}",
			maxCommands, ours->ByteStride, argumentOffset, buffer->Bytes.size(), buffer->Label()));
		return;
	}
	const IndirectSource source{ buffer, argumentOffset, ours->ByteStride };
	RecordDraw(DrawRecord::Kind::DrawIndexed, maxCommands, 0, 0, 0, &source);
}

namespace {

// Declared ahead because RecordDraw's closures call them, while their definitions follow further
// down with the rest of the run side.
void RunDraw(Device* device, const DrawPlan& plan);
void RunIndirect(Device* device, const DrawPlan& plan);

// The table's descriptors in register order of its ranges; entries past the heap are empty.
std::vector<Descriptor> SnapshotTable(Device* device, const RootParameterRecord& parameter, uint64_t base)
{
	std::vector<Descriptor> descriptors;
	DescriptorHeap* heap = nullptr;
	if (!device->FindGpu(base, &heap))
		return descriptors;
	for (const auto& range : parameter.Ranges)
	{
		// An unbounded range has no count to walk. RunTable skips it in the same way, and the two
		// walks must stay alike, because entries are compared by their position.
		if (range.Count == UINT_MAX)
			continue;
		for (uint32_t k = 0; k < range.Count; ++k)
		{
			// Offset counts descriptors from the start of the table, so the second entry of a
			// range at offset 4 lies 5 increments past the base.
			const Descriptor* descriptor = device->FindGpu(base + uint64_t(range.Offset + k) * heap->Increment);
			descriptors.push_back(descriptor ? *descriptor : Descriptor{});
		}
	}
	return descriptors;
}

} // namespace

// Checks a draw or dispatch against the list state and freezes that state into a DrawPlan for the
// GPU thread. The first failed check posts an error and the draw is dropped, so a plan that
// reaches RunDraw has its pipeline, signature and root arguments set.
void CommandList::RecordDraw(DrawRecord::Kind kind, UINT count, UINT instances, UINT start, INT baseVertex, const IndirectSource* indirect)
{
	const bool compute = kind == DrawRecord::Kind::Dispatch;
	const char* call = compute ? "Dispatch" : kind == DrawRecord::Kind::Draw ? "DrawInstanced" : indirect ? "ExecuteIndirect" : "DrawIndexedInstanced";
	if (!Recordable(call))
		return;
	// Tested before any other work on bindings or hashes, so that with checks off a draw costs
	// little more than a counter.
	if (!m_Device->DrawChecks)
	{
		++m_Device->UncheckedDraws;
		return;
	}
	const Bindings& bindings = compute ? m_Compute : m_Graphics;
	auto fail = [&](const std::string& text) { m_Device->Error(fmt::format("{}: {}", call, text)); };
	if (!m_Pipeline)
		return fail("no pipeline state is set");
	if (m_Pipeline->Record.Compute != compute)
		return fail(compute ? "the pipeline state is not a compute one" : "the pipeline state is a compute one");
	if (!bindings.Signature)
		return fail("no root signature is set");
	// Compares the signatures' Blob and not the object pointers.
	if (m_Pipeline->Signature && m_Pipeline->Signature->Blob != bindings.Signature->Blob)
		return fail("the pipeline state was built for another root signature");
	for (size_t i = 0; i < bindings.Arguments.size(); ++i)
		if (!bindings.Arguments[i].Set)
			return fail(fmt::format("root parameter {} was never set", i));
	if (!compute)
	{
		const auto& formats = m_Pipeline->Record.TargetFormats;
		if (formats.size() != m_Targets.size())
			return fail(fmt::format("the pipeline state draws {} targets, {} are bound", formats.size(), m_Targets.size()));
		// The counts were found equal above, so both lists can be indexed together.
		for (size_t i = 0; i < formats.size(); ++i)
			if (formats[i] != m_Targets[i].View.Format)
				return fail(fmt::format("target {} has format {}, the pipeline state {}", i, int(m_Targets[i].View.Format), int(formats[i])));
		const DXGI_FORMAT depth = m_HasDepth ? m_Depth.View.Format : DXGI_FORMAT_UNKNOWN;
		// A pipeline without a depth format may draw while a depth target is bound; only one that
		// names a format needs the bound target to match it.
		if (m_Pipeline->Record.DepthFormat != DXGI_FORMAT_UNKNOWN && m_Pipeline->Record.DepthFormat != depth)
			return fail(fmt::format("the depth target has format {}, the pipeline state {}", int(depth), int(m_Pipeline->Record.DepthFormat)));
		if (!m_Viewport || !m_Scissor)
			return fail("no viewport or no scissor rectangle is set");
		if (m_Topology == D3D_PRIMITIVE_TOPOLOGY_UNDEFINED)
			return fail("no primitive topology is set");
		if (kind == DrawRecord::Kind::DrawIndexed && !m_IndexBuffer.BufferLocation)
			return fail("no index buffer is bound");
		for (const auto& element : m_Pipeline->Record.InputLayout)
			if (!m_VertexBuffers[element.InputSlot].BufferLocation)
				return fail(fmt::format("input slot {} ({}) has no vertex buffer", element.InputSlot, element.SemanticName));
	}

	DrawPlan plan{ kind, m_Pipeline, bindings.Signature, bindings.Arguments, compute ? std::vector<TargetView>{} : m_Targets,
		!compute && m_HasDepth, m_Depth, {}, m_IndexBuffer,
		m_ViewHeap ? m_ViewHeap->GpuBase : 0, m_SamplerHeap ? m_SamplerHeap->GpuBase : 0,
		count, instances, start, baseVertex, m_Topology, {}, {} };
	// Keeps the buffer behind an address alive and, for upload memory, notes a hash of the bytes
	// the draw reads. Only upload memory is hashed, because the CPU can overwrite it between
	// recording and execution. An address in no live buffer is passed over here and reported by
	// RunDraw.
	auto watch = [&](uint64_t address, uint64_t size) {
		uint64_t offset = 0;
		Resource* resource = m_Device->FindAddress(address, &offset);
		if (!resource)
			return;
		m_Recording->Keep(resource);
		if (resource->HeapType != D3D12_HEAP_TYPE_UPLOAD)
			return;
		// Limits the span to the end of the buffer, since a root constant buffer asks for the full
		// 65536 bytes whatever the buffer's real size.
		size = std::min<uint64_t>(size, resource->Bytes.size() - offset);
		plan.Uploads.push_back({ resource->Id, offset, size, Hash(resource->Bytes.data() + offset, size) });
	};
	if (!compute)
	{
		for (UINT slot = 0; slot < D3D12_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT; ++slot)
			if (m_VertexBuffers[slot].BufferLocation)
			{
				// Grows to the highest bound slot and leaves the gaps zeroed, so that indices stay
				// slot numbers: with slots 0 and 2 bound there are three entries, and entry 1 has
				// no address.
				plan.VertexBuffers.resize(slot + 1);
				plan.VertexBuffers[slot] = m_VertexBuffers[slot];
				watch(m_VertexBuffers[slot].BufferLocation, m_VertexBuffers[slot].SizeInBytes);
			}
		if (kind == DrawRecord::Kind::DrawIndexed)
			watch(m_IndexBuffer.BufferLocation, m_IndexBuffer.SizeInBytes);
	}
	const auto& parameters = bindings.Signature->Record.Parameters;
	for (size_t i = 0; i < parameters.size(); ++i)
		if (parameters[i].Type == D3D12_ROOT_PARAMETER_TYPE_CBV)
			watch(bindings.Arguments[i].Address, ConstantBufferReach);
		else if (parameters[i].Type == D3D12_ROOT_PARAMETER_TYPE_SRV || parameters[i].Type == D3D12_ROOT_PARAMETER_TYPE_UAV)
			watch(bindings.Arguments[i].Address, 0);
	// One entry per root parameter, empty for those that are not tables, so that RunDraw can use
	// the parameter's index directly.
	plan.Tables.resize(parameters.size());
	for (size_t i = 0; i < parameters.size(); ++i)
		if (parameters[i].Type == D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE)
			plan.Tables[i] = SnapshotTable(m_Device, parameters[i], bindings.Arguments[i].Table);
	if (!compute)
	{
		plan.Viewport = m_FirstViewport;
		plan.Scissor = m_FirstScissor;
	}
	Device* device = m_Device;
	if (indirect)
	{
		plan.IndirectId = indirect->Arguments->Id;
		plan.IndirectOffset = indirect->Offset;
		plan.IndirectStride = indirect->Stride;
		m_Recording->Commands.push_back([device, plan = std::move(plan)] { RunIndirect(device, plan); });
		return;
	}
	m_Recording->Commands.push_back([device, plan = std::move(plan)] { RunDraw(device, plan); });
}

namespace {

DescriptorRecord::Kind WantedKind(D3D12_DESCRIPTOR_RANGE_TYPE type)
{
	switch (type)
	{
	case D3D12_DESCRIPTOR_RANGE_TYPE_SRV: return DescriptorRecord::Kind::ShaderResource;
	case D3D12_DESCRIPTOR_RANGE_TYPE_UAV: return DescriptorRecord::Kind::UnorderedAccess;
	case D3D12_DESCRIPTOR_RANGE_TYPE_CBV: return DescriptorRecord::Kind::ConstantBuffer;
	default: return DescriptorRecord::Kind::Sampler;
	}
}

// Tells whether a descriptor still says the same as when the draw was recorded. The sampler is
// compared as raw bytes, so a change in one of its fields counts.
bool SameDescriptor(const Descriptor& a, const Descriptor& b)
{
	return a.Type == b.Type && a.ResourceId == b.ResourceId && a.Format == b.Format && a.Dimension == b.Dimension && a.MipSlice == b.MipSlice &&
		a.FirstSlice == b.FirstSlice && a.SliceCount == b.SliceCount && a.Address == b.Address && a.Size == b.Size &&
		std::memcmp(&a.Sampler, &b.Sampler, sizeof(a.Sampler)) == 0;
}

// Checks a descriptor table as the draw runs: the heap must still live, the entries must match the
// recorded snapshot and the kind their range declares, and the resources they name must be live
// and in the right state. One record is added per entry, faulty ones included, so the logged table
// keeps register order.
void RunTable(Device* device, const RootParameterRecord& parameter, uint64_t base, size_t index, const std::vector<Descriptor>& recorded,
	RootArgumentRecord& out)
{
	DescriptorHeap* heap = nullptr;
	if (!device->FindGpu(base, &heap))
	{
		device->Error(fmt::format("DESCRIPTOR_TABLE: root parameter {} points at no live heap", index));
		return;
	}
	size_t entry = 0;
	bool rewritten = false;
	for (const auto& range : parameter.Ranges)
	{
		if (range.Count == UINT_MAX)
			continue;
		// The entry counter advances in the loop header so that it also moves on when the body
		// continues early; otherwise the later comparisons would use the wrong snapshot entry.
		for (uint32_t k = 0; k < range.Count; ++k, ++entry)
		{
			const uint64_t at = base + uint64_t(range.Offset + k) * heap->Increment;
			const Descriptor* descriptor = device->FindGpu(at);
			if (descriptor && !rewritten && entry < recorded.size() && !SameDescriptor(*descriptor, recorded[entry]))
			{
				// Reported once per table, since rewriting a table usually changes many entries at
				// the same time.
				rewritten = true;
				device->Error(fmt::format("DESCRIPTOR_TABLE_REWRITTEN: entry {} of root parameter {} changed between the draw's recording and its execution",
					range.Offset + k, index));
			}
			DescriptorRecord record;
			if (!descriptor)
			{
				device->Error(fmt::format("DESCRIPTOR_TABLE: entry {} of root parameter {} lies past its heap", range.Offset + k, index));
				out.Table.push_back(record);
				continue;
			}
			record.Type = descriptor->Type;
			record.Format = descriptor->Format;
			record.Filter = descriptor->Sampler.Filter;
			if (descriptor->Type != WantedKind(range.Type))
				device->Error(fmt::format("DESCRIPTOR_TABLE: entry {} of root parameter {} holds {} where register {} needs another kind",
					range.Offset + k, index, descriptor->Type == DescriptorRecord::Kind::Empty ? "nothing" : "a descriptor", range.BaseRegister + k));
			else if (descriptor->Type != DescriptorRecord::Kind::Sampler)
			{
				// A null descriptor is valid and has no resource to look up or check; it is logged
				// as null.
				record.Null = descriptor->ResourceId == 0;
				if (!record.Null)
				{
					Resource* resource = device->FindResource(descriptor->ResourceId);
					if (!resource)
					{
						record.Type = DescriptorRecord::Kind::Released;
						device->Error(fmt::format("DESCRIPTOR_TABLE: entry {} of root parameter {} names a released resource", range.Offset + k, index));
					}
					else
					{
						record.Resource = resource->Name();
						const auto needed = descriptor->Type == DescriptorRecord::Kind::ShaderResource ? ShaderRead
							: descriptor->Type == DescriptorRecord::Kind::UnorderedAccess ? D3D12_RESOURCE_STATE_UNORDERED_ACCESS
							: D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER;
						const uint32_t mips = std::max<uint16_t>(resource->Desc.MipLevels, 1);
						const uint32_t first = resource->Desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER ? 0 : descriptor->MipSlice;
						for (uint32_t sub = first; sub < resource->States.size(); sub += (descriptor->Dimension == D3D12_SRV_DIMENSION_TEXTURECUBE ? 1 : mips))
							if (!RequireState(device, resource, sub, needed, "a descriptor table"))
								break;
					}
				}
			}
			out.Table.push_back(record);
		}
	}
}

// One draw of the plan; indirect commands give their own counts.
void RunDraw(Device* device, const DrawPlan& plan, UINT count, UINT instances, UINT start, INT baseVertex, UINT indirectStride)
{
	// Errors from here on are posted without ending the draw, so one run can report several
	// problems and the draw still appears in the log.
	DrawRecord record;
	record.Type = plan.Type;
	record.Pipeline = plan.Pipeline->Name();
	record.Count = count;
	record.InstanceCount = instances;
	record.Start = start;
	record.BaseVertex = baseVertex;
	record.IndirectStride = indirectStride;
	record.Viewport = plan.Viewport;
	record.Scissor = plan.Scissor;
	record.Topology = plan.Topology;
	const bool capture = device->CaptureData;

	// Hashes the spans again and compares them with the values from recording. A difference means
	// that the CPU reused upload memory too early, for example a ring buffer that wrapped before
	// the GPU was done with it.
	for (const auto& span : plan.Uploads)
	{
		Resource* resource = device->FindResource(span.ResourceId);
		if (resource && Hash(resource->Bytes.data() + span.Offset, span.Size) != span.Hash)
			device->Error(fmt::format("UPLOAD_REWRITTEN: {} bytes {}..{} that a recorded draw reads were rewritten before the draw ran",
				resource->Label(), span.Offset, span.Offset + span.Size));
	}
	for (const auto& target : plan.Targets)
	{
		record.TargetFormats.push_back(target.View.Format);
		record.Targets.push_back(target.Label);
		Resource* resource = device->FindResource(target.View.ResourceId);
		if (!resource)
			device->Error("DRAW: a render target was released");
		else
		{
			const uint32_t mips = std::max<uint16_t>(resource->Desc.MipLevels, 1);
			RequireState(device, resource, target.View.MipSlice + target.View.FirstSlice * mips, D3D12_RESOURCE_STATE_RENDER_TARGET, "a render target");
		}
	}
	if (plan.HasDepth)
	{
		record.DepthTarget = plan.Depth.Label;
		Resource* resource = device->FindResource(plan.Depth.View.ResourceId);
		if (!resource)
			device->Error("DRAW: the depth target was released");
		else
		{
			const uint32_t mips = std::max<uint16_t>(resource->Desc.MipLevels, 1);
			RequireState(device, resource, plan.Depth.View.MipSlice + plan.Depth.View.FirstSlice * mips,
				D3D12_RESOURCE_STATES(D3D12_RESOURCE_STATE_DEPTH_WRITE | D3D12_RESOURCE_STATE_DEPTH_READ), "the depth target");
		}
	}
	// Checks one buffer address: it must lie in a live buffer, which must be in the needed state
	// if it is in a default heap. With a data pointer it also copies the bytes, up to the end of
	// the buffer; callers pass null when capture is off.
	auto buffer = [&](uint64_t address, D3D12_RESOURCE_STATES needed, const char* use, uint64_t size, std::vector<uint8_t>* data) {
		uint64_t offset = 0;
		Resource* resource = device->FindAddress(address, &offset);
		if (!resource)
		{
			device->Error(fmt::format("DRAW: {} at 0x{:x} is in no live buffer", use, address));
			return;
		}
		if (resource->HeapType == D3D12_HEAP_TYPE_DEFAULT)
			RequireState(device, resource, 0, needed, use);
		if (data)
		{
			size = std::min<uint64_t>(size, resource->Bytes.size() - offset);
			data->assign(resource->Bytes.begin() + offset, resource->Bytes.begin() + offset + size);
		}
	};
	for (const auto& view : plan.VertexBuffers)
	{
		std::vector<uint8_t> data;
		if (view.BufferLocation)
			buffer(view.BufferLocation, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, "a vertex buffer", view.SizeInBytes, capture ? &data : nullptr);
		// Pushed for unbound slots too, as an empty entry, so that positions in VertexData remain
		// slot numbers.
		record.VertexData.push_back(std::move(data));
	}
	if (plan.Type == DrawRecord::Kind::DrawIndexed)
		buffer(plan.IndexBuffer.BufferLocation, D3D12_RESOURCE_STATE_INDEX_BUFFER, "the index buffer", plan.IndexBuffer.SizeInBytes, capture ? &record.IndexData : nullptr);

	const auto& parameters = plan.Signature->Record.Parameters;
	for (size_t i = 0; i < parameters.size(); ++i)
	{
		const auto& argument = plan.Arguments[i];
		RootArgumentRecord out;
		out.Type = parameters[i].Type;
		out.Address = argument.Address;
		out.Constants = argument.Constants;
		switch (parameters[i].Type)
		{
		case D3D12_ROOT_PARAMETER_TYPE_CBV:
			buffer(argument.Address, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, "a root constant buffer", ConstantBufferReach, capture ? &out.Data : nullptr);
			break;
		case D3D12_ROOT_PARAMETER_TYPE_UAV:
			buffer(argument.Address, D3D12_RESOURCE_STATE_UNORDERED_ACCESS, "a root unordered-access view", 0, nullptr);
			break;
		case D3D12_ROOT_PARAMETER_TYPE_SRV:
			buffer(argument.Address, ShaderRead, "a root shader-resource view", 0, nullptr);
			break;
		case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE:
			RunTable(device, parameters[i], argument.Table, i, plan.Tables[i], out);
			break;
		default: break;
		}
		record.RootArguments.push_back(std::move(out));
	}
	if (device->DrawLogEnabled)
	{
		// The lock is needed because the GPU thread adds records while another thread may take the
		// log.
		std::lock_guard lock(device->ControlMutex);
		// At 65536 records the oldest 32768 go at once. Dropping one per draw instead would shift
		// the whole vector each time.
		if (device->Draws.size() >= DrawLogCapacity)
			device->Draws.erase(device->Draws.begin(), device->Draws.begin() + DrawLogCapacity / 2);
		device->Draws.push_back(std::move(record));
	}
}

void RunDraw(Device* device, const DrawPlan& plan)
{
	RunDraw(device, plan, plan.Count, plan.Instances, plan.Start, plan.BaseVertex, 0);
}

void RunIndirect(Device* device, const DrawPlan& plan)
{
	Resource* arguments = device->FindResource(plan.IndirectId);
	if (!arguments)
	{
		device->Error("ExecuteIndirect: the argument buffer was released");
		return;
	}
	if (!RequireState(device, arguments, 0, D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT, "ExecuteIndirect's arguments"))
		return;
	for (UINT i = 0; i < plan.Count; ++i)
	{
		uint32_t values[5];
		// The address is offset + i * stride, so with stride 32 command 2 starts 64 bytes in, and
		// bytes past the first 20 of a command are ignored.
		std::memcpy(values, arguments->Bytes.data() + plan.IndirectOffset + uint64_t(i) * plan.IndirectStride, sizeof(values));
		// The values come in the order of D3D12_DRAW_INDEXED_ARGUMENTS: index count, instance
		// count, first index, base vertex. The base vertex is signed, hence the cast.
		RunDraw(device, plan, values[0], values[1], values[2], int32_t(values[3]), plan.IndirectStride);
	}
}

} // namespace

// ---- queue

void CommandQueue::ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists)
{
	std::vector<std::shared_ptr<Recording>> recordings;
	for (UINT i = 0; i < count; ++i)
	{
		auto* list = static_cast<CommandList*>(static_cast<ID3D12GraphicsCommandList*>(lists[i]));
		if (!list || list->IsOpen())
		{
			m_Device->Error("EXECUTECOMMANDLISTS_OPENCOMMANDLIST: a list is still recording; nothing was executed");
			return;
		}
		recordings.push_back(list->Submitted());
	}
	// The recordings keep what they name alive; a device would read freed memory instead.
	std::vector<std::string> released;
	for (const auto& recording : recordings)
		for (ObjectBase* object : recording->Refs)
		{
			// An object with no public references left is alive only through the recording. It is
			// reported and the lists still run; each label is named once even if several lists use
			// the object.
			if (object->PublicRefs() != 0)
				continue;
			std::string label = object->Name().empty() ? object->Kind() : fmt::format("{} '{}'", object->Kind(), object->Name());
			if (std::find(released.begin(), released.end(), label) == released.end())
				released.push_back(std::move(label));
		}
	if (!released.empty())
		m_Device->Error(fmt::format("OBJECT_DELETED_WHILE_STILL_IN_USE: the executed lists name what was released after they recorded it: {}",
			fmt::join(released, ", ")));
	// Marks the objects as in use on the calling thread, before the work is handed over; the
	// closure makes the matching EndUse call once the recording has run.
	for (const auto& recording : recordings)
		for (ObjectBase* object : recording->Refs)
			object->BeginUse();
	// The allocator behind each recording counts the submissions still pending on it.
	for (const auto& recording : recordings)
		++recording->Allocator->Pending;
	// Keeps the queue alive until the closure has run, even if the caller releases it straight
	// after this call.
	Retain();
	m_Device->Submit([this, recordings = std::move(recordings)]() mutable {
		for (auto& recording : recordings)
		{
			for (auto& command : recording->Commands)
				command();
			// Runs after each recording's last command, so the next list starts from decayed
			// states and needs its own barriers or promotions.
			DecayPromotedStates();
			for (ObjectBase* object : recording->Refs)
				object->EndUse();
			// Must come before the reset, because the recording holds a reference to this
			// allocator and that may be the last one. Only from here on can
			// CommandAllocator::Reset succeed.
			--recording->Allocator->Pending;
			recording.reset();
		}
		Drop();
	});
}

HRESULT CommandQueue::Signal(ID3D12Fence* fence, UINT64 value)
{
	if (HRESULT hr = Injected("ID3D12CommandQueue::Signal"); FAILED(hr))
		return hr;
	auto* ours = static_cast<Fence*>(fence);
	if (!ours)
		return E_INVALIDARG;
	// The fence is held until the closure has run, as the caller may release it first. Signals go
	// through the same Submit as the lists, so the value is reached only after the lists executed
	// before it have run.
	ours->Retain();
	m_Device->Submit([ours, value] {
		ours->Complete(value);
		ours->Drop();
	});
	return S_OK;
}

HRESULT CommandQueue::Wait(ID3D12Fence* fence, UINT64 value)
{
	auto* ours = static_cast<Fence*>(fence);
	if (!ours)
		return E_INVALIDARG;
	ours->Retain();
	m_Device->Submit([ours, value] {
		// In Direct3D 12 a null event makes this call block until the fence reaches the value. It
		// runs on the GPU thread, so the work submitted after it waits as well.
		ours->SetEventOnCompletion(value, nullptr);
		ours->Drop();
	});
	return S_OK;
}

HRESULT CommandQueue::GetTimestampFrequency(UINT64* frequency)
{
	if (frequency)
		*frequency = 1000000000;
	return S_OK;
}

HRESULT CommandQueue::GetClockCalibration(UINT64* gpu, UINT64* cpu)
{
	if (gpu) *gpu = 0;
	if (cpu) *cpu = 0;
	return S_OK;
}

// Succeeds only when no list is recording into the allocator and no submission from it is pending.
// Pending rises inside ExecuteCommandLists, before the work is handed over, so a Reset straight
// after submitting is already refused.
HRESULT CommandAllocator::Reset()
{
	if (HRESULT hr = Injected("ID3D12CommandAllocator::Reset"); FAILED(hr))
		return hr;
	if (Recording)
	{
		m_Device->Error("COMMAND_ALLOCATOR_RESET: Reset of an allocator a list is still recording into");
		return E_FAIL;
	}
	if (Pending > 0)
	{
		m_Device->Error("COMMAND_ALLOCATOR_RESET: Reset of an allocator whose lists the GPU has not finished");
		return E_FAIL;
	}
	return S_OK;
}

// Accepts one form of signature, a single DRAW_INDEXED argument, which is the layout RunIndirect
// reads. The stride must be a multiple of 4 and at least 20, so 20 and 32 pass while 16 and 22 are
// refused.
HRESULT Device::CreateCommandSignature(const D3D12_COMMAND_SIGNATURE_DESC* desc, ID3D12RootSignature* signature, REFIID riid, void** out)
{
	if (!out)
		return E_POINTER;
	*out = nullptr;
	if (HRESULT hr = Injected("ID3D12Device::CreateCommandSignature"); FAILED(hr))
		return hr;
	if (!desc || desc->NumArgumentDescs != 1 || !desc->pArgumentDescs || desc->NodeMask != 0)
	{
		Error("CreateCommandSignature: one argument and node mask 0 are expected");
		return E_INVALIDARG;
	}
	if (desc->pArgumentDescs[0].Type != D3D12_INDIRECT_ARGUMENT_TYPE_DRAW_INDEXED)
		return Unsupported("CreateCommandSignature with an argument other than DRAW_INDEXED", out);
	if (desc->ByteStride < DrawIndexedArgumentBytes || desc->ByteStride % 4 != 0)
	{
		Error(fmt::format("CreateCommandSignature: byte stride {} is below the arguments' 20 bytes or not a multiple of 4", desc->ByteStride));
		return E_INVALIDARG;
	}
	// Direct3D 12 takes a root signature here only when the commands change root arguments, which
	// a lone DRAW_INDEXED does not.
	if (signature)
	{
		Error("CreateCommandSignature: a root signature is given, but the arguments change no root parameter");
		return E_INVALIDARG;
	}
	return Hand(new CommandSignature(this, desc->ByteStride), riid, out);
}

} // namespace Zelvane::D3D12StandIn
