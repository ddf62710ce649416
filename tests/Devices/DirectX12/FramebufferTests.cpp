#include "support/D3D12TestSupport.h"
#include "Devices/DirectX12/D3D12Framebuffer.h"
#include "Devices/DirectX12/D3D12RenderPass.h"
#include "Devices/DirectX12/D3D12Texture.h"
#include "support/LogCapture.h"

#include <glm/gtc/packing.hpp>

#include <array>
#include <cmath>
#include <optional>

namespace Zelvane::Testing {
namespace {

namespace SI = D3D12StandIn;
using F = FramebufferTextureFormat;

class D3D12FramebufferTest : public D3D12Test
{
protected:
	// Goes through the public factory, so each test also checks that it picks this back end before
	// using the concrete type.
	Ref<D3D12Framebuffer> Make(uint32_t width, uint32_t height, std::vector<F> formats)
	{
		const Ref<Framebuffer> framebuffer = Framebuffer::Create({ width, height, std::move(formats) });
		EXPECT_NE(dynamic_cast<D3D12Framebuffer*>(framebuffer.Raw()), nullptr);
		return framebuffer.As<D3D12Framebuffer>();
	}
	// Clears colour attachment index (or only rect of it) on a one-shot list, the way a render
	// pass moves the attachments around its clears.
	void Clear(D3D12Framebuffer& framebuffer, uint32_t index, std::array<float, 4> colour, std::optional<D3D12_RECT> rect = {})
	{
		// Both transitions move the whole framebuffer, not just the attachment being cleared, and
		// leave it in the shader state in which a later read finds it.
		ASSERT_TRUE(Context->ImmediateSubmit([&](ID3D12GraphicsCommandList* list) {
			framebuffer.TransitionToRenderTarget(list);
			list->ClearRenderTargetView(framebuffer.GetRTV(index), colour.data(), rect ? 1 : 0, rect ? &*rect : nullptr);
			framebuffer.TransitionToShaderResource(list);
		}));
	}
	// Dividing by 255 makes an 8-bit target store exactly these numbers, so reads can be compared
	// byte for byte.
	static std::array<float, 4> Bytes(int r, int g, int b, int a) { return { r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f }; }
	static uint64_t Resources() { return SI::LiveResourceCount(); }
};

TEST_F(D3D12FramebufferTest, FactoriesBuildTheBackEndsObjects)
{
	const auto framebuffer = Make(8, 4, { F::RGBA8 });
	RenderPassSpecification specification;
	specification.TargetFramebuffer = framebuffer;
	specification.AttachmentClearColors = { { 0.25f, 0.5f, 0.75f, 1.0f } };
	specification.DebugName = "Geometry";
	const Ref<RenderPass> pass = RenderPass::Create(specification);
	ASSERT_NE(dynamic_cast<D3D12RenderPass*>(pass.Raw()), nullptr);
	EXPECT_EQ(pass->GetSpecification().TargetFramebuffer, framebuffer);
	EXPECT_EQ(pass->GetSpecification().AttachmentClearColors, specification.AttachmentClearColors);
	EXPECT_EQ(pass->GetSpecification().DebugName, "Geometry");
}

TEST_F(D3D12FramebufferTest, AnEmptySizeMakesOnePixelTexturesAndIgnoredResizesKeepThem)
{
	const auto framebuffer = Make(0, 0, { F::RGBA8, F::DEPTH24STENCIL8 });
	ID3D12Resource* colour = framebuffer->GetColorAttachments()[0].Resource.Get();
	for (ID3D12Resource* texture : { colour, framebuffer->GetDepthAttachment().Resource.Get() })
	{
		EXPECT_EQ(texture->GetDesc().Width, 1u);
		EXPECT_EQ(texture->GetDesc().Height, 1u);
	}
	// The specification keeps the size that was asked for; only the textures are raised to one
	// pixel.
	EXPECT_EQ(framebuffer->GetSpecification().Width, 0u);

	framebuffer->Resize(6, 5);
	// The resize replaced the texture, so the pointer has to be fetched again before it can serve
	// as the reference below.
	colour = framebuffer->GetColorAttachments()[0].Resource.Get();
	// A zero width, a zero height, both, and the current size: an unchanged pointer proves that no
	// texture was made again.
	for (auto [width, height] : { std::pair{ 0u, 5u }, { 6u, 0u }, { 0u, 0u }, { 6u, 5u } })
	{
		framebuffer->Resize(width, height);
		EXPECT_EQ(framebuffer->GetColorAttachments()[0].Resource.Get(), colour) << width << "x" << height;
	}
	EXPECT_EQ(colour->GetDesc().Width, 6u);
	EXPECT_EQ(colour->GetDesc().Height, 5u);
	EXPECT_EQ(framebuffer->GetSpecification().Height, 5u);
}

TEST_F(D3D12FramebufferTest, ReadPixelCountsFromTheBottomLeftAndRefusesOutsideReads)
{
	const auto framebuffer = Make(3, 2, { F::RGBA8, F::RED_INTEGER, F::DEPTH24STENCIL8 });
	Clear(*framebuffer, 0, Bytes(1, 2, 3, 4));
	Clear(*framebuffer, 0, Bytes(5, 6, 7, 8), D3D12_RECT{ 0, 1, 1, 2 });    // texture row 1: the bottom
	Clear(*framebuffer, 0, Bytes(9, 10, 11, 12), D3D12_RECT{ 2, 0, 3, 1 }); // texture row 0: the top
	// Entity ids are cleared to -1, which is also what a refused read returns, so the 7 in one
	// corner shows that real contents are read.
	Clear(*framebuffer, 1, { -1, -1, -1, -1 });
	Clear(*framebuffer, 1, { 7, 7, 7, 7 }, D3D12_RECT{ 2, 0, 3, 1 });

	struct Case
	{
		uint32_t Index;
		int X, Y, Expected;
	};
	// Row y of a read is texture row height - 1 - y. With a height of 2, (0, 0) reads texture row
	// 1 and gives bytes 5, 6, 7, 8, or 0x08070605 as a little-endian int; (2, 1) reads texture row
	// 0. Index 2 is refused because the depth attachment does not count among the colours.
	for (const Case c : std::initializer_list<Case>{
			 { 0, 0, 0, 0x08070605 }, { 0, 2, 1, 0x0c0b0a09 }, { 0, 1, 0, 0x04030201 }, { 0, 0, 1, 0x04030201 }, // little-endian RGBA
			 { 1, 0, 0, -1 }, { 1, 2, 1, 7 },                                                                 // entity ids
			 { 0, 3, 0, -1 }, { 0, 0, 2, -1 }, { 0, -1, 0, -1 }, { 0, 0, -1, -1 }, { 2, 0, 0, -1 } })
		EXPECT_EQ(framebuffer->ReadPixel(c.Index, c.X, c.Y), c.Expected) << c.Index << " (" << c.X << ", " << c.Y << ")";
	EXPECT_EQ(framebuffer->ReadPixelFloat(0, 0, 0), glm::vec4(0.0f)) << "RGBA8 has no float read";
}

TEST_F(D3D12FramebufferTest, ReadColorAttachmentGivesTheBottomRowFirstAndRefusesIds)
{
	const auto framebuffer = Make(3, 2, { F::RGBA8, F::RED_INTEGER });
	Clear(*framebuffer, 0, Bytes(1, 2, 3, 4));
	Clear(*framebuffer, 0, Bytes(9, 10, 11, 12), D3D12_RECT{ 2, 0, 3, 1 });
	LogCapture log(Log::GetCoreLogger());
	std::vector<uint8_t> out;
	ASSERT_TRUE(framebuffer->ReadColorAttachment(0, out));
	// The pixel cleared at the top right comes last, since the top row is written after the bottom
	// one. The 256-byte row pitch is gone: 2 rows of 3 pixels give 24 bytes.
	EXPECT_EQ(out, (std::vector<uint8_t>{ 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 9, 10, 11, 12 }));
	// The buffer has one full pitch for the first row and only the used part of the last: 256 + 3
	// * 4 = 268 bytes.
	EXPECT_EQ(log.Messages(), (std::vector<LogCapture::Message>{
								  { spdlog::level::trace, "[Capture] DX12 attachment 0: 3x2, format 28, state 128" },
								  { spdlog::level::trace, "[Capture] readback 268 bytes, pitch 256, rows 2" },
								  { spdlog::level::trace, "[Capture] DX12 readback complete" } }));

	LogCapture ids(Log::GetCoreLogger());
	std::vector<uint8_t> untouched{ 42 };
	// Attachment 1 exists, so it is described in the log before its format is refused; attachment
	// 2 does not exist. Either way the caller's vector keeps its contents.
	EXPECT_FALSE(framebuffer->ReadColorAttachment(1, untouched));
	EXPECT_EQ(ids.Messages(), (std::vector<LogCapture::Message>{ { spdlog::level::trace, "[Capture] DX12 attachment 1: 3x2, format 43, state 128" } }));
	EXPECT_FALSE(framebuffer->ReadColorAttachment(2, untouched));
	EXPECT_EQ(untouched, std::vector<uint8_t>{ 42 });
}

TEST_F(D3D12FramebufferTest, HalfFloatAttachmentsWidenSubnormalsToZeroAndRoundToBytes)
{
	// A half is subnormal when its exponent bits are zero and its mantissa is not; the two checks
	// test one part each.
	ASSERT_EQ(glm::packHalf1x16(1e-5f) & 0x7c00, 0) << "1e-5 must be a subnormal half for this test";
	ASSERT_NE(glm::packHalf1x16(1e-5f) & 0x03ff, 0);
	const auto framebuffer = Make(2, 2, { F::RGBA16F });
	Clear(*framebuffer, 0, { 0.5f, 0.25f, 1.5f, -1.0f });
	Clear(*framebuffer, 0, { 1e-5f, -1e-5f, INFINITY, 65504.0f }, D3D12_RECT{ 1, 0, 2, 1 }); // top-right

	EXPECT_EQ(framebuffer->ReadPixelFloat(0, 0, 0), glm::vec4(0.5f, 0.25f, 1.5f, -1.0f));
	const glm::vec4 corner = framebuffer->ReadPixelFloat(0, 1, 1);
	EXPECT_EQ(corner.x, 0.0f);
	EXPECT_FALSE(std::signbit(corner.x));
	EXPECT_EQ(corner.y, 0.0f);
	EXPECT_TRUE(std::signbit(corner.y)) << "a negative subnormal keeps its sign";
	EXPECT_EQ(corner.z, INFINITY);
	EXPECT_EQ(corner.w, 65504.0f);
	// Column 2 lies outside a width of 2, and a refused float read gives zeros.
	EXPECT_EQ(framebuffer->ReadPixelFloat(0, 2, 0), glm::vec4(0.0f));

	std::vector<uint8_t> out;
	ASSERT_TRUE(framebuffer->ReadColorAttachment(0, out));
	// Values are clamped to 0..1, scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.25
	// gives 63.75 and so 64, 1.5 becomes 255 and -1 becomes 0. In the last pixel the subnormals
	// become 0, and infinity and 65504 become 255.
	EXPECT_EQ(out, (std::vector<uint8_t>{ 128, 64, 255, 0, 128, 64, 255, 0, 128, 64, 255, 0, 0, 0, 255, 255 }));
}

TEST_F(D3D12FramebufferTest, ADepthOnlyFramebufferHasNoColourAndOneDepthTexture)
{
	const uint64_t before = Resources();
	const auto framebuffer = Make(4, 4, { F::DEPTH24STENCIL8, F::DEPTH32F });
	EXPECT_EQ(Resources(), before + 1) << "only the last depth format is made";
	EXPECT_TRUE(framebuffer->GetColorAttachments().empty());
	// Without colour attachments, index 0 is already out of range: the getters answer with null or
	// zero and the reads below refuse.
	EXPECT_EQ(framebuffer->GetRTV(0).ptr, 0u);
	EXPECT_EQ(framebuffer->GetColorAttachmentRendererID(0), 0u);
	ASSERT_TRUE(framebuffer->HasDepthAttachment());
	EXPECT_EQ(framebuffer->GetDepthAttachment().Resource->GetDesc().Format, DXGI_FORMAT_R32_TYPELESS);
	EXPECT_EQ(framebuffer->ReadPixel(0, 0, 0), -1);
	std::vector<uint8_t> out;
	EXPECT_FALSE(framebuffer->ReadColorAttachment(0, out));
	// The depth view is written: the device clears through it in DEPTH_WRITE.
	ASSERT_TRUE(Context->ImmediateSubmit([&](ID3D12GraphicsCommandList* list) {
		framebuffer->TransitionToRenderTarget(list);
		list->ClearDepthStencilView(framebuffer->GetDSV(), D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
		framebuffer->TransitionToShaderResource(list);
	}));
}

// The device refuses a transition to the state a texture is already in, and a clear outside the
// target states: so a clean run shows each attachment moved exactly when it had to.
TEST_F(D3D12FramebufferTest, TransitionsMoveOnlyTheAttachmentsNotYetThere)
{
	const auto framebuffer = Make(4, 4, { F::RGBA8, F::RED_INTEGER, F::DEPTH24STENCIL8 });
	// Collects the states the framebuffer has on record, colours first and depth last.
	auto states = [&] {
		std::vector<D3D12_RESOURCE_STATES> all;
		for (const auto& attachment : framebuffer->GetColorAttachments())
			all.push_back(attachment.State);
		all.push_back(framebuffer->GetDepthAttachment().State);
		return all;
	};
	const auto shader = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
	EXPECT_EQ(states(), (std::vector{ shader, shader, shader }));
	ASSERT_TRUE(Context->ImmediateSubmit([&](ID3D12GraphicsCommandList* list) {
		framebuffer->TransitionToShaderResource(list); // already there: no barrier
		framebuffer->TransitionToRenderTarget(list);
		// The record changes while the list is being recorded, so it can be checked before
		// anything has run. Depth goes to DEPTH_WRITE and not to RENDER_TARGET.
		EXPECT_EQ(states(), (std::vector{ D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_DEPTH_WRITE }));
		framebuffer->TransitionToRenderTarget(list);
		const float colour[4] = { 0, 0, 0, 1 };
		list->ClearRenderTargetView(framebuffer->GetRTV(0), colour, 0, nullptr);
		list->ClearRenderTargetView(framebuffer->GetRTV(1), colour, 0, nullptr);
		list->ClearDepthStencilView(framebuffer->GetDSV(), D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
		framebuffer->TransitionToShaderResource(list);
		// The repeated call must record no barrier, as the one after the first
		// TransitionToRenderTarget must not.
		framebuffer->TransitionToShaderResource(list);
	}));
	EXPECT_EQ(states(), (std::vector{ shader, shader, shader }));
}

TEST_F(D3D12FramebufferTest, ResizeHandsTheOldTexturesToTheReleaseThreeFramesLater)
{
	const uint64_t before = Resources();
	auto framebuffer = Make(4, 4, { F::RGBA8, F::DEPTH24STENCIL8 });
	ASSERT_EQ(Resources(), before + 2);
	// The old view's descriptor is freed only with the delayed release, so the new view cannot get
	// the same id yet.
	const uint64_t oldId = framebuffer->GetColorAttachmentRendererID(0);
	framebuffer->Resize(8, 8);
	EXPECT_NE(framebuffer->GetColorAttachmentRendererID(0), oldId) << "the old view is still in use";
	EXPECT_EQ(framebuffer->GetColorAttachments()[0].Resource->GetDesc().Width, 8u);
	// Old and new textures exist side by side, two of each, until the third BeginFrame runs the
	// release.
	for (int frame = 0; frame < 2; ++frame)
	{
		Renderer::BeginFrame();
		EXPECT_EQ(Resources(), before + 4) << "frame " << frame;
	}
	Renderer::BeginFrame();
	EXPECT_EQ(Resources(), before + 2);
	// Destruction defers the same way.
	framebuffer = nullptr;
	Renderer::BeginFrame();
	Renderer::BeginFrame();
	EXPECT_EQ(Resources(), before + 2);
	Renderer::BeginFrame();
	EXPECT_EQ(Resources(), before);
}

TEST_F(D3D12FramebufferTest, ADroppedReadBackReportsFailureInsteadOfTheBuffersBytes)
{
	const auto framebuffer = Make(2, 2, { F::RGBA8, F::RGBA16F });
	// The clears use one-shot lists themselves, so they must come before any failure is injected.
	Clear(*framebuffer, 0, Bytes(1, 2, 3, 4));
	Clear(*framebuffer, 1, { 0.5f, 0.5f, 0.5f, 0.5f });
	LogCapture log(Log::GetCoreLogger());
	std::vector<uint8_t> out{ 42 };
	// A list that fails to close runs nothing: the fresh read-back buffer holds only zeros.
	SI::InjectFailure("ID3D12GraphicsCommandList::Close", E_FAIL);
	// An injected failure covers one call, so each of the three reads needs its own, and three log
	// lines are expected below.
	EXPECT_EQ(framebuffer->ReadPixel(0, 0, 0), -1);
	SI::InjectFailure("ID3D12GraphicsCommandList::Close", E_FAIL);
	EXPECT_EQ(framebuffer->ReadPixelFloat(1, 0, 0), glm::vec4(0.0f));
	SI::InjectFailure("ID3D12GraphicsCommandList::Close", E_FAIL);
	EXPECT_FALSE(framebuffer->ReadColorAttachment(0, out));
	// A failed read leaves the output alone: the 42 is still there, with no zeros from the buffer
	// that was never written.
	EXPECT_EQ(out, std::vector<uint8_t>{ 42 });
	EXPECT_EQ(log.Count("[D3D12] ImmediateSubmit command list Close() failed (0x80004005)"), 3u);
	EXPECT_TRUE(log.Contains(spdlog::level::trace, "[Capture] DX12 readback FAILED to map"));

	// Work that was submitted but not seen to finish may still write its buffer: the read gives
	// -1 and the buffer outlives the copy.
	SI::HoldGpu();
	// The signal has to fail here: with the GPU held, a successful one would leave the read
	// waiting for work that cannot finish.
	SI::InjectFailure("ID3D12CommandQueue::Signal", E_FAIL);
	EXPECT_EQ(framebuffer->ReadPixel(0, 1, 1), -1);
	EXPECT_TRUE(log.ContainsText("[D3D12] HRESULT 0x80004005 at Devices/DirectX12/D3D12Context.cpp:"));
	SI::ReleaseGpu();
	// The held copy has run by now; a buffer freed too early would have shown up as a device
	// message.
	EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
	EXPECT_EQ(framebuffer->ReadPixel(0, 1, 1), 0x04030201);
	EXPECT_EQ(framebuffer->ReadPixelFloat(1, 0, 0), glm::vec4(0.5f));
}

TEST_F(D3D12FramebufferTest, AnAttachmentWithoutTextureReadsAsNothing)
{
	LogCapture log(Log::GetCoreLogger());
	// Only the first allocation fails, which is the colour texture at index 0; the one at index 1
	// is made as usual.
	SI::InjectFailure("D3D12MA::Allocator::CreateResource", E_OUTOFMEMORY);
	const auto framebuffer = Make(2, 2, { F::RGBA16F, F::RED_INTEGER });
	EXPECT_TRUE(log.ContainsText("[D3D12] HRESULT 0x8007000e at Devices/DirectX12/D3D12Context.cpp:"));
	ASSERT_EQ(framebuffer->GetColorAttachments()[0].Resource, nullptr);
	EXPECT_NE(framebuffer->GetColorAttachmentRendererID(0), 0u) << "a null view still samples as zero";
	EXPECT_EQ(framebuffer->ReadPixel(0, 0, 0), -1);
	EXPECT_EQ(framebuffer->ReadPixelFloat(0, 0, 0), glm::vec4(0.0f));
	std::vector<uint8_t> out;
	EXPECT_FALSE(framebuffer->ReadColorAttachment(0, out));
	Clear(*framebuffer, 1, { 5, 5, 5, 5 }); // the other attachment moves and clears alone
	EXPECT_EQ(framebuffer->ReadPixel(1, 1, 1), 5);

	const auto colour = Make(3, 2, { F::RGBA8 });
	// Injected after the framebuffer exists, so the failure hits the read-back buffer and not the
	// texture.
	SI::InjectFailure("D3D12MA::Allocator::CreateResource", E_OUTOFMEMORY);
	EXPECT_FALSE(colour->ReadColorAttachment(0, out));
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[Capture] Could not allocate a 268-byte readback buffer."));
	SI::ClearInjectedFailures();
}

TEST_F(D3D12FramebufferTest, FullDescriptorHeapsLeaveTheViewsNull)
{
	std::vector<D3D12DescriptorAllocation> persistent;
	// Takes slots until the heap refuses and keeps them, so that they can be given back at the
	// end.
	for (D3D12DescriptorAllocation a = Context->GetSrvHeap().Allocate(); !a.IsNull(); a = Context->GetSrvHeap().Allocate())
		persistent.push_back(a);
	std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> cpuOnly;
	for (D3D12_CPU_DESCRIPTOR_HANDLE h = Context->GetCpuSrvHeap().Allocate(); h.ptr; h = Context->GetCpuSrvHeap().Allocate())
		cpuOnly.push_back(h);
	Renderer::BeginFrame(); // the full-heap lines come once per frame

	// Opened after the heaps were drained, so the lines found below come from making the
	// framebuffer and not from the loops above.
	LogCapture log(Log::GetCoreLogger());
	auto framebuffer = Make(2, 2, { F::RGBA8, F::DEPTH32F });
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[D3D12] Out of persistent descriptors (8192)"));
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[D3D12] Out of CPU-only descriptors (8192)"));
	EXPECT_EQ(framebuffer->GetColorAttachmentRendererID(0), 0u);
	EXPECT_EQ(framebuffer->GetColorAttachments()[0].StagingSrv.ptr, 0u);
	EXPECT_EQ(framebuffer->GetDepthAttachment().StagingSrv.ptr, 0u);
	Clear(*framebuffer, 0, Bytes(1, 2, 3, 4));
	EXPECT_EQ(framebuffer->ReadPixel(0, 0, 0), 0x04030201) << "targets and read-backs need no shader view";
	// A cube made while the heaps are full has to come out the same way, as an object with a null
	// view.
	const Ref<TextureCube> cube = TextureCube::Create(4, F::RGBA8, 1);
	EXPECT_EQ(static_cast<D3D12TextureCube*>(cube.Raw())->GetStagingSrv().ptr, 0u);
	framebuffer = nullptr;
	// The framebuffer's queued release runs before the slots taken above go back to their heaps.
	Renderer::FlushResourceFreeQueues();
	for (const auto& a : persistent)
		Context->GetSrvHeap().Free(a.CpuHandle);
	for (const auto h : cpuOnly)
		Context->GetCpuSrvHeap().Free(h);
}

} // namespace
} // namespace Zelvane::Testing
