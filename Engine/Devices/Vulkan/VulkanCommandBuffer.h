#pragma once

#include "Renderer/CommandBuffer.h"

#include <vulkan/vulkan.h>

#include <array>
#include <unordered_map>
#include <vector>

namespace Zelvane {

class VulkanFramebuffer;
class VulkanPipeline;
class VulkanComputePipeline;
class VulkanStorageBuffer;
class VulkanTexture2D;
class VulkanUniformBuffer;

struct VulkanScissor
{
	int32_t X, Y;
	uint32_t Width, Height;
};

// A rectangle given from the top edge, mirrored into memory rows (row 0 is the picture's
// bottom row) and clamped to the target.
VulkanScissor ScissorInMemoryRows(int x, int y, uint32_t width, uint32_t height, uint32_t targetWidth, uint32_t targetHeight);

// Records into the frame's one command buffer (nothing while no frame is begun). Bindings are
// stored by binding number and written into one fresh descriptor set (set 0) at the next draw.
class VulkanCommandBuffer : public CommandBuffer
{
public:
	VulkanCommandBuffer();
	~VulkanCommandBuffer() override;

#define ZV_COMMAND_BUFFER_OPERATION(Name, Parameters, Arguments) void Name Parameters override;
#include "Renderer/CommandBufferOperations.inc"
#undef ZV_COMMAND_BUFFER_OPERATION

	// Pools in the current frame's list, for tests of pool growth.
	size_t GetDescriptorPoolCount(uint32_t frameIndex) const { return m_DescriptorPools[frameIndex].size(); }

private:
	VkCommandBuffer Recording() const;
	VkDescriptorPool CreateDescriptorPool();
	VkDescriptorSet AllocateSet(VkDescriptorSetLayout layout);
	void FlushGraphicsBindings(VkCommandBuffer commandBuffer);
	void FlushComputeBindings(VkCommandBuffer commandBuffer);
	void ClearBindings();
	void SetViewportAndScissor(VkCommandBuffer commandBuffer, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
	// Index and image infos live in member vectors; writes point into them once all are added.
	void AddBufferWrite(VkDescriptorSet set, uint32_t binding, VkDescriptorType type, VkBuffer buffer, VkDeviceSize range);
	void AddImageWrites(VkDescriptorSet set, uint32_t binding, const VkDescriptorImageInfo* infos, uint32_t count);
	void ApplyWrites();

	VulkanPipeline* m_BoundPipeline = nullptr;
	VulkanComputePipeline* m_BoundComputePipeline = nullptr;
	VulkanFramebuffer* m_CurrentTarget = nullptr;
	uint32_t m_IndexCount = 0;
	std::array<std::vector<VkDescriptorPool>, 3> m_DescriptorPools;
	uint32_t m_PoolCursor = 0;
	// Sets taken from the pool at the cursor: drivers need not refuse a set past the pool's limit.
	uint32_t m_SetsFromPool = 0;
	// The frame pass of the last allocation (not only its slot), so that a command buffer used
	// every third frame still resets its pools.
	uint64_t m_PoolFrame = UINT64_MAX;
	std::unordered_map<uint32_t, VulkanUniformBuffer*> m_BoundUniformBuffers;
	std::unordered_map<uint32_t, std::vector<VulkanTexture2D*>> m_BoundTextures;
	std::unordered_map<uint32_t, VkDescriptorImageInfo> m_BoundImages;
	std::unordered_map<uint32_t, VulkanStorageBuffer*> m_BoundStorageBuffers;
	std::unordered_map<uint32_t, VkDescriptorImageInfo> m_BoundComputeImages;
	Ref<UniformBuffer> m_DummyUniformBuffer;

	struct PendingWrite
	{
		VkWriteDescriptorSet Write;
		size_t InfoIndex; // into m_BufferInfos or m_ImageInfos by type
	};
	std::vector<PendingWrite> m_Writes;
	std::vector<VkDescriptorBufferInfo> m_BufferInfos;
	std::vector<VkDescriptorImageInfo> m_ImageInfos;
	std::vector<VkDescriptorImageInfo> m_TextureInfos;
	std::vector<VkWriteDescriptorSet> m_ReadyWrites;
	std::vector<uint32_t> m_WrittenBuffers;
	std::vector<uint32_t> m_WrittenImages;
};

}
