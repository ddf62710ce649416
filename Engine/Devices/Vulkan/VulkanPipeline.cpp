/*
 * Turns an engine pipeline description and a reflected shader into Vulkan pipelines, along with
 * the layouts they bind through. Both pipeline classes get their layouts from CreateSetLayouts on
 * the constructing thread and give their handles back through ReleasePipeline. A graphics pipeline
 * then fills a heap-held PendingBuild and submits it to the context's workers; a caller that needs
 * the handle early blocks in Wait until Run has published it. A compute pipeline is created
 * directly in its constructor. A failed step leaves null handles behind, which callers must be
 * ready for.
 */
#include "Devices/Vulkan/VulkanPipeline.h"

#include "Core/Log.h"
#include "Core/WorkerPool.h"
#include "Devices/Vulkan/VulkanContext.h"
#include "Devices/Vulkan/VulkanFormats.h"
#include "Devices/Vulkan/VulkanShader.h"
#include "Devices/Vulkan/VulkanSwapchain.h"
#include "Renderer/Renderer.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace Zelvane {

namespace {
	// Tests the engine's bits one by one, so a resource used by the vertex and fragment stages
	// gets both Vulkan bits (0x1 | 0x10 = 0x11). Other bits are dropped, and a mask without known
	// bits gives 0.
	VkShaderStageFlags StageFlags(uint32_t stages)
	{
		VkShaderStageFlags flags = 0;
		if (stages & ShaderStage::Vertex)
			flags |= VK_SHADER_STAGE_VERTEX_BIT;
		if (stages & ShaderStage::Fragment)
			flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
		if (stages & ShaderStage::Compute)
			flags |= VK_SHADER_STAGE_COMPUTE_BIT;
		return flags;
	}

	// A value without a case of its own is drawn as a triangle list.
	VkPrimitiveTopology Topology(PrimitiveTopology topology)
	{
		switch (topology)
		{
			case PrimitiveTopology::Lines: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
			case PrimitiveTopology::Points: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
			case PrimitiveTopology::TriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
			case PrimitiveTopology::LineStrip: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
			default: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
		}
	}

	VkCompareOp CompareOp(DepthCompareOp op)
	{
		// The number is passed on unchanged, so DepthCompareOp has to keep Vulkan's order, from 0
		// (NEVER) to 7 (ALWAYS). A 3, for example, becomes VK_COMPARE_OP_LESS_OR_EQUAL, while
		// anything above 7 falls back to LESS.
		const uint32_t value = static_cast<uint32_t>(op);
		return value <= 7 ? static_cast<VkCompareOp>(value) : VK_COMPARE_OP_LESS;
	}

	// Set 0 holds every resource of the shader; the reflection's set numbers are not used.
	bool CreateSetLayouts(const Ref<Shader>& shader, VkDescriptorSetLayout& setLayout, VkPipelineLayout& layout)
	{
		// A null shader counts as one without resources: it still gets a set layout with no
		// bindings and a pipeline layout on top of it.
		static const ShaderReflection empty;
		const ShaderReflection& reflection = shader ? shader->GetReflection() : empty;
		// The three resource kinds share one set, so their binding numbers must not collide across
		// the lists.
		std::vector<VkDescriptorSetLayoutBinding> bindings;
		for (const ShaderUniformBuffer& buffer : reflection.UniformBuffers)
			bindings.push_back({ buffer.Binding, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, StageFlags(buffer.Stages), nullptr });
		for (const ShaderSampledImage& image : reflection.SampledImages)
			bindings.push_back({ image.Binding, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, image.ArrayCount, StageFlags(image.Stages), nullptr });
		for (const ShaderStorageBuffer& buffer : reflection.StorageBuffers)
			bindings.push_back({ buffer.Binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, StageFlags(buffer.Stages), nullptr });

		const VkDevice device = VulkanContext::Get()->GetDevice();
		VkDescriptorSetLayoutCreateInfo setInfo{ VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO };
		setInfo.bindingCount = static_cast<uint32_t>(bindings.size());
		setInfo.pBindings = bindings.data();
		if (!VulkanCheck(vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &setLayout), "Creating a descriptor set layout"))
		{
			// A handle is not reliable after a failed create call, so it is put back to null. The
			// destructors pass these handles to vkDestroy calls, which ignore null.
			setLayout = VK_NULL_HANDLE;
			return false;
		}

		std::vector<VkPushConstantRange> ranges;
		for (const ShaderPushConstantRange& range : reflection.PushConstants)
			ranges.push_back({ StageFlags(range.Stages), range.Offset, range.Size });
		VkPipelineLayoutCreateInfo layoutInfo{ VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO };
		layoutInfo.setLayoutCount = 1;
		layoutInfo.pSetLayouts = &setLayout;
		layoutInfo.pushConstantRangeCount = static_cast<uint32_t>(ranges.size());
		layoutInfo.pPushConstantRanges = ranges.data();
		if (!VulkanCheck(vkCreatePipelineLayout(device, &layoutInfo, nullptr, &layout), "Creating a pipeline layout"))
		{
			// The set layout made above stays as it is: it is already in the caller's member, and
			// the caller's destructor releases it.
			layout = VK_NULL_HANDLE;
			return false;
		}
		return true;
	}

	void ReleasePipeline(VkPipeline pipeline, VkPipelineLayout layout, VkDescriptorSetLayout setLayout)
	{
		VulkanContext* context = VulkanContext::Get();
		// Without a context there is no device to destroy the handles on.
		if (!context)
			return;
		// Submitted frames may still use the pipeline, so its destruction is queued with the
		// renderer instead of being done here. The lambda copies the device and the handles,
		// because the pipeline object may be gone when it runs.
		Renderer::SubmitResourceFree([device = context->GetDevice(), pipeline, layout, setLayout] {
			vkDestroyPipeline(device, pipeline, nullptr);
			vkDestroyPipelineLayout(device, layout, nullptr);
			vkDestroyDescriptorSetLayout(device, setLayout, nullptr);
		});
	}
}

// The format fixes both the number and the size of the components: Float3 is three 32-bit floats,
// 12 bytes. A Bool is fetched as one 32-bit signed integer, so the vertex data must give it four
// bytes. The UNDEFINED result makes StartBuild give up on the pipeline.
VkFormat VertexAttributeFormat(VertexAttributeType type)
{
	switch (type)
	{
		case VertexAttributeType::Float: return VK_FORMAT_R32_SFLOAT;
		case VertexAttributeType::Float2: return VK_FORMAT_R32G32_SFLOAT;
		case VertexAttributeType::Float3: return VK_FORMAT_R32G32B32_SFLOAT;
		case VertexAttributeType::Float4: return VK_FORMAT_R32G32B32A32_SFLOAT;
		case VertexAttributeType::Int:
		case VertexAttributeType::Bool: return VK_FORMAT_R32_SINT;
		case VertexAttributeType::Int2: return VK_FORMAT_R32G32_SINT;
		case VertexAttributeType::Int3: return VK_FORMAT_R32G32B32_SINT;
		case VertexAttributeType::Int4: return VK_FORMAT_R32G32B32A32_SINT;
		default: return VK_FORMAT_UNDEFINED;
	}
}

VkPipelineColorBlendAttachmentState BlendAttachmentState(BlendMode mode, VkFormat format)
{
	VkPipelineColorBlendAttachmentState state{};
	state.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
	state.colorBlendOp = VK_BLEND_OP_ADD;
	state.alphaBlendOp = VK_BLEND_OP_ADD;
	const auto set = [&](VkBlendFactor colorSource, VkBlendFactor colorDestination, VkBlendFactor alphaSource, VkBlendFactor alphaDestination) {
		state.srcColorBlendFactor = colorSource;
		state.dstColorBlendFactor = colorDestination;
		state.srcAlphaBlendFactor = alphaSource;
		state.dstAlphaBlendFactor = alphaDestination;
	};
	switch (mode)
	{
		case BlendMode::Alpha: set(VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO); break;
		case BlendMode::AdditiveAlpha: set(VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO); break;
		case BlendMode::Additive: set(VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE); break;
		// The source adds nothing itself and only darkens the target: a source of 0.8 over 0.4
		// leaves 0.4 * (1 - 0.8) = 0.08.
		case BlendMode::ZeroOneMinusSrcColor:
			set(VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
			break;
		// Returning here skips the enable below. blendEnable keeps the VK_FALSE of the zeroed
		// state, so the source overwrites the target and the factors have no effect.
		default: set(VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO); return state;
	}
	// Integer attachments cannot blend.
	state.blendEnable = IsIntegerFormat(format) ? VK_FALSE : VK_TRUE;
	return state;
}

// Everything vkCreateGraphicsPipelines reads, owned here so that it outlives the constructor; the
// create infos point into the same object, which therefore never moves.
struct VulkanPipeline::PendingBuild
{
	VkDevice Device = VK_NULL_HANDLE;
	std::vector<VkPipelineShaderStageCreateInfo> Stages;
	VkVertexInputBindingDescription Binding{};
	std::vector<VkVertexInputAttributeDescription> Attributes;
	VkPipelineVertexInputStateCreateInfo VertexInput{ VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO };
	VkPipelineInputAssemblyStateCreateInfo InputAssembly{ VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO };
	VkPipelineViewportStateCreateInfo Viewport{ VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO };
	VkPipelineRasterizationStateCreateInfo Raster{ VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO };
	VkPipelineMultisampleStateCreateInfo Multisample{ VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO };
	VkPipelineDepthStencilStateCreateInfo Depth{ VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO };
	std::vector<VkFormat> ColorFormats;
	std::vector<VkPipelineColorBlendAttachmentState> Blends;
	VkPipelineColorBlendStateCreateInfo Blend{ VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO };
	VkDynamicState DynamicStates[2] = { VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR };
	VkPipelineDynamicStateCreateInfo Dynamic{ VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO };
	VkPipelineRenderingCreateInfo Rendering{ VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO };
	VkGraphicsPipelineCreateInfo Info{ VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO };

	// Set once by the worker; Pipeline is read only after Finished.
	std::atomic<bool> Finished = false;
	VkPipeline Pipeline = VK_NULL_HANDLE;
	std::mutex Lock;
	std::condition_variable Ended;

	// On a worker.
	void Run()
	{
		// The slow driver call writes to a local and runs outside the lock; the lock is held just
		// for publishing the result.
		VkPipeline pipeline = VK_NULL_HANDLE;
		if (!VulkanCheck(vkCreateGraphicsPipelines(Device, VK_NULL_HANDLE, 1, &Info, nullptr, &pipeline), "Creating a graphics pipeline"))
			pipeline = VK_NULL_HANDLE;
		{
			// Setting the flag under the lock closes the gap between a waiter's test and its
			// sleep. Without it the notification could fall into that gap and Wait would sleep on.
			// A failed build also sets the flag, so waiters wake up and get null.
			std::scoped_lock lock(Lock);
			Pipeline = pipeline;
			Finished.store(true, std::memory_order_release);
		}
		Ended.notify_all();
	}

	// Once the build has finished, no lock is taken: the acquire load pairs with the release store
	// in Run, which makes the write to Pipeline visible here.
	VkPipeline Wait()
	{
		if (!Finished.load(std::memory_order_acquire))
		{
			std::unique_lock lock(Lock);
			// Relaxed is enough inside the predicate, since the mutex already orders it with Run.
			// The predicate also covers spurious wake-ups and a build that finished before the
			// lock was taken.
			Ended.wait(lock, [this] { return Finished.load(std::memory_order_relaxed); });
		}
		return Pipeline;
	}
};

VulkanPipeline::VulkanPipeline(const PipelineSpecification& specification) : m_Specification(specification)
{
	// The build needs the finished pipeline layout. When a layout fails, m_Build stays null and
	// GetVulkanPipeline returns null without waiting.
	if (CreateLayouts())
		StartBuild();
}

VulkanPipeline::~VulkanPipeline()
{
	// Fetching the handle waits for the worker, and that has to come first: the worker still reads
	// the layout and the shader modules, which must outlive the build.
	ReleasePipeline(GetVulkanPipeline(), m_Layout, m_SetLayout);
}

VkPipeline VulkanPipeline::GetVulkanPipeline() const
{
	return m_Build ? m_Build->Wait() : VK_NULL_HANDLE;
}

bool VulkanPipeline::CreateLayouts()
{
	return CreateSetLayouts(m_Specification.Shader, m_SetLayout, m_Layout);
}

void VulkanPipeline::StartBuild()
{
	const auto* shader = dynamic_cast<const VulkanShader*>(m_Specification.Shader.Raw());
	const std::string name = m_Specification.DebugName.empty() ? std::string("pipeline") : m_Specification.DebugName;
	// Compiled is tested as well as the module list, because a shader that failed on a later stage
	// still holds the modules of the earlier ones.
	if (!shader || !shader->Compiled || shader->GetStageModules().empty())
	{
		ZV_CORE_ERROR("[Vulkan] Pipeline '{0}' has no compiled shader; it draws nothing", name);
		return;
	}

	auto build = std::make_shared<PendingBuild>();
	// A shader never replaces its modules, and m_Specification holds the shader until the
	// destructor has waited for the build.
	build->Stages = shader->GetStageCreateInfos();

	const VertexLayout& layout = m_Specification.Layout;
	build->Binding = { 0, layout.Stride, VK_VERTEX_INPUT_RATE_VERTEX };
	for (size_t i = 0; i < layout.Attributes.size(); i++)
	{
		const VertexAttribute& attribute = layout.Attributes[i];
		const VkFormat format = VertexAttributeFormat(attribute.Type);
		if (format == VK_FORMAT_UNDEFINED)
		{
			ZV_CORE_ERROR("[Vulkan] Pipeline '{0}': vertex attribute '{1}' has a type with no Vulkan format (matrices must be split into vectors)",
				name, attribute.Name);
			return;
		}
		// The shader location is the attribute's index in the layout, so the third attribute is
		// location 2 whatever its type. The order of the layout therefore has to match the
		// locations in the shader.
		build->Attributes.push_back({ static_cast<uint32_t>(i), 0, format, attribute.Offset });
	}
	// Without attributes both counts stay 0 and the pipeline reads no vertex buffer.
	if (!build->Attributes.empty())
	{
		build->VertexInput.vertexBindingDescriptionCount = 1;
		build->VertexInput.pVertexBindingDescriptions = &build->Binding;
		build->VertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(build->Attributes.size());
		build->VertexInput.pVertexAttributeDescriptions = build->Attributes.data();
	}

	build->InputAssembly.topology = Topology(m_Specification.Topology);
	// Just the counts are fixed here. The rectangles themselves are dynamic state and must be set
	// on the command buffer before a draw.
	build->Viewport.viewportCount = 1;
	build->Viewport.scissorCount = 1;

	VulkanContext& context = *VulkanContext::Get();
	// Vulkan accepts no width but 1.0 unless the wide lines feature is on. The member keeps the
	// width really used, so a requested 3.0 reads back as 1.0 on such a device.
	m_LineWidth = context.SupportsWideLines() ? m_Specification.LineWidth : 1.0f;
	VkPipelineRasterizationStateCreateInfo& raster = build->Raster;
	raster.polygonMode = VK_POLYGON_MODE_FILL;
	raster.cullMode = m_Specification.Cull == CullMode::Front ? VK_CULL_MODE_FRONT_BIT
		: m_Specification.Cull == CullMode::Back ? VK_CULL_MODE_BACK_BIT : VK_CULL_MODE_NONE;
	raster.frontFace = m_Specification.FrontFace == FrontFace::Clockwise ? VK_FRONT_FACE_CLOCKWISE : VK_FRONT_FACE_COUNTER_CLOCKWISE;
	raster.lineWidth = m_LineWidth;

	build->Multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

	build->Depth.depthTestEnable = m_Specification.DepthTest;
	build->Depth.depthWriteEnable = m_Specification.DepthWrite;
	build->Depth.depthCompareOp = CompareOp(m_Specification.DepthCompare);

	// The swapchain's format is read here: the swapchain may be recreated while the build runs.
	std::vector<VkFormat>& colorFormats = build->ColorFormats;
	// A depth-only pipeline ends with no colour attachments. For the others an empty format list
	// means drawing to the swapchain, whose format is then the single entry.
	if (!m_Specification.DepthOnly)
	{
		for (FramebufferTextureFormat format : m_Specification.ColorFormats)
			colorFormats.push_back(PipelineColorFormat(format));
		if (colorFormats.empty() && context.GetSwapchain())
			colorFormats.push_back(context.GetSwapchain()->GetSurfaceFormat());
	}
	for (size_t i = 0; i < colorFormats.size(); i++)
	{
		// Attachments beyond the end of AttachmentBlends use the common Blend: with two entries
		// and three formats, the third attachment takes m_Specification.Blend.
		const BlendMode mode = i < m_Specification.AttachmentBlends.size() ? m_Specification.AttachmentBlends[i] : m_Specification.Blend;
		build->Blends.push_back(BlendAttachmentState(mode, colorFormats[i]));
	}
	// The pointer is taken after the last push_back, since growing the vector later could move its
	// storage. The count equals the colour attachment count given to Rendering below, because the
	// loop adds one state per format.
	build->Blend.attachmentCount = static_cast<uint32_t>(build->Blends.size());
	build->Blend.pAttachments = build->Blends.data();

	build->Dynamic.dynamicStateCount = 2;
	build->Dynamic.pDynamicStates = build->DynamicStates;

	build->Rendering.colorAttachmentCount = static_cast<uint32_t>(colorFormats.size());
	build->Rendering.pColorAttachmentFormats = colorFormats.data();
	build->Rendering.depthAttachmentFormat = PipelineDepthFormat(m_Specification.DepthFormat);

	VkGraphicsPipelineCreateInfo& info = build->Info;
	// The chained formats stand in for a render pass: info.renderPass stays null, and the pipeline
	// must be used in a rendering scope with matching formats.
	info.pNext = &build->Rendering;
	info.stageCount = static_cast<uint32_t>(build->Stages.size());
	info.pStages = build->Stages.data();
	info.pVertexInputState = &build->VertexInput;
	info.pInputAssemblyState = &build->InputAssembly;
	info.pViewportState = &build->Viewport;
	info.pRasterizationState = &build->Raster;
	info.pMultisampleState = &build->Multisample;
	info.pDepthStencilState = &build->Depth;
	info.pColorBlendState = &build->Blend;
	info.pDynamicState = &build->Dynamic;
	info.layout = m_Layout;
	build->Device = context.GetDevice();

	// The member has to be set before the submission, because the capture below moves the local
	// pointer away and would leave null to store.
	m_Build = build;
	context.GetPipelineWorkers().Submit([build = std::move(build)] { build->Run(); });
}

// Unlike the graphics pipeline, this one is created on the calling thread, so its handle is final
// when the constructor returns.
VulkanComputePipeline::VulkanComputePipeline(Ref<Zelvane::Shader> shader) : ComputePipeline(std::move(shader))
{
	const auto* vulkanShader = dynamic_cast<const VulkanShader*>(GetShader().Raw());
	// Points into the shader's own module list, so the shader must stay alive while the pointer is
	// used; a null means that no compute stage was found.
	const VulkanShader::StageModule* compute = nullptr;
	if (vulkanShader && vulkanShader->Compiled)
		for (const VulkanShader::StageModule& module : vulkanShader->GetStageModules())
			if (module.Stage == VK_SHADER_STAGE_COMPUTE_BIT)
				compute = &module;
	if (!compute)
	{
		ZV_CORE_ERROR("[Vulkan] A compute pipeline needs a compiled shader with a compute stage");
		return;
	}
	// On failure the constructor stops with m_Pipeline null; a set layout that was already made
	// stays in its member for the destructor.
	if (!CreateSetLayouts(GetShader(), m_SetLayout, m_Layout))
		return;

	VkComputePipelineCreateInfo info{ VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO };
	info.stage = { VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO };
	info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
	info.stage.module = compute->Module;
	info.stage.pName = "main";
	info.layout = m_Layout;
	if (!VulkanCheck(vkCreateComputePipelines(VulkanContext::Get()->GetDevice(), VK_NULL_HANDLE, 1, &info, nullptr, &m_Pipeline),
			"Creating a compute pipeline"))
		m_Pipeline = VK_NULL_HANDLE;
}

VulkanComputePipeline::~VulkanComputePipeline()
{
	ReleasePipeline(m_Pipeline, m_Layout, m_SetLayout);
}

}
