/*
 * Turns Direct3D 12 calls into closures that are replayed later on the device's GPU thread. A
 * command list gathers the closures in a Recording, together with a reference to each object they
 * name, and tracks the state a list carries between calls: pipeline, root arguments, heaps,
 * targets and input buffers. Submitted hands the recording out as a shared_ptr, so a submission
 * holds it independently of the list. The queue is the consuming end, taking lists, signals and
 * waits. Entry points that are not served are routed to Unsupported, so a call to one leaves a
 * trace instead of passing silently.
 */
#pragma once

#include "Device.h"

namespace Zelvane::D3D12StandIn {

// What a list recorded: commands for the GPU thread and keep-alive references to the objects
// they name. Several submissions may share one recording.
struct Recording
{
	// The closures run after the recording call has returned, so whatever they capture must still
	// be valid then. Objects are covered by Refs; plain data behind caller pointers has to be
	// copied in.
	std::vector<std::function<void()>> Commands;
	// One entry per Keep call, duplicates included: an object named by three commands is retained
	// three times here and dropped three times by the destructor.
	std::vector<ObjectBase*> Refs;
	// A plain pointer that the destructor leaves alone, so this member by itself does not keep the
	// allocator alive.
	class CommandAllocator* Allocator = nullptr;
	// Runs when the last shared_ptr to the recording goes, which may be on the GPU thread if a
	// finished job held it. Share a Recording by pointer and do not copy it: a copy would carry
	// the same Refs and drop each of them a second time.
	~Recording()
	{
		for (ObjectBase* object : Refs)
			object->Drop();
	}
	// Takes a keep-alive reference, not a public one, so the program's own Release count is
	// unaffected. The pointer is dereferenced at once and must not be null.
	void Keep(ObjectBase* object)
	{
		object->Retain();
		Refs.push_back(object);
	}
};

// The value bound to one root parameter. A parameter is a descriptor table, a root view or a run
// of 32-bit constants, so one slot has a field for each form and its user must know which applies.
struct RootArgument
{
	// Tells an argument that was never bound from one bound to the value 0, which the zero
	// defaults below could not do.
	bool Set = false;
	uint64_t Address = 0;
	uint64_t Table = 0;
	// Held by value, because the caller's constant data need not outlive the call that sets it.
	std::vector<uint32_t> Constants;
};

struct TargetView
{
	// A copy of the descriptor, not a pointer to its slot. Rewriting the heap slot after the
	// target is bound therefore does not change what this list draws to, which matches how
	// Direct3D 12 reads render target descriptors while recording.
	Descriptor View;
	std::string Label;
};

// A forward declaration is enough, since RecordDraw takes this type by pointer only.
struct IndirectSource;

// Indirect draws of one DRAW_INDEXED argument per command; the only layout the stand-in serves.
class CommandSignature final : public Child<ID3D12CommandSignature>
{
public:
	CommandSignature(Device* device, UINT stride) : Child(device, "command signature"), ByteStride(stride)
	{
		// Two counters with different lives: the first is a running total of creations, the second
		// falls again in OnFinalRelease. After creating two signatures and releasing one they read
		// 2 and 1.
		++device->CommandSignatures;
		++device->LiveCommandSignatures;
	}
	UINT ByteStride;

protected:
	// Live counts public references: recorded lists may keep the object a while longer.
	void OnFinalRelease() override { --m_Device->LiveCommandSignatures; }
};

// Starts out open, as Direct3D 12 lists do, with its allocator already attached. Setters update
// the tracked members below, and draws, dispatches and copies are recorded against that state.
// Bodies written inline here only forward or report; they hold no recording logic of their own.
class CommandList final : public Child<ID3D12GraphicsCommandList>
{
public:
	CommandList(Device* device, D3D12_COMMAND_LIST_TYPE type, CommandAllocator* allocator, ID3D12PipelineState* initial);
	~CommandList() override;

	// Returns a second owner of the recording. If the list later lets go of its own pointer, the
	// holder still has the commands and the references they need.
	std::shared_ptr<Recording> Submitted() const { return m_Recording; }
	bool IsOpen() const { return m_Open; }

	D3D12_COMMAND_LIST_TYPE STDMETHODCALLTYPE GetType() override { return m_Type; }
	HRESULT STDMETHODCALLTYPE Close() override;
	HRESULT STDMETHODCALLTYPE Reset(ID3D12CommandAllocator* allocator, ID3D12PipelineState* initial) override;
	void STDMETHODCALLTYPE ClearState(ID3D12PipelineState* pso) override;
	void STDMETHODCALLTYPE DrawInstanced(UINT vertices, UINT instances, UINT start, UINT startInstance) override;
	void STDMETHODCALLTYPE DrawIndexedInstanced(UINT indices, UINT instances, UINT start, INT baseVertex, UINT startInstance) override;
	void STDMETHODCALLTYPE Dispatch(UINT x, UINT y, UINT z) override;
	void STDMETHODCALLTYPE CopyBufferRegion(ID3D12Resource* dst, UINT64 dstOffset, ID3D12Resource* src, UINT64 srcOffset, UINT64 bytes) override;
	void STDMETHODCALLTYPE CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* dst, UINT x, UINT y, UINT z, const D3D12_TEXTURE_COPY_LOCATION* src, const D3D12_BOX* box) override;
	void STDMETHODCALLTYPE CopyResource(ID3D12Resource* dst, ID3D12Resource* src) override;
	// These entry points return void, so the caller gets no error code; the call to Unsupported
	// with the method's name is all that marks the request.
	void STDMETHODCALLTYPE CopyTiles(ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*, const D3D12_TILE_REGION_SIZE*, ID3D12Resource*, UINT64, D3D12_TILE_COPY_FLAGS) override { Unsupported("CopyTiles"); }
	void STDMETHODCALLTYPE ResolveSubresource(ID3D12Resource*, UINT, ID3D12Resource*, UINT, DXGI_FORMAT) override { Unsupported("ResolveSubresource"); }
	void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY topology) override;
	void STDMETHODCALLTYPE RSSetViewports(UINT count, const D3D12_VIEWPORT* viewports) override;
	void STDMETHODCALLTYPE RSSetScissorRects(UINT count, const D3D12_RECT* rects) override;
	// Accepted but without effect on the recording: the arguments are ignored, nothing is stored,
	// and the result of Recordable is not needed because no command follows it.
	void STDMETHODCALLTYPE OMSetBlendFactor(const FLOAT[4]) override { Recordable("OMSetBlendFactor"); }
	void STDMETHODCALLTYPE OMSetStencilRef(UINT) override { Recordable("OMSetStencilRef"); }
	void STDMETHODCALLTYPE SetPipelineState(ID3D12PipelineState* pso) override;
	void STDMETHODCALLTYPE ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* barriers) override;
	void STDMETHODCALLTYPE ExecuteBundle(ID3D12GraphicsCommandList*) override { Unsupported("ExecuteBundle"); }
	void STDMETHODCALLTYPE SetDescriptorHeaps(UINT count, ID3D12DescriptorHeap* const* heaps) override;
	// The first argument of the shared helpers picks the side, true for compute and false for
	// graphics. Swapping it would bind to the other pipeline without any compile error.
	void STDMETHODCALLTYPE SetComputeRootSignature(ID3D12RootSignature* signature) override { SetRootSignature(true, signature); }
	void STDMETHODCALLTYPE SetGraphicsRootSignature(ID3D12RootSignature* signature) override { SetRootSignature(false, signature); }
	void STDMETHODCALLTYPE SetComputeRootDescriptorTable(UINT index, D3D12_GPU_DESCRIPTOR_HANDLE base) override { SetTable(true, index, base); }
	void STDMETHODCALLTYPE SetGraphicsRootDescriptorTable(UINT index, D3D12_GPU_DESCRIPTOR_HANDLE base) override { SetTable(false, index, base); }
	// Passes the address of a by-value parameter as an array of one constant. That address dies
	// with this call, so SetConstants has to copy the data before it returns.
	void STDMETHODCALLTYPE SetComputeRoot32BitConstant(UINT index, UINT data, UINT offset) override { SetConstants(true, index, 1, &data, offset); }
	void STDMETHODCALLTYPE SetGraphicsRoot32BitConstant(UINT index, UINT data, UINT offset) override { SetConstants(false, index, 1, &data, offset); }
	void STDMETHODCALLTYPE SetComputeRoot32BitConstants(UINT index, UINT count, const void* data, UINT offset) override { SetConstants(true, index, count, data, offset); }
	void STDMETHODCALLTYPE SetGraphicsRoot32BitConstants(UINT index, UINT count, const void* data, UINT offset) override { SetConstants(false, index, count, data, offset); }
	// The parameter type goes along because one helper serves constant buffer, shader resource and
	// unordered access views, and the address alone does not tell them apart.
	void STDMETHODCALLTYPE SetComputeRootConstantBufferView(UINT index, D3D12_GPU_VIRTUAL_ADDRESS address) override { SetRootView(true, index, D3D12_ROOT_PARAMETER_TYPE_CBV, address); }
	void STDMETHODCALLTYPE SetGraphicsRootConstantBufferView(UINT index, D3D12_GPU_VIRTUAL_ADDRESS address) override { SetRootView(false, index, D3D12_ROOT_PARAMETER_TYPE_CBV, address); }
	void STDMETHODCALLTYPE SetComputeRootShaderResourceView(UINT index, D3D12_GPU_VIRTUAL_ADDRESS address) override { SetRootView(true, index, D3D12_ROOT_PARAMETER_TYPE_SRV, address); }
	void STDMETHODCALLTYPE SetGraphicsRootShaderResourceView(UINT index, D3D12_GPU_VIRTUAL_ADDRESS address) override { SetRootView(false, index, D3D12_ROOT_PARAMETER_TYPE_SRV, address); }
	void STDMETHODCALLTYPE SetComputeRootUnorderedAccessView(UINT index, D3D12_GPU_VIRTUAL_ADDRESS address) override { SetRootView(true, index, D3D12_ROOT_PARAMETER_TYPE_UAV, address); }
	void STDMETHODCALLTYPE SetGraphicsRootUnorderedAccessView(UINT index, D3D12_GPU_VIRTUAL_ADDRESS address) override { SetRootView(false, index, D3D12_ROOT_PARAMETER_TYPE_UAV, address); }
	void STDMETHODCALLTYPE IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* view) override;
	void STDMETHODCALLTYPE IASetVertexBuffers(UINT start, UINT count, const D3D12_VERTEX_BUFFER_VIEW* views) override;
	void STDMETHODCALLTYPE SOSetTargets(UINT, UINT, const D3D12_STREAM_OUTPUT_BUFFER_VIEW*) override { Unsupported("SOSetTargets"); }
	void STDMETHODCALLTYPE OMSetRenderTargets(UINT count, const D3D12_CPU_DESCRIPTOR_HANDLE* targets, BOOL singleRange, const D3D12_CPU_DESCRIPTOR_HANDLE* depth) override;
	void STDMETHODCALLTYPE ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE view, D3D12_CLEAR_FLAGS flags, FLOAT depth, UINT8 stencil, UINT rectCount, const D3D12_RECT* rects) override;
	void STDMETHODCALLTYPE ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE view, const FLOAT color[4], UINT rectCount, const D3D12_RECT* rects) override;
	void STDMETHODCALLTYPE ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE, ID3D12Resource*, const UINT[4], UINT, const D3D12_RECT*) override { Unsupported("ClearUnorderedAccessViewUint"); }
	void STDMETHODCALLTYPE ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE, ID3D12Resource*, const FLOAT[4], UINT, const D3D12_RECT*) override { Unsupported("ClearUnorderedAccessViewFloat"); }
	void STDMETHODCALLTYPE DiscardResource(ID3D12Resource*, const D3D12_DISCARD_REGION*) override { Recordable("DiscardResource"); }
	void STDMETHODCALLTYPE BeginQuery(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT) override { Unsupported("BeginQuery"); }
	void STDMETHODCALLTYPE EndQuery(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT) override { Unsupported("EndQuery"); }
	void STDMETHODCALLTYPE ResolveQueryData(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT, UINT, ID3D12Resource*, UINT64) override { Unsupported("ResolveQueryData"); }
	void STDMETHODCALLTYPE SetPredication(ID3D12Resource*, UINT64, D3D12_PREDICATION_OP) override { Unsupported("SetPredication"); }
	void STDMETHODCALLTYPE SetMarker(UINT, const void*, UINT) override { Recordable("SetMarker"); }
	void STDMETHODCALLTYPE BeginEvent(UINT, const void*, UINT) override { Recordable("BeginEvent"); }
	void STDMETHODCALLTYPE EndEvent() override { Recordable("EndEvent"); }
	void STDMETHODCALLTYPE ExecuteIndirect(ID3D12CommandSignature* signature, UINT maxCommands, ID3D12Resource* arguments, UINT64 argumentOffset,
		ID3D12Resource* countBuffer, UINT64 countOffset) override;

private:
	// One signature with the arguments bound under it. Direct3D 12 keeps graphics and compute
	// bindings apart, so the list has two of these and setting one must leave the other as it was.
	struct Bindings
	{
		RootSignature* Signature = nullptr;
		std::vector<RootArgument> Arguments;
	};
	// Gives its callers a yes or no, so a method that does record can stop before touching the
	// state or the recording.
	bool Recordable(const char* call);
	void Unsupported(const char* call);
	void ResetState();
	void SetRootSignature(bool compute, ID3D12RootSignature* signature);
	// Yields a pointer into a Bindings' argument vector. Do not hold on to it across anything that
	// resizes that vector, such as setting a new root signature.
	RootArgument* Argument(bool compute, UINT index, D3D12_ROOT_PARAMETER_TYPE type, const char* call);
	void SetTable(bool compute, UINT index, D3D12_GPU_DESCRIPTOR_HANDLE base);
	void SetConstants(bool compute, UINT index, UINT count, const void* data, UINT offset);
	void SetRootView(bool compute, UINT index, D3D12_ROOT_PARAMETER_TYPE type, D3D12_GPU_VIRTUAL_ADDRESS address);
	// Shared by the draw calls; a null indirect source, the default, means the counts come from
	// the parameters rather than from an argument buffer.
	void RecordDraw(DrawRecord::Kind kind, UINT count, UINT instances, UINT start, INT baseVertex, const IndirectSource* indirect = nullptr);
	Resource* Keep(ID3D12Resource* resource, const char* call);

	D3D12_COMMAND_LIST_TYPE m_Type;
	// True from construction, so a fresh list can record without a Reset first.
	bool m_Open = true;
	CommandAllocator* m_Allocator = nullptr;
	// Shared with whoever called Submitted. Clearing it in place would also empty a recording that
	// is still waiting to run, so a new round of recording needs a new object.
	std::shared_ptr<Recording> m_Recording;

	PipelineState* m_Pipeline = nullptr;
	Bindings m_Graphics, m_Compute;
	// One pointer per heap kind is enough, because Direct3D 12 allows at most one CBV/SRV/UAV heap
	// and one sampler heap to be bound at a time.
	DescriptorHeap* m_ViewHeap = nullptr;
	DescriptorHeap* m_SamplerHeap = nullptr;
	std::vector<TargetView> m_Targets;
	// Depth is stored by value and so always exists as an object; this flag is what says whether a
	// depth target is really bound.
	bool m_HasDepth = false;
	TargetView m_Depth;
	// Indexed by input slot. The constant is 32 in Direct3D 12, so the start slot plus the count
	// given to IASetVertexBuffers must not exceed that.
	D3D12_VERTEX_BUFFER_VIEW m_VertexBuffers[D3D12_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT]{};
	D3D12_INDEX_BUFFER_VIEW m_IndexBuffer{};
	D3D_PRIMITIVE_TOPOLOGY m_Topology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
	bool m_Viewport = false;
	bool m_Scissor = false;
	// Room for a single viewport and a single scissor rectangle, however many the caller passes.
	// The two flags above record separately whether one was set.
	D3D12_VIEWPORT m_FirstViewport{};
	D3D12_RECT m_FirstScissor{};
};

class CommandQueue final : public Child<ID3D12CommandQueue>
{
public:
	// Being a Child, the queue holds a reference to the device, so the device object outlives it.
	CommandQueue(Device* device, const D3D12_COMMAND_QUEUE_DESC& desc) : Child(device, "command queue"), m_Desc(desc) {}
	// The error code returned by the device is dropped, since this method returns void; the
	// message posted to the log is the only sign of the call.
	void STDMETHODCALLTYPE UpdateTileMappings(ID3D12Resource*, UINT, const D3D12_TILED_RESOURCE_COORDINATE*, const D3D12_TILE_REGION_SIZE*, ID3D12Heap*, UINT, const D3D12_TILE_RANGE_FLAGS*, const UINT*, const UINT*, D3D12_TILE_MAPPING_FLAGS) override { m_Device->Unsupported("UpdateTileMappings"); }
	void STDMETHODCALLTYPE CopyTileMappings(ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*, ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*, const D3D12_TILE_REGION_SIZE*, D3D12_TILE_MAPPING_FLAGS) override { m_Device->Unsupported("CopyTileMappings"); }
	void STDMETHODCALLTYPE ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists) override;
	// Queue markers only annotate captures in Direct3D 12, so ignoring them changes no result.
	void STDMETHODCALLTYPE SetMarker(UINT, const void*, UINT) override {}
	void STDMETHODCALLTYPE BeginEvent(UINT, const void*, UINT) override {}
	void STDMETHODCALLTYPE EndEvent() override {}
	HRESULT STDMETHODCALLTYPE Signal(ID3D12Fence* fence, UINT64 value) override;
	HRESULT STDMETHODCALLTYPE Wait(ID3D12Fence* fence, UINT64 value) override;
	HRESULT STDMETHODCALLTYPE GetTimestampFrequency(UINT64* frequency) override;
	HRESULT STDMETHODCALLTYPE GetClockCalibration(UINT64* gpu, UINT64* cpu) override;
	// Returns the description exactly as it was given at creation; nothing is normalised.
	D3D12_COMMAND_QUEUE_DESC STDMETHODCALLTYPE GetDesc() override { return m_Desc; }

private:
	D3D12_COMMAND_QUEUE_DESC m_Desc;
};

// States a read or write needs, with buffers' and textures' implicit promotion from COMMON.
bool RequireState(Device* device, Resource* resource, uint32_t subresource, D3D12_RESOURCE_STATES accepted, const char* use);
// Promoted states decay back to COMMON when a submission ends.
void DecayPromotedStates();

} // namespace Zelvane::D3D12StandIn
