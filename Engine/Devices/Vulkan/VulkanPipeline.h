#pragma once

#include "Renderer/Pipeline.h"

#include <vulkan/vulkan.h>

#include <memory>

namespace Zelvane {

// What one blend mode sets on a colour attachment.
VkPipelineColorBlendAttachmentState BlendAttachmentState(BlendMode mode, VkFormat format);
// UNDEFINED for the types without a vertex format (None, Mat3, Mat4).
VkFormat VertexAttributeFormat(VertexAttributeType type);

// A graphics pipeline for dynamic rendering with set 0 laid out from the shader's reflection.
// The layouts are made on the constructing thread; the pipeline itself is built on the context's
// pipeline workers. It stays null when the shader did not compile or a step failed.
class VulkanPipeline : public Pipeline
{
public:
	explicit VulkanPipeline(const PipelineSpecification& specification);
	~VulkanPipeline() override;

	void Bind() override {}
	const PipelineSpecification& GetSpecification() const override { return m_Specification; }

	// Waits for the build when it has not ended yet.
	VkPipeline GetVulkanPipeline() const;
	VkPipelineLayout GetPipelineLayout() const { return m_Layout; }
	VkDescriptorSetLayout GetDescriptorSetLayout() const { return m_SetLayout; }
	// The line width the pipeline was built with.
	float GetLineWidth() const { return m_LineWidth; }

private:
	struct PendingBuild;

	bool CreateLayouts();
	void StartBuild();

	PipelineSpecification m_Specification;
	// Shared with the worker, which may still hold it for a moment after the build ended.
	std::shared_ptr<PendingBuild> m_Build;
	VkPipelineLayout m_Layout = VK_NULL_HANDLE;
	VkDescriptorSetLayout m_SetLayout = VK_NULL_HANDLE;
	float m_LineWidth = 1.0f;
};

// A compute pipeline on the shader's compute stage, with set 0 laid out like a graphics one.
class VulkanComputePipeline : public ComputePipeline
{
public:
	explicit VulkanComputePipeline(Ref<Zelvane::Shader> shader);
	~VulkanComputePipeline() override;

	VkPipeline GetVulkanPipeline() const { return m_Pipeline; }
	VkPipelineLayout GetPipelineLayout() const { return m_Layout; }
	VkDescriptorSetLayout GetDescriptorSetLayout() const { return m_SetLayout; }

private:
	VkPipeline m_Pipeline = VK_NULL_HANDLE;
	VkPipelineLayout m_Layout = VK_NULL_HANDLE;
	VkDescriptorSetLayout m_SetLayout = VK_NULL_HANDLE;
};

}
