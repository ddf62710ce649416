#pragma once

#include "Renderer/CommandBuffer.h"

#include <string>
#include <vector>

namespace Zelvane::Testing {

// Writes one line per call ("BindPipeline Tonemap", "BindTexture 4 black") and hands the call on
// to Inner when one is set, so the same test can check both the calls and the pixels.
class RecordingCommandBuffer : public CommandBuffer
{
public:
	Ref<CommandBuffer> Inner;
	Ref<Texture2D> Black; // named "black" in the record
	std::vector<std::string> Calls;

	void BeginRenderPass(const Ref<RenderPass>& renderPass) override
	{
		const auto& target = renderPass->GetSpecification().TargetFramebuffer;
		Calls.push_back("BeginRenderPass " + renderPass->GetSpecification().DebugName + " " + Size(target));
		if (Inner) Inner->BeginRenderPass(renderPass);
	}
	void EndRenderPass() override { Calls.push_back("EndRenderPass"); if (Inner) Inner->EndRenderPass(); }
	void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override { if (Inner) Inner->SetViewport(x, y, width, height); }
	void SetScissor(int x, int y, uint32_t width, uint32_t height) override { if (Inner) Inner->SetScissor(x, y, width, height); }
	void ResetScissor() override { if (Inner) Inner->ResetScissor(); }
	void BindPipeline(const Ref<Pipeline>& pipeline) override
	{
		Calls.push_back("BindPipeline " + (pipeline ? pipeline->GetSpecification().DebugName : std::string("null")));
		if (Inner) Inner->BindPipeline(pipeline);
	}
	void BindVertexBuffer(const Ref<VertexBuffer>& buffer) override { if (Inner) Inner->BindVertexBuffer(buffer); }
	void BindIndexBuffer(const Ref<IndexBuffer>& buffer) override { if (Inner) Inner->BindIndexBuffer(buffer); }
	void BindUniformBuffer(const Ref<UniformBuffer>& buffer, uint32_t binding) override
	{
		Calls.push_back("BindUniformBuffer " + std::to_string(binding));
		if (Inner) Inner->BindUniformBuffer(buffer, binding);
	}
	void BindTexture(const Ref<Texture2D>& texture, uint32_t binding, uint32_t arrayIndex) override
	{
		Calls.push_back("BindTexture " + std::to_string(binding) + (texture && texture == Black ? " black" : ""));
		if (Inner) Inner->BindTexture(texture, binding, arrayIndex);
	}
	void BindFramebufferDepth(const Ref<Framebuffer>& framebuffer, uint32_t binding, uint32_t arrayIndex) override
	{
		Calls.push_back("BindFramebufferDepth " + std::to_string(binding) + " " + Size(framebuffer));
		if (Inner) Inner->BindFramebufferDepth(framebuffer, binding, arrayIndex);
	}
	void BindTextureCube(const Ref<TextureCube>& cube, uint32_t binding, uint32_t arrayIndex) override { if (Inner) Inner->BindTextureCube(cube, binding, arrayIndex); }
	void BindFramebufferColor(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex, uint32_t binding) override
	{
		Calls.push_back("BindFramebufferColor " + std::to_string(binding) + " " + Size(framebuffer) + "#" + std::to_string(attachmentIndex));
		if (Inner) Inner->BindFramebufferColor(framebuffer, attachmentIndex, binding);
	}
	void DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int vertexOffset) override
	{
		Calls.push_back("DrawIndexed " + std::to_string(indexCount));
		if (Inner) Inner->DrawIndexed(indexCount, firstIndex, vertexOffset);
	}
	void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, int vertexOffset) override
	{
		Calls.push_back("DrawIndexedInstanced");
		if (Inner) Inner->DrawIndexedInstanced(indexCount, instanceCount, firstIndex, vertexOffset);
	}
	void DrawIndexedIndirect(const Ref<StorageBuffer>& args, uint32_t offset, uint32_t drawCount, uint32_t stride) override
	{
		Calls.push_back("DrawIndexedIndirect");
		if (Inner) Inner->DrawIndexedIndirect(args, offset, drawCount, stride);
	}
	void DrawLines(uint32_t vertexCount) override { Calls.push_back("DrawLines " + std::to_string(vertexCount)); if (Inner) Inner->DrawLines(vertexCount); }
	void Draw(uint32_t vertexCount) override { Calls.push_back("Draw " + std::to_string(vertexCount)); if (Inner) Inner->Draw(vertexCount); }
	void BindComputePipeline(const Ref<ComputePipeline>& pipeline) override { if (Inner) Inner->BindComputePipeline(pipeline); }
	void BindStorageBuffer(const Ref<StorageBuffer>& buffer, uint32_t binding) override { if (Inner) Inner->BindStorageBuffer(buffer, binding); }
	void BindFramebufferDepthCompute(const Ref<Framebuffer>& framebuffer, uint32_t binding) override { if (Inner) Inner->BindFramebufferDepthCompute(framebuffer, binding); }
	void BindTextureCubeCompute(const Ref<TextureCube>& cube, uint32_t binding) override { if (Inner) Inner->BindTextureCubeCompute(cube, binding); }
	void Dispatch(uint32_t x, uint32_t y, uint32_t z) override { Calls.push_back("Dispatch"); if (Inner) Inner->Dispatch(x, y, z); }
	void ComputeBarrier() override { if (Inner) Inner->ComputeBarrier(); }

	static std::string Size(const Ref<Framebuffer>& framebuffer)
	{
		if (!framebuffer)
			return "null";
		const auto& spec = framebuffer->GetSpecification();
		return std::to_string(spec.Width) + "x" + std::to_string(spec.Height);
	}
};

}
