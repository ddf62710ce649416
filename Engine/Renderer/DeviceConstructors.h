#pragma once

#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/Pipeline.h"
#include "Renderer/RenderPass.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/Shader.h"
#include "Renderer/Texture.h"

#include <cstdint>
#include <string>

namespace Zelvane {

// One back end's constructors of the device objects, one per factory form. The factories choose
// the row by the renderer API, so that code making device objects (materials, meshes) links none
// of the back ends. A constructor gives null when its device cannot make the object.
struct DeviceConstructors
{
	Ref<Framebuffer> (*MakeFramebuffer)(const FramebufferSpecification& specification);
	Ref<RenderPass> (*MakeRenderPass)(const RenderPassSpecification& specification);
	Ref<CommandBuffer> (*MakeCommandBuffer)();
	Ref<Pipeline> (*MakePipeline)(const PipelineSpecification& specification);
	Ref<Shader> (*MakeShader)(const std::string& filePath);
	Ref<VertexBuffer> (*MakeVertexBuffer)(uint32_t size);
	Ref<VertexBuffer> (*MakeFilledVertexBuffer)(const void* data, uint32_t size);
	Ref<IndexBuffer> (*MakeIndexBuffer)(const uint32_t* indices, uint32_t count);
	Ref<UniformBuffer> (*MakeUniformBuffer)(uint32_t size, uint32_t binding);
	Ref<StorageBuffer> (*MakeStorageBuffer)(uint32_t size, uint32_t binding, bool indirectArguments);
	Ref<TextureCube> (*MakeTextureCube)(uint32_t size, FramebufferTextureFormat format, uint32_t mipLevels);
	Ref<Texture2D> (*MakeTexture2D)(uint32_t width, uint32_t height, const TextureSpecification& specification, const TextureOptions& options);
	Ref<Texture2D> (*MakeAttachmentTexture2D)(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex);
	Ref<Texture2D> (*MakeImageTexture2D)(const std::string& name, const std::string& path, const DecodedImage& image,
		const TextureSpecification& specification, const TextureOptions& options);
	Ref<Texture2D> (*MakeFloatTexture2D)(uint32_t width, uint32_t height, const float* data, const TextureSpecification& specification);
};

// A back end installs its row as its context is made, and the row stays; until then the factories
// make nothing for that API. Factories may run on any thread meanwhile.
void InstallDeviceConstructors(RendererAPIType api, const DeviceConstructors& constructors);

}
