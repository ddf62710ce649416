#pragma once

#include "Devices/DirectX12/D3D12DescriptorHeap.h"
#include "D3D12StandIn/D3D12MemAlloc.h"
#include "Renderer/GraphicsContext.h"

#include <glm/glm.hpp>
#include <wrl/client.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace Zelvane {

template <class T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

// The Direct3D 12 graphics context: device, queue, swap chain, the frame's command list and
// everything the back end's objects share (descriptor heaps, samplers, the null view, the dummy
// constant buffer and the one-shot list). One at a time, reached through Get.
class D3D12Context : public GraphicsContext
{
public:
	static constexpr uint32_t BackBufferCount = 3;
	static constexpr uint32_t PersistentDescriptors = 8192;
	static constexpr uint32_t PerFrameDescriptors = 16384;
	static constexpr uint32_t CpuDescriptors = 8192;
	static constexpr uint32_t SamplerCount = 128;
	static constexpr uint64_t DummyConstantBufferSize = 65536;

	// nativeWindow is the GLFW window; without one (tests) the swap chain takes width x height.
	explicit D3D12Context(void* nativeWindow, uint32_t width = 0, uint32_t height = 0);
	~D3D12Context() override;

	static D3D12Context* Get();

	bool Init() override;
	void SwapBuffers() override;
	void BeginFrame() override;
	void OnResize(uint32_t width, uint32_t height) override { Resize(width, height); }
	// Inside a frame the size is kept and applied by the next BeginFrame: the open list still
	// records on the old back buffers.
	void Resize(uint32_t width, uint32_t height);
	uint32_t GetWidth() const override { return m_Width; }
	uint32_t GetHeight() const override { return m_Height; }
	uint32_t GetBackBufferCount() const override { return BackBufferCount; }
	bool IsDeviceLost() const override { return m_DeviceLost; }

	void WaitForGpu();
	// Records on the one-shot list, runs it and waits; false when the work did not run.
	bool ImmediateSubmit(const std::function<void(ID3D12GraphicsCommandList*)>& record);
	ComPtr<ID3D12Resource> CreateResource(D3D12_HEAP_TYPE heapType, const D3D12_RESOURCE_DESC& desc, D3D12_RESOURCE_STATES initialState,
		const D3D12_CLEAR_VALUE* clearValue, D3D12MA::Allocation** allocation);
	void RebuildSamplers(uint32_t filter);
	// The device's stored messages at error level, then cleared; used after a failed call.
	void DumpDebugMessages();
	// The same at warning level with each message's id; SwapBuffers runs it every frame.
	void DrainDebugMessages();

	D3D12_CPU_DESCRIPTOR_HANDLE GetCurrentBackBufferRTV() const;
	ID3D12Device* GetDevice() const { return m_Device.Get(); }
	ID3D12CommandQueue* GetQueue() const { return m_Queue.Get(); }
	ID3D12GraphicsCommandList* GetCommandList() const { return m_CommandList.Get(); }
	D3D12DescriptorHeap& GetSrvHeap() { return m_SrvHeap; }
	D3D12CpuDescriptorHeap& GetCpuSrvHeap() { return m_CpuSrvHeap; }
	D3D12_CPU_DESCRIPTOR_HANDLE GetNullSrv() const { return m_NullSrv; }
	ID3D12Resource* GetDummyConstantBuffer() const { return m_DummyConstantBuffer.Get(); }
	D3D12_GPU_DESCRIPTOR_HANDLE GetSamplerHeapGpuStart() const { return m_SamplerHeapGpuStart; }
	ID3D12Resource* GetCurrentBackBuffer() const { return m_BackBuffers[m_FrameIndex].Get(); }
	uint32_t GetFrameIndex() const { return m_FrameIndex; }
	bool IsFrameBegun() const { return m_FrameBegun; }
	bool IsTearingSupported() const { return m_TearingSupported; }
	void SetClearColor(const glm::vec4& color) { m_ClearColor = color; }

private:
	void CreateDevice();
	void CreateSwapChain();
	void CreateRenderTargets();
	void ApplyResize(uint32_t width, uint32_t height);
	void LogDebugMessages(std::vector<uint8_t>& storage, bool perFrame);

	void* m_Window;
	HWND m_WindowHandle = 0;
	ComPtr<IDXGIFactory6> m_Factory;
	ComPtr<IDXGIAdapter1> m_Adapter;
	ComPtr<ID3D12Device> m_Device;
	ComPtr<ID3D12InfoQueue> m_InfoQueue; // null when the debug layer is off
	std::vector<uint8_t> m_MessageStorage; // the per-frame drain's, kept between frames
	ComPtr<ID3D12CommandQueue> m_Queue;
	ComPtr<IDXGISwapChain3> m_SwapChain;
	ComPtr<ID3D12DescriptorHeap> m_RtvHeap;
	uint32_t m_RtvDescriptorSize = 0;
	ComPtr<ID3D12Resource> m_BackBuffers[BackBufferCount];
	ComPtr<ID3D12CommandAllocator> m_CommandAllocators[BackBufferCount];
	ComPtr<ID3D12GraphicsCommandList> m_CommandList;
	ComPtr<ID3D12Fence> m_Fence;
	HANDLE m_FenceEvent = nullptr;
	uint64_t m_FenceValues[BackBufferCount]{};
	uint64_t m_NextFenceValue = 1;
	uint32_t m_FrameIndex = 0;
	bool m_FrameBegun = false;
	bool m_ResizePending = false;
	// Set by a present that finds the device removed; every later frame is skipped quietly.
	std::atomic<bool> m_DeviceLost = false;
	uint32_t m_PendingWidth = 0;
	uint32_t m_PendingHeight = 0;
	bool m_TearingSupported = false;
	glm::vec4 m_ClearColor{ 0.1f, 0.105f, 0.11f, 1.0f };
	D3D12DescriptorHeap m_SrvHeap;
	D3D12CpuDescriptorHeap m_CpuSrvHeap;
	D3D12_CPU_DESCRIPTOR_HANDLE m_NullSrv{};
	ComPtr<ID3D12Resource> m_DummyConstantBuffer;
	D3D12MA::Allocation* m_DummyConstantBufferAllocation = nullptr;
	ComPtr<ID3D12DescriptorHeap> m_SamplerHeap;
	D3D12_GPU_DESCRIPTOR_HANDLE m_SamplerHeapGpuStart{};
	D3D12MA::Allocator* m_Allocator = nullptr;
	ComPtr<ID3D12CommandAllocator> m_ImmediateAllocator;
	ComPtr<ID3D12GraphicsCommandList> m_ImmediateList;
	ComPtr<ID3D12Fence> m_ImmediateFence;
	uint64_t m_ImmediateFenceValue = 0;
	// The one-shot wait has an event of its own: sharing FenceEvent would let a worker's wait
	// consume the signal the main thread's frame wait needs.
	HANDLE m_ImmediateEvent = nullptr;
	std::mutex m_ImmediateMutex;
	uint32_t m_Width = 0;
	uint32_t m_Height = 0;
};

}
