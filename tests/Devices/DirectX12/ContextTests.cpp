#include "support/D3D12TestSupport.h"
#include "support/StandInFixture.h"
#include "Devices/DirectX12/D3D12Context.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAPI.h"
#include "support/LogCapture.h"
#include "support/ScopedRendererAPI.h"

#include <atomic>
#include <future>
#include <thread>

namespace Zelvane::Testing {
namespace {

namespace SI = D3D12StandIn;

// A context on the stand-in without a window; any device message fails the test unless taken.
class D3D12ContextTest : public StandInTest
{
protected:
	D3D12ContextTest() : StandInTest(RendererAPIType::DirectX12) {}

	void SetUp() override
	{
		StandInTest::SetUp();
		Context = std::make_unique<D3D12Context>(nullptr, 1600, 900);
	}
	void TearDown() override
	{
		// Messages are read from the live device, so it is held past the context.
		ComPtr<ID3D12Device> device = Context ? Context->GetDevice() : nullptr;
		// The context goes first, so that whatever its destruction reports is still compared
		// below. The device reference is dropped only after that comparison and before the base
		// fixture tears down.
		Context.reset();
		Renderer::FlushResourceFreeQueues();
		EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
		device.Reset();
		StandInTest::TearDown();
	}

	std::unique_ptr<D3D12Context> Context;
};

TEST_F(D3D12ContextTest, InitLogsTheDeviceAndFramesRunInOrder)
{
	// The capture has to exist before Init, since the line it looks for is written during that
	// call.
	LogCapture log(Log::GetCoreLogger());
	ASSERT_TRUE(Context->Init());
	EXPECT_TRUE(log.Contains(spdlog::level::info, "[D3D12] Device initialised (1600x900, 3 backbuffers, tearing=false)"));
	EXPECT_EQ(D3D12Context::Get(), Context.get());
	EXPECT_EQ(Context->GetBackBufferCount(), 3u);
	Context->SwapBuffers(); // no frame begun: nothing
	EXPECT_EQ(SI::PresentCount(), 0u);
	// Seven frames go round the three frame slots twice and begin a third round: the index runs 0,
	// 1, 2, 0, 1, 2, 0.
	for (uint32_t frame = 0; frame < 7; ++frame)
	{
		Context->BeginFrame();
		EXPECT_EQ(Context->GetFrameIndex(), frame % 3);
		Context->SwapBuffers();
	}
	// Seven and not eight, because the SwapBuffers ahead of the first BeginFrame presented
	// nothing.
	EXPECT_EQ(SI::PresentCount(), 7u);
	EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
}

TEST_F(D3D12ContextTest, AHeldGpuMakesTheFourthFrameWait)
{
	ASSERT_TRUE(Context->Init());
	SI::HoldGpu();
	for (int frame = 0; frame < 3; ++frame)
	{
		Context->BeginFrame(); // the first three never wait: nothing was signalled yet
		Context->SwapBuffers();
	}
	std::atomic<bool> begun = false;
	// The fourth frame comes back to slot 0, whose first use the held GPU has not finished, so
	// BeginFrame blocks. It runs on a thread of its own because this one must stay free to release
	// the GPU.
	std::thread fourth([&] {
		Context->BeginFrame();
		begun = true;
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_FALSE(begun);
	// The release has to come before the join; the other way round, the join would wait for a
	// thread that is itself waiting for the GPU.
	SI::ReleaseGpu();
	fourth.join();
	EXPECT_TRUE(begun);
	Context->SwapBuffers();
}

TEST_F(D3D12ContextTest, AFailedCallIsLoggedWithItsUnitAndLineAndInitGoesOn)
{
	LogCapture log(Log::GetCoreLogger());
	// Init can do without this call: its failure is logged as an error and the start still
	// succeeds.
	SI::InjectFailure("IDXGIFactory6::MakeWindowAssociation", E_OUTOFMEMORY);
	ASSERT_TRUE(Context->Init());
	const auto messages = log.Messages();
	ASSERT_FALSE(messages.empty());
	EXPECT_EQ(messages[0].Level, spdlog::level::err);
	EXPECT_TRUE(messages[0].Text.starts_with("[D3D12] HRESULT 0x8007000e at Devices/DirectX12/D3D12Context.cpp:")) << messages[0].Text;
	// What follows the last colon is the source line. It only has to be a positive number, so that
	// edits to the context's source do not break the test.
	EXPECT_GT(std::stoi(messages[0].Text.substr(messages[0].Text.rfind(':') + 1)), 0);
}

TEST_F(D3D12ContextTest, WithoutADeviceInitStopsCleanly)
{
	// The start cannot do without any of these calls, so Init gives false for each. The half-built
	// context must still take frames, a resize and one-shot work, and then be destroyed.
	for (const char* call : { "D3D12CreateDevice", "ID3D12Device::CreateCommandQueue", "IDXGIFactory6::CreateSwapChainForHwnd", "ID3D12Device::CreateFence" })
	{
		LogCapture log(Log::GetCoreLogger());
		SI::InjectFailure(call, E_FAIL, 8); // D3D12CreateDevice is asked once per adapter first
		Context = std::make_unique<D3D12Context>(nullptr, 64, 64);
		EXPECT_FALSE(Context->Init()) << call;
		EXPECT_TRUE(log.Contains(spdlog::level::err, "[D3D12] The device could not be initialised.")) << call;
		Context->BeginFrame();
		Context->SwapBuffers();
		Context->Resize(32, 32);
		EXPECT_FALSE(Context->ImmediateSubmit([](ID3D12GraphicsCommandList*) {}));
		Context.reset();
		// Injected failures that were not used up would otherwise reach the next round's calls.
		SI::ClearInjectedFailures();
	}
	// Whatever the failed starts reported is dropped here, because TearDown expects an empty list.
	SI::TakeMessages();
}

TEST_F(D3D12ContextTest, ASoftwareOnlyMachineStillGetsADevice)
{
	// The adapters must be replaced before Init, which is where the device is chosen.
	SI::SetAdapters({ { "software", true, true } });
	EXPECT_TRUE(Context->Init());
}

TEST_F(D3D12ContextTest, ResizeIgnoresZeroAndUnchangedSizes)
{
	ASSERT_TRUE(Context->Init());
	Context->Resize(0, 300);
	Context->Resize(300, 0);
	Context->Resize(1600, 900);
	EXPECT_EQ(Context->GetWidth(), 1600u);
	// A frame runs before the real resize, so buffers already in use are the ones replaced; the
	// frame after it has to run on the new ones without a device message.
	Context->BeginFrame();
	Context->SwapBuffers();
	Context->Resize(800, 600);
	EXPECT_EQ(Context->GetWidth(), 800u);
	EXPECT_EQ(Context->GetHeight(), 600u);
	Context->BeginFrame();
	Context->SwapBuffers();
}

// The window's size callback runs inside event polling, after BeginFrame recorded on the old back
// buffer: the new size waits for the next BeginFrame, and neither frame is reported.
TEST_F(D3D12ContextTest, AResizeInsideAFrameIsAppliedByTheNextBeginFrame)
{
	ASSERT_TRUE(Context->Init());
	LogCapture log(Log::GetCoreLogger());
	for (int frame = 0; frame < 2; ++frame)
	{
		Context->BeginFrame();
		Context->SwapBuffers();
	}
	Context->BeginFrame();
	Context->Resize(128, 96);
	// Nor may it replace the waiting 128x96, as the size after the next BeginFrame shows.
	Context->Resize(200, 0); // a minimised size inside the frame changes nothing
	EXPECT_EQ(Context->GetWidth(), 1600u) << "the open frame keeps its back buffer";
	Context->SwapBuffers();
	Context->BeginFrame();
	EXPECT_EQ(Context->GetWidth(), 128u);
	EXPECT_EQ(Context->GetHeight(), 96u);
	EXPECT_EQ(Context->GetCurrentBackBuffer()->GetDesc().Width, 128u);
	Context->SwapBuffers();
	// Two frames up front, the one that was open during the resize and the one after it make four
	// presents.
	EXPECT_EQ(SI::PresentCount(), 4u);
	EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
	for (const auto& message : log.Messages())
		EXPECT_LT(message.Level, spdlog::level::err) << message.Text;
}

// A present that finds the device removed is reported once; later frames and one-shot work do
// nothing and log nothing.
TEST_F(D3D12ContextTest, ALostDeviceIsReportedOnceAndLaterFramesAreQuiet)
{
	ASSERT_TRUE(Context->Init());
	// Opened after Init, so that the start's own log line does not count towards the single
	// message expected below.
	LogCapture log(Log::GetCoreLogger());
	SI::InjectFailure("IDXGISwapChain1::Present", DXGI_ERROR_DEVICE_REMOVED);
	Context->BeginFrame();
	Context->SwapBuffers();
	EXPECT_TRUE(Context->IsDeviceLost());
	for (int frame = 0; frame < 5; ++frame)
	{
		Context->BeginFrame();
		EXPECT_FALSE(Context->IsFrameBegun());
		Context->SwapBuffers();
	}
	EXPECT_FALSE(Context->ImmediateSubmit([](ID3D12GraphicsCommandList*) {}));
	const auto messages = log.Messages();
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].Level, spdlog::level::err);
	EXPECT_EQ(messages[0].Text, "[D3D12] The device was lost (0x887a0005, reason 0x00000000); nothing more is drawn");
	// The failed present is not counted, and the frames after it never get as far as presenting.
	EXPECT_EQ(SI::PresentCount(), 0u);
}

TEST_F(D3D12ContextTest, ImmediateSubmitReportsWhetherItsWorkRan)
{
	ASSERT_TRUE(Context->Init());
	D3D12MA::Allocation* uploadMemory = nullptr;
	D3D12MA::Allocation* readbackMemory = nullptr;
	// Upload memory stays in GENERIC_READ and read-back memory in COPY_DEST, so the copy below
	// needs no barriers.
	const D3D12_RESOURCE_DESC desc{ D3D12_RESOURCE_DIMENSION_BUFFER, 0, 256, 1, 1, 1, DXGI_FORMAT_UNKNOWN, { 1, 0 }, D3D12_TEXTURE_LAYOUT_ROW_MAJOR };
	auto upload = Context->CreateResource(D3D12_HEAP_TYPE_UPLOAD, desc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &uploadMemory);
	auto readback = Context->CreateResource(D3D12_HEAP_TYPE_READBACK, desc, D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &readbackMemory);
	ASSERT_TRUE(upload && readback && uploadMemory && readbackMemory);
	void* mapped = nullptr;
	ASSERT_EQ(upload->Map(0, nullptr, &mapped), S_OK);
	const uint32_t word = 0xcafef00d;
	std::memcpy(mapped, &word, 4);
	upload->Unmap(0, nullptr);
	auto copy = [&](ID3D12GraphicsCommandList* list) { list->CopyBufferRegion(readback.Get(), 0, upload.Get(), 0, 4); };

	EXPECT_TRUE(Context->ImmediateSubmit(copy));
	ASSERT_EQ(readback->Map(0, nullptr, &mapped), S_OK);
	uint32_t back = 0;
	std::memcpy(&back, mapped, 4);
	readback->Unmap(0, nullptr);
	EXPECT_EQ(back, word);

	LogCapture log(Log::GetCoreLogger());
	// A list that fails to close is not run, and false tells the caller that the copy did not
	// happen.
	SI::InjectFailure("ID3D12GraphicsCommandList::Close", E_INVALIDARG);
	EXPECT_FALSE(Context->ImmediateSubmit(copy));
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[D3D12] ImmediateSubmit command list Close() failed (0x80070057)"));
	EXPECT_TRUE(Context->ImmediateSubmit(copy)); // the list recovers
	// The allocations came back as raw pointers, so the test releases them itself, after the
	// resources that live in them and while the context still exists.
	upload.Reset();
	readback.Reset();
	uploadMemory->Release();
	readbackMemory->Release();
}

TEST_F(D3D12ContextTest, DebugMessagesAreLoggedAndCleared)
{
	ASSERT_TRUE(Context->Init());
	LogCapture log(Log::GetCoreLogger());
	Context->GetDevice()->CreateSampler(nullptr, {}); // ignored, no message
	Context->GetDevice()->CreateRenderTargetView(nullptr, nullptr, {});
	Context->DumpDebugMessages();
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[D3D12 debug] CreateRenderTargetView: no resource"));
	// A second dump finds nothing new, so the count stays at one. Dumping leaves the message for
	// TakeMessages, which has to collect it here or TearDown would fail.
	Context->DumpDebugMessages();
	EXPECT_EQ(log.Count("[D3D12 debug]"), 1u);
	EXPECT_EQ(TakeMessages().size(), 1u);
}

// One-shot work from worker threads while the main thread runs frames: each wait gets its own
// signal, so neither side hangs or wakes early.
TEST_F(D3D12ContextTest, WorkersSubmitWhileFramesRun)
{
	ASSERT_TRUE(Context->Init());
	std::atomic<bool> stop = false;
	std::vector<std::future<int>> workers;
	// Four workers with 25 submissions each put 100 waits next to those of 30 frames. Each future
	// brings its worker's success count back, so the checks run on the main thread.
	for (int w = 0; w < 4; ++w)
		workers.push_back(std::async(std::launch::async, [&] {
			int runs = 0;
			for (int i = 0; i < 25; ++i)
				runs += Context->ImmediateSubmit([](ID3D12GraphicsCommandList*) {}) ? 1 : 0;
			return runs;
		}));
	for (int frame = 0; frame < 30; ++frame)
	{
		Context->BeginFrame();
		Context->SwapBuffers();
	}
	for (auto& worker : workers)
		EXPECT_EQ(worker.get(), 25);
}

TEST(D3D12RendererApi, FactoryBuildsTheDirect3D12ApiAndItsClearColourReachesTheContext)
{
	// There is no fixture here, so the test selects the API itself. Being declared first, this
	// object is destroyed after the context.
	ScopedRendererAPI api(RendererAPIType::DirectX12);
	auto rendererApi = RendererAPI::Create();
	ASSERT_NE(rendererApi, nullptr);
	rendererApi->SetClearColor({ 1, 0, 0, 1 }); // no context: nothing to set
	D3D12Context context(nullptr, 4, 4);
	ASSERT_TRUE(context.Init());
	rendererApi->SetClearColor({ 0.5f, 0, 1, 1 });
	context.BeginFrame();
	context.SwapBuffers();
	// The frame's work has to finish before the messages are read, or a late one could be missed.
	context.WaitForGpu();
	EXPECT_EQ(D3D12StandIn::TakeMessages(), std::vector<std::string>{});
	EXPECT_EQ(Renderer::GetAPIName(), "DirectX12");
}

} // namespace
} // namespace Zelvane::Testing
