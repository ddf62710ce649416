// The factories of the device objects; each builds the class of the selected back end.
#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/Pipeline.h"
#include "Renderer/RenderPass.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/Texture.h"
#include "Core/Log.h"
#include "System/Image/ImageLoad.h"

#include "Platform/DirectX12/D3D12Buffer.h"
#include "Platform/DirectX12/D3D12CommandBuffer.h"
#include "Platform/DirectX12/D3D12Context.h"
#include "Platform/DirectX12/D3D12Framebuffer.h"
#include "Platform/DirectX12/D3D12Pipeline.h"
#include "Platform/DirectX12/D3D12RenderPass.h"
#include "Platform/DirectX12/D3D12Texture.h"
#include "Platform/OpenGL/Buffers/GLIndexBuffer.h"
#include "Platform/OpenGL/Buffers/GLStorageBuffer.h"
#include "Platform/OpenGL/Buffers/GLUniformBuffer.h"
#include "Platform/OpenGL/Buffers/GLVertexBuffer.h"
#include "Platform/OpenGL/GLCommandBuffer.h"
#include "Platform/OpenGL/GLFramebuffer.h"
#include "Platform/OpenGL/GLPipeline.h"
#include "Platform/OpenGL/GLRenderPass.h"
#include "Platform/OpenGL/GLTexture.h"
#include "Platform/Vulkan/VulkanBuffer.h"
#include "Platform/Vulkan/VulkanCommandBuffer.h"
#include "Platform/Vulkan/VulkanContext.h"
#include "Platform/Vulkan/VulkanFramebuffer.h"
#include "Platform/Vulkan/VulkanPipeline.h"
#include "Platform/Vulkan/VulkanRenderPass.h"
#include "Platform/Vulkan/VulkanTexture.h"

#include <type_traits>

namespace Zelvane {

namespace {
	// Builds GLType for OpenGL, VulkanType for Vulkan and D3D12Type for Direct3D 12; null for every
	// API whose back end is not built.
	template<typename Base, typename GLType, typename VulkanType, typename D3D12Type = void, typename... Args>
	Ref<Base> CreateFor(Args&&... args)
	{
		// The back end is chosen on every call from CurrentRendererAPI. Callers have to expect
		// null, both for an API without a case here and for a back end whose context does not
		// exist yet.
		switch (CurrentRendererAPI)
		{
			case RendererAPIType::DirectX12:
				// Decided at compile time: with the default void type the other branch is
				// discarded, so no attempt is made to construct a void object.
				if constexpr (std::is_void_v<D3D12Type>)
					return nullptr;
				else
					return D3D12Context::Get() ? Ref<Base>(new D3D12Type(std::forward<Args>(args)...)) : nullptr;
			// Unlike the other two back ends, OpenGL is not asked for a context first; the object
			// is built straight away.
			case RendererAPIType::OpenGL: return Ref<Base>(new GLType(std::forward<Args>(args)...));
			case RendererAPIType::Vulkan:
				// Vulkan objects live on the window's device.
				if (!VulkanContext::Get())
					return nullptr;
				// The arguments are forwarded unchanged, so their number and types select the
				// constructor. Every back end class named in a call therefore needs a constructor
				// that accepts the same list.
				return Ref<Base>(new VulkanType(std::forward<Args>(args)...));
			default: return nullptr;
		}
	}
}

// Gives null when the selected back end has no context, as do the other factories that go through
// CreateFor.
Ref<Framebuffer> Framebuffer::Create(const FramebufferSpecification& specification)
{
	return CreateFor<Framebuffer, GLFramebuffer, VulkanFramebuffer, D3D12Framebuffer>(specification);
}

Ref<RenderPass> RenderPass::Create(const RenderPassSpecification& specification)
{
	return CreateFor<RenderPass, GLRenderPass, VulkanRenderPass, D3D12RenderPass>(specification);
}

// Takes no arguments, so the three command buffer classes are built with their default
// constructors.
Ref<CommandBuffer> CommandBuffer::Create()
{
	return CreateFor<CommandBuffer, GLCommandBuffer, VulkanCommandBuffer, D3D12CommandBuffer>();
}

Ref<Pipeline> Pipeline::Create(const PipelineSpecification& specification)
{
	// Direct3D 12 is settled here because the call below names no type for it and would give null
	// for that API. The context check matches the one in CreateFor.
	if (CurrentRendererAPI == RendererAPIType::DirectX12)
		return D3D12Context::Get() ? Ref<Pipeline>(new D3D12Pipeline(specification)) : nullptr;
	return CreateFor<Pipeline, GLPipeline, VulkanPipeline>(specification);
}

Ref<VertexBuffer> VertexBuffer::Create(uint32_t size)
{
	return CreateFor<VertexBuffer, GLVertexBuffer, VulkanVertexBuffer, D3D12VertexBuffer>(size);
}

// Differs from the overload above only in passing initial data along; the pointer goes to the back
// end's constructor as it is, without a null check here.
Ref<VertexBuffer> VertexBuffer::Create(const void* data, uint32_t size)
{
	return CreateFor<VertexBuffer, GLVertexBuffer, VulkanVertexBuffer, D3D12VertexBuffer>(data, size);
}

Ref<IndexBuffer> IndexBuffer::Create(const uint32_t* indices, uint32_t count)
{
	return CreateFor<IndexBuffer, GLIndexBuffer, VulkanIndexBuffer, D3D12IndexBuffer>(indices, count);
}

Ref<UniformBuffer> UniformBuffer::Create(uint32_t size, uint32_t binding)
{
	return CreateFor<UniformBuffer, GLUniformBuffer, VulkanUniformBuffer, D3D12UniformBuffer>(size, binding);
}

// The indirectArguments flag is passed through to all three back ends; nothing here acts on it.
Ref<StorageBuffer> StorageBuffer::Create(uint32_t size, uint32_t binding, bool indirectArguments)
{
	return CreateFor<StorageBuffer, GLStorageBuffer, VulkanStorageBuffer, D3D12StorageBuffer>(size, binding, indirectArguments);
}

Ref<TextureCube> TextureCube::Create(uint32_t size, FramebufferTextureFormat format, uint32_t mipLevels)
{
	return CreateFor<TextureCube, GLTextureCube, VulkanTextureCube, D3D12TextureCube>(size, format, mipLevels);
}

// Makes a texture from a size and a specification, with no pixel data passed in.
Ref<Texture2D> Texture2D::Create(uint32_t width, uint32_t height, const TextureSpecification& specification, const TextureOptions& options)
{
	return CreateFor<Texture2D, GLTexture2D, VulkanTexture2D, D3D12Texture2D>(width, height, specification, options);
}

Ref<Texture2D> Texture2D::Create(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex)
{
	// A missing framebuffer gives null before any back end constructor receives it. The attachment
	// index is not checked here.
	if (!framebuffer)
		return nullptr;
	return CreateFor<Texture2D, GLTexture2D, VulkanTexture2D, D3D12Texture2D>(framebuffer, attachmentIndex);
}

// Hands the path on unopened, so loading the image is left to the back end's texture class.
Ref<Texture2D> Texture2D::Create(const std::string& name, const std::string& path, const TextureSpecification& specification, const TextureOptions& options)
{
	return CreateFor<Texture2D, GLTexture2D, VulkanTexture2D, D3D12Texture2D>(name, path, specification, options);
}

Ref<Texture2D> Texture2D::Create(uint32_t width, uint32_t height, const float* data)
{
	// The pixels are described as RGBA32F, four floats per texel, so a 4 by 2 image means 32
	// floats behind data.
	const TextureSpecification specification{ TextureFormat::RGBA32F, 1, TextureWrap::Clamp };
	return CreateFor<Texture2D, GLTexture2D, VulkanTexture2D, D3D12Texture2D>(width, height, data, specification);
}

// Loads the image into memory, uploads it through the float overload of Create and frees the
// pixels. Null means that either the load or the creation of the texture failed; only a failed
// load is logged here.
Ref<Texture2D> Texture2D::CreateFromHDR(const std::string& path)
{
	uint32_t width = 0, height = 0;
	float* pixels = ImageLoad::LoadImageHDR(path.c_str(), &width, &height, false);
	if (!pixels)
	{
		ZV_CORE_ERROR("Failed to load HDR environment: {0}", path);
		return nullptr;
	}
	Ref<Texture2D> texture = Create(width, height, pixels);
	// The pixels belong to this function and have to come from new[]. They go away as soon as
	// Create returns, so a texture must not keep the pointer.
	delete[] pixels;
	return texture;
}

}
