#pragma once

#include "Renderer/CommandBuffer.h"

namespace Zelvane {

// OpenGL records nothing: every call runs at once against the state the previous calls left.
class GLCommandBuffer : public CommandBuffer
{
public:
	~GLCommandBuffer() override;

	void BeginRenderPass(const Ref<RenderPass>& renderPass) override;
	void EndRenderPass() override;
	void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
	void SetScissor(int x, int y, uint32_t width, uint32_t height) override;
	void ResetScissor() override;
	void BindPipeline(const Ref<Pipeline>& pipeline) override;
	void BindVertexBuffer(const Ref<VertexBuffer>& buffer) override;
	void BindIndexBuffer(const Ref<IndexBuffer>& buffer) override;
	void BindUniformBuffer(const Ref<UniformBuffer>& buffer, uint32_t binding) override;
	void BindTexture(const Ref<Texture2D>& texture, uint32_t binding, uint32_t arrayIndex = 0) override;
	void BindFramebufferDepth(const Ref<Framebuffer>& framebuffer, uint32_t binding, uint32_t arrayIndex = 0) override;
	void BindTextureCube(const Ref<TextureCube>& cube, uint32_t binding, uint32_t arrayIndex = 0) override;
	void BindFramebufferColor(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex, uint32_t binding) override;
	void DrawIndexed(uint32_t indexCount = 0, uint32_t firstIndex = 0, int vertexOffset = 0) override;
	void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex = 0, int vertexOffset = 0) override;
	void DrawIndexedIndirect(const Ref<StorageBuffer>& args, uint32_t offset, uint32_t drawCount, uint32_t stride) override;
	void DrawLines(uint32_t vertexCount) override;
	void Draw(uint32_t vertexCount) override;
	void BindComputePipeline(const Ref<ComputePipeline>& pipeline) override;
	void BindStorageBuffer(const Ref<StorageBuffer>& buffer, uint32_t binding) override;
	void BindFramebufferDepthCompute(const Ref<Framebuffer>& framebuffer, uint32_t binding) override;
	void BindTextureCubeCompute(const Ref<TextureCube>& cube, uint32_t binding) override;
	void Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) override;
	void ComputeBarrier() override;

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
