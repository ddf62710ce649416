// The one list of graphics-device stand-ins for the fuzz targets that build their readers from
// sources alone (scripts/fuzz-common.sh names it): no device, so every factory gives nothing,
// as when no renderer API is selected. A reader that starts to make another device object gets
// its factory here, for every such target at once.

#include "Renderer/Buffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Texture.h"

namespace Zelvane {

Ref<VertexBuffer> VertexBuffer::Create(uint32_t) { return nullptr; }
Ref<VertexBuffer> VertexBuffer::Create(const void*, uint32_t) { return nullptr; }
Ref<IndexBuffer> IndexBuffer::Create(const uint32_t*, uint32_t) { return nullptr; }
Ref<Framebuffer> Framebuffer::Create(const FramebufferSpecification&) { return nullptr; }
Ref<RenderPass> RenderPass::Create(const RenderPassSpecification&) { return nullptr; }
Ref<Texture2D> Texture2D::Create(uint32_t, uint32_t, const TextureSpecification&, const TextureOptions&) { return nullptr; }
Ref<Texture2D> Texture2D::Create(const Ref<Framebuffer>&, uint32_t) { return nullptr; }
Ref<Texture2D> Texture2D::Create(const std::string&, const std::string&, const TextureSpecification&, const TextureOptions&) { return nullptr; }
Ref<Texture2D> Texture2D::Create(uint32_t, uint32_t, const float*) { return nullptr; }
Ref<Texture2D> Texture2D::CreateFromHDR(const std::string&) { return nullptr; }

}
