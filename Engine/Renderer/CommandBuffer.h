#pragma once

#include "Core/Ref.h"
#include "Renderer/Buffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/Pipeline.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Texture.h"

#include <cstdint>
#include <span>

namespace Zelvane {

// One binding of a prepared list: the resource is borrowed for the call, so that a draw's
// whole binding sequence reaches the device in one call without touching reference counts.
struct ResourceBinding
{
	enum class Kind : uint8_t
	{
		Pipeline,
		VertexBuffer,
		IndexBuffer,
		UniformBuffer,
		Texture,
		TextureCube,
		FramebufferColor, // Index is the attachment
		FramebufferDepth, // Index is the array element
	};
	// No initialisers: lists are built on the stack for every draw.
	Kind Type;
	uint16_t Slot;
	uint16_t Index;
	union
	{
		const Ref<Zelvane::Pipeline>* Pipeline;
		const Ref<Zelvane::VertexBuffer>* VertexBuffer;
		const Ref<Zelvane::IndexBuffer>* IndexBuffer;
		const Ref<Zelvane::UniformBuffer>* UniformBuffer;
		const Ref<Texture2D>* Texture;
		const Ref<Zelvane::TextureCube>* TextureCube;
		const Ref<Zelvane::Framebuffer>* Framebuffer;
	};
};
static_assert(sizeof(ResourceBinding) == 16);

// Records (or, on OpenGL, issues at once) the work of a frame. Texture bindings on OpenGL
// are 1-based: the unit is binding + arrayIndex - 1.
class CommandBuffer : public RefCounted
{
public:
	virtual ~CommandBuffer() = default;

	virtual void BeginRenderPass(const Ref<RenderPass>& renderPass) = 0;
	virtual void EndRenderPass() = 0;
	virtual void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) = 0;
	// y counts from the top edge of the viewport downwards.
	virtual void SetScissor(int x, int y, uint32_t width, uint32_t height) = 0;
	virtual void ResetScissor() = 0;
	virtual void BindPipeline(const Ref<Pipeline>& pipeline) = 0;
	virtual void BindVertexBuffer(const Ref<VertexBuffer>& buffer) = 0;
	virtual void BindIndexBuffer(const Ref<IndexBuffer>& buffer) = 0;
	virtual void BindUniformBuffer(const Ref<UniformBuffer>& buffer, uint32_t binding) = 0;
	virtual void BindTexture(const Ref<Texture2D>& texture, uint32_t binding, uint32_t arrayIndex = 0) = 0;
	virtual void BindFramebufferDepth(const Ref<Framebuffer>& framebuffer, uint32_t binding, uint32_t arrayIndex = 0) = 0;
	virtual void BindTextureCube(const Ref<TextureCube>& cube, uint32_t binding, uint32_t arrayIndex = 0) = 0;
	virtual void BindFramebufferColor(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex, uint32_t binding) = 0;
	// The same as the single binding calls in list order.
	virtual void Bind(std::span<const ResourceBinding> bindings);
	// indexCount 0 draws the whole bound index buffer.
	virtual void DrawIndexed(uint32_t indexCount = 0, uint32_t firstIndex = 0, int vertexOffset = 0) = 0;
	virtual void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex = 0, int vertexOffset = 0) = 0;
	virtual void DrawIndexedIndirect(const Ref<StorageBuffer>& args, uint32_t offset, uint32_t drawCount, uint32_t stride) = 0;
	virtual void DrawLines(uint32_t vertexCount) = 0;
	virtual void Draw(uint32_t vertexCount) = 0;
	virtual void BindComputePipeline(const Ref<ComputePipeline>& pipeline) = 0;
	virtual void BindStorageBuffer(const Ref<StorageBuffer>& buffer, uint32_t binding) = 0;
	virtual void BindFramebufferDepthCompute(const Ref<Framebuffer>& framebuffer, uint32_t binding) = 0;
	virtual void BindTextureCubeCompute(const Ref<TextureCube>& cube, uint32_t binding) = 0;
	virtual void Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) = 0;
	virtual void ComputeBarrier() = 0;

	static Ref<CommandBuffer> Create();
};

}
