/*
 * Records textured GUI draws by rewriting the library's command lists rather than replacing its
 * renderer. Prepare picks the frame slot's buffers, stores the command buffer and draw data in
 * file state, and turns image commands into callbacks. While the back end then walks the lists, it
 * calls DrawImage, which copies geometry into the slot's host buffers and records one indexed
 * draw. That file state is valid for one recording at a time, so Prepare must run before each one.
 * Init needs the descriptor set layout from VulkanGuiTextures, and Shutdown also cleans up a
 * partly finished Init.
 */
#include "Devices/Vulkan/VulkanGuiImages.h"

#include "Core/Log.h"
#include "Devices/Vulkan/VulkanBuffer.h"
#include "Devices/Vulkan/VulkanContext.h"
#include "Devices/Vulkan/VulkanGuiTextures.h"
#include "Devices/Vulkan/VulkanShader.h"
#include "Devices/Vulkan/VulkanSwapchain.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace Zelvane::VulkanGuiImages {

namespace {
	// Read through the shader cache: compiling GLSL at start-up costs more than the rest of the GUI.
	constexpr const char* ShaderPath = "Assets/Shaders/GuiImage.glsl";

	// Smallest size of a new buffer: 65536 bytes hold 3276 vertices of 20 bytes, the size of the
	// library's default ImDrawVert.
	constexpr VkDeviceSize InitialBytes = 64 * 1024;

	// Vertices and indices of the image commands of one frame slot.
	struct FrameBuffers
	{
		VulkanHostBuffer Vertices, Indices;
		// Sizes in bytes of the buffers above; 0 until Reserve first creates one.
		VkDeviceSize VertexBytes = 0, IndexBytes = 0;
		// Next free byte in each buffer. Prepare sets both to 0, and DrawImage moves them on only
		// after recording a draw.
		VkDeviceSize VertexCursor = 0, IndexCursor = 0;
	};

	VkPipelineLayout s_Layout = VK_NULL_HANDLE;
	VkPipeline s_Pipeline = VK_NULL_HANDLE;
	// One entry per frame in flight, so that writing this frame's geometry leaves alone what the
	// GPU may still read for another.
	std::array<FrameBuffers, VulkanSwapchain::FramesInFlight> s_Frames;
	// Set by Prepare together with the two handles below, because the library's callback signature
	// passes DrawImage only the list and the command.
	FrameBuffers* s_Current = nullptr;
	VkCommandBuffer s_CommandBuffer = VK_NULL_HANDLE;
	ImDrawData* s_DrawData = nullptr;
	unsigned long long s_DrawCount = 0;

	// Builds s_Layout first, then s_Pipeline. A failure in the second step leaves s_Layout set;
	// Init calls Shutdown to destroy it.
	bool CreatePipeline(VkRenderPass renderPass)
	{
		const VkDevice device = VulkanContext::Get()->GetDevice();
		const VkDescriptorSetLayout setLayout = VulkanGuiTextures::GetLayout();
		// Sixteen bytes for the vertex stage: the scale in x and y, then the translation in x and
		// y, as DrawImage fills them.
		const VkPushConstantRange range{ VK_SHADER_STAGE_VERTEX_BIT, 0, 4 * sizeof(float) };
		VkPipelineLayoutCreateInfo layoutInfo{ VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO };
		layoutInfo.setLayoutCount = 1;
		layoutInfo.pSetLayouts = &setLayout;
		layoutInfo.pushConstantRangeCount = 1;
		layoutInfo.pPushConstantRanges = &range;
		// A null set layout means SetPool has not supplied one; the test comes first so that no
		// layout is created from it.
		if (!setLayout || !VulkanCheck(vkCreatePipelineLayout(device, &layoutInfo, nullptr, &s_Layout), "Creating the GUI image layout"))
			return false;

		// The modules go with the shader once the pipeline is built.
		const Ref<VulkanShader> shader = Ref<VulkanShader>::Create(ShaderPath);
		const std::vector<VkPipelineShaderStageCreateInfo> stages = shader->GetStageCreateInfos();

		const VkVertexInputBindingDescription binding{ 0, sizeof(ImDrawVert), VK_VERTEX_INPUT_RATE_VERTEX };
		// Locations 0 to 2 must match the vertex shader's inputs. The UNORM format turns each
		// packed colour byte into 0 to 1, so 255 arrives as 1.0.
		const VkVertexInputAttributeDescription attributes[] = {
			{ 0, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(ImDrawVert, pos) },
			{ 1, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(ImDrawVert, uv) },
			{ 2, 0, VK_FORMAT_R8G8B8A8_UNORM, offsetof(ImDrawVert, col) },
		};
		VkPipelineVertexInputStateCreateInfo vertexInput{ VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO };
		vertexInput.vertexBindingDescriptionCount = 1;
		vertexInput.pVertexBindingDescriptions = &binding;
		vertexInput.vertexAttributeDescriptionCount = 3;
		vertexInput.pVertexAttributeDescriptions = attributes;
		VkPipelineInputAssemblyStateCreateInfo inputAssembly{ VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO };
		inputAssembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
		// Only the counts are given; the rectangles are dynamic state, which DrawImage must set
		// before it draws.
		VkPipelineViewportStateCreateInfo viewport{ VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO };
		viewport.viewportCount = 1;
		viewport.scissorCount = 1;
		VkPipelineRasterizationStateCreateInfo raster{ VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO };
		raster.polygonMode = VK_POLYGON_MODE_FILL;
		// GUI triangles may wind either way, so neither side is culled.
		raster.cullMode = VK_CULL_MODE_NONE;
		raster.lineWidth = 1.0f;
		VkPipelineMultisampleStateCreateInfo multisample{ VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO };
		multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
		// Left zeroed: no depth test or write, so images layer purely in command order.
		VkPipelineDepthStencilStateCreateInfo depth{ VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO };
		VkPipelineColorBlendAttachmentState blendAttachment{};
		// Straight alpha: a source alpha of 0.25 gives a quarter of the image plus three quarters
		// of what is behind. The alpha channel accumulates coverage instead: 0.5 over 0.5 gives
		// 0.5 + 0.5 * 0.5 = 0.75.
		blendAttachment.blendEnable = VK_TRUE;
		blendAttachment.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
		blendAttachment.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
		blendAttachment.colorBlendOp = VK_BLEND_OP_ADD;
		blendAttachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
		blendAttachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
		blendAttachment.alphaBlendOp = VK_BLEND_OP_ADD;
		blendAttachment.colorWriteMask = 0xF;
		VkPipelineColorBlendStateCreateInfo blend{ VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO };
		blend.attachmentCount = 1;
		blend.pAttachments = &blendAttachment;
		const VkDynamicState dynamicStates[] = { VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR };
		VkPipelineDynamicStateCreateInfo dynamic{ VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO };
		dynamic.dynamicStateCount = 2;
		dynamic.pDynamicStates = dynamicStates;

		VkGraphicsPipelineCreateInfo info{ VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO };
		info.stageCount = static_cast<uint32_t>(stages.size());
		info.pStages = stages.data();
		info.pVertexInputState = &vertexInput;
		info.pInputAssemblyState = &inputAssembly;
		info.pViewportState = &viewport;
		info.pRasterizationState = &raster;
		info.pMultisampleState = &multisample;
		info.pDepthStencilState = &depth;
		info.pColorBlendState = &blend;
		info.pDynamicState = &dynamic;
		info.layout = s_Layout;
		// Subpass stays 0 from the zeroed struct. The pipeline may only be used in a render pass
		// compatible with this one.
		info.renderPass = renderPass;
		// Short-circuits, so a shader that failed to compile or lacks one of its two stages never
		// reaches pipeline creation.
		const bool ok = shader->Compiled && stages.size() == 2
			&& VulkanCheck(vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &s_Pipeline), "Creating the GUI image pipeline");
		if (!ok)
			s_Pipeline = VK_NULL_HANDLE;
		return ok;
	}

	// Room for bytes more at the cursor; a larger buffer replaces a full one (the old one goes
	// through the release queue, since an earlier frame may still read it).
	void* Reserve(VulkanHostBuffer& buffer, VkDeviceSize& capacity, VkDeviceSize cursor, VkDeviceSize bytes, VkBufferUsageFlags usage)
	{
		if (cursor + bytes > capacity)
		{
			// At least doubles, so repeated small requests rarely reallocate. With capacity 65536,
			// cursor 60000 and 8000 bytes wanted, 68000 does not fit and the new size is 131072; a
			// first request of 8000 gets 65536.
			const VkDeviceSize grown = std::max(capacity * 2, std::max(InitialBytes, cursor + bytes));
			VulkanHostBuffer replacement;
			// On failure the old buffer and its capacity stay in place, so the caller can skip
			// this draw and later ones can still fit.
			if (!replacement.Create(grown, usage))
				return nullptr;
			if (buffer.Buffer)
			{
				// Only the bytes before the cursor are in use. Draws already recorded this frame
				// keep reading the old buffer, which is why it is released through the queue and
				// not destroyed here.
				std::memcpy(replacement.Mapped, buffer.Mapped, cursor);
				ReleaseHostBuffers({ buffer });
			}
			buffer = replacement;
			capacity = grown;
		}
		return static_cast<uint8_t*>(buffer.Mapped) + cursor;
	}

	// Draws one image command with its own copy of the vertices it indexes.
	void DrawImage(const ImDrawList* list, const ImDrawCmd* command)
	{
		// Without a pipeline the image is simply left out. An empty command must stop here, since
		// max_element below would return the end of the range and be dereferenced.
		if (!s_Pipeline || !s_Current || command->ElemCount == 0)
			return;
		FrameBuffers& frame = *s_Current;
		const ImDrawIdx* indices = list->IdxBuffer.Data + command->IdxOffset;
		const ImDrawIdx highest = *std::max_element(indices, indices + command->ElemCount);
		// Copies every vertex from VtxOffset up to the highest index, used or not, so the indices
		// work unchanged. A quad with indices 0 to 3 takes 4 vertices; one with indices 400 to 403
		// takes 404.
		const VkDeviceSize vertexBytes = VkDeviceSize(highest + 1) * sizeof(ImDrawVert);
		const VkDeviceSize indexBytes = VkDeviceSize(command->ElemCount) * sizeof(ImDrawIdx);
		// The last vertex to be copied must lie inside the list: with VtxOffset 100 and highest 3,
		// the list needs at least 104 vertices.
		if (command->VtxOffset + highest >= unsigned(list->VtxBuffer.Size))
			return;
		// Offsets stay aligned for both index and vertex reads.
		frame.IndexCursor = (frame.IndexCursor + 3) & ~VkDeviceSize(3);
		void* vertexTarget = Reserve(frame.Vertices, frame.VertexBytes, frame.VertexCursor, vertexBytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
		void* indexTarget = Reserve(frame.Indices, frame.IndexBytes, frame.IndexCursor, indexBytes, VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
		// Returning here or further down leaves the cursors where they are, so the next image
		// overwrites the reserved space.
		if (!vertexTarget || !indexTarget)
			return;
		std::memcpy(vertexTarget, list->VtxBuffer.Data + command->VtxOffset, vertexBytes);
		std::memcpy(indexTarget, indices, indexBytes);

		const ImDrawData& data = *s_DrawData;
		const float width = data.DisplaySize.x * data.FramebufferScale.x, height = data.DisplaySize.y * data.FramebufferScale.y;
		// Clip rectangles are in display coordinates; subtracting DisplayPos and scaling gives
		// framebuffer pixels. With DisplayPos.x 100 and scale 2, a left edge of 150 becomes 100.
		// Clamping to 0 matters because Vulkan forbids negative scissor offsets.
		const float clipX = std::max((command->ClipRect.x - data.DisplayPos.x) * data.FramebufferScale.x, 0.0f);
		const float clipY = std::max((command->ClipRect.y - data.DisplayPos.y) * data.FramebufferScale.y, 0.0f);
		const float clipRight = std::min((command->ClipRect.z - data.DisplayPos.x) * data.FramebufferScale.x, width);
		const float clipBottom = std::min((command->ClipRect.w - data.DisplayPos.y) * data.FramebufferScale.y, height);
		if (clipRight <= clipX || clipBottom <= clipY)
			return;

		const VkCommandBuffer commandBuffer = s_CommandBuffer;
		// A texture id is the descriptor set handle itself; id 0 falls back to the shared null
		// image.
		const VkDescriptorSet set = command->TextureId ? reinterpret_cast<VkDescriptorSet>(command->TextureId) : VulkanGuiTextures::GetNullSet();
		if (!set)
			return;
		vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, s_Pipeline);
		vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, s_Layout, 0, 1, &set, 0, nullptr);
		// Binding at the cursors makes this copy start at vertex 0 and index 0, hence the zero
		// offsets in the draw call.
		vkCmdBindVertexBuffers(commandBuffer, 0, 1, &frame.Vertices.Buffer, &frame.VertexCursor);
		vkCmdBindIndexBuffer(commandBuffer, frame.Indices.Buffer, frame.IndexCursor, sizeof(ImDrawIdx) == 2 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
		const VkViewport viewport{ 0.0f, 0.0f, width, height, 0.0f, 1.0f };
		vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
		const VkRect2D scissor{ { int32_t(clipX), int32_t(clipY) }, { uint32_t(clipRight - clipX), uint32_t(clipBottom - clipY) } };
		vkCmdSetScissor(commandBuffer, 0, 1, &scissor);
		// Maps display coordinates to -1..1. For a width of 1280 at DisplayPos.x 0, the scale is
		// 0.0015625 and the translation -1, so x = 640 lands on 0.
		const float transform[4] = { 2.0f / data.DisplaySize.x, 2.0f / data.DisplaySize.y, -1.0f - data.DisplayPos.x * (2.0f / data.DisplaySize.x),
			-1.0f - data.DisplayPos.y * (2.0f / data.DisplaySize.y) };
		vkCmdPushConstants(commandBuffer, s_Layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(transform), transform);
		vkCmdDrawIndexed(commandBuffer, command->ElemCount, 1, 0, 0, 0);
		// Advanced last, since the bind calls above read the cursors as the start of this draw's
		// data.
		frame.VertexCursor += vertexBytes;
		frame.IndexCursor += indexBytes;
		s_DrawCount++;
	}
}

bool Init(VkRenderPass renderPass)
{
	// Shutdown is safe after a partial build because Vulkan ignores null handles passed to its
	// destroy functions.
	if (CreatePipeline(renderPass))
		return true;
	Shutdown();
	return false;
}

void Shutdown()
{
	VulkanContext* context = VulkanContext::Get();
	if (!context)
		return;
	// The GPU must have finished with the pipeline; the GUI layer waits for idle before calling
	// this.
	vkDestroyPipeline(context->GetDevice(), s_Pipeline, nullptr);
	vkDestroyPipelineLayout(context->GetDevice(), s_Layout, nullptr);
	s_Pipeline = VK_NULL_HANDLE;
	s_Layout = VK_NULL_HANDLE;
	for (FrameBuffers& frame : s_Frames)
	{
		std::vector<VulkanHostBuffer> buffers;
		for (VulkanHostBuffer* buffer : { &frame.Vertices, &frame.Indices })
			if (buffer->Buffer)
				buffers.push_back(*buffer);
		ReleaseHostBuffers(std::move(buffers));
		// Clears capacities and cursors along with the handles, so a later Init starts with
		// Reserve creating new buffers.
		frame = {};
	}
	s_Current = nullptr;
}

// Expects a begun swap chain frame and an open render pass. drawData must stay alive until the
// back end has recorded it, as DrawImage reads it through s_DrawData.
void Prepare(ImDrawData* drawData, VkCommandBuffer commandBuffer, void* fontTexture)
{
	VulkanSwapchain* swapchain = VulkanContext::Get()->GetSwapchain();
	s_Current = &s_Frames[swapchain->GetCurrentFrame()];
	// Restarting at 0 overwrites the slot's previous geometry, so the GPU must be done with that
	// earlier frame.
	s_Current->VertexCursor = s_Current->IndexCursor = 0;
	s_CommandBuffer = commandBuffer;
	s_DrawData = drawData;

	// Each image command becomes a call to DrawImage, followed by the back end's own state again.
	for (int l = 0; l < drawData->CmdListsCount; l++)
	{
		ImVector<ImDrawCmd>& commands = drawData->CmdLists[l]->CmdBuffer;
		// Lists with only font draws and callbacks are left untouched, which spares them the copy.
		const bool hasImages = std::any_of(commands.begin(), commands.end(),
			[&](const ImDrawCmd& command) { return !command.UserCallback && command.TextureId != fontTexture; });
		if (!hasImages)
			continue;
		ImVector<ImDrawCmd> rewritten;
		for (const ImDrawCmd& command : commands)
		{
			if (command.UserCallback || command.TextureId == fontTexture)
			{
				rewritten.push_back(command);
				continue;
			}
			// The copy keeps the clip rectangle, texture and offsets that DrawImage reads. A list
			// of text, image, text becomes text, DrawImage, reset, text; order is kept, so overlap
			// looks the same.
			ImDrawCmd image = command;
			image.UserCallback = DrawImage;
			rewritten.push_back(image);
			ImDrawCmd reset = command;
			// A special library value, not a real function: the back end binds its own pipeline,
			// buffers and viewport again, which the following text draws rely on.
			reset.UserCallback = ImDrawCallback_ResetRenderState;
			reset.ElemCount = 0;
			rewritten.push_back(reset);
		}
		commands.swap(rewritten);
	}
}

unsigned long long GetDrawCount()
{
	// Counts recorded draws only; images skipped by DrawImage's early returns are not included.
	return s_DrawCount;
}

}
