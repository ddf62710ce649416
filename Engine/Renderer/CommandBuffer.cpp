/*
 * Replays a prepared binding list through the single virtual binding calls, in list order, for
 * back ends without their own list form.
 */
#include "Renderer/CommandBuffer.h"

namespace Zelvane {

void CommandBuffer::Bind(std::span<const ResourceBinding> bindings)
{
	using Kind = ResourceBinding::Kind;
	for (const ResourceBinding& binding : bindings)
	{
		// Type must match the union pointer that was set, which is dereferenced here.
		switch (binding.Type)
		{
			case Kind::Pipeline: BindPipeline(*binding.Pipeline); break;
			case Kind::VertexBuffer: BindVertexBuffer(*binding.VertexBuffer); break;
			case Kind::IndexBuffer: BindIndexBuffer(*binding.IndexBuffer); break;
			case Kind::UniformBuffer: BindUniformBuffer(*binding.UniformBuffer, binding.Slot); break;
			case Kind::Texture: BindTexture(*binding.Texture, binding.Slot, binding.Index); break;
			case Kind::TextureCube: BindTextureCube(*binding.TextureCube, binding.Slot, binding.Index); break;
			// The attachment comes before the slot here, while the depth call takes the slot
			// first.
			case Kind::FramebufferColor: BindFramebufferColor(*binding.Framebuffer, binding.Index, binding.Slot); break;
			case Kind::FramebufferDepth: BindFramebufferDepth(*binding.Framebuffer, binding.Slot, binding.Index); break;
		}
	}
}

}
