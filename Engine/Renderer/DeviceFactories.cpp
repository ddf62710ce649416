// The factories of the device objects; each builds the class of the selected back end with the
// constructors that back end installed.
#include "Renderer/DeviceConstructors.h"
#include "Core/Log.h"
#include "Files/ImageLoad.h"

#include <atomic>

namespace Zelvane {

namespace {
	// Each points at the table its back end installed. They are atomic because factories on other
	// threads may read them during an installation.
	std::atomic<const DeviceConstructors*> s_OpenGL{ nullptr };
	std::atomic<const DeviceConstructors*> s_Vulkan{ nullptr };
	std::atomic<const DeviceConstructors*> s_DirectX12{ nullptr };

	// Null for API None and any value outside 1 to 3.
	std::atomic<const DeviceConstructors*>* RowOf(RendererAPIType api)
	{
		switch (api)
		{
			case RendererAPIType::OpenGL: return &s_OpenGL;
			case RendererAPIType::Vulkan: return &s_Vulkan;
			case RendererAPIType::DirectX12: return &s_DirectX12;
			default: return nullptr;
		}
	}

	// The selected API's constructors; null while its back end has installed none.
	const DeviceConstructors* Selected()
	{
		// The selected API is read on each call, so a factory follows a change of it from its next
		// use.
		const std::atomic<const DeviceConstructors*>* row = RowOf(CurrentRendererAPI);
		// Acquire pairs with the release store in InstallDeviceConstructors: a thread that sees
		// the pointer also sees the function pointers written to the table before it was
		// installed.
		return row ? row->load(std::memory_order_acquire) : nullptr;
	}
}

// Only the address is kept, so the table must outlive every later factory call; a temporary or a
// local would leave a dangling pointer. An API without a row is ignored, and a second installation
// for the same API replaces the first.
void InstallDeviceConstructors(RendererAPIType api, const DeviceConstructors& constructors)
{
	if (std::atomic<const DeviceConstructors*>* row = RowOf(api))
		row->store(&constructors, std::memory_order_release);
}

Ref<Framebuffer> Framebuffer::Create(const FramebufferSpecification& specification)
{
	// The row is loaded once into a local, so the null test and the call use the same table.
	// Callers get null both when no back end is installed and when the constructor itself gives
	// null; the factories below keep to this pattern.
	const DeviceConstructors* device = Selected();
	return device ? device->MakeFramebuffer(specification) : nullptr;
}

Ref<RenderPass> RenderPass::Create(const RenderPassSpecification& specification)
{
	const DeviceConstructors* device = Selected();
	return device ? device->MakeRenderPass(specification) : nullptr;
}

Ref<CommandBuffer> CommandBuffer::Create()
{
	const DeviceConstructors* device = Selected();
	return device ? device->MakeCommandBuffer() : nullptr;
}

Ref<Pipeline> Pipeline::Create(const PipelineSpecification& specification)
{
	const DeviceConstructors* device = Selected();
	return device ? device->MakePipeline(specification) : nullptr;
}

Ref<Shader> Shader::Create(const std::string& filePath)
{
	const DeviceConstructors* device = Selected();
	return device ? device->MakeShader(filePath) : nullptr;
}

Ref<VertexBuffer> VertexBuffer::Create(uint32_t size)
{
	const DeviceConstructors* device = Selected();
	return device ? device->MakeVertexBuffer(size) : nullptr;
}

Ref<VertexBuffer> VertexBuffer::Create(const void* data, uint32_t size)
{
	const DeviceConstructors* device = Selected();
	return device ? device->MakeFilledVertexBuffer(data, size) : nullptr;
}

Ref<IndexBuffer> IndexBuffer::Create(const uint32_t* indices, uint32_t count)
{
	const DeviceConstructors* device = Selected();
	return device ? device->MakeIndexBuffer(indices, count) : nullptr;
}

Ref<UniformBuffer> UniformBuffer::Create(uint32_t size, uint32_t binding)
{
	const DeviceConstructors* device = Selected();
	return device ? device->MakeUniformBuffer(size, binding) : nullptr;
}

Ref<StorageBuffer> StorageBuffer::Create(uint32_t size, uint32_t binding, bool indirectArguments)
{
	const DeviceConstructors* device = Selected();
	return device ? device->MakeStorageBuffer(size, binding, indirectArguments) : nullptr;
}

Ref<TextureCube> TextureCube::Create(uint32_t size, FramebufferTextureFormat format, uint32_t mipLevels)
{
	const DeviceConstructors* device = Selected();
	return device ? device->MakeTextureCube(size, format, mipLevels) : nullptr;
}

Ref<Texture2D> Texture2D::Create(uint32_t width, uint32_t height, const TextureSpecification& specification, const TextureOptions& options)
{
	const DeviceConstructors* device = Selected();
	return device ? device->MakeTexture2D(width, height, specification, options) : nullptr;
}

Ref<Texture2D> Texture2D::Create(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex)
{
	// Checked before the back end is chosen, so its constructor is not handed a null framebuffer.
	if (!framebuffer)
		return nullptr;
	const DeviceConstructors* device = Selected();
	return device ? device->MakeAttachmentTexture2D(framebuffer, attachmentIndex) : nullptr;
}

// Decoded here once for every back end, which receives the pixels.
Ref<Texture2D> Texture2D::Create(const std::string& name, const std::string& path, const TextureSpecification& specification, const TextureOptions& options)
{
	// Tested before decoding, so no file is read when nothing could take the pixels.
	const DeviceConstructors* device = Selected();
	if (!device)
		return nullptr;
	// One pixel of four bytes, hence the 1, 1 and 32 bits given with it below; read as RGBA it is
	// opaque magenta.
	static constexpr uint8_t Placeholder[4] = { 255, 0, 255, 255 };
	DecodedImage image;
	uint8_t* pixels = ImageLoad::LoadImage(path, &image.Width, &image.Height, &image.BitsPerPixel, !options.KeepRows);
	// A null result and a zero width or height both count as failure. The back end is still called
	// then, with the placeholder and Decoded false, so a bad file yields a texture rather than
	// null.
	image.Decoded = pixels && image.Width != 0 && image.Height != 0;
	if (image.Decoded)
		image.Pixels = pixels;
	else
		image = { Placeholder, 1, 1, 32, false };
	// The image only borrows its pixels, which are freed right after this call, so the constructor
	// must be done with them when it returns.
	Ref<Texture2D> texture = device->MakeImageTexture2D(name, path, image, specification, options);
	// Frees the loader's pointer, not image.Pixels, which may be the static placeholder. Deleting
	// null does nothing, and a buffer that came with a zero size is freed too.
	delete[] pixels;
	return texture;
}

Ref<Texture2D> Texture2D::Create(uint32_t width, uint32_t height, const float* data)
{
	// RGBA32F means four floats a pixel, so a 2 by 2 texture takes 16 floats from data.
	const TextureSpecification specification{ TextureFormat::RGBA32F, 1, TextureWrap::Clamp };
	const DeviceConstructors* device = Selected();
	return device ? device->MakeFloatTexture2D(width, height, data, specification) : nullptr;
}

Ref<Texture2D> Texture2D::CreateFromHDR(const std::string& path)
{
	uint32_t width = 0, height = 0;
	// Unlike the named image form, a failed read gives null and no placeholder, so the caller
	// needs its own fallback.
	float* pixels = ImageLoad::LoadImageHDR(path.c_str(), &width, &height, false);
	if (!pixels)
	{
		ZV_CORE_ERROR("Failed to load HDR environment: {0}", path);
		return nullptr;
	}
	Ref<Texture2D> texture = Create(width, height, pixels);
	// Reached whether or not Create made a texture, so the pixels are released in both cases.
	delete[] pixels;
	return texture;
}

}
