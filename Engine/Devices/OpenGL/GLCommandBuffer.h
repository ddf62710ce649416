#pragma once

#include "Renderer/CommandBuffer.h"

namespace Zelvane {

// OpenGL records nothing: every call runs at once against the state the previous calls left.
class GLCommandBuffer : public CommandBuffer
{
public:
	~GLCommandBuffer() override;

#define ZV_COMMAND_BUFFER_OPERATION(Name, Parameters, Arguments) void Name Parameters override;
#include "Renderer/CommandBufferOperations.inc"
#undef ZV_COMMAND_BUFFER_OPERATION

private:
	void ClearTarget(const RenderPassSpecification& specification);
	uint32_t DrawMode() const;

	Ref<Pipeline> m_Pipeline;
	Ref<ComputePipeline> m_ComputePipeline;
	Ref<RenderPass> m_RenderPass;
	Ref<VertexBuffer> m_VertexBuffer;
	Ref<IndexBuffer> m_IndexBuffer;
	uint32_t m_IndexCount = 0;
};

}
