/*
 * Records render passes, draws, compute dispatches and barriers into the swapchain's current
 * command buffer. Calls that bind uniform buffers, storage buffers and images only store them by
 * binding number; the next draw or dispatch writes them into a newly allocated descriptor set,
 * binds that set and clears the stored bindings, so they must be bound again for each draw.
 * Pipelines and the index count persist instead. BeginRenderPass moves a framebuffer's images into
 * attachment layouts and EndRenderPass moves them back for sampling, so the two must be paired.
 * Descriptor pools belong to a frame slot and are reset at the first allocation of a new frame.
 */
#include "Devices/Vulkan/VulkanCommandBuffer.h"

#include "Devices/Vulkan/VulkanBarrier.h"
#include "Devices/Vulkan/VulkanBuffer.h"
#include "Devices/Vulkan/VulkanContext.h"
#include "Devices/Vulkan/VulkanFramebuffer.h"
#include "Devices/Vulkan/VulkanFormats.h"
#include "Devices/Vulkan/VulkanPipeline.h"
#include "Devices/Vulkan/VulkanSwapchain.h"
#include "Devices/Vulkan/VulkanTexture.h"
#include "Renderer/Renderer.h"

#include <algorithm>

namespace Zelvane {

namespace {
	// Size of the filler for uniform blocks that a shader declares but the caller left unbound.
	// The whole size is given as the descriptor's range, so it has to cover such a block.
	constexpr uint32_t DummyUniformBufferSize = 16384;
	// Serves both as the maxSets of each pool and as the count at which AllocateSet moves to the
	// next pool, so the two limits agree.
	constexpr uint32_t SetsPerPool = 512;

	// Written by every BeginRenderPass; read by SetScissor and ResetScissor.
	VkExtent2D s_CurrentRenderExtent{ 0, 0 };

	VkImageAspectFlags AspectOf(const VulkanImageAttachment& attachment)
	{
		return DepthAspect(attachment.Format);
	}

	// Works for each of the reflection lists used here because their entries have a Binding
	// member. The result points into the list itself, and null means the shader does not declare
	// that binding.
	template<typename Entries>
	const auto* FindBinding(const Entries& entries, uint32_t binding)
	{
		const auto it = std::find_if(entries.begin(), entries.end(), [binding](const auto& entry) { return entry.Binding == binding; });
		return it == entries.end() ? nullptr : &*it;
	}

	bool Contains(const std::vector<uint32_t>& list, uint32_t value)
	{
		return std::find(list.begin(), list.end(), value) != list.end();
	}
}

// Computes and clamps the four edges separately and takes the size as their difference, so cutting
// off one side does not move the opposite one. On an 800x600 target, x 10, y 20 and 100x50 give
// top 600 - 20 - 50 = 530 and bottom 580, hence 10, 530, 100, 50. With y -10 the top is 560 and
// the bottom is clamped to 600, leaving a height of 40.
VulkanScissor ScissorInMemoryRows(int x, int y, uint32_t width, uint32_t height, uint32_t targetWidth, uint32_t targetHeight)
{
	// Signed 64-bit arithmetic lets an edge go below zero before it is clamped; in unsigned 32-bit
	// arithmetic a rectangle reaching past the target would wrap to a huge value.
	const int64_t W = targetWidth, H = targetHeight;
	const int64_t left = std::max<int64_t>(x, 0);
	const int64_t top = std::max<int64_t>(H - y - int64_t(height), 0);
	const int64_t right = std::min<int64_t>(int64_t(x) + width, W);
	const int64_t bottom = std::min<int64_t>(H - y, H);
	// A rectangle wholly outside the target has its edges crossed, and the negative difference
	// becomes zero size. At x 900 on a width of 800, left is 900 and right is 800, so the width is
	// 0.
	return { static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<uint32_t>(std::max<int64_t>(right - left, 0)),
		static_cast<uint32_t>(std::max<int64_t>(bottom - top, 0)) };
}

// Gives each frame slot its first pool, so the Vulkan context must exist before a command buffer
// is constructed.
VulkanCommandBuffer::VulkanCommandBuffer()
{
	for (auto& pools : m_DescriptorPools)
		pools.push_back(CreateDescriptorPool());
}

VulkanCommandBuffer::~VulkanCommandBuffer()
{
	VulkanContext* context = VulkanContext::Get();
	if (!context)
		return;
	// Vulkan forbids destroying a pool while submitted work still uses its sets. Destroying the
	// pool frees those sets too, so they are not freed one by one.
	context->WaitIdle();
	for (auto& pools : m_DescriptorPools)
		for (VkDescriptorPool pool : pools)
			vkDestroyDescriptorPool(context->GetDevice(), pool, nullptr);
}

// Asked again by each recording method instead of being cached, since the current command buffer
// belongs to the swapchain. Callers treat a null result as nothing to record into.
VkCommandBuffer VulkanCommandBuffer::Recording() const
{
	VulkanSwapchain* swapchain = VulkanContext::Get()->GetSwapchain();
	return swapchain ? swapchain->GetCurrentCommandBuffer() : VK_NULL_HANDLE;
}

VkDescriptorPool VulkanCommandBuffer::CreateDescriptorPool()
{
	// These are totals for a whole pool, not for one set: over 512 sets they average 8 uniform
	// buffers, 32 images and 4 storage buffers each. A texture array takes one descriptor per
	// element, so a pool can run out before its sets do; AllocateSet handles that case.
	const VkDescriptorPoolSize sizes[] = {
		{ VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 4096 },
		{ VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 16384 },
		{ VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 2048 },
	};
	VkDescriptorPoolCreateInfo info{ VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO };
	info.maxSets = SetsPerPool;
	info.poolSizeCount = static_cast<uint32_t>(std::size(sizes));
	info.pPoolSizes = sizes;
	VkDescriptorPool pool = VK_NULL_HANDLE;
	if (!VulkanCheck(vkCreateDescriptorPool(VulkanContext::Get()->GetDevice(), &info, nullptr, &pool), "Creating a descriptor pool"))
		return VK_NULL_HANDLE;
	return pool;
}

// Takes sets from the slot's pools in order and adds a pool when the last one is used up. Single
// sets are never freed; the reset at the next frame's first allocation reclaims them together.
// Returns null when no set can be had, and the flush methods then bind nothing.
VkDescriptorSet VulkanCommandBuffer::AllocateSet(VkDescriptorSetLayout layout)
{
	const VkDevice device = VulkanContext::Get()->GetDevice();
	const uint32_t frame = Renderer::GetCurrentFrameIndex();
	std::vector<VkDescriptorPool>& pools = m_DescriptorPools[frame];
	// Only the first allocation of a frame may reset, because later ones share the pools with sets
	// already recorded in this same frame.
	if (Renderer::GetFrameNumber() != m_PoolFrame)
	{
		// The sets of this slot were last used three frames ago, which have finished.
		for (VkDescriptorPool pool : pools)
			vkResetDescriptorPool(device, pool, 0);
		// Pools added in a busy frame stay in the list, so later frames in this slot reuse them
		// before creating more.
		m_PoolCursor = 0;
		m_SetsFromPool = 0;
		m_PoolFrame = Renderer::GetFrameNumber();
	}
	while (true)
	{
		// After 512 sets from pool 0, the next request moves the cursor to pool 1 and starts
		// counting again.
		if (m_SetsFromPool == SetsPerPool)
		{
			m_PoolCursor++;
			m_SetsFromPool = 0;
		}
		// The cursor advances one step at a time, so it is never more than one past the end, and a
		// single new pool makes it valid again. If creation fails, the cursor stays there and the
		// next call tries once more.
		if (m_PoolCursor == pools.size())
		{
			const VkDescriptorPool pool = CreateDescriptorPool();
			if (!pool)
				return VK_NULL_HANDLE;
			pools.push_back(pool);
		}
		VkDescriptorSetAllocateInfo info{ VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO };
		info.descriptorPool = pools[m_PoolCursor];
		info.descriptorSetCount = 1;
		info.pSetLayouts = &layout;
		VkDescriptorSet set = VK_NULL_HANDLE;
		const VkResult result = vkAllocateDescriptorSets(device, &info, &set);
		if (result == VK_SUCCESS)
		{
			m_SetsFromPool++;
			return set;
		}
		// Only these two results mean that another pool could help. Any other error would recur,
		// so it ends the loop.
		if (result != VK_ERROR_OUT_OF_POOL_MEMORY && result != VK_ERROR_FRAGMENTED_POOL)
			return VK_NULL_HANDLE;
		m_PoolCursor++;
		m_SetsFromPool = 0;
	}
}

// Collects the attachments of the framebuffer, or of the swapchain image when there is none, and
// starts dynamic rendering on them. The layout barriers come first because they are not allowed
// once rendering has begun.
void VulkanCommandBuffer::BeginRenderPass(const Ref<RenderPass>& renderPass)
{
	const VkCommandBuffer commandBuffer = Recording();
	if (!commandBuffer || !renderPass)
		return;
	const RenderPassSpecification& specification = renderPass->GetSpecification();
	const VkAttachmentLoadOp colorLoad = specification.ClearColorAttachments ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;

	std::vector<VkRenderingAttachmentInfo> colors;
	VkRenderingAttachmentInfo depth{ VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO };
	bool hasDepth = false;
	VkExtent2D extent;

	// Null when the pass names no framebuffer or one that is not a VulkanFramebuffer; both cases
	// draw to the back buffer.
	auto* target = dynamic_cast<VulkanFramebuffer*>(specification.TargetFramebuffer.Raw());
	if (target)
	{
		m_CurrentTarget = target;
		extent = { target->GetSpecification().Width, target->GetSpecification().Height };
		const auto& attachments = target->GetColorAttachments();
		for (size_t i = 0; i < attachments.size(); i++)
		{
			// Waits for earlier fragment shader reads before the image is written. Naming the real
			// old layout instead of UNDEFINED keeps the contents, which a pass that loads its
			// colors depends on.
			RecordImageBarrier(commandBuffer, attachments[i].Image,
				{ VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_ACCESS_2_SHADER_READ_BIT,
					VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
					VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT });
			VkRenderingAttachmentInfo color{ VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO };
			color.imageView = attachments[i].View;
			color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
			color.loadOp = colorLoad;
			color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
			// Attachments past the end of the list use the shared color: with one entry and three
			// attachments, the second and third get ClearColor.
			const glm::vec4& clear = i < specification.AttachmentClearColors.size() ? specification.AttachmentClearColors[i] : specification.ClearColor;
			// The clear value is a union read according to the attachment's format, so an integer
			// attachment ignores the specified colors and gets -1 in its first channel.
			if (IsIntegerFormat(attachments[i].Format))
				color.clearValue.color.int32[0] = -1; // entity ids: none
			else
				color.clearValue.color = { { clear.r, clear.g, clear.b, clear.a } };
			colors.push_back(color);
		}
		if (target->HasDepth())
		{
			// Depth rests in the shader-read layout, where an earlier pass (or frame) may still be
			// sampling it: the write waits for those reads, and a loaded depth keeps its values.
			const VulkanImageAttachment& attachment = target->GetDepthAttachment();
			RecordImageBarrier(commandBuffer, attachment.Image,
				{ VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, VK_ACCESS_2_SHADER_READ_BIT,
					VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
					VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
					VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT },
				{ AspectOf(attachment) });
			depth.imageView = attachment.View;
			depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
			depth.loadOp = specification.ClearDepthAttachment ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
			depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
			// 1.0 is the far end of the 0 to 1 depth range that SetViewportAndScissor sets.
			depth.clearValue.depthStencil = { 1.0f, 0 };
			hasDepth = true;
		}
	}
	else
	{
		// A null target tells EndRenderPass to leave the back buffer in its attachment layout. The
		// swapchain can be dereferenced below because Recording returns a command buffer only when
		// there is one.
		m_CurrentTarget = nullptr;
		VulkanSwapchain& swapchain = *VulkanContext::Get()->GetSwapchain();
		extent = swapchain.GetExtent();
		// The acquired image arrives undefined; earlier back-buffer passes leave it as an attachment.
		const VkImageLayout layout = swapchain.GetBackBufferLayout();
		// An undefined image has no earlier writes to make available, so its source access is
		// none. For a second back-buffer pass, the barrier makes the first one's color writes
		// visible.
		RecordImageBarrier(commandBuffer, swapchain.GetCurrentImage(),
			{ layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
				layout == VK_IMAGE_LAYOUT_UNDEFINED ? VK_ACCESS_2_NONE : VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
				VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
				VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT });
		// The next pass on this image takes this value as its old layout, so it has to match the
		// barrier just recorded.
		swapchain.SetBackBufferLayout(VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
		VkRenderingAttachmentInfo color{ VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO };
		color.imageView = swapchain.GetCurrentImageView();
		color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
		color.loadOp = colorLoad;
		color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
		const glm::vec4& clear = specification.ClearColor;
		color.clearValue.color = { { clear.r, clear.g, clear.b, clear.a } };
		colors.push_back(color);
	}

	// Kept for the scissor methods, which get no target size of their own. It is shared by all
	// command buffers, so it describes the pass begun last on whichever of them.
	s_CurrentRenderExtent = extent;
	VkRenderingInfo info{ VK_STRUCTURE_TYPE_RENDERING_INFO };
	info.renderArea = { { 0, 0 }, extent };
	info.layerCount = 1;
	info.colorAttachmentCount = static_cast<uint32_t>(colors.size());
	// Points into the local vector, so it is taken only after the last attachment has been added,
	// when the vector can no longer reallocate.
	info.pColorAttachments = colors.data();
	info.pDepthAttachment = hasDepth ? &depth : nullptr;
	vkCmdBeginRendering(commandBuffer, &info);
	// Starts each pass with the whole target visible, so no viewport or scissor carries over from
	// the pass before.
	SetViewportAndScissor(commandBuffer, 0, 0, extent.width, extent.height);
}

void VulkanCommandBuffer::EndRenderPass()
{
	const VkCommandBuffer commandBuffer = Recording();
	if (!commandBuffer)
		return;
	// Rendering has to end before the layout barriers below may be recorded.
	vkCmdEndRendering(commandBuffer);
	if (!m_CurrentTarget)
		return;
	// Makes the color writes visible to later fragment shaders and restores the layout that the
	// next BeginRenderPass on this framebuffer names as its old one.
	for (const VulkanImageAttachment& attachment : m_CurrentTarget->GetColorAttachments())
		RecordImageBarrier(commandBuffer, attachment.Image,
			{ VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
				VK_ACCESS_2_SHADER_READ_BIT, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT });
	if (m_CurrentTarget->HasDepth())
	{
		const VulkanImageAttachment& attachment = m_CurrentTarget->GetDepthAttachment();
		RecordImageBarrier(commandBuffer, attachment.Image,
			{ VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
				VK_ACCESS_2_SHADER_READ_BIT, VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT },
			{ AspectOf(attachment) });
	}
	// The raw pointer is held only for the length of the pass, so it does not keep pointing at a
	// framebuffer destroyed later.
	m_CurrentTarget = nullptr;
}

void VulkanCommandBuffer::SetViewportAndScissor(VkCommandBuffer commandBuffer, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
	const VkViewport viewport{ float(x), float(y), float(width), float(height), 0.0f, 1.0f };
	vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
	const VkRect2D scissor{ { int32_t(x), int32_t(y) }, { width, height } };
	vkCmdSetScissor(commandBuffer, 0, 1, &scissor);
}

// Also sets the scissor to the same rectangle, so a narrower SetScissor has to come after it.
// Unlike SetScissor, it takes y as given, without mirroring.
void VulkanCommandBuffer::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
	if (const VkCommandBuffer commandBuffer = Recording())
		SetViewportAndScissor(commandBuffer, x, y, width, height);
}

void VulkanCommandBuffer::SetScissor(int x, int y, uint32_t width, uint32_t height)
{
	const VkCommandBuffer commandBuffer = Recording();
	if (!commandBuffer)
		return;
	// Mirrors against the height of the latest render pass, so it has to be called after
	// BeginRenderPass.
	const VulkanScissor scissor = ScissorInMemoryRows(x, y, width, height, s_CurrentRenderExtent.width, s_CurrentRenderExtent.height);
	const VkRect2D rect{ { scissor.X, scissor.Y }, { scissor.Width, scissor.Height } };
	vkCmdSetScissor(commandBuffer, 0, 1, &rect);
}

void VulkanCommandBuffer::ResetScissor()
{
	const VkCommandBuffer commandBuffer = Recording();
	if (!commandBuffer)
		return;
	const VkRect2D rect{ { 0, 0 }, s_CurrentRenderExtent };
	vkCmdSetScissor(commandBuffer, 0, 1, &rect);
}

void VulkanCommandBuffer::BindPipeline(const Ref<Pipeline>& pipeline)
{
	// Remembered even when no frame is recording. A null pipeline or one of another type clears
	// the pointer, and the draws that follow are skipped.
	m_BoundPipeline = dynamic_cast<VulkanPipeline*>(pipeline.Raw());
	const VkCommandBuffer commandBuffer = Recording();
	if (commandBuffer && m_BoundPipeline && m_BoundPipeline->GetVulkanPipeline())
		vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, m_BoundPipeline->GetVulkanPipeline());
}

void VulkanCommandBuffer::BindVertexBuffer(const Ref<VertexBuffer>& buffer)
{
	const auto* vertices = dynamic_cast<const VulkanVertexBuffer*>(buffer.Raw());
	const VkCommandBuffer commandBuffer = Recording();
	if (!commandBuffer || !vertices || !vertices->GetBindBuffer())
		return;
	// The handle and offset come as a pair from the vertex buffer, whose data need not start at
	// byte 0 of the VkBuffer.
	const VkBuffer handle = vertices->GetBindBuffer();
	const VkDeviceSize offset = vertices->GetBindOffset();
	vkCmdBindVertexBuffers(commandBuffer, 0, 1, &handle, &offset);
}

void VulkanCommandBuffer::BindIndexBuffer(const Ref<IndexBuffer>& buffer)
{
	const auto* indices = dynamic_cast<const VulkanIndexBuffer*>(buffer.Raw());
	if (!indices || !indices->GetBuffer())
		return;
	// Used by the indexed draws when they are called with an index count of 0. Indices are bound
	// as 32-bit values.
	m_IndexCount = indices->GetCount();
	if (const VkCommandBuffer commandBuffer = Recording())
		vkCmdBindIndexBuffer(commandBuffer, indices->GetBuffer(), 0, VK_INDEX_TYPE_UINT32);
}

void VulkanCommandBuffer::BindUniformBuffer(const Ref<UniformBuffer>& buffer, uint32_t binding)
{
	// Stores a raw pointer without taking a reference, so the buffer must live until the next draw
	// or dispatch. Its VkBuffer is looked up only then.
	if (auto* uniforms = dynamic_cast<VulkanUniformBuffer*>(buffer.Raw()))
		m_BoundUniformBuffers[binding] = uniforms;
}

void VulkanCommandBuffer::BindTexture(const Ref<Texture2D>& texture, uint32_t binding, uint32_t arrayIndex)
{
	std::vector<VulkanTexture2D*>& elements = m_BoundTextures[binding];
	// Elements can be bound in any order: binding index 2 first makes three elements, with 0 and 1
	// null until they are set.
	if (elements.size() < arrayIndex + 1)
		elements.resize(arrayIndex + 1, nullptr);
	elements[arrayIndex] = dynamic_cast<VulkanTexture2D*>(texture.Raw());
}

void VulkanCommandBuffer::BindFramebufferDepth(const Ref<Framebuffer>& framebuffer, uint32_t binding, uint32_t arrayIndex)
{
	const auto* source = dynamic_cast<const VulkanFramebuffer*>(framebuffer.Raw());
	// Copies the sampler and view handles now, so the framebuffer must keep them until the draw.
	// The layout is the one EndRenderPass leaves the depth in, so the pass that wrote it must have
	// ended.
	if (source && source->HasDepth())
		m_BoundImages[binding] = { source->GetSamplerFor(source->GetDepthAttachment()), source->GetDepthAttachment().View,
			VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL };
}

void VulkanCommandBuffer::BindTextureCube(const Ref<TextureCube>& cube, uint32_t binding, uint32_t arrayIndex)
{
	if (const auto* source = dynamic_cast<const VulkanTextureCube*>(cube.Raw()); source && source->GetImageView())
		m_BoundImages[binding] = { source->GetSampler(), source->GetImageView(), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL };
}

void VulkanCommandBuffer::BindFramebufferColor(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex, uint32_t binding)
{
	const auto* source = dynamic_cast<const VulkanFramebuffer*>(framebuffer.Raw());
	// An index out of range is ignored and leaves an earlier image at this binding in place.
	if (source && attachmentIndex < source->GetColorAttachments().size())
	{
		const VulkanImageAttachment& attachment = source->GetColorAttachments()[attachmentIndex];
		m_BoundImages[binding] = { source->GetSamplerFor(attachment), attachment.View, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL };
	}
}

void VulkanCommandBuffer::BindComputePipeline(const Ref<ComputePipeline>& pipeline)
{
	// Held apart from the graphics pipeline, as Vulkan has a bind point for each, so binding one
	// does not disturb the other.
	m_BoundComputePipeline = dynamic_cast<VulkanComputePipeline*>(pipeline.Raw());
	const VkCommandBuffer commandBuffer = Recording();
	if (commandBuffer && m_BoundComputePipeline && m_BoundComputePipeline->GetVulkanPipeline())
		vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, m_BoundComputePipeline->GetVulkanPipeline());
}

void VulkanCommandBuffer::BindStorageBuffer(const Ref<StorageBuffer>& buffer, uint32_t binding)
{
	if (auto* storage = dynamic_cast<VulkanStorageBuffer*>(buffer.Raw()))
		m_BoundStorageBuffers[binding] = storage;
}

void VulkanCommandBuffer::BindFramebufferDepthCompute(const Ref<Framebuffer>& framebuffer, uint32_t binding)
{
	const auto* source = dynamic_cast<const VulkanFramebuffer*>(framebuffer.Raw());
	// Compute images have their own map because FlushComputeBindings writes each of its entries,
	// while the images stored for draws are seen only by the graphics flush.
	if (source && source->HasDepth())
		m_BoundComputeImages[binding] = { source->GetSamplerFor(source->GetDepthAttachment()), source->GetDepthAttachment().View,
			VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL };
}

void VulkanCommandBuffer::BindTextureCubeCompute(const Ref<TextureCube>& cube, uint32_t binding)
{
	if (const auto* source = dynamic_cast<const VulkanTextureCube*>(cube.Raw()); source && source->GetImageView())
		m_BoundComputeImages[binding] = { source->GetSampler(), source->GetImageView(), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL };
}

void VulkanCommandBuffer::AddBufferWrite(VkDescriptorSet set, uint32_t binding, VkDescriptorType type, VkBuffer buffer, VkDeviceSize range)
{
	VkWriteDescriptorSet write{ VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET };
	write.dstSet = set;
	write.dstBinding = binding;
	write.descriptorCount = 1;
	write.descriptorType = type;
	// Keeps an index rather than a pointer, since a later push_back may move the infos.
	m_Writes.push_back({ write, m_BufferInfos.size() });
	m_BufferInfos.push_back({ buffer, 0, range });
}

void VulkanCommandBuffer::AddImageWrites(VkDescriptorSet set, uint32_t binding, const VkDescriptorImageInfo* infos, uint32_t count)
{
	VkWriteDescriptorSet write{ VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET };
	write.dstSet = set;
	write.dstBinding = binding;
	write.descriptorCount = count;
	write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
	// The index marks the first of count consecutive infos. With 3 infos stored and a count of 4,
	// the write starts at index 3 and covers 3 to 6.
	m_Writes.push_back({ write, m_ImageInfos.size() });
	m_ImageInfos.insert(m_ImageInfos.end(), infos, infos + count);
}

// Turns the stored indices into pointers and updates the set in one call. It has to run after the
// last Add call and before the set is bound, since an ordinary set must not be updated once a
// command buffer has bound it.
void VulkanCommandBuffer::ApplyWrites()
{
	m_ReadyWrites.clear();
	for (PendingWrite& pending : m_Writes)
	{
		VkWriteDescriptorSet write = pending.Write;
		if (write.descriptorType == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER)
			write.pImageInfo = &m_ImageInfos[pending.InfoIndex];
		else
			write.pBufferInfo = &m_BufferInfos[pending.InfoIndex];
		m_ReadyWrites.push_back(write);
	}
	vkUpdateDescriptorSets(VulkanContext::Get()->GetDevice(), static_cast<uint32_t>(m_ReadyWrites.size()), m_ReadyWrites.data(), 0, nullptr);
	// Emptied so that the next flush does not write to this set again. The vectors keep their
	// capacity, which spares later draws the allocation.
	m_Writes.clear();
	m_BufferInfos.clear();
	m_ImageInfos.clear();
}

// Fills a new set from the stored bindings that the shader's reflection declares, then gives
// declared uniform buffers and images that were left out a filler. The written lists record what
// is done, so the filler steps do not overwrite real bindings.
void VulkanCommandBuffer::FlushGraphicsBindings(VkCommandBuffer commandBuffer)
{
	if (!m_BoundPipeline || !m_BoundPipeline->GetDescriptorSetLayout() || !m_BoundPipeline->GetSpecification().Shader)
		return;
	// A draw without uniform buffers, textures or images allocates nothing, and the set bound
	// before stays in effect.
	if (m_BoundUniformBuffers.empty() && m_BoundTextures.empty() && m_BoundImages.empty())
		return;
	const VkDescriptorSet set = AllocateSet(m_BoundPipeline->GetDescriptorSetLayout());
	if (!set)
		return;
	const ShaderReflection& reflection = m_BoundPipeline->GetSpecification().Shader->GetReflection();
	m_WrittenBuffers.clear();
	m_WrittenImages.clear();

	for (const auto& [binding, buffer] : m_BoundUniformBuffers)
	{
		// A binding missing from the shader must be skipped, because Vulkan does not allow writing
		// one that the set's layout lacks.
		if (!FindBinding(reflection.UniformBuffers, binding))
			continue;
		AddBufferWrite(set, binding, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, buffer->GetCurrentBuffer(), buffer->GetSize());
		m_WrittenBuffers.push_back(binding);
	}

	bool hasFallback = false;
	VkDescriptorImageInfo fallback{};
	for (const auto& [binding, textures] : m_BoundTextures)
	{
		const ShaderSampledImage* image = FindBinding(reflection.SampledImages, binding);
		if (!image)
			continue;
		m_TextureInfos.clear();
		for (uint32_t i = 0; i < std::max(image->ArrayCount, 1u); i++)
		{
			// Null or missing elements take element 0. With an array of 4 and only 0 and 2 bound,
			// the order is 0, 0, 2, 0. An ArrayCount of 0 is treated as one image.
			VulkanTexture2D* texture = i < textures.size() && textures[i] ? textures[i] : (!textures.empty() ? textures[0] : nullptr);
			if (!texture || !texture->GetImageView())
				continue;
			m_TextureInfos.push_back({ texture->GetSampler(), texture->GetImageView(), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL });
		}
		if (m_TextureInfos.empty())
			continue;
		AddImageWrites(set, binding, m_TextureInfos.data(), static_cast<uint32_t>(m_TextureInfos.size()));
		m_WrittenImages.push_back(binding);
		// The first image written becomes the filler for unbound ones. The map has no fixed order,
		// so which image that is must not matter.
		if (!hasFallback)
			fallback = m_TextureInfos.front(), hasFallback = true;
	}
	for (const auto& [binding, info] : m_BoundImages)
	{
		// A texture from BindTexture wins over a single image stored at the same binding.
		if (!FindBinding(reflection.SampledImages, binding) || Contains(m_WrittenImages, binding))
			continue;
		AddImageWrites(set, binding, &info, 1);
		m_WrittenImages.push_back(binding);
		if (!hasFallback)
			fallback = info, hasFallback = true;
	}
	for (const auto& [binding, buffer] : m_BoundStorageBuffers)
	{
		if (FindBinding(reflection.StorageBuffers, binding) && buffer->GetBuffer())
			AddBufferWrite(set, binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, buffer->GetBuffer(), buffer->GetSize());
	}

	for (const ShaderUniformBuffer& buffer : reflection.UniformBuffers)
	{
		if (Contains(m_WrittenBuffers, buffer.Binding))
			continue;
		// Created the first time a shader needs it and kept for later draws.
		if (!m_DummyUniformBuffer)
			m_DummyUniformBuffer = Ref<VulkanUniformBuffer>::Create(DummyUniformBufferSize, 0);
		AddBufferWrite(set, buffer.Binding, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
			static_cast<VulkanUniformBuffer*>(m_DummyUniformBuffer.Raw())->GetCurrentBuffer(), DummyUniformBufferSize);
		m_WrittenBuffers.push_back(buffer.Binding);
	}
	if (hasFallback)
	{
		// Declared images without a binding get the filler in each array element, so the shader
		// finds a valid descriptor there. If the draw wrote no image at all, there is nothing to
		// fill them with.
		for (const ShaderSampledImage& image : reflection.SampledImages)
		{
			if (Contains(m_WrittenImages, image.Binding))
				continue;
			m_TextureInfos.assign(std::max(image.ArrayCount, 1u), fallback);
			AddImageWrites(set, image.Binding, m_TextureInfos.data(), static_cast<uint32_t>(m_TextureInfos.size()));
		}
	}

	ApplyWrites();
	vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, m_BoundPipeline->GetPipelineLayout(), 0, 1, &set, 0, nullptr);
}

// Writes each stored uniform buffer, storage buffer and compute image without consulting
// reflection, so callers must bind only what the compute shader declares.
void VulkanCommandBuffer::FlushComputeBindings(VkCommandBuffer commandBuffer)
{
	if (!m_BoundComputePipeline || !m_BoundComputePipeline->GetDescriptorSetLayout())
		return;
	const VkDescriptorSet set = AllocateSet(m_BoundComputePipeline->GetDescriptorSetLayout());
	if (!set)
		return;
	for (const auto& [binding, buffer] : m_BoundUniformBuffers)
		AddBufferWrite(set, binding, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, buffer->GetCurrentBuffer(), buffer->GetSize());
	for (const auto& [binding, buffer] : m_BoundStorageBuffers)
		AddBufferWrite(set, binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, buffer->GetBuffer(), buffer->GetSize());
	for (const auto& [binding, info] : m_BoundComputeImages)
		AddImageWrites(set, binding, &info, 1);
	ApplyWrites();
	vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, m_BoundComputePipeline->GetPipelineLayout(), 0, 1, &set, 0, nullptr);
}

// Drops the raw pointers and image handles so they do not outlive the draw they were meant for.
// Pipelines and the index count are kept.
void VulkanCommandBuffer::ClearBindings()
{
	m_BoundUniformBuffers.clear();
	m_BoundTextures.clear();
	m_BoundImages.clear();
	m_BoundStorageBuffers.clear();
	m_BoundComputeImages.clear();
}

void VulkanCommandBuffer::DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int vertexOffset)
{
	DrawIndexedInstanced(indexCount, 1, firstIndex, vertexOffset);
}

void VulkanCommandBuffer::DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, int vertexOffset)
{
	const VkCommandBuffer commandBuffer = Recording();
	if (commandBuffer && m_BoundPipeline && m_BoundPipeline->GetVulkanPipeline())
	{
		FlushGraphicsBindings(commandBuffer);
		// An index count of 0 draws the whole index buffer bound last.
		vkCmdDrawIndexed(commandBuffer, indexCount == 0 ? m_IndexCount : indexCount, instanceCount, firstIndex, vertexOffset, 0);
	}
	// Runs even when the draw was skipped, so its bindings do not leak into the next one.
	ClearBindings();
}

void VulkanCommandBuffer::DrawIndexedIndirect(const Ref<StorageBuffer>& args, uint32_t offset, uint32_t drawCount, uint32_t stride)
{
	const auto* buffer = dynamic_cast<const VulkanStorageBuffer*>(args.Raw());
	if (!buffer)
		return;
	const VkCommandBuffer commandBuffer = Recording();
	if (commandBuffer && m_BoundPipeline && m_BoundPipeline->GetVulkanPipeline() && buffer->GetBuffer())
	{
		FlushGraphicsBindings(commandBuffer);
		// The offset and stride are in bytes, and drawCount is the number of commands read from
		// the buffer.
		vkCmdDrawIndexedIndirect(commandBuffer, buffer->GetBuffer(), offset, drawCount, stride);
	}
	ClearBindings();
}

// Whether the vertices form lines is decided by the bound pipeline's topology, so this is the same
// as Draw.
void VulkanCommandBuffer::DrawLines(uint32_t vertexCount)
{
	Draw(vertexCount);
}

void VulkanCommandBuffer::Draw(uint32_t vertexCount)
{
	const VkCommandBuffer commandBuffer = Recording();
	if (commandBuffer && m_BoundPipeline && m_BoundPipeline->GetVulkanPipeline())
	{
		FlushGraphicsBindings(commandBuffer);
		vkCmdDraw(commandBuffer, vertexCount, 1, 0, 0);
	}
	ClearBindings();
}

// Takes numbers of workgroups, not invocations. Vulkan allows a dispatch only outside a render
// pass.
void VulkanCommandBuffer::Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ)
{
	const VkCommandBuffer commandBuffer = Recording();
	if (commandBuffer && m_BoundComputePipeline && m_BoundComputePipeline->GetVulkanPipeline())
	{
		FlushComputeBindings(commandBuffer);
		vkCmdDispatch(commandBuffer, groupsX, groupsY, groupsZ);
	}
	ClearBindings();
}

// Makes earlier compute writes visible to indirect draw arguments, vertex and fragment shaders,
// and the host. Being a global memory barrier, it covers all buffers without naming them and
// changes no image layout. Compute is not among the destination stages, so it does not order one
// dispatch after another. Call it outside a render pass; the host must still wait for the
// submitted work to finish before reading.
void VulkanCommandBuffer::ComputeBarrier()
{
	const VkCommandBuffer commandBuffer = Recording();
	if (!commandBuffer)
		return;
	VkMemoryBarrier2 barrier{ VK_STRUCTURE_TYPE_MEMORY_BARRIER_2 };
	barrier.srcStageMask = VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
	barrier.srcAccessMask = VK_ACCESS_2_SHADER_WRITE_BIT;
	barrier.dstStageMask = VK_PIPELINE_STAGE_2_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT
		| VK_PIPELINE_STAGE_2_HOST_BIT;
	barrier.dstAccessMask = VK_ACCESS_2_INDIRECT_COMMAND_READ_BIT | VK_ACCESS_2_SHADER_READ_BIT | VK_ACCESS_2_HOST_READ_BIT;
	VkDependencyInfo dependency{ VK_STRUCTURE_TYPE_DEPENDENCY_INFO };
	dependency.memoryBarrierCount = 1;
	dependency.pMemoryBarriers = &barrier;
	vkCmdPipelineBarrier2(commandBuffer, &dependency);
}

}
