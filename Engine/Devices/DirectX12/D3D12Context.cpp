/*
 * Brings up Direct3D 12 and drives its frames. Init builds device, swap chain, lists, fences,
 * heaps and samplers in dependency order; after that BeginFrame and SwapBuffers alternate, the
 * first opening the frame list on the current back buffer, the second closing, running and
 * presenting it. m_FrameIndex selects the back buffer, command allocator, fence value and
 * descriptor region that belong together, and the fence keeps a slot from being reused while the
 * GPU still reads it. ImmediateSubmit runs beside this on its own list, allocator, fence and
 * event, sharing just the queue. Teardown waits for the GPU, then releases dependents before the
 * device.
 */
#include "Devices/DirectX12/D3D12Context.h"

#include "Core/Log.h"
#include "Devices/DirectX12/D3D12Check.h"
#include "Devices/DirectX12/D3D12DeviceConstructors.h"
#include "Devices/DirectX12/D3D12Window.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAPI.h"

#include <cfloat>
#include <vector>

namespace Zelvane {

namespace {
	// Set by the constructor, before Init has run, so a non-null Get does not mean that a device
	// exists.
	D3D12Context* s_Context = nullptr;
}

D3D12Context::D3D12Context(void* nativeWindow, uint32_t width, uint32_t height)
	: m_Window(nativeWindow), m_Width(width), m_Height(height)
{
	s_Context = this;
	InstallD3D12DeviceConstructors();
}

D3D12Context* D3D12Context::Get()
{
	return s_Context;
}

// The steps null-check what they build on instead of returning early, so a failure falls through
// to the single test near the end. The order matters: the allocator needs the device, the swap
// chain needs the queue, and the views need the swap chain.
bool D3D12Context::Init()
{
	m_WindowHandle = D3D12WindowHandle(m_Window);
	D3D12WindowSize(m_Window, m_Width, m_Height);
	CreateDevice();

	if (m_Device)
	{
		const D3D12MA::ALLOCATOR_DESC allocatorDesc{ D3D12MA::ALLOCATOR_FLAG_NONE, m_Device.Get(), 0, nullptr, m_Adapter.Get() };
		D3D12_CHECK(D3D12MA::CreateAllocator(&allocatorDesc, &m_Allocator));
	}
	CreateSwapChain();
	CreateRenderTargets();
	if (m_Device)
	{
		for (auto& allocator : m_CommandAllocators)
			D3D12_CHECK(m_Device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_ID3D12CommandAllocator, &allocator));
		if (m_CommandAllocators[0])
			D3D12_CHECK(m_Device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_CommandAllocators[0].Get(), nullptr, IID_ID3D12GraphicsCommandList, &m_CommandList));
		// A new command list starts out open, while BeginFrame begins with Reset, which requires a
		// closed one.
		if (m_CommandList)
			D3D12_CHECK(m_CommandList->Close());
		D3D12_CHECK(m_Device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, &m_Fence));
	}
	// Auto-reset and initially unsignalled: a wait that returns also consumes the signal, so the
	// event is ready for the next wait without a ResetEvent.
	m_FenceEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
	if (m_SwapChain)
		m_FrameIndex = m_SwapChain->GetCurrentBackBufferIndex();

	// One shader-visible heap of 8192 + 3 * 16384 = 57344 descriptors, with a per-frame region for
	// each back buffer.
	m_SrvHeap.Init(m_Device.Get(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, PersistentDescriptors, PerFrameDescriptors, BackBufferCount);
	m_CpuSrvHeap.Init(m_Device.Get(), CpuDescriptors);

	if (m_Device)
	{
		D3D12_CHECK(m_Device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_ID3D12CommandAllocator, &m_ImmediateAllocator));
		if (m_ImmediateAllocator)
			D3D12_CHECK(m_Device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_ImmediateAllocator.Get(), nullptr, IID_ID3D12GraphicsCommandList, &m_ImmediateList));
		if (m_ImmediateList)
			D3D12_CHECK(m_ImmediateList->Close());
		D3D12_CHECK(m_Device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, &m_ImmediateFence));

		// With no resource to take them from, format and dimension must be spelled out for a null
		// view. Shaders reading through it get zeros. The handle is null if the CPU heap could not
		// supply a slot, and then no view is written.
		m_NullSrv = m_CpuSrvHeap.Allocate();
		D3D12_SHADER_RESOURCE_VIEW_DESC nullView{ DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_SRV_DIMENSION_TEXTURE2D, D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING };
		nullView.Texture2D.MostDetailedMip = 0;
		nullView.Texture2D.MipLevels = 1;
		if (m_NullSrv.ptr)
			m_Device->CreateShaderResourceView(nullptr, &nullView, m_NullSrv);
	}
	// 65536 bytes is the largest range a constant buffer view can cover (4096 vectors of 16
	// bytes), so the buffer is big enough for whatever block a shader declares. Upload heap
	// resources have to start in GENERIC_READ.
	const D3D12_RESOURCE_DESC dummyDesc{ D3D12_RESOURCE_DIMENSION_BUFFER, 0, DummyConstantBufferSize, 1, 1, 1, DXGI_FORMAT_UNKNOWN, { 1, 0 },
		D3D12_TEXTURE_LAYOUT_ROW_MAJOR, D3D12_RESOURCE_FLAG_NONE };
	m_DummyConstantBuffer = CreateResource(D3D12_HEAP_TYPE_UPLOAD, dummyDesc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &m_DummyConstantBufferAllocation);

	if (m_Device)
	{
		const D3D12_DESCRIPTOR_HEAP_DESC samplerDesc{ D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, SamplerCount, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0 };
		D3D12_CHECK(m_Device->CreateDescriptorHeap(&samplerDesc, IID_ID3D12DescriptorHeap, &m_SamplerHeap));
		if (m_SamplerHeap)
			m_SamplerHeapGpuStart = m_SamplerHeap->GetGPUDescriptorHandleForHeapStart();
	}
	RebuildSamplers(static_cast<uint32_t>(GlobalTextureFilter));

	// Without these nothing can be drawn or presented; stop cleanly instead of calling through nulls.
	if (!m_Device || !m_Queue || !m_SwapChain || !m_CommandList || !m_Fence || !m_FenceEvent)
	{
		ZV_CORE_ERROR("[D3D12] The device could not be initialised.");
		// The wait has to come before m_Device is dropped, since the destructor waits only while
		// the device is set. With m_Device null, BeginFrame, SwapBuffers, Resize and
		// ImmediateSubmit return at their first test.
		WaitForGpu();
		m_InfoQueue.Reset();
		m_Device.Reset();
		return false;
	}
	ZV_CORE_INFO("[D3D12] Device initialised ({0}x{1}, {2} backbuffers, tearing={3})", m_Width, m_Height, BackBufferCount, m_TearingSupported);
	return true;
}

void D3D12Context::CreateDevice()
{
	D3D12_CHECK(CreateDXGIFactory2(0, IID_IDXGIFactory6, &m_Factory));
	if (!m_Factory)
		return;
	// Walks the adapters from the fastest down and stops at the first hardware one that supports
	// feature level 12_0. Passing null for the device output only asks whether creation would
	// work. If the list runs out, m_Adapter is null and the creation below falls back to the
	// system's default adapter.
	for (UINT i = 0;; ++i)
	{
		m_Adapter.Reset();
		if (m_Factory->EnumAdapterByGpuPreference(i, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, IID_IDXGIAdapter1, &m_Adapter) == DXGI_ERROR_NOT_FOUND)
			break;
		if (!m_Adapter)
			continue;
		DXGI_ADAPTER_DESC1 desc{};
		m_Adapter->GetDesc1(&desc);
		if (!(desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) && SUCCEEDED(D3D12CreateDevice(m_Adapter.Get(), D3D_FEATURE_LEVEL_12_0, IID_ID3D12Device, nullptr)))
			break;
	}
	D3D12_CHECK(D3D12CreateDevice(m_Adapter.Get(), D3D_FEATURE_LEVEL_12_0, IID_ID3D12Device, &m_Device));
	if (!m_Device)
		return;
	// Absent without the debug layer; the stand-in always has one.
	if (FAILED(m_Device->QueryInterface(IID_ID3D12InfoQueue, &m_InfoQueue)))
		m_InfoQueue.Reset();
	const D3D12_COMMAND_QUEUE_DESC queueDesc{ D3D12_COMMAND_LIST_TYPE_DIRECT, 0, D3D12_COMMAND_QUEUE_FLAG_NONE, 0 };
	D3D12_CHECK(m_Device->CreateCommandQueue(&queueDesc, IID_ID3D12CommandQueue, &m_Queue));
	BOOL tearing = FALSE;
	// The answer is used in three places that must agree: the swap chain's creation flags, the
	// flags given to ResizeBuffers, and the present flag.
	m_TearingSupported = SUCCEEDED(m_Factory->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &tearing, sizeof(tearing))) && tearing == TRUE;
}

void D3D12Context::CreateSwapChain()
{
	if (!m_Factory || !m_Queue)
		return;
	// Flip-model swap chains do not take multisampled buffers, hence the sample count of 1. In
	// Direct3D 12 the swap chain is created on the queue, not the device, because presents are
	// ordered with the queue's work.
	const DXGI_SWAP_CHAIN_DESC1 desc{ m_Width, m_Height, DXGI_FORMAT_R8G8B8A8_UNORM, FALSE, { 1, 0 }, DXGI_USAGE_RENDER_TARGET_OUTPUT,
		BackBufferCount, DXGI_SCALING_STRETCH, DXGI_SWAP_EFFECT_FLIP_DISCARD, DXGI_ALPHA_MODE_UNSPECIFIED,
		m_TearingSupported ? UINT(DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) : 0u };
	ComPtr<IDXGISwapChain1> swapChain;
	D3D12_CHECK(m_Factory->CreateSwapChainForHwnd(m_Queue.Get(), m_WindowHandle, &desc, nullptr, nullptr, &swapChain));
	D3D12_CHECK(m_Factory->MakeWindowAssociation(m_WindowHandle, DXGI_MWA_NO_ALT_ENTER));
	// The IDXGISwapChain3 interface is needed for GetCurrentBackBufferIndex, which picks the frame
	// slot.
	if (swapChain)
		D3D12_CHECK(swapChain.As(&m_SwapChain));
}

// Runs from Init and again after a resize. The heap is made once; later runs fetch the new buffers
// and overwrite the views in the same slots, so a buffer's view handle stays the same across
// resizes.
void D3D12Context::CreateRenderTargets()
{
	if (!m_Device)
		return;
	if (!m_RtvHeap)
	{
		const D3D12_DESCRIPTOR_HEAP_DESC desc{ D3D12_DESCRIPTOR_HEAP_TYPE_RTV, BackBufferCount, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0 };
		D3D12_CHECK(m_Device->CreateDescriptorHeap(&desc, IID_ID3D12DescriptorHeap, &m_RtvHeap));
		m_RtvDescriptorSize = m_Device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
	}
	if (!m_SwapChain || !m_RtvHeap)
		return;
	const D3D12_CPU_DESCRIPTOR_HANDLE start = m_RtvHeap->GetCPUDescriptorHandleForHeapStart();
	for (uint32_t i = 0; i < BackBufferCount; ++i)
	{
		m_BackBuffers[i].Reset();
		D3D12_CHECK(m_SwapChain->GetBuffer(i, IID_ID3D12Resource, &m_BackBuffers[i]));
		if (m_BackBuffers[i])
			m_Device->CreateRenderTargetView(m_BackBuffers[i].Get(), nullptr, { start.ptr + SIZE_T(i) * m_RtvDescriptorSize });
	}
}

D3D12_CPU_DESCRIPTOR_HANDLE D3D12Context::GetCurrentBackBufferRTV() const
{
	if (!m_RtvHeap)
		return {};
	// Descriptors lie m_RtvDescriptorSize bytes apart: with a size of 32, back buffer 2 is at
	// start + 64.
	return { m_RtvHeap->GetCPUDescriptorHandleForHeapStart().ptr + SIZE_T(m_FrameIndex) * m_RtvDescriptorSize };
}

// Opens the frame: waits until the GPU has finished the slot's previous frame, applies a postponed
// resize, then resets what the slot owns and prepares the back buffer. Does nothing once the
// device is lost, which leaves m_FrameBegun false, so SwapBuffers does nothing either.
void D3D12Context::BeginFrame()
{
	if (!m_Device || m_DeviceLost)
		return;
	m_FrameIndex = m_SwapChain->GetCurrentBackBufferIndex();
	// A slot not yet used holds 0, which the fence has reached from the start, so the first frames
	// do not wait.
	if (m_Fence->GetCompletedValue() < m_FenceValues[m_FrameIndex])
	{
		D3D12_CHECK(m_Fence->SetEventOnCompletion(m_FenceValues[m_FrameIndex], m_FenceEvent));
		WaitForSingleObject(m_FenceEvent, INFINITE);
	}
	// Has to happen while the list is closed and before the slot's allocator is reset. ApplyResize
	// may change m_FrameIndex; the new slot needs no wait of its own, because a resize drains the
	// whole queue first.
	if (m_ResizePending)
	{
		m_ResizePending = false;
		ApplyResize(m_PendingWidth, m_PendingHeight);
	}
	// An allocator may be reset only after the GPU has finished the commands recorded from it,
	// which the wait above ensures. The list itself could be reset earlier, but not its memory.
	D3D12_CHECK(m_CommandAllocators[m_FrameIndex]->Reset());
	D3D12_CHECK(m_CommandList->Reset(m_CommandAllocators[m_FrameIndex].Get(), nullptr));
	m_SrvHeap.ResetFrame(m_FrameIndex);

	// Resetting the list forgets its heaps, so they are set again each frame, ahead of any
	// descriptor table. A list can have one view heap and one sampler heap bound at a time.
	ID3D12DescriptorHeap* heaps[] = { m_SrvHeap.GetHeap(), m_SamplerHeap.Get() };
	m_CommandList->SetDescriptorHeaps(2, heaps);
	// Presentable buffers rest in the PRESENT state. This moves the buffer to RENDER_TARGET for
	// the frame, and SwapBuffers moves it back, so the two barriers must stay paired.
	D3D12_RESOURCE_BARRIER barrier{ D3D12_RESOURCE_BARRIER_TYPE_TRANSITION, D3D12_RESOURCE_BARRIER_FLAG_NONE };
	barrier.Transition = { m_BackBuffers[m_FrameIndex].Get(), D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET };
	m_CommandList->ResourceBarrier(1, &barrier);
	const D3D12_CPU_DESCRIPTOR_HANDLE rtv = GetCurrentBackBufferRTV();
	m_CommandList->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
	const float clear[4] = { m_ClearColor.r, m_ClearColor.g, m_ClearColor.b, m_ClearColor.a };
	m_CommandList->ClearRenderTargetView(rtv, clear, 0, nullptr);
	m_FrameBegun = true;
}

void D3D12Context::SwapBuffers()
{
	if (!m_Device || !m_FrameBegun)
		return;
	D3D12_RESOURCE_BARRIER barrier{ D3D12_RESOURCE_BARRIER_TYPE_TRANSITION, D3D12_RESOURCE_BARRIER_FLAG_NONE };
	barrier.Transition = { m_BackBuffers[m_FrameIndex].Get(), D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PRESENT };
	m_CommandList->ResourceBarrier(1, &barrier);
	D3D12_CHECK(m_CommandList->Close());
	ID3D12CommandList* lists[] = { m_CommandList.Get() };
	m_Queue->ExecuteCommandLists(1, lists);
	// A sync interval of 0 does not wait for vertical blank, and the tearing flag is valid only
	// with that interval.
	const HRESULT presented = m_SwapChain->Present(0, m_TearingSupported ? DXGI_PRESENT_ALLOW_TEARING : 0);
	if (presented == DXGI_ERROR_DEVICE_REMOVED || presented == DXGI_ERROR_DEVICE_RESET || presented == DXGI_ERROR_DEVICE_HUNG)
	{
		const HRESULT reason = m_Device->GetDeviceRemovedReason();
		ZV_CORE_ERROR("[D3D12] The device was lost (0x{0:08x}, reason 0x{1:08x}); nothing more is drawn",
			static_cast<uint32_t>(presented), static_cast<uint32_t>(reason));
		// Returns before the Signal, so the slot keeps its old fence value. The flag makes
		// BeginFrame and ImmediateSubmit refuse further work.
		m_DeviceLost = true;
		m_FrameBegun = false;
		return;
	}
	D3D12_CHECK(presented);
	// Signalled after the frame's work, so reaching the value means the frame is done. With no
	// other waits, the first three frames signal 1, 2 and 3; when slot 0 comes round again,
	// BeginFrame waits for 1. WaitForGpu draws from the same counter, which keeps the values
	// rising.
	const uint64_t value = m_NextFenceValue++;
	D3D12_CHECK(m_Queue->Signal(m_Fence.Get(), value));
	m_FenceValues[m_FrameIndex] = value;
	m_FrameBegun = false;
	DrainDebugMessages();
}

void D3D12Context::Resize(uint32_t width, uint32_t height)
{
	// A zero size, as a minimised window reports, is ignored and the old buffers stay.
	if (!m_Device || width == 0 || height == 0)
		return;
	if (m_FrameBegun)
	{
		// Several resizes within one frame overwrite each other, so the last one wins.
		m_PendingWidth = width;
		m_PendingHeight = height;
		m_ResizePending = true;
		return;
	}
	ApplyResize(width, height);
}

void D3D12Context::ApplyResize(uint32_t width, uint32_t height)
{
	if (width == m_Width && height == m_Height)
		return;
	// ResizeBuffers fails while any reference to a back buffer is held, so the GPU must finish
	// with them and the pointers must be dropped first.
	WaitForGpu();
	for (auto& buffer : m_BackBuffers)
		buffer.Reset();
	m_Width = width;
	m_Height = height;
	D3D12_CHECK(m_SwapChain->ResizeBuffers(BackBufferCount, width, height, DXGI_FORMAT_R8G8B8A8_UNORM,
		m_TearingSupported ? UINT(DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) : 0u));
	CreateRenderTargets();
	m_FrameIndex = m_SwapChain->GetCurrentBackBufferIndex();
}

// Signals a fresh value behind everything already queued and blocks until it is reached. The
// values in m_FenceValues are lower, so they have been reached too. Commands still being recorded
// in an open list are not covered.
void D3D12Context::WaitForGpu()
{
	if (!m_Queue || !m_Fence)
		return;
	const uint64_t value = m_NextFenceValue++;
	D3D12_CHECK(m_Queue->Signal(m_Fence.Get(), value));
	if (m_Fence->GetCompletedValue() < value)
	{
		D3D12_CHECK(m_Fence->SetEventOnCompletion(value, m_FenceEvent));
		WaitForSingleObject(m_FenceEvent, INFINITE);
	}
}

// The mutex lets several threads call this, one at a time; it is not recursive, so record must not
// call back into ImmediateSubmit. The work is queued at once and therefore runs ahead of the frame
// list still being recorded.
bool D3D12Context::ImmediateSubmit(const std::function<void(ID3D12GraphicsCommandList*)>& record)
{
	std::scoped_lock lock(m_ImmediateMutex);
	if (!m_Device || m_DeviceLost || !m_ImmediateList || !m_ImmediateFence || !record)
		return false;
	// Needs the earlier one-shot commands to be finished, which the wait at the end of a
	// successful call provides.
	D3D12_CHECK(m_ImmediateAllocator->Reset());
	D3D12_CHECK(m_ImmediateList->Reset(m_ImmediateAllocator.Get(), nullptr));
	record(m_ImmediateList.Get());
	// Errors made while recording surface here, not at the calls that caused them. Nothing has
	// been queued yet, so the work is simply dropped.
	const HRESULT hr = m_ImmediateList->Close();
	if (FAILED(hr))
	{
		ZV_CORE_ERROR("[D3D12] ImmediateSubmit command list Close() failed (0x{0:08x})", static_cast<uint32_t>(hr));
		DumpDebugMessages();
		return false;
	}
	ID3D12CommandList* lists[] = { m_ImmediateList.Get() };
	m_Queue->ExecuteCommandLists(1, lists);
	++m_ImmediateFenceValue;
	if (FAILED(D3D12_CHECK(m_Queue->Signal(m_ImmediateFence.Get(), m_ImmediateFenceValue))))
		return false;
	if (m_ImmediateFence->GetCompletedValue() < m_ImmediateFenceValue)
	{
		if (!m_ImmediateEvent)
			m_ImmediateEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
		if (FAILED(D3D12_CHECK(m_ImmediateFence->SetEventOnCompletion(m_ImmediateFenceValue, m_ImmediateEvent))))
			return false;
		WaitForSingleObject(m_ImmediateEvent, INFINITE);
	}
	return true;
}

// On success the caller owns both results and must release the allocation as well as the resource,
// before the allocator goes. A null resource means failure; without an allocation pointer nothing
// is created.
ComPtr<ID3D12Resource> D3D12Context::CreateResource(D3D12_HEAP_TYPE heapType, const D3D12_RESOURCE_DESC& desc, D3D12_RESOURCE_STATES initialState,
	const D3D12_CLEAR_VALUE* clearValue, D3D12MA::Allocation** allocation)
{
	ComPtr<ID3D12Resource> resource;
	if (allocation)
		*allocation = nullptr;
	if (!m_Allocator || !allocation)
		return resource;
	const D3D12MA::ALLOCATION_DESC allocationDesc{ D3D12MA::ALLOCATION_FLAG_NONE, heapType, D3D12_HEAP_FLAG_NONE, nullptr, nullptr };
	D3D12_CHECK(m_Allocator->CreateResource(&allocationDesc, &desc, initialState, clearValue, allocation, IID_ID3D12Resource, &resource));
	return resource;
}

// Writes one and the same wrapping sampler into all 128 slots, so a shader gets the global filter
// whichever sampler index it uses. A filter of 2 gives point sampling, other values linear. The
// LOD range up to FLT_MAX leaves all mips reachable.
void D3D12Context::RebuildSamplers(uint32_t filter)
{
	if (!m_Device || !m_SamplerHeap)
		return;
	const UINT increment = m_Device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
	const D3D12_SAMPLER_DESC desc{ filter == 2 ? D3D12_FILTER_MIN_MAG_MIP_POINT : D3D12_FILTER_MIN_MAG_MIP_LINEAR,
		D3D12_TEXTURE_ADDRESS_MODE_WRAP, D3D12_TEXTURE_ADDRESS_MODE_WRAP, D3D12_TEXTURE_ADDRESS_MODE_WRAP,
		0.0f, 0, D3D12_COMPARISON_FUNC(0), { 0, 0, 0, 0 }, 0.0f, FLT_MAX };
	const D3D12_CPU_DESCRIPTOR_HANDLE start = m_SamplerHeap->GetCPUDescriptorHandleForHeapStart();
	for (uint32_t i = 0; i < SamplerCount; ++i)
		m_Device->CreateSampler(&desc, { start.ptr + SIZE_T(i) * increment });
}

void D3D12Context::DumpDebugMessages()
{
	// A local buffer, because a failed one-shot submit can get here from another thread while the
	// frame's drain uses m_MessageStorage.
	std::vector<uint8_t> storage;
	LogDebugMessages(storage, false);
}

void D3D12Context::DrainDebugMessages()
{
	LogDebugMessages(m_MessageStorage, true);
}

void D3D12Context::LogDebugMessages(std::vector<uint8_t>& storage, bool perFrame)
{
	if (!m_InfoQueue)
		return;
	const UINT64 count = m_InfoQueue->GetNumStoredMessages();
	if (count == 0)
		return;
	for (UINT64 i = 0; i < count; ++i)
	{
		// GetMessage is called twice: with a null message it reports the byte length, then it
		// fills a buffer of that length. The length exceeds the struct because the description
		// text is stored behind it, so pDescription is valid only until storage is next
		// overwritten.
		SIZE_T length = 0;
		if (FAILED(m_InfoQueue->GetMessage(i, nullptr, &length)) || length < sizeof(D3D12_MESSAGE))
			continue;
		storage.assign(length, 0);
		auto* message = reinterpret_cast<D3D12_MESSAGE*>(storage.data());
		if (FAILED(m_InfoQueue->GetMessage(i, message, &length)) || !message->pDescription)
			continue;
		if (perFrame)
			ZV_CORE_WARN("[D3D12 debug] message {0}: {1}", static_cast<int>(message->ID), message->pDescription);
		else
			ZV_CORE_ERROR("[D3D12 debug] {0}", message->pDescription);
	}
	// Cleared after the loop, since the indices used above refer to the stored list.
	m_InfoQueue->ClearStoredMessages();
}

D3D12Context::~D3D12Context()
{
	if (m_Device)
		WaitForGpu();
	// Objects released after the renderer shut down queued their releases; they run while the
	// heaps and device they name still exist, not in a later renderer's frame.
	Renderer::FlushResourceFreeQueues();
	if (m_FenceEvent)
		CloseHandle(m_FenceEvent);
	if (m_ImmediateEvent)
		CloseHandle(m_ImmediateEvent);
	// The resource goes before its allocation, and the allocation before the allocator, which must
	// outlive what it handed out.
	m_DummyConstantBuffer.Reset();
	if (m_DummyConstantBufferAllocation)
		m_DummyConstantBufferAllocation->Release();
	if (m_Allocator)
		m_Allocator->Release();
	// A newer context may have registered itself since; its pointer must survive this one's
	// destruction.
	if (s_Context == this)
		s_Context = nullptr;
	m_ImmediateFence.Reset();
	m_ImmediateList.Reset();
	m_ImmediateAllocator.Reset();
	m_SamplerHeap.Reset();
	m_CpuSrvHeap.Shutdown();
	m_SrvHeap.Shutdown();
	m_Fence.Reset();
	m_CommandList.Reset();
	for (auto& allocator : m_CommandAllocators)
		allocator.Reset();
	for (auto& buffer : m_BackBuffers)
		buffer.Reset();
	m_RtvHeap.Reset();
	m_SwapChain.Reset();
	m_Queue.Reset();
	m_InfoQueue.Reset();
	m_Device.Reset();
	m_Adapter.Reset();
	m_Factory.Reset();
}

}
