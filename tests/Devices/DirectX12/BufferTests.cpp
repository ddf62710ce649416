/*
 * Exercises the Direct3D 12 vertex, index, uniform and storage buffers through the renderer's
 * interface, then casts to the backend types to read views, offsets and addresses. The
 * D3D12StandIn layer supplies the resource counts, the injected failures and the control over when
 * the GPU runs. Replaced memory has to outlive the frames that may still read it, so the vertex
 * buffer tests count live resources, advance three frames and count again. Refused writes are
 * recognised by their log lines.
 */
#include "support/D3D12TestSupport.h"
#include "Devices/DirectX12/D3D12Buffer.h"
#include "Renderer/Texture.h"
#include "support/LogCapture.h"

#include <functional>
#include <numeric>
#include <utility>

namespace Zelvane::Testing {
namespace {

namespace SI = D3D12StandIn;

using D3D12BufferTest = D3D12Test;

TEST_F(D3D12BufferTest, DynamicVertexWritesAppendAlignedAndGrowInsteadOfWrapping)
{
	const Ref<VertexBuffer> buffer = VertexBuffer::Create(100);
	auto& ours = *buffer.As<D3D12VertexBuffer>();
	buffer->SetLayout({ { "a_Position", VertexAttributeType::Float3 } });
	std::vector<uint8_t> bytes(300, 7);
	buffer->SetData(bytes.data(), 40);
	const D3D12_VERTEX_BUFFER_VIEW first = ours.GetView();
	buffer->SetData(bytes.data(), 30);
	const D3D12_VERTEX_BUFFER_VIEW second = ours.GetView();
	// The first write ends at 40, and the next one starts at the next multiple of 16, which is 48.
	// The stride of 12 comes from the layout's three floats.
	EXPECT_EQ(second.BufferLocation - first.BufferLocation, 48u);
	EXPECT_EQ(first.SizeInBytes, 40u);
	EXPECT_EQ(second.SizeInBytes, 30u);
	EXPECT_EQ(second.StrideInBytes, 12u);

	// 300 then 200 in one frame: the second does not fit after 304, so the copy grows; the
	// first write's bytes stay where a recorded draw reads them.
	Renderer::BeginFrame();
	buffer->SetData(bytes.data(), 300);
	const D3D12_VERTEX_BUFFER_VIEW big = ours.GetView();
	EXPECT_EQ(ours.GetLastOffset(), 0u);
	// 300 rounds up to 304, and 304 + 200 = 504 exceeds the copy in use, so this write lands at
	// offset 0 of yet another copy, at a new address.
	buffer->SetData(bytes.data(), 200);
	EXPECT_EQ(ours.GetLastOffset(), 0u);
	EXPECT_NE(ours.GetView().BufferLocation, big.BufferLocation);
	const uint64_t live = SI::LiveResourceCount();
	for (int frame = 0; frame < 3; ++frame)
		Renderer::BeginFrame();
	EXPECT_EQ(SI::LiveResourceCount(), live - 1) << "the outgrown copy is released three frames later";

	// The first write of another slot starts at 0 of that slot's copy.
	buffer->SetData(bytes.data(), 16);
	Renderer::BeginFrame();
	buffer->SetData(bytes.data(), 16);
	EXPECT_EQ(ours.GetLastOffset(), 0u);
}

TEST_F(D3D12BufferTest, StaticVertexDataTakesANewBufferAndTheOldOneIsDeferred)
{
	const float vertices[6] = { 1, 2, 3, 4, 5, 6 };
	const Ref<VertexBuffer> buffer = VertexBuffer::Create(vertices, sizeof(vertices));
	auto& ours = *buffer.As<D3D12VertexBuffer>();
	const D3D12_VERTEX_BUFFER_VIEW before = ours.GetView();
	EXPECT_EQ(before.SizeInBytes, 24u);
	const uint64_t live = SI::LiveResourceCount();
	buffer->SetData(vertices, 12);
	EXPECT_NE(ours.GetView().BufferLocation, before.BufferLocation);
	EXPECT_EQ(ours.GetView().SizeInBytes, 12u);
	// The old buffer and its replacement exist together until the deferred release; the count then
	// falls back to where it began.
	EXPECT_EQ(SI::LiveResourceCount(), live + 1);
	for (int frame = 0; frame < 3; ++frame)
		Renderer::BeginFrame();
	EXPECT_EQ(SI::LiveResourceCount(), live);
}

TEST_F(D3D12BufferTest, IndexAndUniformBuffersHaveTheirSizes)
{
	const uint32_t indices[6] = { 0, 1, 2, 2, 3, 0 };
	const Ref<IndexBuffer> index = IndexBuffer::Create(indices, 6);
	EXPECT_EQ(index->GetCount(), 6u);
	EXPECT_EQ(index.As<D3D12IndexBuffer>()->GetView().SizeInBytes, 24u);
	EXPECT_EQ(index.As<D3D12IndexBuffer>()->GetView().Format, DXGI_FORMAT_R32_UINT);
	// Sizes round up to multiples of 256, the alignment D3D12 demands of constant buffer views:
	// 257 becomes 512.
	for (auto [size, aligned] : { std::pair{ 1u, 256u }, { 256u, 256u }, { 257u, 512u } })
		EXPECT_EQ(UniformBuffer::Create(size, 0).As<D3D12UniformBuffer>()->GetAlignedSize(), aligned) << size;
	const Ref<UniformBuffer> uniform = UniformBuffer::Create(64, 3);
	auto& ours = *uniform.As<D3D12UniformBuffer>();
	EXPECT_EQ(ours.GetBinding(), 3u);
	// Frames 0 and 1 have separate addresses, so writing for one leaves alone what the other's
	// draws read.
	EXPECT_NE(ours.GetGPUAddress(0), ours.GetGPUAddress(1));
	EXPECT_EQ(ours.GetGPUAddress(0) % 256, 0u);
}

TEST_F(D3D12BufferTest, StorageBuffersRoundTripThroughTheGpu)
{
	const Ref<StorageBuffer> buffer = StorageBuffer::Create(64, 1);
	std::vector<uint8_t> bytes(64);
	std::iota(bytes.begin(), bytes.end(), uint8_t(0));
	buffer->SetData(bytes.data(), 64);
	// Filled with a value that the pattern 0 to 63 doesn't contain, so a read that did nothing
	// would show.
	std::vector<uint8_t> back(64, 0xee);
	buffer->GetData(back.data(), 64);
	EXPECT_EQ(back, bytes);
	uint8_t four[4] = {};
	buffer->GetData(four, 4, 8);
	EXPECT_EQ((std::vector<uint8_t>(four, four + 4)), (std::vector<uint8_t>{ 8, 9, 10, 11 }));
	EXPECT_EQ(buffer->GetSize(), 64u);
}

// A one-shot copy whose signal fails has still been executed: its staging buffer must outlive the
// GPU's use of it, so it goes to the deferred release instead of being freed at once.
TEST_F(D3D12BufferTest, StagingOfACopyWhoseSignalFailedOutlivesTheCopy)
{
	const Ref<StorageBuffer> storage = StorageBuffer::Create(64, 1);
	const Ref<Texture2D> texture = Texture2D::Create(4, 4, {}, {});
	const std::vector<uint8_t> bytes(64, 3);
	const std::vector<std::pair<const char*, std::function<void()>>> copies = {
		{ "texture upload", [&] { texture->SetData(bytes.data(), 64); } },
		{ "storage write", [&] { storage->SetData(bytes.data(), 64); } },
		{ "storage read", [&] { std::vector<uint8_t> out(64); storage->GetData(out.data(), 64); } },
	};
	for (const auto& [name, copy] : copies)
	{
		LogCapture log(Log::GetCoreLogger());
		// The GPU is held before the copy so that the work is still pending when its signal fails.
		// Let go afterwards, it uses the staging memory late, and a buffer freed too early should
		// surface in the messages.
		SI::HoldGpu();
		SI::InjectFailure("ID3D12CommandQueue::Signal", E_FAIL);
		copy();
		SI::ReleaseGpu();
		EXPECT_TRUE(log.ContainsText("[D3D12] HRESULT 0x80004005 at Devices/DirectX12/D3D12Context.cpp:")) << name;
		EXPECT_EQ(TakeMessages(), std::vector<std::string>{}) << name;
		Renderer::FlushResourceFreeQueues();
	}
}

// Writes past a buffer and writes without a mapping are refused, each with an error.
TEST_F(D3D12BufferTest, OversizedAndUnmappedWritesAreRefused)
{
	LogCapture log(Log::GetCoreLogger());
	const std::vector<uint8_t> bytes(600, 1);
	const Ref<UniformBuffer> uniform = UniformBuffer::Create(16, 0);
	// 100 + 200 = 300 passes 256. The limit is the aligned size, not the 16 bytes asked for; the
	// storage buffer below keeps its exact 16, so 12 + 8 = 20 is refused.
	uniform->SetData(bytes.data(), 200, 100);
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[D3D12] A write of 200 bytes at offset 100 passes the 256 bytes of the uniform buffer; refused"));
	const Ref<StorageBuffer> storage = StorageBuffer::Create(16, 1);
	storage->SetData(bytes.data(), 8, 12);
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[D3D12] A write of 8 bytes at offset 12 passes the 16 bytes of the storage buffer; refused"));
	uint8_t out[8];
	std::memset(out, 0xaa, sizeof(out));
	storage->GetData(out, 8, 12);
	EXPECT_EQ(out[0], 0u) << "a refused read gives zeros, not stale bytes";

	// Map fails three times here, which leaves the new uniform buffer without a mapping;
	// 0x8007000e in the log is E_OUTOFMEMORY.
	SI::InjectFailure("ID3D12Resource::Map", E_OUTOFMEMORY, 3);
	const Ref<UniformBuffer> unmapped = UniformBuffer::Create(16, 0);
	unmapped->SetData(bytes.data(), 4);
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[D3D12] The uniform buffer is not mapped; the write of 4 bytes is refused"));
	EXPECT_TRUE(log.ContainsText("[D3D12] HRESULT 0x8007000e at Devices/DirectX12/D3D12Buffer.cpp:"));
}

} // namespace
} // namespace Zelvane::Testing
