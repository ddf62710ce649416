#pragma once

#include "Renderer/RenderPass.h"

namespace Zelvane {

// All the work happens in the command buffer.
class GLRenderPass : public RenderPass
{
public:
	explicit GLRenderPass(const RenderPassSpecification& specification) : m_Specification(specification) {}
	const RenderPassSpecification& GetSpecification() const override { return m_Specification; }

private:
	RenderPassSpecification m_Specification;
};

}
