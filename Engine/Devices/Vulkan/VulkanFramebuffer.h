#pragma once

#include "Renderer/Framebuffer.h"

#include <vulkan/vulkan.h>

#include <future>
#include <vector>

namespace Zelvane {

struct VulkanImageAttachment
{
	VkImage Image = VK_NULL_HANDLE;
	VkDeviceMemory Memory = VK_NULL_HANDLE;
	VkImageView View = VK_NULL_HANDLE;
	VkFormat Format = VK_FORMAT_UNDEFINED;
	bool IsDepth = false;
	bool LinearFilter = true; // the device filters this format linearly when sampling
	// On a CPU device: the image's memory, mapped while a worker maps its pages in.
	void* Mapped = nullptr;
	std::shared_future<void> PagesMapped;
};

// Device-local attachment images drawn through dynamic rendering. Outside a render pass colour
// attachments rest in SHADER_READ_ONLY_OPTIMAL; row 0 in memory is the picture's bottom row.
class VulkanFramebuffer : public Framebuffer
{
public:
	explicit VulkanFramebuffer(const FramebufferSpecification& specification);
	~VulkanFramebuffer() override;

	void Bind() override {}
	void Unbind() override {}
	void Resize(uint32_t width, uint32_t height) override;
	// R32 and RGBA8 attachments; -1 for other formats and out-of-range reads.
	int ReadPixel(uint32_t attachmentIndex, int x, int y) override;
	// RGBA16F attachments; (0, 0, 0, 0) for other formats and out-of-range reads.
	glm::vec4 ReadPixelFloat(uint32_t attachmentIndex, int x, int y) override;
	bool ReadColorAttachment(uint32_t attachmentIndex, std::vector<uint8_t>& out) override;
	void ClearAttachment(uint32_t attachmentIndex, int value) override {}
	uint64_t GetColorAttachmentRendererID(uint32_t index) const override;
	const FramebufferSpecification& GetSpecification() const override { return m_Specification; }

	const std::vector<VulkanImageAttachment>& GetColorAttachments() const { return m_ColorAttachments; }
	const VulkanImageAttachment& GetDepthAttachment() const { return m_DepthAttachment; }
	bool HasDepth() const { return m_HasDepth; }
	VkSampler GetSampler() const { return m_Sampler; }
	// The linear sampler, or a nearest one for a format the device cannot filter linearly
	// (depth formats on some devices).
	VkSampler GetSamplerFor(const VulkanImageAttachment& attachment) const { return attachment.LinearFilter ? m_Sampler : m_NearestSampler; }

private:
	bool Invalidate();
	bool CreateAttachment(VkFormat format, bool depth, VulkanImageAttachment& out);
	void DestroyAttachments();
	// Copies the region (x, y, width, height) of a colour attachment into out.
	bool CopyToHost(const VulkanImageAttachment& attachment, int32_t x, int32_t y, uint32_t width, uint32_t height,
		uint32_t bytesPerTexel, std::vector<uint8_t>& out);
	bool InBounds(uint32_t attachmentIndex, int x, int y) const;

	FramebufferSpecification m_Specification;
	std::vector<VulkanImageAttachment> m_ColorAttachments;
	VulkanImageAttachment m_DepthAttachment;
	bool m_HasDepth = false;
	VkSampler m_Sampler = VK_NULL_HANDLE;
	VkSampler m_NearestSampler = VK_NULL_HANDLE;
	mutable std::vector<uint64_t> m_GuiTextureIds;
};

}
