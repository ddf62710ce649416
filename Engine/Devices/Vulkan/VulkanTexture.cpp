/*
 * Builds sampled 2D and cube images and fills them with pixels from the CPU or from a framebuffer.
 * A 2D texture either owns its image, view and sampler or only refers to a colour attachment, and
 * its getters branch on which one it is. CPU pixels pass through Upload, which checks their size
 * and copies them with an immediate submission, while cube faces are copied inside the command
 * buffer being recorded. Between operations, images stay in the shader-read layout, which each
 * copy expects on entry and restores. Owned handles are handed to the renderer for release.
 */
#include "Devices/Vulkan/VulkanTexture.h"

#include "Core/Log.h"
#include "Devices/Vulkan/VulkanBarrier.h"
#include "Devices/Vulkan/VulkanBuffer.h"
#include "Devices/Vulkan/VulkanContext.h"
#include "Devices/Vulkan/VulkanFramebuffer.h"
#include "Devices/Vulkan/VulkanGuiTextures.h"
#include "Devices/Vulkan/VulkanSwapchain.h"
#include "Renderer/Renderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Zelvane {

namespace {
	// Both clamp modes map to clamp-to-edge; every other value repeats.
	VkSamplerAddressMode AddressMode(TextureWrap wrap)
	{
		return wrap == TextureWrap::ClampToEdge || wrap == TextureWrap::Clamp ? VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE : VK_SAMPLER_ADDRESS_MODE_REPEAT;
	}

	// The view covers mipLevels levels and layers layers, both counted from 0. Failure comes back
	// as a null handle, which CreateImageResources turns into its false result.
	VkImageView CreateView(VkImage image, VkImageViewType type, VkFormat format, uint32_t mipLevels, uint32_t layers)
	{
		VkImageViewCreateInfo info{ VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO };
		info.image = image;
		info.viewType = type;
		info.format = format;
		info.subresourceRange = { VK_IMAGE_ASPECT_COLOR_BIT, 0, mipLevels, 0, layers };
		VkImageView view = VK_NULL_HANDLE;
		if (!VulkanCheck(vkCreateImageView(VulkanContext::Get()->GetDevice(), &info, nullptr, &view), "Creating a texture view"))
			return VK_NULL_HANDLE;
		return view;
	}

	// The handles are captured by value because the closure may run after the texture object is
	// gone. Sampler and view are only made once an image exists, so a null image means there is
	// neither to destroy. Either may still be null if its own creation failed, which the vkDestroy
	// calls accept.
	void ReleaseImage(VkSampler sampler, VkImageView view, VkImage image, VkDeviceMemory memory)
	{
		VulkanContext* context = VulkanContext::Get();
		if (!context || !image)
			return;
		Renderer::SubmitResourceFree([device = context->GetDevice(), sampler, view, image, memory] {
			vkDestroySampler(device, sampler, nullptr);
			vkDestroyImageView(device, view, nullptr);
			vkDestroyImage(device, image, nullptr);
			vkFreeMemory(device, memory, nullptr);
		});
	}
}

// Refers to an attachment without owning any Vulkan object; the framebuffer reference keeps the
// source alive. Size and format are taken here once, whereas view, sampler and id are looked up on
// each call.
VulkanTexture2D::VulkanTexture2D(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex)
	: m_Width(framebuffer->GetSpecification().Width),
	  m_Height(framebuffer->GetSpecification().Height),
	  m_Specification{ TextureFormat::RGBA8, 1, TextureWrap::Repeat },
	  m_Options{ false, true, true },
	  m_IsAttachmentView(true),
	  m_SourceFramebuffer(framebuffer),
	  m_AttachmentIndex(attachmentIndex)
{
	if (const auto* source = dynamic_cast<const VulkanFramebuffer*>(framebuffer.Raw()); source && attachmentIndex < source->GetColorAttachments().size())
		m_Format = source->GetColorAttachments()[attachmentIndex].Format;
}

VulkanTexture2D::VulkanTexture2D(const std::string& name, const std::string& path, const DecodedImage& image,
	const TextureSpecification& specification, const TextureOptions& options)
	: m_Name(name), m_Path(path), m_Width(image.Width), m_Height(image.Height), m_Specification(specification), m_Options(options)
{
	// Only a warning: construction goes on with whatever size and pixels the image carries.
	if (!image.Decoded)
		ZV_CORE_WARN("Texture '{0}' could not be loaded; using a placeholder.", m_Path);
	// Replaces the caller's format with that of the pixels. SetData without a size later relies on
	// it to choose between 3 and 4 bytes per texel.
	m_Specification.Format = image.BitsPerPixel == 24 ? TextureFormat::RGB8 : TextureFormat::RGBA8;
	if (CreateImageResources())
		Upload(image.Pixels, m_Width * m_Height * (image.BitsPerPixel == 24 ? 3 : 4));
}

// Takes four floats, 16 bytes, per texel. With null data the image is still created and readable
// by shaders, but its contents are undefined until an upload.
VulkanTexture2D::VulkanTexture2D(uint32_t width, uint32_t height, const float* data, const TextureSpecification& specification)
	: m_Width(width), m_Height(height), m_Specification(specification), m_Options{ false, true, true }, m_Format(VK_FORMAT_R32G32B32A32_SFLOAT)
{
	if (CreateImageResources() && data)
		Upload(data, width * height * 16);
}

// Allocates only; the contents are undefined until SetData or Fill.
VulkanTexture2D::VulkanTexture2D(uint32_t width, uint32_t height, const TextureSpecification& specification, const TextureOptions& options)
	: m_Width(width), m_Height(height), m_Specification(specification), m_Options(options)
{
	CreateImageResources();
}

VulkanTexture2D::~VulkanTexture2D()
{
	VulkanGuiTextures::Release(m_GuiTextureId);
	// An attachment view's image, view and sampler belong to the framebuffer, so they must not be
	// released here.
	if (!m_IsAttachmentView)
		ReleaseImage(m_Sampler, m_View, m_Image, m_Memory);
}

uint32_t VulkanTexture2D::BytesPerTexel() const
{
	return m_Format == VK_FORMAT_R32G32B32A32_SFLOAT ? 16 : 4;
}

// Makes the image first, then its view and sampler, and returns true only if all three exist. When
// the view or sampler fails, the image is kept and the destructor releases it.
bool VulkanTexture2D::CreateImageResources()
{
	VulkanContext& context = *VulkanContext::Get();
	const VkDevice device = context.GetDevice();
	if (m_Width == 0 || m_Height == 0
		|| !context.AllocateImage(m_Width, m_Height, m_Format, VK_IMAGE_TILING_OPTIMAL, VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
			VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, m_Image, m_Memory))
	{
		ZV_CORE_ERROR("[Vulkan] Texture '{0}' ({1}x{2}) could not be created", m_Name.empty() ? m_Path : m_Name, m_Width, m_Height);
		return false;
	}
	m_View = CreateView(m_Image, VK_IMAGE_VIEW_TYPE_2D, m_Format, 1, 1);

	const VkFilter filter = m_Specification.Filter == 2 ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
	VkSamplerCreateInfo info{ VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO };
	info.magFilter = filter;
	info.minFilter = filter;
	info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
	info.addressModeU = info.addressModeV = info.addressModeW = AddressMode(m_Specification.Wrap);
	info.maxLod = 1000.0f;
	if (!VulkanCheck(vkCreateSampler(device, &info, nullptr, &m_Sampler), "Creating a texture sampler"))
		m_Sampler = VK_NULL_HANDLE;

	const std::string label = m_Name.empty() ? m_Path : m_Name;
	SetVulkanObjectName(device, VK_OBJECT_TYPE_IMAGE, reinterpret_cast<uint64_t>(m_Image), "Texture2D image: " + label);
	SetVulkanObjectName(device, VK_OBJECT_TYPE_SAMPLER, reinterpret_cast<uint64_t>(m_Sampler), "Texture2D sampler: " + label);

	// Moves the new image to the shader-read layout at once, since Upload starts its first barrier
	// from that layout and a texture without data may be bound as it is.
	context.ImmediateSubmit([&](VkCommandBuffer commandBuffer) {
		RecordImageBarrier(commandBuffer, m_Image, VulkanTransitions::UndefinedToShaderRead);
	});
	return m_View && m_Sampler;
}

// Replaces the whole image. Data larger than needed is accepted and the excess ignored; smaller
// data is refused and leaves the image unchanged.
void VulkanTexture2D::Upload(const void* data, uint32_t size)
{
	if (m_IsAttachmentView || !m_Image || !data)
		return;
	// Widened before multiplying, so that large dimensions do not wrap at 32 bits.
	const uint64_t texels = uint64_t(m_Width) * m_Height;
	// Exactly three bytes per texel means RGB, which is expanded to RGBA with opaque alpha. A 2x2
	// texture given 12 bytes becomes 16, and the nested call then takes the direct path because 16
	// is not 12.
	if (m_Format == VK_FORMAT_R8G8B8A8_UNORM && size == texels * 3)
	{
		std::vector<uint8_t> rgba(texels * 4);
		const auto* rgb = static_cast<const uint8_t*>(data);
		for (uint64_t i = 0; i < texels; i++)
		{
			std::memcpy(&rgba[i * 4], rgb + i * 3, 3);
			rgba[i * 4 + 3] = 255;
		}
		Upload(rgba.data(), static_cast<uint32_t>(rgba.size()));
		return;
	}
	const uint64_t required = texels * BytesPerTexel();
	if (size < required)
	{
		// The copy would read past the caller's data.
		ZV_CORE_ERROR("[Vulkan] Texture upload got {0} bytes, the {1}x{2} texture needs {3}", size, m_Width, m_Height, required);
		return;
	}

	VulkanContext& context = *VulkanContext::Get();
	VulkanHostBuffer staging;
	if (!staging.Create(required, VK_BUFFER_USAGE_TRANSFER_SRC_BIT))
		return;
	std::memcpy(staging.Mapped, data, required);
	// The staging buffer is destroyed right after this call, which relies on ImmediateSubmit
	// returning only once the GPU has finished the copy.
	context.ImmediateSubmit([&](VkCommandBuffer commandBuffer) {
		RecordImageBarrier(commandBuffer, m_Image, VulkanTransitions::ShaderReadToTransferDestination);
		// The zero row length and image height left by the initializer mean that the rows are
		// tightly packed.
		VkBufferImageCopy region{};
		region.imageSubresource = { VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1 };
		region.imageExtent = { m_Width, m_Height, 1 };
		vkCmdCopyBufferToImage(commandBuffer, staging.Buffer, m_Image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
		RecordImageBarrier(commandBuffer, m_Image, VulkanTransitions::TransferDestinationToShaderRead);
	});
	const VkDevice device = context.GetDevice();
	vkUnmapMemory(device, staging.Memory);
	vkDestroyBuffer(device, staging.Buffer, nullptr);
	vkFreeMemory(device, staging.Memory, nullptr);
}

void VulkanTexture2D::SetData(const void* data, uint32_t size)
{
	Upload(data, size);
}

// The size is derived from the texture, so the caller must supply every texel: a 4x4 RGB8 texture
// reads 48 bytes, an RGBA8 one 64.
void VulkanTexture2D::SetData(const void* data)
{
	const uint32_t texels = m_Width * m_Height;
	Upload(data, m_Specification.Format == TextureFormat::RGB8 && m_Format == VK_FORMAT_R8G8B8A8_UNORM ? texels * 3 : texels * BytesPerTexel());
}

// The lowest byte is red and the highest alpha. For a float texture each byte is scaled to 0..1,
// so 0xFF000080 gives red 128/255, about 0.5, green and blue 0, and alpha 1.
void VulkanTexture2D::Fill(uint32_t rgba)
{
	const size_t texels = size_t(m_Width) * m_Height;
	if (m_Format == VK_FORMAT_R32G32B32A32_SFLOAT)
	{
		const float texel[4] = { uint8_t(rgba) / 255.0f, uint8_t(rgba >> 8) / 255.0f, uint8_t(rgba >> 16) / 255.0f, uint8_t(rgba >> 24) / 255.0f };
		std::vector<float> values(texels * 4);
		for (size_t i = 0; i < texels; i++)
			std::copy(texel, texel + 4, values.begin() + i * 4);
		Upload(values.data(), static_cast<uint32_t>(values.size() * sizeof(float)));
		return;
	}
	// On a little-endian CPU the low byte is stored first, which matches the R, G, B, A order in
	// memory.
	const std::vector<uint32_t> words(texels, rgba);
	Upload(words.data(), static_cast<uint32_t>(texels * 4));
}

VkSampler VulkanTexture2D::GetSampler() const
{
	if (!m_IsAttachmentView)
		return m_Sampler;
	const auto* source = dynamic_cast<const VulkanFramebuffer*>(m_SourceFramebuffer.Raw());
	// An index past the attachments falls back to the framebuffer's general sampler; a framebuffer
	// of another type gives null.
	if (!source || m_AttachmentIndex >= source->GetColorAttachments().size())
		return source ? source->GetSampler() : VK_NULL_HANDLE;
	return source->GetSamplerFor(source->GetColorAttachments()[m_AttachmentIndex]);
}

VkImageView VulkanTexture2D::GetImageView() const
{
	if (!m_IsAttachmentView)
		return m_View;
	// Looked up on each call instead of cached, because the framebuffer can replace its images
	// when it is resized.
	const auto* source = dynamic_cast<const VulkanFramebuffer*>(m_SourceFramebuffer.Raw());
	if (!source || m_AttachmentIndex >= source->GetColorAttachments().size())
		return VK_NULL_HANDLE;
	return source->GetColorAttachments()[m_AttachmentIndex].View;
}

uint64_t VulkanTexture2D::GetRendererID() const
{
	// The framebuffer keeps its ids pointed at its current images across resizes.
	if (m_IsAttachmentView)
		return m_SourceFramebuffer->GetColorAttachmentRendererID(m_AttachmentIndex);
	// Registered on first use, with 0 meaning not yet registered; the destructor releases the id.
	if (m_GuiTextureId == 0)
		m_GuiTextureId = VulkanGuiTextures::Register(m_Sampler, m_View);
	return m_GuiTextureId;
}

// Compares view handles, so two objects that refer to the same attachment are equal.
bool VulkanTexture2D::operator==(const Texture2D& other) const
{
	const auto* vulkan = dynamic_cast<const VulkanTexture2D*>(&other);
	return vulkan && vulkan->GetImageView() == GetImageView();
}

// A mip count of 0 is raised to 1, and any format other than RGBA8 becomes 16-bit float.
VulkanTextureCube::VulkanTextureCube(uint32_t size, FramebufferTextureFormat format, uint32_t mipLevels)
	: m_Size(size), m_MipLevels(std::max(mipLevels, 1u)),
	  m_Format(format == FramebufferTextureFormat::RGBA8 ? VK_FORMAT_R8G8B8A8_UNORM : VK_FORMAT_R16G16B16A16_SFLOAT)
{
	VulkanContext& context = *VulkanContext::Get();
	if (size == 0
		|| !context.AllocateLayeredImage(size, size, m_MipLevels, 6, VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT, m_Format, VK_IMAGE_TILING_OPTIMAL,
			VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, m_Image, m_Memory))
	{
		ZV_CORE_ERROR("[Vulkan] Cube texture of size {0} could not be created", size);
		return;
	}
	m_View = CreateView(m_Image, VK_IMAGE_VIEW_TYPE_CUBE, m_Format, m_MipLevels, 6);

	VkSamplerCreateInfo info{ VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO };
	info.magFilter = info.minFilter = VK_FILTER_LINEAR;
	info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
	info.addressModeU = info.addressModeV = info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
	info.maxLod = static_cast<float>(m_MipLevels);
	if (!VulkanCheck(vkCreateSampler(context.GetDevice(), &info, nullptr, &m_Sampler), "Creating a cube sampler"))
		m_Sampler = VK_NULL_HANDLE;

	// Covers every level of all six faces, so that a face not copied yet is already in the layout
	// CopyFaceFromFramebuffer and shaders expect.
	context.ImmediateSubmit([&](VkCommandBuffer commandBuffer) {
		RecordImageBarrier(commandBuffer, m_Image, VulkanTransitions::UndefinedToShaderRead, { VK_IMAGE_ASPECT_COLOR_BIT, 0, m_MipLevels, 0, 6 });
	});
}

VulkanTextureCube::~VulkanTextureCube()
{
	ReleaseImage(m_Sampler, m_View, m_Image, m_Memory);
}

// Records a copy of the first colour attachment into one face and level; nothing is submitted
// here. Without a command buffer being recorded, or with a face or level out of range, it returns
// silently. It must be called outside a render pass, where Vulkan allows image copies.
void VulkanTextureCube::CopyFaceFromFramebuffer(const Ref<Framebuffer>& framebuffer, uint32_t face, uint32_t mipLevel)
{
	const auto* source = dynamic_cast<const VulkanFramebuffer*>(framebuffer.Raw());
	VulkanSwapchain* swapchain = VulkanContext::Get()->GetSwapchain();
	const VkCommandBuffer commandBuffer = swapchain ? swapchain->GetCurrentCommandBuffer() : VK_NULL_HANDLE;
	if (!source || source->GetColorAttachments().empty() || !m_Image || !commandBuffer || face >= 6 || mipLevel >= m_MipLevels)
		return;
	const VulkanImageAttachment& attachment = source->GetColorAttachments()[0];
	// Each level halves the size, but never below 1: for size 4, level 1 gives 2 and level 3 gives
	// 1 instead of 0.
	const uint32_t extent = std::max(m_Size >> mipLevel, 1u);
	const FramebufferSpecification& specification = source->GetSpecification();
	// An image copy neither scales nor converts, so the formats must match and the source must
	// cover the level. A larger source contributes only its extent x extent corner at the origin.
	if (attachment.Format != m_Format || specification.Width < extent || specification.Height < extent)
	{
		ZV_CORE_ERROR("[Vulkan] Cube face copy needs a colour attachment of the cube's format and at least {0}x{0} pixels", extent);
		return;
	}

	// Limits the barriers to the one face and level being written; the rest of the cube stays in
	// the shader-read layout.
	const VulkanSubresource cubeFace{ VK_IMAGE_ASPECT_COLOR_BIT, mipLevel, 1, face, 1 };
	RecordImageBarrier(commandBuffer, attachment.Image, VulkanTransitions::ShaderReadToTransferSource);
	RecordImageBarrier(commandBuffer, m_Image, VulkanTransitions::ShaderReadToTransferDestination, cubeFace);
	VkImageCopy region{};
	region.srcSubresource = { VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1 };
	region.dstSubresource = { VK_IMAGE_ASPECT_COLOR_BIT, mipLevel, face, 1 };
	region.extent = { extent, extent, 1 };
	vkCmdCopyImage(commandBuffer, attachment.Image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, m_Image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
	RecordImageBarrier(commandBuffer, attachment.Image, VulkanTransitions::TransferSourceToShaderRead);
	RecordImageBarrier(commandBuffer, m_Image, VulkanTransitions::TransferDestinationToShaderRead, cubeFace);
}

}
