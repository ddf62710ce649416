/*
 * Owns the images, views and samplers of an offscreen framebuffer and reads its colour pixels back
 * to the host. Invalidate builds the attachments from the specification and moves them to the
 * shader-read layout; Resize waits for the GPU, destroys them and calls Invalidate again. Reads go
 * through CopyToHost, which borrows an image for a copy and returns it to that layout. GUI texture
 * ids outlive a resize: they are made on first request and pointed at the new views after each
 * rebuild.
 */
#include "Devices/Vulkan/VulkanFramebuffer.h"

#include "Core/Log.h"
#include "Core/ThreadPool.h"
#include "Devices/Vulkan/VulkanBarrier.h"
#include "Devices/Vulkan/VulkanContext.h"
#include "Devices/Vulkan/VulkanFormats.h"
#include "Devices/Vulkan/VulkanGuiTextures.h"
#include "OS/MemoryPages.h"
#include "Utils/PixelConversion.h"

#include <algorithm>
#include <cstring>

namespace Zelvane {

namespace {
	// Smaller images take too few page faults to be worth a job.
	constexpr VkDeviceSize PagesAheadMinimum = VkDeviceSize(1) << 20;

	// The device must be done with the image; DestroyAttachments waits for that before calling
	// this. Null handles are fine, so a half-made attachment can be passed.
	void DestroyAttachment(VkDevice device, VulkanImageAttachment& attachment)
	{
		// A worker may still be touching the mapped pages, and unmapping them under it would
		// crash.
		if (attachment.PagesMapped.valid())
			attachment.PagesMapped.wait();
		if (attachment.Mapped)
			vkUnmapMemory(device, attachment.Memory);
		vkDestroyImageView(device, attachment.View, nullptr);
		vkDestroyImage(device, attachment.Image, nullptr);
		vkFreeMemory(device, attachment.Memory, nullptr);
		// Clears the handles and the future, so the struct can be filled again or passed here
		// twice.
		attachment = {};
	}

	// A CPU device's rasteriser threads would take a new image's page faults inside its first
	// draw, all at once, contending on the kernel's page locks; a worker of the pool takes them
	// beforehand, beside the rest of the start-up. The contents are left as they are, so the
	// device may draw into the image meanwhile.
	void MapPagesAhead(VulkanContext& context, VulkanImageAttachment& attachment)
	{
		// Does nothing for a real GPU, whose image memory is not filled by host page faults, or
		// when no pool can take the job.
		if (!context.IsCpuDevice() || !ThreadPool::IsRunning())
			return;
		const VkDevice device = context.GetDevice();
		VkMemoryRequirements requirements;
		vkGetImageMemoryRequirements(device, attachment.Image, &requirements);
		// The minimum is 1,048,576 bytes: a 512x512 RGBA8 image reaches it with 4 bytes per texel,
		// while 256x256 needs only 262,144 for its texels. The flags tested are those of the type
		// AllocateImage gets, as both ask for device-local memory; without host visibility it
		// cannot be mapped.
		if (requirements.size < PagesAheadMinimum
			|| !(context.MemoryTypeFlags(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT) & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT))
			return;
		if (!VulkanCheck(vkMapMemory(device, attachment.Memory, 0, VK_WHOLE_SIZE, 0, &attachment.Mapped), "Mapping a framebuffer image"))
		{
			// DestroyAttachment unmaps whenever Mapped is set, so a failed mapping must leave it
			// null.
			attachment.Mapped = nullptr;
			return;
		}
		// The job captures the address and size by value, so the attachment struct may be copied
		// meanwhile. A shared future is needed for that copy, which Invalidate makes when it
		// stores a colour attachment. The mapping stays until DestroyAttachment.
		attachment.PagesMapped =
			ThreadPool::Async([data = attachment.Mapped, size = size_t(requirements.size)] { MemoryPages::PopulateWritable(data, size); }).share();
	}
}

VulkanFramebuffer::VulkanFramebuffer(const FramebufferSpecification& specification) : m_Specification(specification)
{
	Invalidate();
}

// The GUI ids refer to the views and samplers, so they are released first. The samplers go last,
// after DestroyAttachments has waited for the device.
VulkanFramebuffer::~VulkanFramebuffer()
{
	for (const uint64_t id : m_GuiTextureIds)
		VulkanGuiTextures::Release(id);
	DestroyAttachments();
	if (VulkanContext* context = VulkanContext::Get())
	{
		vkDestroySampler(context->GetDevice(), m_Sampler, nullptr);
		vkDestroySampler(context->GetDevice(), m_NearestSampler, nullptr);
	}
}

bool VulkanFramebuffer::CreateAttachment(VkFormat format, bool depth, VulkanImageAttachment& out)
{
	VulkanContext& context = *VulkanContext::Get();
	out = {};
	out.Format = format;
	out.IsDepth = depth;
	VkFormatProperties properties;
	vkGetPhysicalDeviceFormatProperties(context.GetPhysicalDevice(), format, &properties);
	// Not every format can be filtered linearly; integer ones such as R32_SINT cannot. Sampling
	// those needs the nearest sampler.
	out.LinearFilter = (properties.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT) != 0;
	// Only colour images can be copied from, because the read-back methods read colour attachments
	// alone.
	const VkImageUsageFlags usage = depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT
		: VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
	if (!context.AllocateImage(m_Specification.Width, m_Specification.Height, format, VK_IMAGE_TILING_OPTIMAL, usage,
			VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, out.Image, out.Memory))
		return false;
	MapPagesAhead(context, out);
	SetVulkanObjectName(context.GetDevice(), VK_OBJECT_TYPE_IMAGE, reinterpret_cast<uint64_t>(out.Image),
		depth ? "Framebuffer depth image" : "Framebuffer color image");

	VkImageViewCreateInfo view{ VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO };
	view.image = out.Image;
	view.viewType = VK_IMAGE_VIEW_TYPE_2D;
	view.format = format;
	// A sampled view names one aspect only; the depth aspect is what shaders read.
	view.subresourceRange = { depth ? VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT) : VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT), 0, 1, 0, 1 };
	return VulkanCheck(vkCreateImageView(context.GetDevice(), &view, nullptr, &out.View), "Creating a framebuffer view");
}

// Expects no attachments to be left from before, since colour ones are appended; Resize destroys
// them first. Returns false for a zero size or when an attachment could not be made.
bool VulkanFramebuffer::Invalidate()
{
	VulkanContext& context = *VulkanContext::Get();
	const VkDevice device = context.GetDevice();
	// The samplers do not depend on the size, so they are made once and survive every resize.
	if (!m_Sampler)
	{
		VkSamplerCreateInfo info{ VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO };
		info.magFilter = VK_FILTER_LINEAR;
		info.minFilter = VK_FILTER_LINEAR;
		info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
		info.addressModeU = info.addressModeV = info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
		info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
		if (!VulkanCheck(vkCreateSampler(device, &info, nullptr, &m_Sampler), "Creating the framebuffer sampler"))
			m_Sampler = VK_NULL_HANDLE;
		SetVulkanObjectName(device, VK_OBJECT_TYPE_SAMPLER, reinterpret_cast<uint64_t>(m_Sampler), "Framebuffer sampler");
		// The second sampler reuses the description and differs only in its filters.
		info.magFilter = info.minFilter = VK_FILTER_NEAREST;
		if (!VulkanCheck(vkCreateSampler(device, &info, nullptr, &m_NearestSampler), "Creating the framebuffer sampler"))
			m_NearestSampler = VK_NULL_HANDLE;
	}

	// The samplers exist by now, but there are no attachments until Resize brings a real size.
	if (m_Specification.Width == 0 || m_Specification.Height == 0)
		return false;
	bool ok = true;
	for (FramebufferTextureFormat format : m_Specification.Attachments)
	{
		const VkFormat vkFormat = FramebufferImageFormat(format);
		// A skipped entry takes no colour index: if the first entry names no format and the second
		// is RGBA8, the RGBA8 image has index 0. Depth formats take none either.
		if (vkFormat == VK_FORMAT_UNDEFINED)
			continue;
		if (IsDepthFormat(format))
		{
			if (m_HasDepth)
				DestroyAttachment(device, m_DepthAttachment); // a later depth format replaces an earlier one
			m_HasDepth = CreateAttachment(vkFormat, true, m_DepthAttachment);
			ok = ok && m_HasDepth;
		}
		else
		{
			VulkanImageAttachment attachment;
			// CreateAttachment stands left of the && so that it runs even after an earlier
			// failure.
			ok = CreateAttachment(vkFormat, false, attachment) && ok;
			// Stored even when creation failed, so the later attachments keep their indices. Users
			// therefore have to test Image for null, as the barriers below and InBounds do.
			m_ColorAttachments.push_back(attachment);
		}
	}
	if (!ok)
		ZV_CORE_ERROR("[Vulkan] Framebuffer {0}x{1}: not every attachment could be created", m_Specification.Width, m_Specification.Height);

	// Every attachment rests in the shader-read layout between passes, depth included.
	if (!m_ColorAttachments.empty() || m_HasDepth)
	{
		// The images start undefined, while drawing and CopyToHost expect the shader-read layout.
		// One submission moves them all and blocks until the GPU has done it.
		context.ImmediateSubmit([&](VkCommandBuffer commandBuffer) {
			for (const VulkanImageAttachment& attachment : m_ColorAttachments)
				if (attachment.Image)
					RecordImageBarrier(commandBuffer, attachment.Image, VulkanTransitions::UndefinedToShaderRead);
			// The barrier covers stencil where the format has it, although the view names depth
			// alone.
			if (m_HasDepth && m_DepthAttachment.Image)
				RecordImageBarrier(commandBuffer, m_DepthAttachment.Image, VulkanTransitions::UndefinedToShaderRead,
					{ DepthAspect(m_DepthAttachment.Format) });
		});
	}
	// Empty on the first build. After a resize the ids already handed out stay valid and now show
	// the new views.
	for (size_t i = 0; i < m_GuiTextureIds.size() && i < m_ColorAttachments.size(); i++)
		VulkanGuiTextures::Update(m_GuiTextureIds[i], GetSamplerFor(m_ColorAttachments[i]), m_ColorAttachments[i].View);
	return ok;
}

void VulkanFramebuffer::Resize(uint32_t width, uint32_t height)
{
	// A zero size, as a minimised window gives, keeps the present attachments and specification.
	if (width == 0 || height == 0)
		return;
	m_Specification.Width = width;
	m_Specification.Height = height;
	DestroyAttachments();
	Invalidate();
}

void VulkanFramebuffer::DestroyAttachments()
{
	VulkanContext* context = VulkanContext::Get();
	if (!context)
		return;
	// Frames still in flight may use the images. This takes the queue mutex, so the caller must
	// not hold it.
	context->WaitIdle();
	const VkDevice device = context->GetDevice();
	for (VulkanImageAttachment& attachment : m_ColorAttachments)
		DestroyAttachment(device, attachment);
	m_ColorAttachments.clear();
	if (m_HasDepth)
		DestroyAttachment(device, m_DepthAttachment);
	m_HasDepth = false;
}

// The last valid position is one less than the size: at a width of 1280, x 1279 passes and 1280
// does not. Signs are tested before the casts to unsigned.
bool VulkanFramebuffer::InBounds(uint32_t attachmentIndex, int x, int y) const
{
	return attachmentIndex < m_ColorAttachments.size() && m_ColorAttachments[attachmentIndex].Image && x >= 0 && y >= 0
		&& static_cast<uint32_t>(x) < m_Specification.Width && static_cast<uint32_t>(y) < m_Specification.Height;
}

// Copies a rectangle of a colour image through a temporary staging buffer. The caller has checked
// the bounds and gives the texel size that matches the format; out is changed only on success.
bool VulkanFramebuffer::CopyToHost(const VulkanImageAttachment& attachment, int32_t x, int32_t y, uint32_t width, uint32_t height,
	uint32_t bytesPerTexel, std::vector<uint8_t>& out)
{
	VulkanContext& context = *VulkanContext::Get();
	const VkDevice device = context.GetDevice();
	// Widened before multiplying: 32768 x 32768 texels of 8 bytes are 8,589,934,592 bytes, more
	// than 32 bits hold.
	const VkDeviceSize size = VkDeviceSize(width) * height * bytesPerTexel;
	VkBuffer staging;
	VkDeviceMemory memory;
	if (!context.AllocateBuffer(size, VK_BUFFER_USAGE_TRANSFER_DST_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
			staging, memory))
		return false;

	const bool copied = context.ImmediateSubmit([&](VkCommandBuffer commandBuffer) {
		// The copy needs the transfer-source layout. The barrier after it restores the shader-read
		// layout that passes and later reads rely on.
		RecordImageBarrier(commandBuffer, attachment.Image, VulkanTransitions::ShaderReadToTransferSource);
		// The zeroed row length and image height mean tightly packed rows, which the callers'
		// offsets count on.
		VkBufferImageCopy region{};
		region.imageSubresource = { VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1 };
		region.imageOffset = { x, y, 0 };
		region.imageExtent = { width, height, 1 };
		vkCmdCopyImageToBuffer(commandBuffer, attachment.Image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, staging, 1, &region);
		RecordImageBarrier(commandBuffer, attachment.Image, VulkanTransitions::TransferSourceToShaderRead);
	});
	void* mapped = nullptr;
	// ImmediateSubmit has waited for the GPU, and the memory is host-coherent, so the bytes can be
	// read without an explicit invalidate.
	const bool ok = copied && VulkanCheck(vkMapMemory(device, memory, 0, size, 0, &mapped), "Mapping a read-back buffer");
	if (ok)
	{
		out.resize(size);
		std::memcpy(out.data(), mapped, size);
		vkUnmapMemory(device, memory);
	}
	// Runs on success and failure alike; the copy in out does not depend on the staging buffer.
	vkDestroyBuffer(device, staging, nullptr);
	vkFreeMemory(device, memory, nullptr);
	return ok;
}

// Returns the texel's raw bits. For RGBA8 that packs four channels into one int, with red in the
// lowest byte on a little-endian host. y counts from the image's first row, without the flip that
// ReadColorAttachment makes.
int VulkanFramebuffer::ReadPixel(uint32_t attachmentIndex, int x, int y)
{
	if (!InBounds(attachmentIndex, x, y))
		return -1;
	const VulkanImageAttachment& attachment = m_ColorAttachments[attachmentIndex];
	// The four bytes of one texel; wider formats would be cut, so they give -1.
	if (attachment.Format != VK_FORMAT_R32_SINT && attachment.Format != VK_FORMAT_R8G8B8A8_UNORM)
		return -1;
	std::vector<uint8_t> bytes;
	if (!CopyToHost(attachment, x, y, 1, 1, 4, bytes))
		return -1;
	int value;
	std::memcpy(&value, bytes.data(), sizeof(value));
	return value;
}

// Reads one RGBA16F texel: four half floats, 8 bytes, each widened to float. Other formats,
// positions out of bounds and failed copies all give zeros.
glm::vec4 VulkanFramebuffer::ReadPixelFloat(uint32_t attachmentIndex, int x, int y)
{
	if (!InBounds(attachmentIndex, x, y) || m_ColorAttachments[attachmentIndex].Format != VK_FORMAT_R16G16B16A16_SFLOAT)
		return glm::vec4(0.0f);
	std::vector<uint8_t> bytes;
	if (!CopyToHost(m_ColorAttachments[attachmentIndex], x, y, 1, 1, 8, bytes))
		return glm::vec4(0.0f);
	uint16_t halves[4];
	std::memcpy(halves, bytes.data(), sizeof(halves));
	return { HalfToFloat(halves[0]), HalfToFloat(halves[1]), HalfToFloat(halves[2]), HalfToFloat(halves[3]) };
}

// Gives the whole attachment as 4 bytes per pixel with the rows in reverse order. Half floats are
// cut to bytes; integer formats are refused.
bool VulkanFramebuffer::ReadColorAttachment(uint32_t attachmentIndex, std::vector<uint8_t>& out)
{
	const uint32_t width = m_Specification.Width, height = m_Specification.Height;
	if (attachmentIndex >= m_ColorAttachments.size() || width == 0 || height == 0 || !m_ColorAttachments[attachmentIndex].Image)
		return false;
	const VkFormat format = m_ColorAttachments[attachmentIndex].Format;
	const bool half = format == VK_FORMAT_R16G16B16A16_SFLOAT;
	if (!half && format != VK_FORMAT_R8G8B8A8_UNORM && format != VK_FORMAT_B8G8R8A8_UNORM)
		return false;

	std::vector<uint8_t> bytes;
	// 8 bytes per texel for four half floats, 4 for the byte formats.
	if (!CopyToHost(m_ColorAttachments[attachmentIndex], 0, 0, width, height, half ? 8 : 4, bytes))
		return false;

	out.resize(size_t(width) * height * 4);
	const size_t rowBytes = size_t(width) * 4;
	for (uint32_t row = 0; row < height; row++)
	{
		// The first image row lands last: with a height of 3, row 0 goes to target row 2 and row 2
		// to target row 0.
		uint8_t* target = out.data() + size_t(height - 1 - row) * rowBytes;
		if (!half)
		{
			std::memcpy(target, bytes.data() + row * rowBytes, rowBytes);
			continue;
		}
		// A half-float row is twice as long as its output row: at a width of 100, 800 bytes become
		// 400.
		const uint8_t* source = bytes.data() + row * rowBytes * 2;
		for (size_t i = 0; i < rowBytes; i++)
		{
			uint16_t value;
			// Copied out bytewise, since the buffer holds plain bytes and not uint16_t objects.
			std::memcpy(&value, source + i * 2, sizeof(value));
			target[i] = UnitToByte(HalfToFloat(value));
		}
	}
	if (format == VK_FORMAT_B8G8R8A8_UNORM)
		for (size_t i = 0; i < out.size(); i += 4)
			std::swap(out[i], out[i + 2]);
	return true;
}

// Registers with the GUI on first request and returns the same id afterwards. Although const, it
// fills the id cache.
uint64_t VulkanFramebuffer::GetColorAttachmentRendererID(uint32_t index) const
{
	// Brings the cache to one slot per colour attachment; 0 marks a slot that is not registered
	// yet.
	m_GuiTextureIds.resize(m_ColorAttachments.size(), 0);
	if (index >= m_ColorAttachments.size())
		return 0;
	if (m_GuiTextureIds[index] == 0)
		m_GuiTextureIds[index] = VulkanGuiTextures::Register(GetSamplerFor(m_ColorAttachments[index]), m_ColorAttachments[index].View);
	return m_GuiTextureIds[index];
}

}
