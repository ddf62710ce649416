#pragma once

#include "Renderer/RenderPass.h"

namespace Zelvane {

// Dynamic rendering needs no render pass object: the pass keeps only its RenderPassSpecification.
class VulkanRenderPass : public RenderPass
{
public:
	explicit VulkanRenderPass(const RenderPassSpecification& specification) : m_Specification(specification) {}
	const RenderPassSpecification& GetSpecification() const override { return m_Specification; }

private:
	RenderPassSpecification m_Specification;
};

}
