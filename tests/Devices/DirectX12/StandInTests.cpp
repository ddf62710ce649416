#include "support/StandInFixture.h"

#include <glm/gtc/packing.hpp>

#include <cmath>
#include <thread>

namespace Zelvane::Testing {
namespace {

namespace SI = D3D12StandIn;

using StandInDevice = StandInFixture;

TEST_F(StandInDevice, AsksWithoutCreatingAndEnumeratesAdapters)
{
	// With no place for the device, the call only asks whether one could be created, and S_FALSE
	// means yes.
	EXPECT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_12_0, IID_ID3D12Device, nullptr), S_FALSE);
	// The first adapter has to show the software flag, the second has to refuse a device, and
	// index 2 lies past the end of the list.
	SI::SetAdapters({ { "software", true, true }, { "old", false, false } });
	ComPtr<IDXGIFactory6> factory;
	ASSERT_EQ(CreateDXGIFactory2(0, IID_IDXGIFactory6, &factory), S_OK);
	ComPtr<IDXGIAdapter1> adapter;
	ASSERT_EQ(factory->EnumAdapterByGpuPreference(0, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, IID_IDXGIAdapter1, &adapter), S_OK);
	DXGI_ADAPTER_DESC1 desc{};
	ASSERT_EQ(adapter->GetDesc1(&desc), S_OK);
	EXPECT_TRUE(desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE);
	ASSERT_EQ(factory->EnumAdapterByGpuPreference(1, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, IID_IDXGIAdapter1, &adapter), S_OK);
	EXPECT_EQ(D3D12CreateDevice(adapter.Get(), D3D_FEATURE_LEVEL_12_0, IID_ID3D12Device, nullptr), E_FAIL);
	EXPECT_EQ(factory->EnumAdapterByGpuPreference(2, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, IID_IDXGIAdapter1, &adapter), DXGI_ERROR_NOT_FOUND);
	// Starting from TRUE, the FALSE below proves that the call wrote an answer.
	BOOL tearing = TRUE;
	ASSERT_EQ(factory->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &tearing, sizeof(tearing)), S_OK);
	EXPECT_FALSE(tearing);
}

TEST_F(StandInDevice, DescriptorIncrementsAreAboveOneAndGpuHandlesApart)
{
	// With an increment of 1, code that forgets to multiply an index by it would still hit the
	// right descriptor.
	for (auto type : { D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, D3D12_DESCRIPTOR_HEAP_TYPE_DSV })
		EXPECT_GT(Device->GetDescriptorHandleIncrementSize(type), 1u);
	auto heap = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4, true);
	// Different values make it visible when a CPU handle is passed where a GPU handle belongs.
	EXPECT_NE(uint64_t(heap->GetCPUDescriptorHandleForHeapStart().ptr), heap->GetGPUDescriptorHandleForHeapStart().ptr);
}

TEST_F(StandInDevice, FootprintsPadRowsTo256Bytes)
{
	// Every row but the last is padded to a multiple of 256 bytes. A row of 3 texels at 4 bytes is
	// 12, so two rows take 256 + 12 = 268. A row of 65 texels at 8 bytes is 520, which pads to
	// 768, and three rows take 768 * 2 + 520 = 2056.
	struct Case { uint32_t Width, Height; DXGI_FORMAT Format; uint32_t Pitch; uint64_t Total; };
	for (const Case& c : { Case{ 3, 2, DXGI_FORMAT_R8G8B8A8_UNORM, 256, 256 + 12 }, Case{ 65, 3, DXGI_FORMAT_R16G16B16A16_FLOAT, 768, 768 * 2 + 520 } })
	{
		D3D12_RESOURCE_DESC desc{ D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, c.Width, c.Height, 1, 1, c.Format, { 1, 0 } };
		D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
		UINT rows = 0;
		UINT64 rowSize = 0, total = 0;
		Device->GetCopyableFootprints(&desc, 0, 1, 0, &layout, &rows, &rowSize, &total);
		EXPECT_EQ(layout.Footprint.RowPitch, c.Pitch);
		EXPECT_EQ(rows, c.Height);
		EXPECT_EQ(rowSize, c.Width * (c.Format == DXGI_FORMAT_R8G8B8A8_UNORM ? 4u : 8u));
		EXPECT_EQ(total, c.Total);
	}
}

// Upload, copy into a texture, copy back out: every byte arrives, row padding and all.
TEST_F(StandInDevice, TexturesRoundTripThroughFootprintsByteExactly)
{
	struct Case { uint32_t Width, Height; DXGI_FORMAT Format; uint32_t Texel; };
	for (const Case& c : { Case{ 3, 2, DXGI_FORMAT_R8G8B8A8_UNORM, 4 }, Case{ 65, 3, DXGI_FORMAT_R16G16B16A16_FLOAT, 8 } })
	{
		auto texture = Texture(c.Width, c.Height, c.Format, D3D12_RESOURCE_STATE_COPY_DEST);
		D3D12_RESOURCE_DESC desc = texture->GetDesc();
		D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
		UINT64 total = 0;
		Device->GetCopyableFootprints(&desc, 0, 1, 0, &layout, nullptr, nullptr, &total);
		auto upload = Buffer(total, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ);
		auto readback = Buffer(total, D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST);
		std::vector<uint8_t> image(total);
		for (size_t i = 0; i < image.size(); ++i)
			image[i] = uint8_t(i * 7 + 3);
		Write(upload.Get(), image.data(), image.size());

		D3D12_TEXTURE_COPY_LOCATION to{ texture.Get(), D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX };
		to.SubresourceIndex = 0;
		D3D12_TEXTURE_COPY_LOCATION from{ upload.Get(), D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT };
		from.PlacedFootprint = layout;
		List->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
		// Both copies are in one list, so the texture has to change from destination to source
		// between them.
		Transition(texture.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
		D3D12_TEXTURE_COPY_LOCATION back{ readback.Get(), D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT };
		back.PlacedFootprint = layout;
		D3D12_TEXTURE_COPY_LOCATION source{ texture.Get(), D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX };
		source.SubresourceIndex = 0;
		List->CopyTextureRegion(&back, 0, 0, 0, &source, nullptr);
		Run();

		const auto bytes = Read(readback.Get(), total);
		// Compares the texel bytes of each row, 12 of 256 in the first case and 520 of 768 in the
		// second. One index serves both sides because the two copies used the same layout.
		for (uint32_t y = 0; y < c.Height; ++y)
			for (uint32_t x = 0; x < c.Width * c.Texel; ++x)
				ASSERT_EQ(bytes[y * layout.Footprint.RowPitch + x], image[y * layout.Footprint.RowPitch + x]) << x << "," << y;
	}
}

// A texture together with the one-entry heap that holds its view. View is a plain address inside
// Heap, so it is valid only as long as Heap is kept.
struct Target
{
	ComPtr<ID3D12Resource> Resource;
	ComPtr<ID3D12DescriptorHeap> Heap;
	D3D12_CPU_DESCRIPTOR_HANDLE View;
};

class StandInClears : public StandInFixture
{
protected:
	// Creates the 2x2 texture already in the state its clear needs, so a test can record the clear
	// without a barrier.
	Target MakeTarget(DXGI_FORMAT format, bool depth)
	{
		Target target;
		target.Resource = Texture(2, 2, format, depth ? D3D12_RESOURCE_STATE_DEPTH_WRITE : D3D12_RESOURCE_STATE_RENDER_TARGET,
			depth ? D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL : D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
		target.Heap = Heap(depth ? D3D12_DESCRIPTOR_HEAP_TYPE_DSV : D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, false);
		target.View = target.Heap->GetCPUDescriptorHandleForHeapStart();
		if (depth)
			Device->CreateDepthStencilView(target.Resource.Get(), nullptr, target.View);
		else
			Device->CreateRenderTargetView(target.Resource.Get(), nullptr, target.View);
		return target;
	}
	// The first texel after the list ran, read back through a copy.
	std::vector<uint8_t> FirstTexel(const Target& target, D3D12_RESOURCE_STATES state, uint32_t bytes)
	{
		// Two rows of 2 texels need at most 256 + 16 bytes, at 8 bytes a texel, so 512 is enough.
		auto readback = Buffer(512, D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST);
		D3D12_RESOURCE_DESC desc = target.Resource->GetDesc();
		D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
		Device->GetCopyableFootprints(&desc, 0, 1, 0, &layout, nullptr, nullptr, nullptr);
		// The state passed in has to be the one the target is in at this point of the list. The
		// barrier follows the clear that the caller has already recorded, and Run then executes
		// both with the copy.
		Transition(target.Resource.Get(), state, D3D12_RESOURCE_STATE_COPY_SOURCE);
		D3D12_TEXTURE_COPY_LOCATION to{ readback.Get(), D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT };
		to.PlacedFootprint = layout;
		D3D12_TEXTURE_COPY_LOCATION from{ target.Resource.Get(), D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX };
		List->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
		Run();
		return Read(readback.Get(), bytes);
	}
};

TEST_F(StandInClears, WriteTheColourInTheViewsFormat)
{
	// The channels cover rounding, the upper end, a negative value and a tiny one. In 8 bits, 0.5
	// * 255 = 127.5 rounds to 128, -1 clamps to 0 and 1e-6 vanishes.
	const float color[4] = { 0.5f, 1.0f, -1.0f, 1e-6f };
	{
		Target target = MakeTarget(DXGI_FORMAT_R8G8B8A8_UNORM, false);
		List->ClearRenderTargetView(target.View, color, 0, nullptr);
		EXPECT_EQ(FirstTexel(target, D3D12_RESOURCE_STATE_RENDER_TARGET, 4), (std::vector<uint8_t>{ 128, 255, 0, 0 }));
	}
	{
		Target target = MakeTarget(DXGI_FORMAT_R16G16B16A16_FLOAT, false);
		List->ClearRenderTargetView(target.View, color, 0, nullptr);
		const auto bytes = FirstTexel(target, D3D12_RESOURCE_STATE_RENDER_TARGET, 8);
		uint16_t halves[4];
		std::memcpy(halves, bytes.data(), 8);
		EXPECT_EQ(halves[0], glm::packHalf1x16(0.5f));
		// 0x3c00 and 0xbc00 are 1 and -1 as half floats, so this format keeps the sign that the
		// 8-bit one clamps away.
		EXPECT_EQ(halves[1], 0x3c00);
		EXPECT_EQ(halves[2], 0xbc00);
		EXPECT_EQ(halves[3], glm::packHalf1x16(1e-6f)); // a subnormal half, stored as such
	}
	{
		Target target = MakeTarget(DXGI_FORMAT_R32_SINT, false);
		// An integer view converts the float to a number, so -1 has to arrive as the integer -1
		// and not as the bits of the float.
		const float id[4] = { -1, 0, 0, 0 };
		List->ClearRenderTargetView(target.View, id, 0, nullptr);
		const auto bytes = FirstTexel(target, D3D12_RESOURCE_STATE_RENDER_TARGET, 4);
		int32_t value;
		std::memcpy(&value, bytes.data(), 4);
		EXPECT_EQ(value, -1);
	}
	{
		Target target = MakeTarget(DXGI_FORMAT_D32_FLOAT, true);
		List->ClearDepthStencilView(target.View, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
		const auto bytes = FirstTexel(target, D3D12_RESOURCE_STATE_DEPTH_WRITE, 4);
		float depth;
		std::memcpy(&depth, bytes.data(), 4);
		EXPECT_EQ(depth, 1.0f);
	}
}

TEST_F(StandInDevice, FenceEventsFireWhenTheGpuReachesTheSignal)
{
	HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
	// Held before the signal is queued, so the fence stays at 0 and the event stays quiet however
	// long the test waits.
	SI::HoldGpu();
	ASSERT_EQ(Queue->Signal(Fence.Get(), 5), S_OK);
	ASSERT_EQ(Fence->SetEventOnCompletion(5, event), S_OK);
	EXPECT_EQ(WaitForSingleObject(event, 50), DWORD(WAIT_TIMEOUT));
	EXPECT_EQ(Fence->GetCompletedValue(), 0u);
	SI::ReleaseGpu();
	EXPECT_EQ(WaitForSingleObject(event, INFINITE), DWORD(WAIT_OBJECT_0));
	EXPECT_EQ(Fence->GetCompletedValue(), 5u);
	// Auto-reset: one signal lets one wait through; a reached value signals at once.
	EXPECT_EQ(WaitForSingleObject(event, 10), DWORD(WAIT_TIMEOUT));
	// The fence is already at 5, beyond 3, so the event is set without new GPU work and a wait of
	// 0 succeeds.
	ASSERT_EQ(Fence->SetEventOnCompletion(3, event), S_OK);
	EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_OBJECT_0));
	CloseHandle(event);
}

TEST_F(StandInDevice, InjectedFailuresReturnTheirResultOnce)
{
	// The name picks the method whose next call fails. The failure is used up by that call, so the
	// same creation works the second time.
	SI::InjectFailure("ID3D12Device::CreateCommittedResource", E_OUTOFMEMORY);
	D3D12_HEAP_PROPERTIES heap{ D3D12_HEAP_TYPE_UPLOAD };
	D3D12_RESOURCE_DESC desc{ D3D12_RESOURCE_DIMENSION_BUFFER, 0, 256, 1, 1, 1, DXGI_FORMAT_UNKNOWN, { 1, 0 }, D3D12_TEXTURE_LAYOUT_ROW_MAJOR };
	ComPtr<ID3D12Resource> resource;
	EXPECT_EQ(Device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, IID_ID3D12Resource, &resource), E_OUTOFMEMORY);
	EXPECT_EQ(resource, nullptr);
	EXPECT_EQ(Device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, IID_ID3D12Resource, &resource), S_OK);
	SI::InjectFailure("ID3D12GraphicsCommandList::Close", E_INVALIDARG);
	EXPECT_EQ(List->Close(), E_INVALIDARG);
	EXPECT_EQ(List->Reset(Allocator.Get(), nullptr), S_OK) << "the failed Close ended recording";
}

TEST_F(StandInDevice, InfoQueueHandsMessagesOutWithTheirLength)
{
	Buffer(256, D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_COMMON)->Map(0, nullptr, nullptr);
	ComPtr<ID3D12InfoQueue> queue;
	ASSERT_EQ(Device->QueryInterface(IID_ID3D12InfoQueue, &queue), S_OK);
	ASSERT_EQ(queue->GetNumStoredMessages(), 1u);
	// The first call, without a buffer, gives the size, which covers the structure and its text.
	// pDescription then points into storage, so that has to outlive each use of the message.
	SIZE_T length = 0;
	ASSERT_EQ(queue->GetMessage(0, nullptr, &length), S_OK);
	std::vector<uint8_t> storage(length);
	auto* message = reinterpret_cast<D3D12_MESSAGE*>(storage.data());
	ASSERT_EQ(queue->GetMessage(0, message, &length), S_OK);
	EXPECT_NE(std::string(message->pDescription).find("default heap"), std::string::npos);
	queue->ClearStoredMessages();
	EXPECT_EQ(queue->GetNumStoredMessages(), 0u);
	Expect({ "default heap" }); // the control's own log keeps it
}

// Each rule the device checks, broken once.
TEST_F(StandInDevice, StrictChecksBecomeMessages)
{
	auto texture = Texture(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
	// The texture was created in 0x80, so naming COPY_DEST (0x400) as the before state is wrong.
	// The barrier still takes effect and leaves COPY_SOURCE, on which the next two checks build.
	Transition(texture.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
	Run();
	Expect({ "is in state 0x80, not the before state 0x400" });

	auto upload = Buffer(4096, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ);
	D3D12_RESOURCE_DESC desc = texture->GetDesc();
	D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
	Device->GetCopyableFootprints(&desc, 0, 1, 0, &layout, nullptr, nullptr, nullptr);
	D3D12_TEXTURE_COPY_LOCATION to{ texture.Get(), D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX };
	D3D12_TEXTURE_COPY_LOCATION from{ upload.Get(), D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT };
	from.PlacedFootprint = layout;
	List->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr); // texture is in COPY_SOURCE now
	Run();
	Expect({ "CopyTextureRegion's destination" });

	auto rtvHeap = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, false);
	Device->CreateRenderTargetView(texture.Get(), nullptr, rtvHeap->GetCPUDescriptorHandleForHeapStart());
	const float color[4] = {};
	List->ClearRenderTargetView(rtvHeap->GetCPUDescriptorHandleForHeapStart(), color, 0, nullptr);
	Run();
	Expect({ "ClearRenderTargetView needs 0x4" });

	D3D12_DESCRIPTOR_HEAP_DESC visibleRtv{ D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 4, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE };
	ComPtr<ID3D12DescriptorHeap> heap;
	EXPECT_EQ(Device->CreateDescriptorHeap(&visibleRtv, IID_ID3D12DescriptorHeap, &heap), E_INVALIDARG);
	Expect({ "cannot be shader-visible" });

	auto visible = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4, true);
	auto cpuOnly = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4, false);
	// CopyDescriptorsSimple takes the destination first, so this reads from the shader-visible
	// heap, which must not be a source.
	Device->CopyDescriptorsSimple(1, cpuOnly->GetCPUDescriptorHandleForHeapStart(), visible->GetCPUDescriptorHandleForHeapStart(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
	// Slot 3 is the last of the four, so copying two descriptors from there runs one past the end.
	// The offset 3 * 32 counts on an increment of 32 bytes.
	Device->CopyDescriptorsSimple(2, visible->GetCPUDescriptorHandleForHeapStart(), { cpuOnly->GetCPUDescriptorHandleForHeapStart().ptr + 3 * 32 }, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
	Expect({ "source is a shader-visible heap", "leave their heaps" });

	EXPECT_EQ(Allocator->Reset(), E_FAIL); // the list records into it
	ASSERT_EQ(List->Close(), S_OK);
	List->DrawInstanced(3, 1, 0, 0);
	EXPECT_EQ(List->Close(), E_FAIL);
	Expect({ "a list is still recording into", "DrawInstanced on a closed list", "Close of a list that is not recording" });

	// Holding the GPU keeps the submitted list unfinished, so the allocator is refused now and
	// accepted after the wait.
	SI::HoldGpu();
	ID3D12CommandList* lists[] = { List.Get() };
	Queue->ExecuteCommandLists(1, lists);
	EXPECT_EQ(Allocator->Reset(), E_FAIL);
	SI::ReleaseGpu();
	Wait();
	EXPECT_EQ(Allocator->Reset(), S_OK);
	ASSERT_EQ(List->Reset(Allocator.Get(), nullptr), S_OK);
	Expect({ "whose lists the GPU has not finished" });
}

TEST_F(StandInDevice, ReleasingWhatSubmittedWorkUsesIsReported)
{
	auto source = Buffer(256, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ, L"source");
	auto target = Buffer(256, D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_COMMON); // promotes to COPY_DEST, decays back
	const uint32_t word = 0x12345678;
	Write(source.Get(), &word, 4);
	List->CopyBufferRegion(target.Get(), 0, source.Get(), 0, 256);
	ASSERT_EQ(List->Close(), S_OK);
	// Without the hold the copy could finish before the source is released, and there would be
	// nothing to report.
	SI::HoldGpu();
	ID3D12CommandList* lists[] = { List.Get() };
	Queue->ExecuteCommandLists(1, lists);
	source.Reset();
	SI::ReleaseGpu();
	Wait();
	Expect({ "resource 'source' was released while submitted work still uses it" });
	// The copy still ran from the kept bytes, nothing dangled.
	auto readback = Buffer(256, D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST);
	ASSERT_EQ(Allocator->Reset(), S_OK);
	ASSERT_EQ(List->Reset(Allocator.Get(), nullptr), S_OK);
	List->CopyBufferRegion(readback.Get(), 0, target.Get(), 0, 256); // COMMON buffers promote to COPY_SOURCE
	Run();
	uint32_t back = 0;
	std::memcpy(&back, Read(readback.Get(), 4).data(), 4);
	EXPECT_EQ(back, word);
}

// A recording keeps what it names alive, where a device would read freed memory: releasing a
// list's buffers between recording and execution is reported once, when the list executes.
TEST_F(StandInDevice, ReleasingWhatARecordedListNamesIsReportedWhenItExecutes)
{
	auto source = Buffer(256, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ, L"source");
	auto target = Buffer(256, D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_COMMON, L"target");
	List->CopyBufferRegion(target.Get(), 0, source.Get(), 0, 256);
	// A second copy names the same buffers, yet each is listed once in the single message.
	List->CopyBufferRegion(target.Get(), 0, source.Get(), 0, 128);
	source.Reset();
	target.Reset();
	Expect({}); // released before execution: nothing has read them yet
	Run();
	Expect({ "OBJECT_DELETED_WHILE_STILL_IN_USE: the executed lists name what was released after they recorded it: resource 'target', resource 'source'" });

	// A list that is reset instead of executed reads nothing.
	auto unused = Buffer(256, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ, L"unused");
	auto other = Buffer(256, D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_COMMON, L"other");
	List->CopyBufferRegion(other.Get(), 0, unused.Get(), 0, 256);
	unused.Reset();
	// Resetting the list drops the recording that named the released buffer, so the Run below
	// executes an empty list.
	ASSERT_EQ(List->Close(), S_OK);
	ASSERT_EQ(List->Reset(Allocator.Get(), nullptr), S_OK);
	Run();
}

TEST_F(StandInDevice, MapServesUploadAndReadbackHeapsOnly)
{
	void* data = nullptr;
	EXPECT_EQ(Buffer(256, D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_COMMON)->Map(0, nullptr, &data), E_INVALIDARG);
	EXPECT_EQ(data, nullptr);
	Expect({ "default heap" });
	auto upload = Buffer(256, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ);
	SI::InjectFailure("ID3D12Resource::Map", E_OUTOFMEMORY);
	EXPECT_EQ(upload->Map(0, nullptr, &data), E_OUTOFMEMORY);
	EXPECT_EQ(upload->Map(0, nullptr, &data), S_OK);
	EXPECT_NE(data, nullptr);
	upload->Unmap(0, nullptr);
}

TEST_F(StandInDevice, SwapChainPresentsOnlyFromPresentState)
{
	ComPtr<IDXGIFactory6> factory;
	ASSERT_EQ(CreateDXGIFactory2(0, IID_IDXGIFactory6, &factory), S_OK);
	DXGI_SWAP_CHAIN_DESC1 desc{ 64, 32, DXGI_FORMAT_R8G8B8A8_UNORM, FALSE, { 1, 0 }, DXGI_USAGE_RENDER_TARGET_OUTPUT, 3,
		DXGI_SCALING_STRETCH, DXGI_SWAP_EFFECT_FLIP_DISCARD };
	ComPtr<IDXGISwapChain1> first;
	ASSERT_EQ(factory->CreateSwapChainForHwnd(Queue.Get(), 7, &desc, nullptr, nullptr, &first), S_OK);
	ComPtr<IDXGISwapChain3> swapChain;
	// Creation hands out an IDXGISwapChain1, while GetCurrentBackBufferIndex belongs to
	// IDXGISwapChain3, so the newer interface is queried.
	ASSERT_EQ(first.As(&swapChain), S_OK);
	ComPtr<ID3D12Resource> buffer;
	ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D12Resource, &buffer), S_OK);
	Transition(buffer.Get(), D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
	Run();
	// Present returns S_OK even from the wrong state; the mistake appears as a message, which is
	// read only after the GPU is idle.
	EXPECT_EQ(swapChain->Present(0, 0), S_OK);
	SI::WaitGpuIdle();
	EXPECT_EQ(swapChain->GetCurrentBackBufferIndex(), 1u);
	// The chain was created without the tearing flag, so the call is refused and does not add to
	// the present count checked at the end.
	EXPECT_EQ(swapChain->Present(0, DXGI_PRESENT_ALLOW_TEARING), DXGI_ERROR_INVALID_CALL);
	// The test still holds back buffer 0, and DXGI resizes only after such references are
	// released. Once this one is, the resize succeeds and the index starts again from 0.
	EXPECT_EQ(swapChain->ResizeBuffers(3, 32, 32, DXGI_FORMAT_R8G8B8A8_UNORM, 0), DXGI_ERROR_INVALID_CALL);
	Expect({ "presented in state 0x4, not PRESENT", "ALLOW_TEARING needs", "still referenced" });
	buffer.Reset();
	EXPECT_EQ(swapChain->ResizeBuffers(3, 32, 32, DXGI_FORMAT_R8G8B8A8_UNORM, 0), S_OK);
	EXPECT_EQ(swapChain->GetCurrentBackBufferIndex(), 0u);
	EXPECT_EQ(SI::PresentCount(), 1u);
}

TEST_F(StandInDevice, FreeThreadedQueueRunsListsFromManyThreads)
{
	constexpr int Workers = 4;
	std::vector<std::thread> threads;
	// Sized before the threads start and written at one element per thread, so no lock is needed;
	// the joins come before the reads.
	std::vector<uint32_t> results(Workers);
	for (int w = 0; w < Workers; ++w)
		threads.emplace_back([&, w] {
			// Allocators and lists may not be used by two threads at once, so each thread makes
			// its own, while the device and the queue are free-threaded and shared. A fence per
			// thread lets each one wait for its own copy.
			ComPtr<ID3D12CommandAllocator> allocator;
			ComPtr<ID3D12GraphicsCommandList> list;
			ComPtr<ID3D12Fence> fence;
			Device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_ID3D12CommandAllocator, &allocator);
			Device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator.Get(), nullptr, IID_ID3D12GraphicsCommandList, &list);
			Device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, &fence);
			auto upload = Buffer(256, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ);
			auto readback = Buffer(256, D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST);
			const uint32_t value = 100 + w;
			Write(upload.Get(), &value, 4);
			list->CopyBufferRegion(readback.Get(), 0, upload.Get(), 0, 4);
			list->Close();
			ID3D12CommandList* lists[] = { list.Get() };
			Queue->ExecuteCommandLists(1, lists);
			Queue->Signal(fence.Get(), 1);
			// With a null event the call blocks until the fence reaches 1, so the copy has
			// finished before the readback is read.
			fence->SetEventOnCompletion(1, nullptr);
			std::memcpy(&results[w], Read(readback.Get(), 4).data(), 4);
		});
	for (auto& thread : threads)
		thread.join();
	for (int w = 0; w < Workers; ++w)
		EXPECT_EQ(results[w], uint32_t(100 + w));
}

} // namespace
} // namespace Zelvane::Testing
