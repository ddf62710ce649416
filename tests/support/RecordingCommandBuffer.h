/*
 * Turns a run of command buffer calls into text lines that a test can compare. Each override
 * appends its line to Calls and then passes the same arguments to the base class, so the record
 * follows call order and already holds a call while that call is being carried out. Nothing here
 * empties Calls: a test that looks at one stage of a longer run clears it first.
 */
#pragma once

#include "support/ForwardingCommandBuffer.h"

#include <string>
#include <vector>

namespace Zelvane::Testing {

// Writes one line per call ("BindPipeline Tonemap", "BindTexture 4 black") and hands the call on
// to Inner when one is set, so the same test can check both the calls and the pixels.
class RecordingCommandBuffer : public ForwardingCommandBuffer
{
public:
	Ref<Texture2D> Black; // named "black" in the record
	std::vector<std::string> Calls;

	void BeginRenderPass(const Ref<RenderPass>& renderPass) override
	{
		// The render pass itself must be set, while its target may be null; Size then writes
		// "null" in place of the dimensions.
		const auto& target = renderPass->GetSpecification().TargetFramebuffer;
		Calls.push_back("BeginRenderPass " + renderPass->GetSpecification().DebugName + " " + Size(target));
		ForwardingCommandBuffer::BeginRenderPass(renderPass);
	}
	void EndRenderPass() override { Calls.push_back("EndRenderPass"); ForwardingCommandBuffer::EndRenderPass(); }
	void BindPipeline(const Ref<Pipeline>& pipeline) override
	{
		// A null pipeline is recorded by that word and still handed on, so a test can check an
		// unbind.
		Calls.push_back("BindPipeline " + (pipeline ? pipeline->GetSpecification().DebugName : std::string("null")));
		ForwardingCommandBuffer::BindPipeline(pipeline);
	}
	void BindUniformBuffer(const Ref<UniformBuffer>& buffer, uint32_t binding) override
	{
		Calls.push_back("BindUniformBuffer " + std::to_string(binding));
		ForwardingCommandBuffer::BindUniformBuffer(buffer, binding);
	}
	void BindTexture(const Ref<Texture2D>& texture, uint32_t binding, uint32_t arrayIndex) override
	{
		// The null test matters when Black is unset: without it a null texture would equal the
		// null Black and be recorded as black. The array index is left out, so binding 4 gives the
		// same line for each of its elements.
		Calls.push_back("BindTexture " + std::to_string(binding) + (texture && texture == Black ? " black" : ""));
		ForwardingCommandBuffer::BindTexture(texture, binding, arrayIndex);
	}
	void BindFramebufferDepth(const Ref<Framebuffer>& framebuffer, uint32_t binding, uint32_t arrayIndex) override
	{
		Calls.push_back("BindFramebufferDepth " + std::to_string(binding) + " " + Size(framebuffer));
		ForwardingCommandBuffer::BindFramebufferDepth(framebuffer, binding, arrayIndex);
	}
	void BindFramebufferColor(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex, uint32_t binding) override
	{
		// The attachment follows the size: attachment 1 of a 320x240 target at binding 3 reads
		// "BindFramebufferColor 3 320x240#1".
		Calls.push_back("BindFramebufferColor " + std::to_string(binding) + " " + Size(framebuffer) + "#" + std::to_string(attachmentIndex));
		ForwardingCommandBuffer::BindFramebufferColor(framebuffer, attachmentIndex, binding);
	}
	void DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int vertexOffset) override
	{
		// The first index and vertex offset are passed on but not recorded, so two ranges of equal
		// length look alike.
		Calls.push_back("DrawIndexed " + std::to_string(indexCount));
		ForwardingCommandBuffer::DrawIndexed(indexCount, firstIndex, vertexOffset);
	}
	void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, int vertexOffset) override
	{
		Calls.push_back("DrawIndexedInstanced");
		ForwardingCommandBuffer::DrawIndexedInstanced(indexCount, instanceCount, firstIndex, vertexOffset);
	}
	void DrawIndexedIndirect(const Ref<StorageBuffer>& args, uint32_t offset, uint32_t drawCount, uint32_t stride) override
	{
		Calls.push_back("DrawIndexedIndirect");
		ForwardingCommandBuffer::DrawIndexedIndirect(args, offset, drawCount, stride);
	}
	void DrawLines(uint32_t vertexCount) override { Calls.push_back("DrawLines " + std::to_string(vertexCount)); ForwardingCommandBuffer::DrawLines(vertexCount); }
	void Draw(uint32_t vertexCount) override { Calls.push_back("Draw " + std::to_string(vertexCount)); ForwardingCommandBuffer::Draw(vertexCount); }
	void Dispatch(uint32_t x, uint32_t y, uint32_t z) override { Calls.push_back("Dispatch"); ForwardingCommandBuffer::Dispatch(x, y, z); }

	static std::string Size(const Ref<Framebuffer>& framebuffer)
	{
		if (!framebuffer)
			return "null";
		const auto& spec = framebuffer->GetSpecification();
		return std::to_string(spec.Width) + "x" + std::to_string(spec.Height);
	}
};

}
