#include "Device.h"

#include "CommandList.h"
#include "Formats.h"
#include "RootSignatureBlob.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Zelvane::D3D12StandIn {

namespace {
std::mutex s_CurrentMutex;
Device* s_Current = nullptr;
} // namespace

Device* CurrentDevice()
{
	std::lock_guard lock(s_CurrentMutex);
	// A plain pointer with no reference added, so it is good only as long as someone else keeps
	// the device alive.
	return s_Current;
}

void SetCurrentDevice(Device* device)
{
	std::lock_guard lock(s_CurrentMutex);
	// The newest device wins: making a second one redirects the control functions to it.
	s_Current = device;
}

bool SameIid(REFIID a, REFIID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

std::string Narrow(LPCWSTR text)
{
	std::string result;
	// Anything outside ASCII becomes a question mark, one per wide character, and null gives an
	// empty string. The result is meant for names in messages, not for converting text back.
	for (; text && *text; ++text)
		result.push_back(*text < 128 ? char(*text) : '?');
	return result;
}

// ---- reference counting

ObjectBase::ObjectBase(Device* device, const char* kind) : m_Device(device), m_Kind(kind)
{
	// Every object with a device keeps that device in memory, so destructors further down can
	// still use m_Device.
	if (m_Device)
		m_Device->Retain();
}

ObjectBase::~ObjectBase()
{
	if (m_Device)
		m_Device->Drop();
}

ULONG ObjectBase::ReleasePublic()
{
	// All public references together own one keep-alive share. Example: a buffer with 1 public
	// reference that a recording has kept has 2 shares. Release brings the public count to 0 and
	// the shares to 1, and the recording's Drop then deletes it.
	const uint32_t left = --m_Refs;
	if (left != 0)
		return left;
	// Releasing an object that submitted work still uses is an error in Direct3D 12. Here the
	// object survives through its keep-alive share, so the mistake can be reported instead of
	// crashing.
	if (m_InFlight > 0 && m_Device)
		m_Device->Error(fmt::format("OBJECT_DELETED_WHILE_STILL_IN_USE: {} '{}' was released while submitted work still uses it", m_Kind, m_Name));
	// Must run before Drop, which may delete the object.
	OnFinalRelease();
	Drop(); // the public references' share
	return 0;
}

void ObjectBase::Drop()
{
	// Can be called from the GPU thread as well as the program's, so destructors must cope with
	// running on either.
	if (--m_KeepAlive == 0)
		delete this;
}

// ---- device

Device::Device(std::string adapter) : Object(nullptr, "device"), AdapterName(std::move(adapter))
{
	// Started in the body, when the mutexes, condition variables and job queue that the loop uses
	// have been constructed.
	m_Gpu = std::thread([this] { GpuLoop(); });
	SetCurrentDevice(this);
}

Device::~Device()
{
	// Normally does nothing, because Release has already joined the thread. A std::thread
	// destroyed while joinable would end the process.
	StopGpu();
}

// The GPU thread stops while the last reference is still held, so objects it frees on its way
// out can never free the device from that thread.
ULONG Device::Release()
{
	if (PublicRefs() == 1)
	{
		StopGpu();
		std::lock_guard lock(s_CurrentMutex);
		// A newer device may have taken the place since; clearing it without this test would hide
		// that one from the control functions.
		if (s_Current == this)
			s_Current = nullptr;
	}
	return ReleasePublic();
}

HRESULT Device::QueryInterface(REFIID riid, void** out)
{
	// The info queue is a separate object made for each query, not another face of the device.
	if (out && SameIid(riid, __uuidof(ID3D12InfoQueue)))
	{
		*out = static_cast<ID3D12InfoQueue*>(MakeInfoQueue(this));
		return S_OK;
	}
	if (out && SameIid(riid, __uuidof(ID3D12Object)))
	{
		// A successful query hands out a reference of its own, which the caller has to release.
		AddRef();
		*out = static_cast<ID3D12Device*>(this);
		return S_OK;
	}
	return Object::QueryInterface(riid, out);
}

// Body of the GPU thread. The mutex is held except while a job runs, so the queue, the flags and
// m_Busy always change together from a waiter's point of view.
void Device::GpuLoop()
{
	std::unique_lock lock(m_GpuMutex);
	for (;;)
	{
		// Wakes for a stop request, or for a job when the GPU is not held. The predicate is
		// rechecked on every wake, so spurious wake-ups do no harm.
		m_GpuWake.wait(lock, [&] { return m_Stop || (!m_Held && !m_Jobs.empty()); });
		if (m_Jobs.empty() || (m_Held && !m_Stop))
		{
			// Reached only with an empty queue when stopping: jobs submitted before the stop still
			// run to the end, so their references are dropped and their fences signalled.
			if (m_Stop)
				return;
			continue;
		}
		auto job = std::move(m_Jobs.front());
		m_Jobs.pop_front();
		m_Busy = true;
		// Jobs run unlocked, so other threads can submit or hold meanwhile, and a job may itself
		// call Submit.
		lock.unlock();
		job();
		// Destroys the captures now, while unlocked and still marked busy. When WaitIdle returns
		// after a full drain, the references the last job held are gone too, and destructors do
		// not run under the GPU mutex.
		job = nullptr;
		lock.lock();
		m_Busy = false;
		// Waiters are woken only when nothing is left. Hold wakes them separately for the case
		// where work remains but the GPU is held.
		if (m_Jobs.empty())
			m_GpuIdle.notify_all();
	}
}

void Device::Submit(std::function<void()> job)
{
	{
		std::lock_guard lock(m_GpuMutex);
		m_Jobs.push_back(std::move(job));
	}
	// Notified after the lock is released, so the woken thread does not run straight into it.
	m_GpuWake.notify_one();
}

void Device::WaitIdle()
{
	std::unique_lock lock(m_GpuMutex);
	// A held GPU counts as good enough to return, since waiting for jobs that may not start would
	// never end. In that case queued work is still pending, and a job that had already begun may
	// be running.
	m_GpuIdle.wait(lock, [&] { return m_Held || (m_Jobs.empty() && !m_Busy); });
}

void Device::Hold(bool held)
{
	{
		std::lock_guard lock(m_GpuMutex);
		m_Held = held;
	}
	// Releasing has to wake the loop so it resumes its jobs; holding has to wake WaitIdle so it
	// gives up. Both are notified either way.
	m_GpuWake.notify_all();
	m_GpuIdle.notify_all();
}

void Device::StopGpu()
{
	{
		std::lock_guard lock(m_GpuMutex);
		// Makes a second call harmless: Release and the destructor both come through here.
		if (!m_Gpu.joinable())
			return;
		m_Stop = true;
		// Lifts a hold, so queued jobs are drained rather than left behind.
		m_Held = false;
	}
	m_GpuWake.notify_all();
	// Joined without the mutex, because the loop needs it to see the stop flag and finish. Never
	// call this on the GPU thread, which would be joining itself.
	m_Gpu.join();
}

void Device::Post(D3D12_MESSAGE_SEVERITY severity, D3D12_MESSAGE_CATEGORY category, std::string text, D3D12_MESSAGE_ID id)
{
	std::lock_guard lock(ControlMutex);
	// Copied here and moved on the next line, so the order of the two matters. Taking the messages
	// empties Log but leaves Stored alone.
	Log.push_back(text);
	Stored.push_back({ category, severity, id, std::move(text) });
}

HRESULT Device::Unsupported(const char* call, void** out)
{
	// Clears the output so that a caller ignoring E_NOTIMPL does not go on with a stale pointer.
	if (out)
		*out = nullptr;
	Error(fmt::format("{}: not served by the stand-in device", call));
	return E_NOTIMPL;
}

// ---- registries

void Device::Register(Resource* resource)
{
	std::lock_guard lock(m_RegistryMutex);
	// Ids count upwards and are not handed out again. A descriptor stores the id, so after its
	// resource is gone the look-up fails instead of finding a newcomer.
	resource->Id = m_NextResourceId++;
	m_Resources[resource->Id] = resource;
	// Only buffers are given an address, so textures appear in the id map alone.
	if (resource->Address)
		m_Addresses[resource->Address] = resource;
}

void Device::Unregister(Resource* resource)
{
	// Called from the destructor, not on the last public release. A resource kept by a recording
	// can therefore still be found, and still counts in ResourceCount.
	std::lock_guard lock(m_RegistryMutex);
	m_Resources.erase(resource->Id);
	if (resource->Address)
		m_Addresses.erase(resource->Address);
}

void Device::Register(DescriptorHeap* heap)
{
	std::lock_guard lock(m_RegistryMutex);
	m_CpuHeaps[heap->CpuBase] = heap;
	// CPU-only heaps have no GPU range and are left out of this map.
	if (heap->GpuBase)
		m_GpuHeaps[heap->GpuBase] = heap;
}

void Device::Unregister(DescriptorHeap* heap)
{
	std::lock_guard lock(m_RegistryMutex);
	m_CpuHeaps.erase(heap->CpuBase);
	if (heap->GpuBase)
		m_GpuHeaps.erase(heap->GpuBase);
}

uint64_t Device::ResourceCount()
{
	std::lock_guard lock(m_RegistryMutex);
	return m_Resources.size();
}

Resource* Device::FindResource(uint64_t id)
{
	std::lock_guard lock(m_RegistryMutex);
	auto it = m_Resources.find(id);
	return it == m_Resources.end() ? nullptr : it->second;
}

Resource* Device::FindAddress(uint64_t address, uint64_t* offset)
{
	std::lock_guard lock(m_RegistryMutex);
	// Finds the first range starting above the address, then steps back to the one at or below it.
	// With buffers of 256 bytes at 0x10000 and 0x30000, address 0x10040 gives the first with
	// offset 0x40, while 0x10100 is one past its end and gives null.
	auto it = m_Addresses.upper_bound(address);
	if (it == m_Addresses.begin())
		return nullptr;
	--it;
	Resource* resource = it->second;
	if (address - it->first >= resource->Desc.Width)
		return nullptr;
	if (offset)
		*offset = address - it->first;
	return resource;
}

namespace {

// Resolves a handle to a slot and must be called with the registry lock held. A handle between two
// slots is refused as well as one past the end: in a heap of 4 slots with increment 32, base + 64
// is slot 2, while base + 40 and base + 128 give null.
template <class Map>
Descriptor* FindIn(Map& heaps, uint64_t handle, DescriptorHeap** found)
{
	auto it = heaps.upper_bound(handle);
	if (it == heaps.begin())
		return nullptr;
	--it;
	DescriptorHeap* heap = it->second;
	const uint64_t offset = handle - it->first;
	if (offset % heap->Increment != 0 || offset / heap->Increment >= heap->Slots.size())
		return nullptr;
	if (found)
		*found = heap;
	// Points into the heap's own storage, so it is valid only while the heap lives.
	return &heap->Slots[offset / heap->Increment];
}

} // namespace

Descriptor* Device::FindCpu(SIZE_T handle, DescriptorHeap** heap)
{
	std::lock_guard lock(m_RegistryMutex);
	return FindIn(m_CpuHeaps, handle, heap);
}

Descriptor* Device::FindGpu(uint64_t handle, DescriptorHeap** heap)
{
	std::lock_guard lock(m_RegistryMutex);
	return FindIn(m_GpuHeaps, handle, heap);
}

// Address ranges never overlap and leave a gap, so a handle past a heap's end is found as invalid.
uint64_t Device::NextAddress(uint64_t size)
{
	std::lock_guard lock(m_RegistryMutex);
	const uint64_t address = m_NextAddress;
	// Adds 128 KiB and rounds down to 64 KiB, which keeps addresses on the same alignment and
	// always leaves more than 64 KiB free. A size of 0x100 advances by 0x20000, and 0x1ffff
	// advances by 0x30000.
	m_NextAddress += (size + 0x20000) & ~uint64_t(0xffff);
	return address;
}

uint64_t Device::NextCpuHandles(uint64_t size)
{
	std::lock_guard lock(m_RegistryMutex);
	const uint64_t handle = m_NextCpu;
	// CPU handles have a counter of their own, stepped in the same way as addresses.
	m_NextCpu += (size + 0x20000) & ~uint64_t(0xffff);
	return handle;
}

uint64_t Device::NextGpuHandles(uint64_t size)
{
	std::lock_guard lock(m_RegistryMutex);
	const uint64_t handle = m_NextGpu;
	m_NextGpu += (size + 0x20000) & ~uint64_t(0xffff);
	return handle;
}

// ---- creation

HRESULT Device::CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid, void** out)
{
	if (!out || !desc)
		return E_POINTER;
	*out = nullptr;
	// The string is the key a test passes to InjectFailure, so renaming it would silently disable
	// that injection.
	if (HRESULT hr = Injected("ID3D12Device::CreateCommandQueue"); FAILED(hr))
		return hr;
	return Hand(new CommandQueue(this, *desc), riid, out);
}

HRESULT Device::CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid, void** out)
{
	if (!out)
		return E_POINTER;
	*out = nullptr;
	if (HRESULT hr = Injected("ID3D12Device::CreateCommandAllocator"); FAILED(hr))
		return hr;
	return Hand(new CommandAllocator(this, type), riid, out);
}

HRESULT Device::CreateCommandList(UINT, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator, ID3D12PipelineState* initial, REFIID riid, void** out)
{
	if (!out)
		return E_POINTER;
	*out = nullptr;
	if (HRESULT hr = Injected("ID3D12Device::CreateCommandList"); FAILED(hr))
		return hr;
	auto* ours = static_cast<CommandAllocator*>(allocator);
	if (!ours)
	{
		Error("CreateCommandList: no command allocator");
		return E_INVALIDARG;
	}
	// Direct3D 12 lets an allocator back one recording list at a time, and a new list starts out
	// recording, so the allocator must be free here.
	if (ours->Recording)
	{
		Error("CreateCommandList: the allocator is already recording another list");
		return E_INVALIDARG;
	}
	return Hand(new CommandList(this, type, ours, initial), riid, out);
}

HRESULT Device::CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size)
{
	if (feature == D3D12_FEATURE_D3D12_OPTIONS && data && size == sizeof(D3D12_FEATURE_DATA_D3D12_OPTIONS))
	{
		// All options not set below read as zero, that is, unsupported. Any other feature or a
		// wrong structure size is turned away.
		std::memset(data, 0, size);
		auto* options = static_cast<D3D12_FEATURE_DATA_D3D12_OPTIONS*>(data);
		options->ResourceBindingTier = D3D12_RESOURCE_BINDING_TIER_3;
		options->ResourceHeapTier = D3D12_RESOURCE_HEAP_TIER_2;
		return S_OK;
	}
	return E_INVALIDARG;
}

// Slot n of a heap lies n increments after its start, so the third CBV is at base + 64. The 0 for
// an unknown type is what CreateDescriptorHeap tests for.
UINT Device::GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE type)
{
	// Sizes above 1 and unequal between kinds, so index arithmetic that forgets them is caught.
	switch (type)
	{
	case D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV: return 32;
	case D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER: return 16;
	case D3D12_DESCRIPTOR_HEAP_TYPE_RTV: return 24;
	case D3D12_DESCRIPTOR_HEAP_TYPE_DSV: return 40;
	default: return 0;
	}
}

HRESULT Device::CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid, void** out)
{
	if (!out || !desc)
		return E_POINTER;
	*out = nullptr;
	if (HRESULT hr = Injected("ID3D12Device::CreateDescriptorHeap"); FAILED(hr))
		return hr;
	const bool visible = desc->Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE;
	const UINT increment = GetDescriptorHandleIncrementSize(desc->Type);
	// The first matching rule supplies the message. The 2048 limit applies to visible sampler
	// heaps only; a CPU-only one falls through to the general limit.
	std::string fault;
	if (increment == 0)
		fault = "unknown heap type";
	else if (desc->NumDescriptors == 0)
		fault = "a heap of 0 descriptors";
	else if (visible && (desc->Type == D3D12_DESCRIPTOR_HEAP_TYPE_RTV || desc->Type == D3D12_DESCRIPTOR_HEAP_TYPE_DSV))
		fault = "RTV and DSV heaps cannot be shader-visible";
	else if (visible && desc->Type == D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER && desc->NumDescriptors > 2048)
		fault = "a shader-visible sampler heap holds at most 2048 descriptors";
	else if (desc->NumDescriptors > 1000000)
		fault = "a heap holds at most 1000000 descriptors";
	if (!fault.empty())
	{
		Error("CreateDescriptorHeap: " + fault);
		return E_INVALIDARG;
	}
	return Hand(new DescriptorHeap(this, *desc, increment), riid, out);
}

HRESULT Device::CreateFence(UINT64 initial, D3D12_FENCE_FLAGS, REFIID riid, void** out)
{
	if (!out)
		return E_POINTER;
	*out = nullptr;
	if (HRESULT hr = Injected("ID3D12Device::CreateFence"); FAILED(hr))
		return hr;
	return Hand(new Fence(this, initial), riid, out);
}

HRESULT Device::CreateRootSignature(UINT, const void* blob, SIZE_T size, REFIID riid, void** out)
{
	if (!out)
		return E_POINTER;
	*out = nullptr;
	if (HRESULT hr = Injected("ID3D12Device::CreateRootSignature"); FAILED(hr))
		return hr;
	RootSignatureRecord record;
	// The blob is parsed here once, and the record then describes the signature to tests through
	// DescribeRootSignature.
	if (!blob || !ReadRootSignatureBlob(static_cast<const uint8_t*>(blob), size, record))
	{
		Error("CreateRootSignature: the blob is not a serialized root signature");
		return E_INVALIDARG;
	}
	const auto* bytes = static_cast<const uint8_t*>(blob);
	// Keeps its own copy of the serialized bytes, so the caller may free the blob after this call.
	return Hand(new RootSignature(this, std::move(record), std::vector<uint8_t>(bytes, bytes + size)), riid, out);
}

D3D12_HEAP_PROPERTIES Device::GetCustomHeapProperties(UINT, D3D12_HEAP_TYPE type)
{
	return { type, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1 };
}

D3D12_RESOURCE_ALLOCATION_INFO Device::GetResourceAllocationInfo(UINT, UINT count, const D3D12_RESOURCE_DESC* descs)
{
	// Each resource is rounded up to 64 KiB on its own before adding. Two of 70000 bytes need
	// 131072 each, 262144 in all.
	uint64_t size = 0;
	for (UINT i = 0; i < count; ++i)
		size += (Footprints(descs[i], 0, SubresourceCount(descs[i]), 0, nullptr, nullptr, nullptr) + 0xffff) & ~uint64_t(0xffff);
	return { size, 0x10000 };
}

void Device::GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT first, UINT count, UINT64 baseOffset,
	D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rows, UINT64* rowSizes, UINT64* total)
{
	if (!desc || first + count > SubresourceCount(*desc))
	{
		// All bits set is the value Direct3D 12 itself returns for an invalid request.
		if (total)
			*total = UINT64(-1);
		Error("GetCopyableFootprints: subresources out of range");
		return;
	}
	const uint64_t size = Footprints(*desc, first, count, baseOffset, layouts, rows, rowSizes);
	if (total)
		*total = size;
}

namespace {

// Returns the first fault as text, or an empty string if the description is acceptable. It only
// judges; the caller reports and refuses.
std::string CheckResourceDesc(const D3D12_RESOURCE_DESC& desc, D3D12_HEAP_TYPE heap, D3D12_RESOURCE_STATES state, const D3D12_CLEAR_VALUE* clear)
{
	const bool target = desc.Flags & (D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
	if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
	{
		if (desc.Width == 0 || desc.Height != 1 || desc.DepthOrArraySize != 1 || desc.MipLevels != 1 ||
			desc.Format != DXGI_FORMAT_UNKNOWN || desc.Layout != D3D12_TEXTURE_LAYOUT_ROW_MAJOR || desc.SampleDesc.Count != 1)
			return "a buffer needs width > 0, height, depth and mips 1, format UNKNOWN, row-major layout and 1 sample";
		// Exactly 4 GiB still passes.
		if (desc.Width > (uint64_t(1) << 32))
			return "a buffer larger than 4 GiB";
	}
	else
	{
		if (heap != D3D12_HEAP_TYPE_DEFAULT)
			return "textures live in default heaps only";
		if (FormatBytes(desc.Format) == 0)
			return "a texture format the device does not store";
		if (desc.Width == 0 || desc.Height == 0 || desc.Width > 16384 || desc.Height > 16384 || desc.DepthOrArraySize == 0 || desc.DepthOrArraySize > 2048)
			return "a texture size out of range";
		// 15 is the full chain for the largest side allowed above: 16384 halves down to 1 in 15
		// levels, counting both ends.
		if (desc.MipLevels > 15 || desc.SampleDesc.Count != 1)
			return "mip levels or samples out of range";
	}
	// Direct3D 12 fixes the state of upload and read-back resources for life, so a different
	// starting state could never be corrected by a barrier.
	if (heap == D3D12_HEAP_TYPE_UPLOAD && state != D3D12_RESOURCE_STATE_GENERIC_READ)
		return "upload-heap resources must start in GENERIC_READ";
	if (heap == D3D12_HEAP_TYPE_READBACK && state != D3D12_RESOURCE_STATE_COPY_DEST)
		return "read-back resources must start in COPY_DEST";
	if (clear && !target)
		return "a clear value for a resource that is neither render target nor depth stencil";
	return {};
}

} // namespace

HRESULT Device::CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, D3D12_HEAP_FLAGS, const D3D12_RESOURCE_DESC* desc,
	D3D12_RESOURCE_STATES state, const D3D12_CLEAR_VALUE* clear, REFIID riid, void** out)
{
	// A null output is legal here and is answered only after the checks, so S_FALSE means the
	// resource would have been accepted.
	if (out)
		*out = nullptr;
	if (!heap || !desc)
		return E_POINTER;
	if (HRESULT hr = Injected("ID3D12Device::CreateCommittedResource"); FAILED(hr))
		return hr;
	if (std::string fault = CheckResourceDesc(*desc, heap->Type, state, clear); !fault.empty())
	{
		Error("CreateCommittedResource: " + fault);
		return E_INVALIDARG;
	}
	if (!out) // only asks whether it could be made
		return S_FALSE;
	try
	{
		// The constructor allocates the full backing store, so a large but valid description can
		// run out of memory. That becomes an error code, as exceptions must not cross a COM call.
		return Hand(new Resource(this, *desc, heap->Type, state), riid, out);
	}
	catch (const std::bad_alloc&)
	{
		return E_OUTOFMEMORY;
	}
}

// ---- views

void Device::WriteDescriptor(D3D12_CPU_DESCRIPTOR_HANDLE dest, D3D12_DESCRIPTOR_HEAP_TYPE type, const Descriptor& descriptor, const char* call)
{
	DescriptorHeap* heap = nullptr;
	Descriptor* slot = FindCpu(dest.ptr, &heap);
	// Both refusals leave the slot as it was, so a failed view creation keeps the old descriptor
	// in place.
	if (!slot)
	{
		Error(fmt::format("{}: the destination handle 0x{:x} is not a descriptor of a live heap", call, dest.ptr));
		return;
	}
	if (heap->Desc.Type != type)
	{
		Error(fmt::format("{}: the destination heap holds another kind of descriptor", call));
		return;
	}
	*slot = descriptor;
}

namespace {

// Fills in what all resource views share. An UNKNOWN format means the resource's own; without a
// resource the given format stays, and id 0 stands for none.
Descriptor ViewOf(Resource* resource, DXGI_FORMAT format, DescriptorRecord::Kind kind)
{
	Descriptor view;
	view.Type = kind;
	view.ResourceId = resource ? resource->Id : 0;
	view.Format = format != DXGI_FORMAT_UNKNOWN || !resource ? format : resource->Desc.Format;
	return view;
}

} // namespace

void Device::CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest)
{
	Descriptor view;
	view.Type = DescriptorRecord::Kind::ConstantBuffer;
	if (desc)
	{
		// Constant buffer views work in steps of 256, so 100 bytes of data must be described as
		// 256. The message does not stop the call; the view is still written.
		if (desc->SizeInBytes % 256 != 0 || desc->BufferLocation % 256 != 0)
			Error("CreateConstantBufferView: location and size must be multiples of 256");
		// Stores the owner's id next to the raw address, so later use can notice that the buffer
		// has died. A null description skips all this and writes an empty view.
		Resource* resource = FindAddress(desc->BufferLocation, nullptr);
		view.ResourceId = resource ? resource->Id : 0;
		view.Address = desc->BufferLocation;
		view.Size = desc->SizeInBytes;
	}
	WriteDescriptor(dest, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, view, "CreateConstantBufferView");
}

void Device::CreateShaderResourceView(ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest)
{
	auto* ours = static_cast<Resource*>(resource);
	// With neither a resource nor a description there is nothing to take a format or dimension
	// from.
	if (!ours && !desc)
	{
		Error("CreateShaderResourceView: a null view needs a description");
		return;
	}
	Descriptor view = ViewOf(ours, desc ? desc->Format : DXGI_FORMAT_UNKNOWN, DescriptorRecord::Kind::ShaderResource);
	if (desc)
	{
		view.Dimension = desc->ViewDimension;
		if (desc->ViewDimension == D3D12_SRV_DIMENSION_TEXTURE2D)
			view.MipSlice = desc->Texture2D.MostDetailedMip;
		if (desc->Shader4ComponentMapping != D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING && desc->ViewDimension != D3D12_SRV_DIMENSION_BUFFER)
			Error("CreateShaderResourceView: only the default component mapping is served");
	}
	// Compares bytes per texel, not the formats themselves, so reinterpreting one 4-byte format as
	// another passes. Buffers are exempt because their resource format is always UNKNOWN.
	if (ours && ours->Desc.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER && FormatBytes(view.Format) != FormatBytes(ours->Desc.Format))
		Error(fmt::format("CreateShaderResourceView: view format {} does not fit {}", int(view.Format), ours->Label()));
	WriteDescriptor(dest, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, view, "CreateShaderResourceView");
}

void Device::CreateUnorderedAccessView(ID3D12Resource* resource, ID3D12Resource*, const D3D12_UNORDERED_ACCESS_VIEW_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest)
{
	auto* ours = static_cast<Resource*>(resource);
	// Reports the missing flag but still writes the view. The second resource parameter, the
	// counter, is ignored.
	if (ours && !(ours->Desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS))
		Error(fmt::format("CreateUnorderedAccessView: {} was not created for unordered access", ours->Label()));
	Descriptor view = ViewOf(ours, desc ? desc->Format : DXGI_FORMAT_UNKNOWN, DescriptorRecord::Kind::UnorderedAccess);
	WriteDescriptor(dest, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, view, "CreateUnorderedAccessView");
}

void Device::CreateRenderTargetView(ID3D12Resource* resource, const D3D12_RENDER_TARGET_VIEW_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest)
{
	auto* ours = static_cast<Resource*>(resource);
	if (!ours)
	{
		Error("CreateRenderTargetView: no resource");
		return;
	}
	if (!(ours->Desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET))
		Error(fmt::format("CreateRenderTargetView: {} was not created as a render target", ours->Label()));
	Descriptor view = ViewOf(ours, desc ? desc->Format : DXGI_FORMAT_UNKNOWN, DescriptorRecord::Kind::Empty);
	// Render targets have no shader-visible kind, so the type stays Empty and this flag marks the
	// slot as filled.
	view.TargetView = true;
	// Without a description, or with another dimension, mip and slices keep the defaults of
	// Descriptor.
	if (desc && desc->ViewDimension == D3D12_RTV_DIMENSION_TEXTURE2D)
		view.MipSlice = desc->Texture2D.MipSlice;
	else if (desc && desc->ViewDimension == D3D12_RTV_DIMENSION_TEXTURE2DARRAY)
	{
		view.MipSlice = desc->Texture2DArray.MipSlice;
		view.FirstSlice = desc->Texture2DArray.FirstArraySlice;
		view.SliceCount = desc->Texture2DArray.ArraySize;
	}
	WriteDescriptor(dest, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, view, "CreateRenderTargetView");
}

void Device::CreateDepthStencilView(ID3D12Resource* resource, const D3D12_DEPTH_STENCIL_VIEW_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest)
{
	auto* ours = static_cast<Resource*>(resource);
	if (!ours)
	{
		Error("CreateDepthStencilView: no resource");
		return;
	}
	if (!(ours->Desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL))
		Error(fmt::format("CreateDepthStencilView: {} was not created as a depth stencil", ours->Label()));
	Descriptor view = ViewOf(ours, desc ? desc->Format : DXGI_FORMAT_UNKNOWN, DescriptorRecord::Kind::Empty);
	// Tests the resolved format: with no description that is the resource's own, so a resource in
	// a non-depth format needs a description naming a depth format.
	if (!IsDepthFormat(view.Format))
		Error(fmt::format("CreateDepthStencilView: format {} is not a depth format", int(view.Format)));
	view.TargetView = true;
	// Sets this apart from a render target view, which uses the same TargetView flag.
	view.DepthView = true;
	if (desc && desc->ViewDimension == D3D12_DSV_DIMENSION_TEXTURE2D)
		view.MipSlice = desc->Texture2D.MipSlice;
	else if (desc && desc->ViewDimension == D3D12_DSV_DIMENSION_TEXTURE2DARRAY)
	{
		view.MipSlice = desc->Texture2DArray.MipSlice;
		view.FirstSlice = desc->Texture2DArray.FirstArraySlice;
		view.SliceCount = desc->Texture2DArray.ArraySize;
	}
	WriteDescriptor(dest, D3D12_DESCRIPTOR_HEAP_TYPE_DSV, view, "CreateDepthStencilView");
}

void Device::CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest)
{
	if (!desc)
		return;
	Descriptor view;
	view.Type = DescriptorRecord::Kind::Sampler;
	// The whole description is copied, so the caller's structure may go away afterwards.
	view.Sampler = *desc;
	if (desc->MaxAnisotropy > 16)
		Error("CreateSampler: anisotropy above 16");
	WriteDescriptor(dest, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, view, "CreateSampler");
}

void Device::CopyDescriptorsSimple(UINT count, D3D12_CPU_DESCRIPTOR_HANDLE dest, D3D12_CPU_DESCRIPTOR_HANDLE source, D3D12_DESCRIPTOR_HEAP_TYPE type)
{
	if (count == 0)
		return;
	DescriptorHeap* destHeap = nullptr;
	DescriptorHeap* sourceHeap = nullptr;
	const uint32_t increment = GetDescriptorHandleIncrementSize(type);
	// Checking both ends is enough to prove that the whole run fits. For 3 descriptors with
	// increment 32 the last lies at start + 64; if that handle is past the heap, the gap between
	// ranges makes the look-up fail.
	Descriptor *first, *from, *last, *fromLast;
	{
		// One lock for the four look-ups: the engine copies descriptors one at a time, many per draw.
		std::lock_guard lock(m_RegistryMutex);
		first = FindIn(m_CpuHeaps, dest.ptr, &destHeap);
		from = FindIn(m_CpuHeaps, source.ptr, &sourceHeap);
		last = count == 1 ? first : FindIn(m_CpuHeaps, dest.ptr + SIZE_T(count - 1) * increment, nullptr);
		fromLast = count == 1 ? from : FindIn(m_CpuHeaps, source.ptr + SIZE_T(count - 1) * increment, nullptr);
	}
	// The distance test catches a type whose increment does not match the heap. The last handle
	// then lands on the wrong slot even though both look-ups succeed.
	if (!first || !from || !last || !fromLast || last - first != count - 1 || fromLast - from != count - 1)
	{
		Error(fmt::format("CopyDescriptorsSimple: {} descriptors from 0x{:x} to 0x{:x} leave their heaps", count, source.ptr, dest.ptr));
		return;
	}
	if (destHeap->Desc.Type != type || sourceHeap->Desc.Type != type)
	{
		Error("CopyDescriptorsSimple: the heaps do not hold the given kind of descriptor");
		return;
	}
	// Shader-visible heaps may sit in memory that is very slow for the CPU to read, and Direct3D
	// 12 forbids them as a copy source.
	if (sourceHeap->ShaderVisible())
	{
		Error("CopyDescriptorsSimple: the source is a shader-visible heap; copy from a CPU-only heap");
		return;
	}
	std::copy(from, from + count, first);
}

void Device::CopyDescriptors(UINT destRanges, const D3D12_CPU_DESCRIPTOR_HANDLE* destStarts, const UINT* destSizes, UINT sourceRanges,
	const D3D12_CPU_DESCRIPTOR_HANDLE* sourceStarts, const UINT* sourceSizes, D3D12_DESCRIPTOR_HEAP_TYPE type)
{
	// Served range by range when the two sides are cut alike, which is all the engine does.
	if (destRanges != sourceRanges)
	{
		Unsupported("CopyDescriptors with unlike ranges");
		return;
	}
	for (UINT i = 0; i < destRanges; ++i)
	{
		// A null size array means one descriptor per range, as in Direct3D 12. If a later range
		// differs in size, the ranges before it have already been copied.
		const UINT destSize = destSizes ? destSizes[i] : 1;
		const UINT sourceSize = sourceSizes ? sourceSizes[i] : 1;
		if (destSize != sourceSize)
		{
			Unsupported("CopyDescriptors with unlike ranges");
			return;
		}
		CopyDescriptorsSimple(destSize, destStarts[i], sourceStarts[i], type);
	}
}

// ---- resources

Resource::Resource(Device* device, const D3D12_RESOURCE_DESC& desc, D3D12_HEAP_TYPE heap, D3D12_RESOURCE_STATES state)
	: Child(device, "resource"), Desc(desc), HeapType(heap)
{
	const uint32_t count = SubresourceCount(desc);
	Layout.resize(count);
	// The backing store uses the layout that GetCopyableFootprints reports at base offset 0.
	// Subresources follow each other in one array, found through Layout.
	const uint64_t size = Footprints(desc, 0, count, 0, Layout.data(), nullptr, nullptr);
	Bytes.assign(size, 0);
	// State is tracked per subresource, so barriers can move a single mip or slice. Promoted runs
	// parallel to it with the same index.
	States.assign(count, state);
	Promoted.assign(count, 0);
	if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
		Address = device->NextAddress(size);
	// Comes last, so an allocation failure above leaves no half-built resource in the registry.
	device->Register(this);
}

Resource::~Resource()
{
	m_Device->Unregister(this);
}

std::string Resource::Label() const
{
	// Falls back to the id for unnamed resources, so messages can still tell them apart.
	return m_Name.empty() ? fmt::format("resource #{}", Id) : fmt::format("resource '{}'", m_Name);
}

uint8_t* Resource::Texel(uint32_t subresource, uint32_t x, uint32_t y, uint32_t z)
{
	const auto& layout = Layout[subresource];
	// Slices lie Height rows apart. With offset 0, row pitch 1024, height 4 and 4-byte texels, x
	// 3, y 2, z 1 gives (1 * 4 + 2) * 1024 + 12 = 6156. The indices are not checked, so callers
	// must keep them in range.
	const uint64_t offset = layout.Offset + (uint64_t(z) * layout.Footprint.Height + y) * layout.Footprint.RowPitch + uint64_t(x) * FormatBytes(Desc.Format);
	return Bytes.data() + offset;
}

HRESULT Resource::Map(UINT subresource, const D3D12_RANGE*, void** data)
{
	if (data)
		*data = nullptr;
	if (HRESULT hr = Injected("ID3D12Resource::Map"); FAILED(hr))
		return hr;
	if (HeapType == D3D12_HEAP_TYPE_DEFAULT)
	{
		m_Device->Error(fmt::format("Map: {} lives in a default heap, which the CPU cannot reach", Label()));
		return E_INVALIDARG;
	}
	if (subresource >= Layout.size())
	{
		m_Device->Error(fmt::format("Map: subresource {} of {} does not exist", subresource, Label()));
		return E_INVALIDARG;
	}
	// Maps nest and are counted for the whole resource, not per subresource. The count rises even
	// when the caller passes no pointer, so that call needs an Unmap too.
	++MapCount;
	// Points straight into the backing store, so CPU writes are there for the GPU thread without
	// any flush or copy at Unmap.
	if (data)
		*data = Bytes.data() + Layout[subresource].Offset;
	return S_OK;
}

void Resource::Unmap(UINT subresource, const D3D12_RANGE*)
{
	if (MapCount <= 0)
	{
		m_Device->Error(fmt::format("Unmap: {} is not mapped", Label()));
		return;
	}
	--MapCount;
}

HRESULT Resource::WriteToSubresource(UINT, const D3D12_BOX*, const void*, UINT, UINT)
{
	return m_Device->Unsupported("WriteToSubresource");
}

HRESULT Resource::ReadFromSubresource(void*, UINT, UINT, UINT, const D3D12_BOX*)
{
	return m_Device->Unsupported("ReadFromSubresource");
}

HRESULT Resource::GetHeapProperties(D3D12_HEAP_PROPERTIES* properties, D3D12_HEAP_FLAGS* flags)
{
	if (properties)
		*properties = { HeapType, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1 };
	if (flags)
		*flags = D3D12_HEAP_FLAG_NONE;
	return S_OK;
}

// ---- descriptor heaps

DescriptorHeap::DescriptorHeap(Device* device, const D3D12_DESCRIPTOR_HEAP_DESC& desc, uint32_t increment)
	: Child(device, "descriptor heap"), Desc(desc), Increment(increment), Slots(desc.NumDescriptors)
{
	const uint64_t size = uint64_t(desc.NumDescriptors) * increment;
	CpuBase = device->NextCpuHandles(size);
	// Only visible heaps get a GPU range. It comes from a different counter than the CPU range, so
	// the two handle kinds are not interchangeable.
	if (ShaderVisible())
		GpuBase = device->NextGpuHandles(size);
	// The registry is keyed by the bases, so both must be assigned before this.
	device->Register(this);
}

DescriptorHeap::~DescriptorHeap()
{
	m_Device->Unregister(this);
}

D3D12_GPU_DESCRIPTOR_HANDLE DescriptorHeap::GetGPUDescriptorHandleForHeapStart()
{
	// The error is reported, but the stored base is returned all the same, as this method has no
	// way to signal failure.
	if (!ShaderVisible())
		m_Device->Error("GetGPUDescriptorHandleForHeapStart: the heap is not shader-visible");
	return { GpuBase };
}

// ---- fences

HRESULT Fence::SetEventOnCompletion(UINT64 value, HANDLE event)
{
	if (HRESULT hr = Injected("ID3D12Fence::SetEventOnCompletion"); FAILED(hr))
		return hr;
	// No event: the call itself blocks until the value is reached.
	HANDLE target = event ? event : CreateEventA(nullptr, FALSE, FALSE, nullptr);
	{
		// Test and enqueue share one lock. Otherwise Complete could run between them, and the
		// waiter would be added after its value had passed and never be woken.
		std::lock_guard lock(m_Mutex);
		if (m_Completed >= value)
			SetEvent(target);
		else
			m_Waiters.emplace_back(value, target);
	}
	if (!event)
	{
		// Waits outside the lock, because Complete needs it to set the event. The temporary event
		// is closed only after the wait, by which time Complete has removed it from the list.
		WaitForSingleObject(target, INFINITE);
		CloseHandle(target);
	}
	return S_OK;
}

HRESULT Fence::Signal(UINT64 value)
{
	if (HRESULT hr = Injected("ID3D12Fence::Signal"); FAILED(hr))
		return hr;
	// The CPU-side signal takes effect at once, without passing through the job queue.
	Complete(value);
	return S_OK;
}

void Fence::Complete(uint64_t value)
{
	std::lock_guard lock(m_Mutex);
	// Stores the value as given, so a fence can also be set back to a lower one.
	m_Completed = value;
	// Wakes every waiter whose value has been reached and forgets it, so each event is set once.
	// With waiters for 3, 5 and 7, completing 5 sets the first two and leaves 7 waiting.
	std::erase_if(m_Waiters, [&](const auto& waiter) {
		if (waiter.first > value)
			return false;
		SetEvent(waiter.second);
		return true;
	});
}

// ---- pipeline states

PipelineState::PipelineState(Device* device, PipelineRecord record, RootSignature* signature)
	: Child(device, "pipeline state"), Record(std::move(record)), Signature(signature)
{
	// The pipeline keeps the signature in memory by itself, so the program may release its own
	// pointer right after creation. The destructor gives this share back.
	if (Signature)
		Signature->Retain();
}

PipelineState::~PipelineState()
{
	if (Signature)
		Signature->Drop();
}

} // namespace Zelvane::D3D12StandIn
