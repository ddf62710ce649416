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

	// Listed once, for every back end to expand as its overrides.
#define ZV_COMMAND_BUFFER_OPERATION(Name, Parameters, Arguments) virtual void Name Parameters = 0;
#include "Renderer/CommandBufferOperations.inc"
#undef ZV_COMMAND_BUFFER_OPERATION
	// The same as the single binding calls in list order.
	virtual void Bind(std::span<const ResourceBinding> bindings);

	static Ref<CommandBuffer> Create();
};

}
