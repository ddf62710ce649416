#pragma once

#include "Renderer/RenderPass.h"

namespace Zelvane {

// The command buffer clears and transitions the target itself; the pass keeps only its specification.
class D3D12RenderPass : public RenderPass
{
public:
	explicit D3D12RenderPass(const RenderPassSpecification& specification) : m_Specification(specification) {}
	const RenderPassSpecification& GetSpecification() const override { return m_Specification; }

private:
	RenderPassSpecification m_Specification;
};

}
