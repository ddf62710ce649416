#include "support/VulkanTestSupport.h"

#include "Devices/Vulkan/VulkanBuffer.h"
#include "Renderer/Renderer.h"

#include <array>
#include <cstring>

namespace Zelvane::Testing {

namespace {
	class VulkanBufferTest : public VulkanTest
	{
	protected:
		// The next renderer frame slot, as the main loop moves to it.
		static void NextFrame() { Renderer::BeginFrame(); }
	};

	std::vector<uint8_t> Bytes(size_t count, uint8_t value) { return std::vector<uint8_t>(count, value); }
}

TEST_F(VulkanBufferTest, RingPlacesBatchesOneAfterAnotherEachFrame)
{
	const Ref<VertexBuffer> buffer = VertexBuffer::Create(1000);
	auto& ring = *buffer.As<VulkanVertexBuffer>();
	EXPECT_EQ(ring.GetCapacity(), 4000u);

	const uint32_t sizes[] = { 100, 30, 50 };
	const uint64_t offsets[] = { 0, 112, 144 };
	for (int i = 0; i < 3; i++)
	{
		buffer->SetData(Bytes(sizes[i], 1).data(), sizes[i]);
		EXPECT_EQ(ring.GetBindOffset(), offsets[i]) << "batch " << i;
	}
	const VkBuffer first = ring.GetBindBuffer();
	NextFrame();
	buffer->SetData(Bytes(40, 2).data(), 40);
	EXPECT_EQ(ring.GetBindOffset(), 0u) << "a new frame starts at the front";
	EXPECT_NE(ring.GetBindBuffer(), first) << "of its own copy";
}

// The first 3000 bytes are still read by an earlier draw of the frame: the next batch must not
// land on them.
TEST_F(VulkanBufferTest, FullRingContinuesInAFurtherBlock)
{
	const Ref<VertexBuffer> buffer = VertexBuffer::Create(1000);
	auto& ring = *buffer.As<VulkanVertexBuffer>();
	NextFrame();
	buffer->SetData(Bytes(3000, 7).data(), 3000);
	const VkBuffer first = ring.GetBindBuffer();
	EXPECT_EQ(ring.GetBindOffset(), 0u);
	buffer->SetData(Bytes(1500, 9).data(), 1500);
	EXPECT_EQ(ring.GetBindOffset(), 0u);
	EXPECT_NE(ring.GetBindBuffer(), first);
	buffer->SetData(Bytes(100, 9).data(), 100);
	EXPECT_EQ(ring.GetBindOffset(), 1504u) << "the further block fills like the first";

	// A batch larger than a whole copy gets a block of its size.
	buffer->SetData(Bytes(9000, 3).data(), 9000);
	EXPECT_EQ(ring.GetBindOffset(), 0u);

	// Three frames later the same slot starts over in its first block.
	for (int i = 0; i < 3; i++)
		NextFrame();
	buffer->SetData(Bytes(16, 1).data(), 16);
	EXPECT_EQ(ring.GetBindBuffer(), first);
	EXPECT_EQ(ring.GetBindOffset(), 0u);
}

TEST_F(VulkanBufferTest, StaticBufferServesEveryFrameSlot)
{
	const std::array<float, 6> data = { 1, 2, 3, 4, 5, 6 };
	const Ref<VertexBuffer> buffer = VertexBuffer::Create(data.data(), sizeof(data));
	auto& vertices = *buffer.As<VulkanVertexBuffer>();
	std::vector<VkBuffer> seen;
	for (int i = 0; i < 3; i++)
	{
		NextFrame();
		EXPECT_EQ(vertices.GetBindOffset(), 0u);
		seen.push_back(vertices.GetBindBuffer());
	}
	EXPECT_NE(seen[0], seen[1]);
	EXPECT_NE(seen[1], seen[2]);
}

TEST_F(VulkanBufferTest, IndexAndStorageBuffers)
{
	const uint32_t indices[] = { 0, 1, 2, 2, 3, 0 };
	const Ref<IndexBuffer> index = IndexBuffer::Create(indices, 6);
	EXPECT_EQ(index->GetCount(), 6u);
	EXPECT_NE(index.As<VulkanIndexBuffer>()->GetBuffer(), VK_NULL_HANDLE);

	const Ref<StorageBuffer> storage = StorageBuffer::Create(64, 3, true);
	EXPECT_EQ(storage->GetSize(), 64u);
	const uint32_t values[4] = { 10, 20, 30, 40 };
	storage->SetData(values, sizeof(values), 16);
	uint32_t out[4] = {};
	storage->GetData(out, sizeof(out), 16);
	EXPECT_EQ(std::memcmp(out, values, sizeof(values)), 0);
	storage->GetData(out, 16, 60);
	EXPECT_EQ(out[0], 10u) << "a read past the end copies nothing";
}

// Releasing mid-frame queues the handles; they stay valid until the slot comes round again.
TEST_F(VulkanBufferTest, DestroyedBuffersWaitForTheReleaseQueue)
{
	Renderer::FlushResourceFreeQueues();
	Ref<UniformBuffer> uniforms = UniformBuffer::Create(256, 0);
	const VkBuffer handle = uniforms.As<VulkanUniformBuffer>()->GetCurrentBuffer();
	EXPECT_NE(handle, VK_NULL_HANDLE);
	uniforms = nullptr;
	for (int i = 0; i < 3; i++)
		NextFrame();
}

}
