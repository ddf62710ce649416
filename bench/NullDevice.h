/*
 * Lets the 3D renderer run without a graphics device, so that a benchmark times the work done on
 * the CPU before the device would take over. InstallNullRenderer3D puts the objects into the
 * renderer's shared data and has to run before the measured frames. From then on buffer writes are
 * discarded and recorded commands vanish, except that indexed draws raise a counter. The caller
 * keeps its own reference to the command buffer to read that counter.
 */
#pragma once

// Device objects that do nothing, for the benchmarks that time the renderer's own CPU work.

#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"
#include "support/FakeDevice.h"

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
	// Leaves the destination as it was, so a caller must not expect data written earlier to come
	// back.
	void GetData(void*, uint32_t, uint32_t) override {}
	// A constant, unrelated to anything passed to SetData.
	uint32_t GetSize() const override { return 60; }
};
class NullIndexBuffer : public IndexBuffer
{
public:
	void Bind() const override {}
	void Unbind() const override {}
	// A constant too; no index data stands behind it.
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
	// One call is one draw. The instanced and indirect forms below also add 1, however many
	// instances or commands they cover.
	void DrawIndexed(uint32_t, uint32_t, int) override { Draws++; }
	void DrawIndexedInstanced(uint32_t, uint32_t, uint32_t, int) override { Draws++; }
	void DrawIndexedIndirect(const Ref<StorageBuffer>&, uint32_t, uint32_t, uint32_t) override { Draws++; }
	// Unindexed draws, here and in Draw, do not raise the counter.
	void DrawLines(uint32_t) override {}
	void Draw(uint32_t) override {}
	void BindComputePipeline(const Ref<ComputePipeline>&) override {}
	void BindStorageBuffer(const Ref<StorageBuffer>&, uint32_t) override {}
	void BindFramebufferDepthCompute(const Ref<Framebuffer>&, uint32_t) override {}
	void BindTextureCubeCompute(const Ref<TextureCube>&, uint32_t) override {}
	void Dispatch(uint32_t, uint32_t, uint32_t) override {}
	void ComputeBarrier() override {}

	// Nothing here resets it, so the draws of one frame are the difference between two readings.
	uint32_t Draws = 0;
};

// Points the 3D renderer at null device objects recording into commands, with rings of `batches`
// object, instance and indirect buffers, so that the measured frames only reuse them.
inline void InstallNullRenderer3D(const Ref<CommandBuffer>& commands, uint32_t batches)
{
	// A reference to the renderer's own data: what is set here stays in place after the function
	// returns.
	Renderer3DData& data = Renderer3D::GetData();
	data.MainCommandBuffer = commands;
	data.WhiteTexture = Ref<Testing::FakeTexture2D>::Create("White");
	data.BlackTexture = Ref<Testing::FakeTexture2D>::Create("Black");
	data.FlatNormalTexture = Ref<Testing::FakeTexture2D>::Create("FlatNormal");
	// The lists are appended to, not replaced, so this expects them empty; a second call would
	// leave the earlier buffers in front.
	data.CameraUniformBuffers.push_back(Ref<NullUniformBuffer>::Create());
	data.LightUniformBuffers.push_back(Ref<NullUniformBuffer>::Create());
	// The same object as the first in the list, not a further buffer.
	data.LightUniformBuffer = data.LightUniformBuffers.front();
	// batches = 4 adds four buffers to each of the three rings, and 0 adds none.
	for (uint32_t i = 0; i < batches; i++)
	{
		data.ObjectUniformBuffers.Buffers.push_back(Ref<NullUniformBuffer>::Create());
		data.InstanceUniformBuffers.Buffers.push_back(Ref<NullUniformBuffer>::Create());
		data.IndirectArgsBuffers.Buffers.push_back(Ref<NullStorageBuffer>::Create());
	}
}

}
