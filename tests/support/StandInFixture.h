/*
 * Compiles HLSL to bytes and gives each test a fresh D3D12 device with a command list already
 * open. A test fills upload buffers with Write, records into List, calls Run to execute it and
 * wait, and then gets results back through Read. Messages pile up on the side: Expect takes those
 * posted so far, and TearDown fails the test for whatever is left.
 */
#pragma once

#include "D3D12StandIn/Dxc.h"
#include "D3D12StandIn/StandInControl.h"

#include <wrl/client.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Zelvane::Testing {

using Microsoft::WRL::ComPtr;

// HLSL through the stand-in compiler with the back end's seven arguments; empty on failure, with
// the error text in error.
inline std::vector<uint8_t> CompileHlsl(const std::string& source, const wchar_t* profile, std::string* error = nullptr)
{
	ComPtr<IDxcCompiler3> compiler;
	if (FAILED(DxcCreateInstance(CLSID_DxcCompiler, __uuidof(IDxcCompiler3), &compiler)))
		return {};
	// Points into source without copying, so source has to outlive the Compile call; the size
	// leaves out the terminating zero.
	const DxcBuffer buffer{ source.data(), source.size(), DXC_CP_UTF8 };
	// The count passed to Compile below is written by hand and has to change with this list.
	LPCWSTR arguments[] = { L"-E", L"main", L"-T", profile, L"-HV", L"2021", L"-O3" };
	ComPtr<IDxcResult> result;
	if (FAILED(compiler->Compile(&buffer, arguments, 7, nullptr, __uuidof(IDxcResult), &result)))
		return {};
	// Compile can return success for a shader that has errors, so the verdict is read from the
	// result. Starting at E_FAIL makes a failed GetStatus count as a failed compile.
	HRESULT status = E_FAIL;
	result->GetStatus(&status);
	if (FAILED(status))
	{
		// Only compile errors reach the error text; a failure to create or call the compiler
		// returns empty and leaves it unchanged.
		ComPtr<IDxcBlobUtf8> errors;
		if (error && SUCCEEDED(result->GetOutput(DXC_OUT_ERRORS, __uuidof(IDxcBlobUtf8), &errors, nullptr)))
			*error = errors->GetStringPointer();
		return {};
	}
	ComPtr<IDxcBlob> object;
	result->GetOutput(DXC_OUT_OBJECT, __uuidof(IDxcBlob), &object, nullptr);
	const auto* bytes = static_cast<const uint8_t*>(object->GetBufferPointer());
	// Copies the bytes out, because the blob is released when object goes out of scope.
	return { bytes, bytes + object->GetBufferSize() };
}

// A stand-in device with a direct queue, one list and a fence. Every message the device posts
// fails the test unless the test takes it (Expect).
class StandInFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		// The control state is reset before the device is created, so creation already runs under
		// it. A failed ASSERT ends SetUp, and GoogleTest then skips the test body but still calls
		// TearDown.
		D3D12StandIn::ResetControl();
		ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_12_0, IID_ID3D12Device, &Device), S_OK);
		D3D12_COMMAND_QUEUE_DESC queueDesc{ D3D12_COMMAND_LIST_TYPE_DIRECT };
		ASSERT_EQ(Device->CreateCommandQueue(&queueDesc, IID_ID3D12CommandQueue, &Queue), S_OK);
		ASSERT_EQ(Device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_ID3D12CommandAllocator, &Allocator), S_OK);
		ASSERT_EQ(Device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, Allocator.Get(), nullptr, IID_ID3D12GraphicsCommandList, &List), S_OK);
		ASSERT_EQ(Device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, &Fence), S_OK);
	}
	void TearDown() override
	{
		// The wait comes before the messages are taken, so those from work still in flight count
		// against this test and not the next one.
		D3D12StandIn::ReleaseGpu();
		D3D12StandIn::WaitGpuIdle();
		EXPECT_EQ(D3D12StandIn::TakeMessages(), std::vector<std::string>{});
		D3D12StandIn::ResetControl();
	}

	// Closes, runs and waits for the list, then opens it again.
	void Run()
	{
		// D3D12 executes only closed lists, and an allocator may be reset only when the GPU has
		// finished with its commands, so Wait has to stay between the two. A failed ASSERT leaves
		// Run, not the calling test.
		ASSERT_EQ(List->Close(), S_OK);
		ID3D12CommandList* lists[] = { List.Get() };
		Queue->ExecuteCommandLists(1, lists);
		Wait();
		ASSERT_EQ(Allocator->Reset(), S_OK);
		ASSERT_EQ(List->Reset(Allocator.Get(), nullptr), S_OK);
	}
	void Wait()
	{
		// Each wait signals a value one higher than the last, 1 on the first call, so an earlier
		// signal can't satisfy it. With a null event, SetEventOnCompletion blocks until the fence
		// gets there.
		ASSERT_EQ(Queue->Signal(Fence.Get(), ++FenceValue), S_OK);
		ASSERT_EQ(Fence->SetEventOnCompletion(FenceValue, nullptr), S_OK);
	}
	// The messages posted since the last call; each must contain the matching text.
	void Expect(std::vector<std::string> texts)
	{
		// Order counts: the first text is looked for in the first message. The size check has to
		// be fatal, as the loop indexes messages by the length of texts. An empty list asserts
		// that nothing was posted.
		D3D12StandIn::WaitGpuIdle();
		const auto messages = D3D12StandIn::TakeMessages();
		ASSERT_EQ(messages.size(), texts.size()) << testing::PrintToString(messages);
		for (size_t i = 0; i < texts.size(); ++i)
			EXPECT_NE(messages[i].find(texts[i]), std::string::npos) << messages[i];
	}

	// D3D12 describes a buffer as a single row: the width is the size in bytes, the other
	// dimensions are 1 and the format is unknown. On failure the test is marked failed and null is
	// returned, since ASSERT can't be used in a function that returns a value.
	ComPtr<ID3D12Resource> Buffer(uint64_t size, D3D12_HEAP_TYPE heap, D3D12_RESOURCE_STATES state, const wchar_t* name = L"buffer")
	{
		D3D12_HEAP_PROPERTIES properties{ heap };
		D3D12_RESOURCE_DESC desc{ D3D12_RESOURCE_DIMENSION_BUFFER, 0, size, 1, 1, 1, DXGI_FORMAT_UNKNOWN, { 1, 0 }, D3D12_TEXTURE_LAYOUT_ROW_MAJOR };
		ComPtr<ID3D12Resource> resource;
		EXPECT_EQ(Device->CreateCommittedResource(&properties, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr, IID_ID3D12Resource, &resource), S_OK);
		if (resource)
			resource->SetName(name);
		return resource;
	}
	ComPtr<ID3D12Resource> Texture(uint32_t width, uint32_t height, DXGI_FORMAT format, D3D12_RESOURCE_STATES state,
		D3D12_RESOURCE_FLAGS flags = D3D12_RESOURCE_FLAG_NONE, uint16_t mips = 1, const wchar_t* name = L"texture")
	{
		D3D12_HEAP_PROPERTIES properties{ D3D12_HEAP_TYPE_DEFAULT };
		D3D12_RESOURCE_DESC desc{ D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, width, height, 1, mips, format, { 1, 0 }, D3D12_TEXTURE_LAYOUT_UNKNOWN, flags };
		ComPtr<ID3D12Resource> resource;
		EXPECT_EQ(Device->CreateCommittedResource(&properties, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr, IID_ID3D12Resource, &resource), S_OK);
		if (resource)
			resource->SetName(name);
		return resource;
	}
	ComPtr<ID3D12DescriptorHeap> Heap(D3D12_DESCRIPTOR_HEAP_TYPE type, uint32_t count, bool visible)
	{
		D3D12_DESCRIPTOR_HEAP_DESC desc{ type, count, visible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE };
		ComPtr<ID3D12DescriptorHeap> heap;
		EXPECT_EQ(Device->CreateDescriptorHeap(&desc, IID_ID3D12DescriptorHeap, &heap), S_OK);
		return heap;
	}
	// Only records the barrier, which takes effect when the list runs. The before state must be
	// the one the resource has at that point in the list.
	void Transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after, UINT sub = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES)
	{
		D3D12_RESOURCE_BARRIER barrier{ D3D12_RESOURCE_BARRIER_TYPE_TRANSITION };
		barrier.Transition = { resource, sub, before, after };
		List->ResourceBarrier(1, &barrier);
	}
	// Needs a resource the CPU can map, and offset + size must stay within it.
	static void Write(ID3D12Resource* upload, const void* bytes, size_t size, size_t offset = 0)
	{
		void* mapped = nullptr;
		ASSERT_EQ(upload->Map(0, nullptr, &mapped), S_OK);
		std::memcpy(static_cast<uint8_t*>(mapped) + offset, bytes, size);
		upload->Unmap(0, nullptr);
	}
	// The copy into the readback buffer must have finished, so call Run before this.
	static std::vector<uint8_t> Read(ID3D12Resource* readback, size_t size)
	{
		void* mapped = nullptr;
		EXPECT_EQ(readback->Map(0, nullptr, &mapped), S_OK);
		std::vector<uint8_t> bytes(static_cast<uint8_t*>(mapped), static_cast<uint8_t*>(mapped) + size);
		readback->Unmap(0, nullptr);
		return bytes;
	}

	ComPtr<ID3D12Device> Device;
	ComPtr<ID3D12CommandQueue> Queue;
	ComPtr<ID3D12CommandAllocator> Allocator;
	ComPtr<ID3D12GraphicsCommandList> List;
	ComPtr<ID3D12Fence> Fence;
	// The last value signalled; it starts at 0 like the fence itself.
	uint64_t FenceValue = 0;
};

} // namespace Zelvane::Testing
