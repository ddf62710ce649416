#pragma once

#include "Renderer/Buffer.h"

#include <vulkan/vulkan.h>

#include <array>
#include <vector>

namespace Zelvane {

// A persistently mapped host-visible, host-coherent buffer.
struct VulkanHostBuffer
{
	VkBuffer Buffer = VK_NULL_HANDLE;
	VkDeviceMemory Memory = VK_NULL_HANDLE;
	void* Mapped = nullptr;

	bool Create(VkDeviceSize size, VkBufferUsageFlags usage);
};

// Hands the buffers to the renderer's deferred release, which unmaps and destroys them.
void ReleaseHostBuffers(std::vector<VulkanHostBuffer> buffers);

// One copy per frame in flight. A buffer made by size is a ring: each SetData of a frame lands
// after the previous one (16-byte aligned), and when the copy is full the frame continues in a
// further block, so that no draw of the frame sees its vertices overwritten.
class VulkanVertexBuffer : public VertexBuffer
{
public:
	explicit VulkanVertexBuffer(uint32_t size);
	VulkanVertexBuffer(const void* data, uint32_t size);
	~VulkanVertexBuffer() override;

	void Bind() const override {}
	void Unbind() const override {}
	void SetData(const void* data, uint32_t size) override;
	const VertexLayout& GetLayout() const override { return m_Layout; }
	void SetLayout(const VertexLayout& layout) override { m_Layout = layout; }

	// For the next BindVertexBuffer: the block and offset that the last SetData wrote, or the
	// current frame's copy of a buffer made with data.
	VkBuffer GetBindBuffer() const;
	VkDeviceSize GetBindOffset() const { return m_Dynamic ? m_BindOffset : 0; }
	uint32_t GetCapacity() const { return m_Capacity; }

private:
	struct FrameCopy
	{
		std::vector<VulkanHostBuffer> Blocks; // block 0 has Capacity bytes; overflow blocks at least that
		std::vector<uint32_t> BlockSizes;
	};

	VulkanHostBuffer* BlockFor(FrameCopy& copy, uint32_t size);

	std::array<FrameCopy, 3> m_Copies;
	uint32_t m_Size = 0;
	uint32_t m_Capacity = 0;
	bool m_Dynamic = false;
	uint32_t m_RingBlock = 0;
	uint32_t m_RingCursor = 0;
	// The frame pass the cursor belongs to; a slot's index alone would carry a cursor over from
	// three frames ago when the buffer skipped the frames in between.
	uint64_t m_RingFrame = UINT64_MAX;
	VkBuffer m_BindBuffer = VK_NULL_HANDLE;
	VkDeviceSize m_BindOffset = 0;
	VertexLayout m_Layout;
};

class VulkanUniformBuffer : public UniformBuffer
{
public:
	VulkanUniformBuffer(uint32_t size, uint32_t binding);
	~VulkanUniformBuffer() override;

	void SetData(const void* data, uint32_t size, uint32_t offset = 0) override;

	VkBuffer GetCurrentBuffer() const;
	uint32_t GetSize() const { return m_Size; }

private:
	std::vector<VulkanHostBuffer> m_Copies;
	uint32_t m_Size = 0;
	uint32_t m_Binding = 0;
};

// Device-local, filled once through a staging buffer.
class VulkanIndexBuffer : public IndexBuffer
{
public:
	VulkanIndexBuffer(const uint32_t* indices, uint32_t count);
	~VulkanIndexBuffer() override;

	void Bind() const override {}
	void Unbind() const override {}
	uint32_t GetCount() const override { return m_Count; }

	VkBuffer GetBuffer() const { return m_Buffer; }

private:
	VkBuffer m_Buffer = VK_NULL_HANDLE;
	VkDeviceMemory m_Memory = VK_NULL_HANDLE;
	uint32_t m_Count = 0;
};

// One host-visible copy shared by all frames.
class VulkanStorageBuffer : public StorageBuffer
{
public:
	VulkanStorageBuffer(uint32_t size, uint32_t binding, bool indirectArguments);
	~VulkanStorageBuffer() override;

	void SetData(const void* data, uint32_t size, uint32_t offset = 0) override;
	// Waits until the GPU is idle, so every write submitted before the call has landed.
	void GetData(void* out, uint32_t size, uint32_t offset = 0) override;
	uint32_t GetSize() const override { return m_Size; }

	VkBuffer GetBuffer() const { return m_Host.Buffer; }

private:
	VulkanHostBuffer m_Host;
	uint32_t m_Size = 0;
	uint32_t m_Binding = 0;
};

}
