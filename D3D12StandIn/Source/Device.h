/*
 * Models D3D12 objects in ordinary memory: ObjectBase counts references, Object and Child add the
 * COM methods on top of it, and the concrete classes hold the data behind each interface. Device
 * creates them, queues work as jobs for its own thread, and keeps maps that turn a raw id, address
 * or descriptor handle back into an object. Three locks split its shared state: one for messages
 * and records, one for the job queue, one for the maps. New objects start with one public
 * reference, which Hand turns into the caller's reference or uses to destroy the object.
 */
#pragma once

// The stand-in device's objects. Resources are bytes laid out as their copyable footprints; a GPU
// thread runs submitted lists in order, applying barriers, clears and copies and recording draws.
// Every rule it checks that fails becomes a message in the device's info queue.
#include "D3D12StandIn/D3D12.h"
#include "D3D12StandIn/StandInControl.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Zelvane::D3D12StandIn {

class Device;

// Reference counting of every stand-in object. Public references are the COM ones; keep-alive
// references are the stand-in's own (recorded lists, children keeping their device); in-flight
// counts the submissions that still use the object.
class ObjectBase
{
public:
	ObjectBase(Device* device, const char* kind);
	// Virtual because the counting works on the ObjectBase part, so the delete has to reach the
	// derived class from there.
	virtual ~ObjectBase();
	// Leaves m_KeepAlive alone, since all public references share one count there: three calls on
	// a new object take m_Refs from 1 to 4 and m_KeepAlive stays at 1.
	ULONG AddPublic() { return ++m_Refs; }
	ULONG ReleasePublic();
	void Retain() { ++m_KeepAlive; }
	void Drop();
	// Must be paired with EndUse. The counter is unsigned, so one EndUse too many wraps it to
	// 4294967295. It does not keep the object alive; only m_KeepAlive does that.
	void BeginUse() { ++m_InFlight; }
	void EndUse() { --m_InFlight; }
	const std::string& Name() const { return m_Name; }
	const char* Kind() const { return m_Kind; }
	Device* Owner() const { return m_Device; }
	uint32_t PublicRefs() const { return m_Refs; }
	void Rename(std::string name) { m_Name = std::move(name); }

protected:
	virtual void OnFinalRelease() {}
	std::string m_Name;
	// Can be null: a Blob is built without a device. Test it before use, as Child::GetDevice does.
	Device* m_Device;

private:
	// Only the pointer is kept, so the text must outlive the object; the classes here pass string
	// literals.
	const char* m_Kind;
	// Starts at 1 for the creator. With one Retain on top, m_KeepAlive is 2: the last Release
	// takes m_Refs to 0 and gives up the shared count, leaving 1, and the final Drop reaches 0 and
	// deletes.
	std::atomic<uint32_t> m_Refs{ 1 };
	// Keep-alive references plus one for all public references together: a single count decides
	// the delete, so a last Release and a last Drop on two threads cannot both delete.
	std::atomic<uint32_t> m_KeepAlive{ 1 };
	std::atomic<uint32_t> m_InFlight{ 0 };
	friend class Device;
};

bool SameIid(REFIID a, REFIID b);
std::string Narrow(LPCWSTR text);

// The COM interface and ObjectBase are two separate bases at different addresses, so a pointer to
// one must be cast, never reinterpreted, as the other.
template <class I>
class Object : public I, public ObjectBase
{
public:
	Object(Device* device, const char* kind) : ObjectBase(device, kind) {}
	HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
	{
		if (!out)
			return E_POINTER;
		if (SameIid(riid, __uuidof(IUnknown)) || SameIid(riid, __uuidof(I)) || Supports(riid))
		{
			// The new pointer is a reference of its own, which the caller has to release.
			AddRef();
			*out = static_cast<I*>(this);
			return S_OK;
		}
		*out = nullptr;
		return E_NOINTERFACE;
	}
	ULONG STDMETHODCALLTYPE AddRef() override { return AddPublic(); }
	ULONG STDMETHODCALLTYPE Release() override { return ReleasePublic(); }

protected:
	virtual bool Supports(REFIID riid) const { return false; }
};

// ID3D12Object and ID3D12DeviceChild for every child.
template <class I>
class Child : public Object<I>
{
public:
	Child(Device* device, const char* kind);
	// Private data is accepted but not stored, so a lookup reports not found and leaves size and
	// buffer untouched. A debug name set that way does not reach m_Name; SetName does.
	HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT* size, void*) override { return DXGI_ERROR_NOT_FOUND; }
	HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE SetName(LPCWSTR name) override
	{
		// The explicit this is needed because m_Name sits in a base that depends on the template
		// parameter.
		this->m_Name = Narrow(name);
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** out) override;

protected:
	bool Supports(REFIID riid) const override
	{
		return SameIid(riid, __uuidof(ID3D12Object)) || SameIid(riid, __uuidof(ID3D12DeviceChild)) ||
			SameIid(riid, __uuidof(ID3D12Pageable)) || SupportsMore(riid);
	}
	virtual bool SupportsMore(REFIID) const { return false; }
};

class Resource final : public Child<ID3D12Resource>
{
public:
	Resource(Device* device, const D3D12_RESOURCE_DESC& desc, D3D12_HEAP_TYPE heap, D3D12_RESOURCE_STATES state);
	~Resource() override;

	HRESULT STDMETHODCALLTYPE Map(UINT subresource, const D3D12_RANGE* readRange, void** data) override;
	void STDMETHODCALLTYPE Unmap(UINT subresource, const D3D12_RANGE* writtenRange) override;
	D3D12_RESOURCE_DESC STDMETHODCALLTYPE GetDesc() override { return Desc; }
	D3D12_GPU_VIRTUAL_ADDRESS STDMETHODCALLTYPE GetGPUVirtualAddress() override
	{
		// As in D3D12, only buffers have a GPU address; a texture answers 0 whatever Address
		// holds.
		return Desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER ? Address : 0;
	}
	HRESULT STDMETHODCALLTYPE WriteToSubresource(UINT, const D3D12_BOX*, const void*, UINT, UINT) override;
	HRESULT STDMETHODCALLTYPE ReadFromSubresource(void*, UINT, UINT, UINT, const D3D12_BOX*) override;
	HRESULT STDMETHODCALLTYPE GetHeapProperties(D3D12_HEAP_PROPERTIES* properties, D3D12_HEAP_FLAGS* flags) override;

	// Subresources follow D3D12 numbering, mip + slice * mip count: with 3 mips, mip 1 of slice 2
	// is 1 + 2 * 3 = 7.
	uint8_t* Texel(uint32_t subresource, uint32_t x, uint32_t y, uint32_t z = 0);
	std::string Label() const;

	D3D12_RESOURCE_DESC Desc;
	D3D12_HEAP_TYPE HeapType;
	std::vector<uint8_t> Bytes;
	// Rows in a copyable footprint are padded to a multiple of 256 bytes: 100 texels of 4 bytes
	// take 512 bytes, not 400. Use the pitch and offset stored here to index Bytes, not the width.
	std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> Layout;
	// Touched by the GPU thread only, apart from creation.
	std::vector<D3D12_RESOURCE_STATES> States;
	std::vector<uint8_t> Promoted;
	uint64_t Address = 0;
	uint64_t Id = 0;
	std::atomic<int> MapCount{ 0 };
};

// Holds plain values and no counted pointers, so descriptors can be copied by assignment. Type
// tells which fields carry meaning.
struct Descriptor
{
	DescriptorRecord::Kind Type = DescriptorRecord::Kind::Empty;
	// An id instead of a pointer, so a view that outlives its resource leads to a failed lookup
	// and not to freed memory.
	uint64_t ResourceId = 0; // 0: null view
	DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
	uint32_t Dimension = 0;
	uint32_t MipSlice = 0;
	uint32_t FirstSlice = 0;
	uint32_t SliceCount = 1;
	uint64_t Address = 0; // constant-buffer views
	uint32_t Size = 0;
	D3D12_SAMPLER_DESC Sampler{};
	bool TargetView = false; // RTV or DSV
	bool DepthView = false;
};

class DescriptorHeap final : public Child<ID3D12DescriptorHeap>
{
public:
	DescriptorHeap(Device* device, const D3D12_DESCRIPTOR_HEAP_DESC& desc, uint32_t increment);
	~DescriptorHeap() override;
	D3D12_DESCRIPTOR_HEAP_DESC STDMETHODCALLTYPE GetDesc() override { return Desc; }
	D3D12_CPU_DESCRIPTOR_HANDLE STDMETHODCALLTYPE GetCPUDescriptorHandleForHeapStart() override { return { SIZE_T(CpuBase) }; }
	D3D12_GPU_DESCRIPTOR_HANDLE STDMETHODCALLTYPE GetGPUDescriptorHandleForHeapStart() override;

	bool ShaderVisible() const { return Desc.Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE; }

	D3D12_DESCRIPTOR_HEAP_DESC Desc;
	// Callers step through the heap by this amount: slot 5 with an increment of 32 is at CpuBase +
	// 160. CpuBase and GpuBase must be kept in the same units.
	uint32_t Increment;
	uint64_t CpuBase = 0;
	uint64_t GpuBase = 0;
	std::vector<Descriptor> Slots;
};

class Fence final : public Child<ID3D12Fence>
{
public:
	Fence(Device* device, uint64_t initial) : Child(device, "fence"), m_Completed(initial) {}
	UINT64 STDMETHODCALLTYPE GetCompletedValue() override { return m_Completed; }
	HRESULT STDMETHODCALLTYPE SetEventOnCompletion(UINT64 value, HANDLE event) override;
	HRESULT STDMETHODCALLTYPE Signal(UINT64 value) override;
	void Complete(uint64_t value);

private:
	// Needed for m_Waiters. If a value completed between a waiter's check and its insertion, that
	// event would stay unsignalled. m_Completed is atomic, so GetCompletedValue reads it without
	// the lock.
	std::mutex m_Mutex;
	std::atomic<uint64_t> m_Completed;
	// Value to reach and event to set. By D3D12 rules reaching it means at or above: a waiter for
	// 5 is due when the fence jumps from 4 to 7.
	std::vector<std::pair<uint64_t, HANDLE>> m_Waiters;
};

class RootSignature final : public Child<ID3D12RootSignature>
{
public:
	RootSignature(Device* device, RootSignatureRecord record, std::vector<uint8_t> blob)
		: Child(device, "root signature"), Record(std::move(record)), Blob(std::move(blob)) {}
	RootSignatureRecord Record;
	std::vector<uint8_t> Blob;
};

class PipelineState final : public Child<ID3D12PipelineState>
{
public:
	PipelineState(Device* device, PipelineRecord record, RootSignature* signature);
	~PipelineState() override;
	// Leaves the output pointer unwritten, so callers must look at the result first.
	HRESULT STDMETHODCALLTYPE GetCachedBlob(ID3DBlob** blob) override { return E_NOTIMPL; }
	PipelineRecord Record;
	// A raw pointer takes no reference by itself; whatever keeps the signature alive has to be
	// counted explicitly.
	RootSignature* Signature;
};

// Inside CommandAllocator the flag of the same name hides this type, which must be written there
// as struct Recording.
struct Recording;

// D3D12 forbids resetting an allocator while its commands still wait to run or a list is recording
// into it. Pending and Recording track these two conditions, and are atomic because the GPU thread
// works alongside the application's calls.
class CommandAllocator final : public Child<ID3D12CommandAllocator>
{
public:
	explicit CommandAllocator(Device* device, D3D12_COMMAND_LIST_TYPE type) : Child(device, "command allocator"), Type(type) {}
	HRESULT STDMETHODCALLTYPE Reset() override;
	D3D12_COMMAND_LIST_TYPE Type;
	std::atomic<uint32_t> Pending{ 0 };  // submitted recordings not yet run
	std::atomic<bool> Recording{ false }; // a list records into it
};

class Blob final : public Object<ID3D10Blob>
{
public:
	Blob(std::vector<uint8_t> bytes) : Object(nullptr, "blob"), Bytes(std::move(bytes)) {}
	// Points into Bytes, so it is valid until the vector changes or the blob is deleted. With no
	// bytes it may be null, and the size is 0.
	LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return Bytes.data(); }
	SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return Bytes.size(); }
	std::vector<uint8_t> Bytes;
};

struct Message
{
	D3D12_MESSAGE_CATEGORY Category;
	D3D12_MESSAGE_SEVERITY Severity;
	D3D12_MESSAGE_ID Id;
	std::string Text;
};

ID3D12InfoQueue* MakeInfoQueue(class Device* device);

class Device final : public Object<ID3D12Device>
{
public:
	explicit Device(std::string adapter);
	~Device() override;

	// The GPU thread.
	void Submit(std::function<void()> job);
	void WaitIdle();
	void Hold(bool held);
	void StopGpu();

	void Post(D3D12_MESSAGE_SEVERITY severity, D3D12_MESSAGE_CATEGORY category, std::string text, D3D12_MESSAGE_ID id = D3D12_MESSAGE_ID_UNKNOWN);
	// Fixes severity and category and leaves the id unknown; call Post directly when any of them
	// should differ.
	void Error(std::string text) { Post(D3D12_MESSAGE_SEVERITY_ERROR, D3D12_MESSAGE_CATEGORY_EXECUTION, std::move(text)); }

	// Lookups of live objects; null (with a message from the caller) when gone.
	Resource* FindResource(uint64_t id);
	// The address may lie inside a buffer, and offset receives the distance from its start:
	// 0x100000140 in a buffer at 0x100000000 gives 0x140.
	Resource* FindAddress(uint64_t address, uint64_t* offset);
	Descriptor* FindCpu(SIZE_T handle, DescriptorHeap** heap = nullptr);
	Descriptor* FindGpu(uint64_t handle, DescriptorHeap** heap = nullptr);
	uint64_t ResourceCount();
	void Register(Resource* resource);
	void Unregister(Resource* resource);
	void Register(DescriptorHeap* heap);
	void Unregister(DescriptorHeap* heap);

	uint64_t NextAddress(uint64_t size);
	uint64_t NextCpuHandles(uint64_t size);
	uint64_t NextGpuHandles(uint64_t size);

	std::mutex ControlMutex; // messages, logs and records below
	std::vector<Message> Stored;
	std::vector<std::string> Log;
	std::vector<DrawRecord> Draws;
	std::vector<PipelineRecord> Pipelines;
	// These switches and counters are atomic, so they can be read without ControlMutex. Draw
	// logging and checks start on, data capture off.
	std::atomic<bool> DrawLogEnabled{ true };
	std::atomic<bool> CaptureData{ false };
	std::atomic<bool> DrawChecks{ true };
	std::atomic<uint64_t> UncheckedDraws{ 0 };
	std::atomic<uint64_t> Presents{ 0 };
	std::atomic<uint64_t> CommandSignatures{ 0 }; // created
	// The gap to CommandSignatures is the number already destroyed: 5 created and 2 live means 3
	// are gone.
	std::atomic<uint64_t> LiveCommandSignatures{ 0 };
	std::string AdapterName;

	// ID3D12Object
	HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return DXGI_ERROR_NOT_FOUND; }
	HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE SetName(LPCWSTR name) override { m_Name = Narrow(name); return S_OK; }
	// Child::GetDevice ends up here, so asking a child for its device accepts the same ids as
	// asking the device itself.
	HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
	ULONG STDMETHODCALLTYPE Release() override;

	// ID3D12Device
	UINT STDMETHODCALLTYPE GetNodeCount() override { return 1; }
	HRESULT STDMETHODCALLTYPE CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid, void** out) override;
	HRESULT STDMETHODCALLTYPE CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid, void** out) override;
	HRESULT STDMETHODCALLTYPE CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID riid, void** out) override;
	HRESULT STDMETHODCALLTYPE CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC* desc, REFIID riid, void** out) override;
	HRESULT STDMETHODCALLTYPE CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator,
		ID3D12PipelineState* initial, REFIID riid, void** out) override;
	HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) override;
	HRESULT STDMETHODCALLTYPE CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid, void** out) override;
	UINT STDMETHODCALLTYPE GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE type) override;
	HRESULT STDMETHODCALLTYPE CreateRootSignature(UINT nodeMask, const void* blob, SIZE_T size, REFIID riid, void** out) override;
	void STDMETHODCALLTYPE CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
	void STDMETHODCALLTYPE CreateShaderResourceView(ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
	void STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D12Resource* resource, ID3D12Resource* counter, const D3D12_UNORDERED_ACCESS_VIEW_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
	void STDMETHODCALLTYPE CreateRenderTargetView(ID3D12Resource* resource, const D3D12_RENDER_TARGET_VIEW_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
	void STDMETHODCALLTYPE CreateDepthStencilView(ID3D12Resource* resource, const D3D12_DEPTH_STENCIL_VIEW_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
	void STDMETHODCALLTYPE CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
	void STDMETHODCALLTYPE CopyDescriptors(UINT, const D3D12_CPU_DESCRIPTOR_HANDLE*, const UINT*, UINT, const D3D12_CPU_DESCRIPTOR_HANDLE*, const UINT*, D3D12_DESCRIPTOR_HEAP_TYPE) override;
	void STDMETHODCALLTYPE CopyDescriptorsSimple(UINT count, D3D12_CPU_DESCRIPTOR_HANDLE dest, D3D12_CPU_DESCRIPTOR_HANDLE source, D3D12_DESCRIPTOR_HEAP_TYPE type) override;
	D3D12_RESOURCE_ALLOCATION_INFO STDMETHODCALLTYPE GetResourceAllocationInfo(UINT, UINT count, const D3D12_RESOURCE_DESC* descs) override;
	D3D12_HEAP_PROPERTIES STDMETHODCALLTYPE GetCustomHeapProperties(UINT, D3D12_HEAP_TYPE type) override;
	HRESULT STDMETHODCALLTYPE CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, D3D12_HEAP_FLAGS flags, const D3D12_RESOURCE_DESC* desc,
		D3D12_RESOURCE_STATES state, const D3D12_CLEAR_VALUE* clear, REFIID riid, void** out) override;
	HRESULT STDMETHODCALLTYPE CreateHeap(const D3D12_HEAP_DESC*, REFIID, void** out) override { return Unsupported("CreateHeap", out); }
	HRESULT STDMETHODCALLTYPE CreatePlacedResource(ID3D12Heap*, UINT64, const D3D12_RESOURCE_DESC*, D3D12_RESOURCE_STATES, const D3D12_CLEAR_VALUE*, REFIID, void** out) override { return Unsupported("CreatePlacedResource", out); }
	HRESULT STDMETHODCALLTYPE CreateReservedResource(const D3D12_RESOURCE_DESC*, D3D12_RESOURCE_STATES, const D3D12_CLEAR_VALUE*, REFIID, void** out) override { return Unsupported("CreateReservedResource", out); }
	// Handles are not COM pointers, so no output is passed on and the caller's handle stays
	// unwritten.
	HRESULT STDMETHODCALLTYPE CreateSharedHandle(ID3D12DeviceChild*, const SECURITY_ATTRIBUTES*, DWORD, LPCWSTR, HANDLE*) override { return Unsupported("CreateSharedHandle"); }
	HRESULT STDMETHODCALLTYPE OpenSharedHandle(HANDLE, REFIID, void** out) override { return Unsupported("OpenSharedHandle", out); }
	HRESULT STDMETHODCALLTYPE OpenSharedHandleByName(LPCWSTR, DWORD, HANDLE*) override { return Unsupported("OpenSharedHandleByName"); }
	// Resource contents live in ordinary vectors, so there is no residency to manage.
	HRESULT STDMETHODCALLTYPE MakeResident(UINT, ID3D12Pageable* const*) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE Evict(UINT, ID3D12Pageable* const*) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE CreateFence(UINT64 initial, D3D12_FENCE_FLAGS flags, REFIID riid, void** out) override;
	// The device never reports itself as removed, even after errors were posted; those show up as
	// messages.
	HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override { return S_OK; }
	void STDMETHODCALLTYPE GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT first, UINT count, UINT64 baseOffset,
		D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rows, UINT64* rowSizes, UINT64* total) override;
	HRESULT STDMETHODCALLTYPE CreateQueryHeap(const D3D12_QUERY_HEAP_DESC*, REFIID, void** out) override { return Unsupported("CreateQueryHeap", out); }
	HRESULT STDMETHODCALLTYPE SetStablePowerState(BOOL) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE CreateCommandSignature(const D3D12_COMMAND_SIGNATURE_DESC* desc, ID3D12RootSignature* signature, REFIID riid, void** out) override;
	// Returns nothing, so the failure code is dropped and the output arguments keep their old
	// contents.
	void STDMETHODCALLTYPE GetResourceTiling(ID3D12Resource*, UINT*, D3D12_PACKED_MIP_INFO*, D3D12_TILE_SHAPE*, UINT*, UINT, D3D12_SUBRESOURCE_TILING*) override { Unsupported("GetResourceTiling"); }
	// A fixed value, whichever adapter name the device was built with.
	LUID STDMETHODCALLTYPE GetAdapterLuid() override { return { 1, 0 }; }

	HRESULT Unsupported(const char* call, void** out = nullptr);

private:
	void GpuLoop();
	void WriteDescriptor(D3D12_CPU_DESCRIPTOR_HANDLE dest, D3D12_DESCRIPTOR_HEAP_TYPE type, const Descriptor& descriptor, const char* call);

	// Change the queue and the flags below under this lock before notifying, or a thread just
	// about to wait can miss the wake-up.
	std::mutex m_GpuMutex;
	std::condition_variable m_GpuWake;
	std::condition_variable m_GpuIdle;
	std::deque<std::function<void()>> m_Jobs;
	bool m_Held = false;
	// An empty m_Jobs does not by itself mean idle, because a job taken off the queue may still be
	// running.
	bool m_Busy = false;
	bool m_Stop = false;
	// Starts empty. The members below are initialised after it, so the thread must not be launched
	// from the initialiser list. It must be joined before destruction, as destroying a joinable
	// std::thread ends the process.
	std::thread m_Gpu;

	// The maps below hold bare pointers and keep nothing alive, so an object has to be
	// unregistered before its memory goes.
	std::mutex m_RegistryMutex;
	std::unordered_map<uint64_t, Resource*> m_Resources;
	// Sorted by start address, unlike the id map, so an address in the middle of a range can be
	// matched to the nearest start at or below it. The two heap maps are sorted for the same
	// reason.
	std::map<uint64_t, Resource*> m_Addresses;
	std::map<uint64_t, DescriptorHeap*> m_CpuHeaps;
	std::map<uint64_t, DescriptorHeap*> m_GpuHeaps;
	// Starts at 1 because 0 in a Descriptor means a null view.
	uint64_t m_NextResourceId = 1;
	// The three starting points are 4 GiB, 1 TiB and 128 TiB, far enough apart that an address, a
	// CPU handle and a GPU handle are unlikely to be confused. None is 0, which stays free to mean
	// null.
	uint64_t m_NextAddress = 0x100000000ull;
	uint64_t m_NextCpu = 0x10000000000ull;
	uint64_t m_NextGpu = 0x800000000000ull;
	friend class ObjectBase;
};

// The device created last that still lives, for the test control.
Device* CurrentDevice();
void SetCurrentDevice(Device* device);

// Injected failures: S_OK when none is pending for the call.
HRESULT Injected(const char* call);
std::vector<AdapterInfo> Adapters();
bool TearingSupported();
bool CompilerAvailable();

template <class I>
Child<I>::Child(Device* device, const char* kind) : Object<I>(device, kind) {}

template <class I>
HRESULT STDMETHODCALLTYPE Child<I>::GetDevice(REFIID riid, void** out)
{
	// Success adds a device reference that the caller must release. Without a device it fails and
	// leaves the output unwritten.
	return this->m_Device ? this->m_Device->QueryInterface(riid, out) : E_FAIL;
}

// Last step of creating an object: passes the creator's reference to the caller. The object must
// not be touched afterwards, as it may be gone.
template <class T>
HRESULT Hand(T* object, REFIID riid, void** out)
{
	const HRESULT result = object->QueryInterface(riid, out);
	// On success the count goes 1, 2 and back to 1, which the caller now owns. If the id is
	// unsupported or out is null, QueryInterface adds nothing and this release takes it from 1 to
	// 0, so a failed creation leaks no object.
	object->Release();
	return result;
}

} // namespace Zelvane::D3D12StandIn
