#pragma once

#include "Renderer/Pipeline.h"

namespace Zelvane {

// Owns the vertex array that describes the layout; the command buffer attaches the buffers.
class GLPipeline : public Pipeline
{
public:
	explicit GLPipeline(const PipelineSpecification& specification);
	~GLPipeline() override;

	void Bind() override;
	const PipelineSpecification& GetSpecification() const override { return m_Specification; }

	uint32_t GetVertexArray() const { return m_VertexArray; }

private:
	void DescribeLayout();

	PipelineSpecification m_Specification;
	uint32_t m_VertexArray = 0;
};

}
