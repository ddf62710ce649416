#pragma once

// Device objects that do nothing, for the benchmarks that time the renderer's own CPU work.

#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"

#include <cstdint>
#include <span>

namespace Zelvane::Bench {

class NullUniformBuffer : public UniformBuffer
{
public:
	void SetData(const void*, uint32_t, uint32_t) override {}
};
class NullStorageBuffer : public StorageBuffer
{
public:
	void SetData(const void*, uint32_t, uint32_t) override {}
	void GetData(void*, uint32_t, uint32_t) override {}
	uint32_t GetSize() const override { return 60; }
};
class NullIndexBuffer : public IndexBuffer
{
public:
	void Bind() const override {}
	void Unbind() const override {}
	uint32_t GetCount() const override { return 36; }
};

// Counts draws and does nothing else.
class NullCommandBuffer : public CommandBuffer
{
public:
	void BeginRenderPass(const Ref<RenderPass>&) override {}
	void EndRenderPass() override {}
	void SetViewport(uint32_t, uint32_t, uint32_t, uint32_t) override {}
	void SetScissor(int, int, uint32_t, uint32_t) override {}
	void ResetScissor() override {}
	void BindPipeline(const Ref<Pipeline>&) override {}
	void BindVertexBuffer(const Ref<VertexBuffer>&) override {}
	void BindIndexBuffer(const Ref<IndexBuffer>&) override {}
	void BindUniformBuffer(const Ref<UniformBuffer>&, uint32_t) override {}
	void BindTexture(const Ref<Texture2D>&, uint32_t, uint32_t) override {}
	void BindFramebufferDepth(const Ref<Framebuffer>&, uint32_t, uint32_t) override {}
	void BindTextureCube(const Ref<TextureCube>&, uint32_t, uint32_t) override {}
	void BindFramebufferColor(const Ref<Framebuffer>&, uint32_t, uint32_t) override {}
	void Bind(std::span<const ResourceBinding>) override {}
	void DrawIndexed(uint32_t, uint32_t, int) override { Draws++; }
	void DrawIndexedInstanced(uint32_t, uint32_t, uint32_t, int) override { Draws++; }
	void DrawIndexedIndirect(const Ref<StorageBuffer>&, uint32_t, uint32_t, uint32_t) override { Draws++; }
	void DrawLines(uint32_t) override {}
	void Draw(uint32_t) override {}
	void BindComputePipeline(const Ref<ComputePipeline>&) override {}
	void BindStorageBuffer(const Ref<StorageBuffer>&, uint32_t) override {}
	void BindFramebufferDepthCompute(const Ref<Framebuffer>&, uint32_t) override {}
	void BindTextureCubeCompute(const Ref<TextureCube>&, uint32_t) override {}
	void Dispatch(uint32_t, uint32_t, uint32_t) override {}
	void ComputeBarrier() override {}

	uint32_t Draws = 0;
};

}
