#pragma once

#include "Renderer/Texture.h"

#include <vulkan/vulkan.h>

#include <string>

namespace Zelvane {

// A device-local sampled image with its own view and sampler, or a view of a framebuffer's
// colour attachment that owns no image. Rests in SHADER_READ_ONLY_OPTIMAL between uploads.
class VulkanTexture2D : public Texture2D
{
public:
	VulkanTexture2D(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex);
	VulkanTexture2D(const std::string& name, const std::string& path, const DecodedImage& image, const TextureSpecification& specification,
		const TextureOptions& options);
	VulkanTexture2D(uint32_t width, uint32_t height, const float* data, const TextureSpecification& specification);
	VulkanTexture2D(uint32_t width, uint32_t height, const TextureSpecification& specification, const TextureOptions& options);
	~VulkanTexture2D() override;

	void Bind(uint32_t unit = 0) const override {}
	void Unbind(uint32_t unit = 0) const override {}
	const std::string& GetName() const override { return m_Name; }
	const std::string& GetPath() const override { return m_Path; }
	uint64_t GetRendererID() const override;
	bool operator==(const Texture2D& other) const override;
	void SetData(const void* data, uint32_t size) override;
	void Fill(uint32_t rgba) override;
	void SetData(const void* data) override;
	uint32_t GetWidth() const override { return m_Width; }
	uint32_t GetHeight() const override { return m_Height; }

	// For descriptors; an attachment view answers with its framebuffer's current objects.
	VkSampler GetSampler() const;
	VkImageView GetImageView() const;
	VkFormat GetFormat() const { return m_Format; }
	const TextureSpecification& GetSpecification() const { return m_Specification; }

private:
	bool CreateImageResources();
	// RGB data (exactly Width x Height x 3 bytes) is widened to RGBA first.
	void Upload(const void* data, uint32_t size);
	uint32_t BytesPerTexel() const;

	std::string m_Name;
	std::string m_Path = "NULL";
	uint32_t m_Width = 0;
	uint32_t m_Height = 0;
	TextureSpecification m_Specification;
	TextureOptions m_Options;
	VkFormat m_Format = VK_FORMAT_R8G8B8A8_UNORM;
	VkImage m_Image = VK_NULL_HANDLE;
	VkDeviceMemory m_Memory = VK_NULL_HANDLE;
	VkImageView m_View = VK_NULL_HANDLE;
	VkSampler m_Sampler = VK_NULL_HANDLE;
	bool m_IsAttachmentView = false;
	Ref<Framebuffer> m_SourceFramebuffer;
	uint32_t m_AttachmentIndex = 0;
	mutable uint64_t m_GuiTextureId = 0;
};

// Six layers with a mip chain, filled face by face from framebuffers during the frame.
class VulkanTextureCube : public TextureCube
{
public:
	VulkanTextureCube(uint32_t size, FramebufferTextureFormat format, uint32_t mipLevels);
	~VulkanTextureCube() override;

	void CopyFaceFromFramebuffer(const Ref<Framebuffer>& framebuffer, uint32_t face, uint32_t mipLevel) override;
	uint32_t GetSize() const override { return m_Size; }
	uint32_t GetMipLevelCount() const override { return m_MipLevels; }

	VkSampler GetSampler() const { return m_Sampler; }
	VkImageView GetImageView() const { return m_View; }
	VkImage GetImage() const { return m_Image; }

private:
	uint32_t m_Size = 0;
	uint32_t m_MipLevels = 1;
	VkFormat m_Format = VK_FORMAT_R16G16B16A16_SFLOAT;
	VkImage m_Image = VK_NULL_HANDLE;
	VkDeviceMemory m_Memory = VK_NULL_HANDLE;
	VkImageView m_View = VK_NULL_HANDLE;
	VkSampler m_Sampler = VK_NULL_HANDLE;
};

}
