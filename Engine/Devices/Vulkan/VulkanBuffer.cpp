/*
 * Implements the Vulkan vertex, uniform, index and storage buffers. Vertex and uniform buffers
 * keep a mapped copy per frame slot and write to the one that FrameIndex selects, index data goes
 * through staging into device memory, and a storage buffer is one mapped block. Destructors pass
 * their handles to the renderer's deferred release, because submitted frames may still use them.
 */
#include "Devices/Vulkan/VulkanBuffer.h"

#include "Core/Log.h"
#include "Devices/Vulkan/VulkanContext.h"
#include "Renderer/Renderer.h"

#include <algorithm>
#include <cstring>

namespace Zelvane {

namespace {
	// Coherent memory makes CPU writes visible to the device without explicit flushes, and none of
	// the SetData methods issues one.
	constexpr VkMemoryPropertyFlags HostMemory = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
	constexpr uint32_t RingAlignment = 16;

	uint32_t FrameIndex()
	{
		return Renderer::GetCurrentFrameIndex();
	}

	void ReleaseDeviceBuffer(VkBuffer buffer, VkDeviceMemory memory)
	{
		VulkanContext* context = VulkanContext::Get();
		if (!context || (!buffer && !memory))
			return;
		// Captures the handles by value, since the owning object is gone by the time this runs.
		Renderer::SubmitResourceFree([device = context->GetDevice(), buffer, memory] {
			vkDestroyBuffer(device, buffer, nullptr);
			vkFreeMemory(device, memory, nullptr);
		});
	}
}

// On success all three members are set. If mapping fails, the buffer and memory are freed again
// and the struct is reset, so no stale handle is released later.
bool VulkanHostBuffer::Create(VkDeviceSize size, VkBufferUsageFlags usage)
{
	VulkanContext& context = *VulkanContext::Get();
	if (!context.AllocateBuffer(size, usage, HostMemory, Buffer, Memory))
		return false;
	if (!VulkanCheck(vkMapMemory(context.GetDevice(), Memory, 0, VK_WHOLE_SIZE, 0, &Mapped), "Mapping a buffer"))
	{
		vkDestroyBuffer(context.GetDevice(), Buffer, nullptr);
		vkFreeMemory(context.GetDevice(), Memory, nullptr);
		*this = {};
		return false;
	}
	return true;
}

void ReleaseHostBuffers(std::vector<VulkanHostBuffer> buffers)
{
	VulkanContext* context = VulkanContext::Get();
	if (!context || buffers.empty())
		return;
	Renderer::SubmitResourceFree([device = context->GetDevice(), buffers = std::move(buffers)] {
		for (const VulkanHostBuffer& buffer : buffers)
		{
			if (buffer.Mapped)
				vkUnmapMemory(device, buffer.Memory);
			vkDestroyBuffer(device, buffer.Buffer, nullptr);
			vkFreeMemory(device, buffer.Memory, nullptr);
		}
	});
}

// Vertex buffers

VulkanVertexBuffer::VulkanVertexBuffer(uint32_t size) : m_Size(size), m_Capacity(size * 4), m_Dynamic(true)
{
	for (FrameCopy& copy : m_Copies)
	{
		// The capacity is four times the size asked for, so that a few updates per frame fit
		// before a further block is needed.
		VulkanHostBuffer block;
		block.Create(m_Capacity, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
		SetVulkanObjectName(VulkanContext::Get()->GetDevice(), VK_OBJECT_TYPE_BUFFER, reinterpret_cast<uint64_t>(block.Buffer), "VertexBuffer");
		copy.Blocks.push_back(block);
		// A block that failed counts as 0 bytes, so BlockFor passes over it when data arrives.
		copy.BlockSizes.push_back(block.Mapped ? m_Capacity : 0);
	}
}

VulkanVertexBuffer::VulkanVertexBuffer(const void* data, uint32_t size) : m_Size(size), m_Capacity(size)
{
	// Every frame slot gets the full data, so the buffer can be bound whichever slot is current.
	for (FrameCopy& copy : m_Copies)
	{
		VulkanHostBuffer block;
		if (block.Create(m_Capacity, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT) && data)
			std::memcpy(block.Mapped, data, size);
		SetVulkanObjectName(VulkanContext::Get()->GetDevice(), VK_OBJECT_TYPE_BUFFER, reinterpret_cast<uint64_t>(block.Buffer), "VertexBuffer");
		copy.Blocks.push_back(block);
		copy.BlockSizes.push_back(block.Mapped ? m_Capacity : 0);
	}
}

VkBuffer VulkanVertexBuffer::GetBindBuffer() const
{
	// For a ring this is null until the first SetData.
	return m_Dynamic ? m_BindBuffer : m_Copies[FrameIndex()].Blocks[0].Buffer;
}

VulkanVertexBuffer::~VulkanVertexBuffer()
{
	std::vector<VulkanHostBuffer> buffers;
	for (FrameCopy& copy : m_Copies)
		for (const VulkanHostBuffer& block : copy.Blocks)
			if (block.Buffer)
				buffers.push_back(block);
	ReleaseHostBuffers(std::move(buffers));
}

// Searches forward from m_RingBlock and never back, because the blocks before it hold data of this
// frame. Blocks added in earlier frames are reused, so a slot grows only when a frame needs more
// than before. The returned pointer is valid until the next block is added.
VulkanHostBuffer* VulkanVertexBuffer::BlockFor(FrameCopy& copy, uint32_t size)
{
	for (; m_RingBlock < copy.Blocks.size(); m_RingBlock++)
		if (copy.BlockSizes[m_RingBlock] >= size)
			return &copy.Blocks[m_RingBlock];

	VulkanHostBuffer block;
	// An update larger than the usual capacity gets a block of its own size.
	const uint32_t blockSize = std::max(m_Capacity, size);
	if (!block.Create(blockSize, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT))
		return nullptr;
	SetVulkanObjectName(VulkanContext::Get()->GetDevice(), VK_OBJECT_TYPE_BUFFER, reinterpret_cast<uint64_t>(block.Buffer), "VertexBuffer");
	copy.Blocks.push_back(block);
	copy.BlockSizes.push_back(blockSize);
	m_RingBlock = static_cast<uint32_t>(copy.Blocks.size() - 1);
	return &copy.Blocks.back();
}

void VulkanVertexBuffer::SetData(const void* data, uint32_t size)
{
	const uint32_t frame = FrameIndex();
	FrameCopy& copy = m_Copies[frame];
	if (!m_Dynamic)
	{
		if (copy.Blocks[0].Mapped)
			std::memcpy(copy.Blocks[0].Mapped, data, std::min(size, m_Capacity));
		return;
	}

	// The first write of a new frame rewinds to the slot's first block, which relies on the GPU
	// having finished the slot's previous frame.
	if (Renderer::GetFrameNumber() != m_RingFrame)
	{
		m_RingFrame = Renderer::GetFrameNumber();
		m_RingBlock = 0;
		m_RingCursor = 0;
	}
	// Rounds up to the next multiple of 16: a cursor of 20 gives 32, and 32 stays 32.
	uint32_t offset = (m_RingCursor + RingAlignment - 1) / RingAlignment * RingAlignment;
	// With a capacity of 400, updates of 100 bytes land at 0, 112 and 224; the fourth would span
	// 336 to 436 and so moves to the next block. The sum is 64-bit so that it cannot wrap.
	if (uint64_t(offset) + size > copy.BlockSizes[m_RingBlock])
	{
		// Earlier draws of this frame still read the block: continue in the next one.
		if (offset > 0)
			m_RingBlock++;
		offset = 0;
	}
	VulkanHostBuffer* block = BlockFor(copy, size);
	if (!block)
		return;
	std::memcpy(static_cast<uint8_t*>(block->Mapped) + offset, data, size);
	m_RingCursor = offset + size;
	// The next SetData replaces this pair, so a draw must bind the buffer before more data is
	// written.
	m_BindBuffer = block->Buffer;
	m_BindOffset = offset;
}

// Uniform buffers

VulkanUniformBuffer::VulkanUniformBuffer(uint32_t size, uint32_t binding) : m_Copies(3), m_Size(size), m_Binding(binding)
{
	// Zeros until written, so that a block read before its first SetData (or the command
	// buffer's stand-in for unbound blocks) holds no leftover memory.
	for (VulkanHostBuffer& copy : m_Copies)
		if (copy.Create(size, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT))
			std::memset(copy.Mapped, 0, size);
}

VulkanUniformBuffer::~VulkanUniformBuffer()
{
	ReleaseHostBuffers(std::move(m_Copies));
}

void VulkanUniformBuffer::SetData(const void* data, uint32_t size, uint32_t offset)
{
	// Writes reach only the current frame's copy, so a value needed in every frame has to be set
	// in each.
	VulkanHostBuffer& copy = m_Copies[FrameIndex()];
	// A write that would pass the end is dropped whole, not shortened.
	if (copy.Mapped && uint64_t(offset) + size <= m_Size)
		std::memcpy(static_cast<uint8_t*>(copy.Mapped) + offset, data, size);
}

VkBuffer VulkanUniformBuffer::GetCurrentBuffer() const
{
	return m_Copies[FrameIndex()].Buffer;
}

// Index buffers

VulkanIndexBuffer::VulkanIndexBuffer(const uint32_t* indices, uint32_t count)
{
	VulkanContext& context = *VulkanContext::Get();
	const VkDevice device = context.GetDevice();
	const VkDeviceSize size = VkDeviceSize(count) * sizeof(uint32_t);
	// Vulkan forbids buffers of size 0; an empty index buffer keeps null handles and a count of 0.
	if (size == 0)
		return;

	VulkanHostBuffer staging;
	if (!staging.Create(size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT))
		return;
	std::memcpy(staging.Mapped, indices, size);
	SetVulkanObjectName(device, VK_OBJECT_TYPE_BUFFER, reinterpret_cast<uint64_t>(staging.Buffer), "IndexBuffer-staging");

	if (context.AllocateBuffer(size, VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
			m_Buffer, m_Memory))
	{
		SetVulkanObjectName(device, VK_OBJECT_TYPE_BUFFER, reinterpret_cast<uint64_t>(m_Buffer), "IndexBuffer-device");
		// The staging buffer is destroyed right below, so ImmediateSubmit must not return before
		// the copy has finished.
		const bool copied = context.ImmediateSubmit([&](VkCommandBuffer commandBuffer) {
			const VkBufferCopy region{ 0, 0, size };
			vkCmdCopyBuffer(commandBuffer, staging.Buffer, m_Buffer, 1, &region);
		});
		// The count stays 0 unless the indices arrived, so GetCount never reports indices that
		// were not copied.
		if (copied)
			m_Count = count;
	}
	vkUnmapMemory(device, staging.Memory);
	vkDestroyBuffer(device, staging.Buffer, nullptr);
	vkFreeMemory(device, staging.Memory, nullptr);
}

VulkanIndexBuffer::~VulkanIndexBuffer()
{
	ReleaseDeviceBuffer(m_Buffer, m_Memory);
}

// Storage buffers

VulkanStorageBuffer::VulkanStorageBuffer(uint32_t size, uint32_t binding, bool indirectArguments) : m_Size(size), m_Binding(binding)
{
	VkBufferUsageFlags usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
	if (indirectArguments)
		usage |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
	// A size of 0 after a failure makes GetSize report that nothing is there.
	if (!m_Host.Create(size, usage))
		m_Size = 0;
}

VulkanStorageBuffer::~VulkanStorageBuffer()
{
	if (m_Host.Buffer)
		ReleaseHostBuffers({ m_Host });
}

void VulkanStorageBuffer::SetData(const void* data, uint32_t size, uint32_t offset)
{
	if (m_Host.Mapped && uint64_t(offset) + size <= m_Size)
		std::memcpy(static_cast<uint8_t*>(m_Host.Mapped) + offset, data, size);
}

void VulkanStorageBuffer::GetData(void* out, uint32_t size, uint32_t offset)
{
	if (!m_Host.Mapped || uint64_t(offset) + size > m_Size)
		return;
	// Stalls the CPU until the device is idle, so frequent reads are costly. The range check comes
	// first, so a refused read does not wait and leaves out untouched.
	VulkanContext::Get()->WaitIdle();
	std::memcpy(out, static_cast<const uint8_t*>(m_Host.Mapped) + offset, size);
}

}
