/*
 * Creates 2D and cube textures in default-heap memory, gives them shader resource views and fills
 * them by GPU copies. A 2D texture either owns its resource or is a view that owns none and
 * forwards lookups to a framebuffer attachment. Between operations an owned texture rests in the
 * pixel shader resource state; each copy moves it to copy destination and back. 2D uploads go
 * through a staging buffer and an immediate submit, while cube faces are copied on the context's
 * current command list. Destructors pass what they own to DeferRelease.
 */
#include "Devices/DirectX12/D3D12Texture.h"

#include "Core/Log.h"
#include "Devices/DirectX12/D3D12Barrier.h"
#include "Devices/DirectX12/D3D12Buffer.h"
#include "Devices/DirectX12/D3D12Check.h"
#include "Devices/DirectX12/D3D12Context.h"
#include "Devices/DirectX12/D3D12Framebuffer.h"
#include "Renderer/Renderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Zelvane {

namespace {
	// Formats without a case, RGB8 among them, are stored as RGBA8 because DXGI has no 24-bit RGB
	// format. Three-byte pixels must therefore be widened before Upload.
	DXGI_FORMAT FormatOf(TextureFormat format)
	{
		switch (format)
		{
			case TextureFormat::RGBA16F: return DXGI_FORMAT_R16G16B16A16_FLOAT;
			case TextureFormat::RGBA32F: return DXGI_FORMAT_R32G32B32A32_FLOAT;
			default: return DXGI_FORMAT_R8G8B8A8_UNORM;
		}
	}

	void Transition(ID3D12GraphicsCommandList* list, ID3D12Resource* resource, D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after)
	{
		const D3D12_RESOURCE_BARRIER barrier = TransitionBarrier(resource, before, after);
		list->ResourceBarrier(1, &barrier);
	}
}

D3D12Texture2D::D3D12Texture2D(uint32_t width, uint32_t height, const TextureSpecification& specification, const TextureOptions&)
	: m_Width(width), m_Height(height), m_Format(FormatOf(specification.Format)), m_Specification(specification)
{
	CreateResources();
}

// The storage is RGBA32F whatever format the specification names, so data must hold width * height
// * 16 bytes. With null data the texture is created but not written.
D3D12Texture2D::D3D12Texture2D(uint32_t width, uint32_t height, const float* data, const TextureSpecification& specification)
	: m_Path("NULL"), m_Width(width), m_Height(height), m_Format(DXGI_FORMAT_R32G32B32A32_FLOAT), m_Specification(specification)
{
	CreateResources();
	if (data)
		Upload(data);
}

D3D12Texture2D::D3D12Texture2D(const std::string& name, const std::string& path, const DecodedImage& image,
	const TextureSpecification& specification, const TextureOptions&)
	: m_Name(name), m_Path(path), m_Width(image.Width), m_Height(image.Height), m_Specification(specification)
{
	// A failed decode is only logged; the texture is still created with the size the image
	// carries.
	if (!image.Decoded)
		ZV_CORE_ERROR("[D3D12] Failed to load texture: {0}", path);
	CreateResources();
	if (image.BitsPerPixel == 24)
	{
		const uint8_t* pixels = image.Pixels;
		// Three-byte pixels are spread to four with alpha 255, so a 2x1 image grows from 6 bytes
		// to 8.
		std::vector<uint8_t> wide(size_t(m_Width) * m_Height * 4);
		for (size_t i = 0; i < size_t(m_Width) * m_Height; ++i)
			wide[i * 4] = pixels[i * 3], wide[i * 4 + 1] = pixels[i * 3 + 1], wide[i * 4 + 2] = pixels[i * 3 + 2], wide[i * 4 + 3] = 255;
		Upload(wide.data());
	}
	else
		Upload(image.Pixels);
}

// Makes a view that creates no GPU objects. The size is read once here, but the attachment is
// looked up on each call. A null framebuffer gives a 0x0 view, and one of another back end leaves
// m_ViewedFramebuffer null.
D3D12Texture2D::D3D12Texture2D(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex)
	: m_Width(framebuffer ? framebuffer->GetSpecification().Width : 0), m_Height(framebuffer ? framebuffer->GetSpecification().Height : 0),
	  m_Specification{ TextureFormat::RGBA8, 1, TextureWrap::Repeat }, m_IsView(true), m_Framebuffer(framebuffer),
	  m_ViewedFramebuffer(dynamic_cast<const D3D12Framebuffer*>(framebuffer.Raw())), m_AttachmentIndex(attachmentIndex)
{
}

D3D12Texture2D::~D3D12Texture2D()
{
	// Views, and textures made without a device, hold nothing to release.
	if (!m_Resource && !m_Allocation && m_Srv.IsNull() && m_StagingSrv.ptr == 0)
		return;
	// Submitted frames may still read the texture, so the resource, its allocation and both
	// descriptors are handed over together instead of being freed here.
	DeferRelease({ std::move(m_Resource) }, { m_Allocation }, { m_Srv.CpuHandle }, { m_StagingSrv });
}

// The ID is the GPU handle of the shader-visible descriptor. A view returns its attachment's
// current ID, or 0 without a framebuffer.
uint64_t D3D12Texture2D::GetRendererID() const
{
	if (!m_IsView)
		return m_Srv.GpuHandle.ptr;
	return m_Framebuffer ? m_Framebuffer->GetColorAttachmentRendererID(m_AttachmentIndex) : 0;
}

D3D12_CPU_DESCRIPTOR_HANDLE D3D12Texture2D::GetStagingSrv() const
{
	if (!m_IsView)
		return m_StagingSrv;
	// The attachment list can be shorter than the index asked for; an empty handle tells the
	// caller that there is no descriptor.
	if (!m_ViewedFramebuffer || m_AttachmentIndex >= m_ViewedFramebuffer->GetColorAttachments().size())
		return {};
	return m_ViewedFramebuffer->GetColorAttachments()[m_AttachmentIndex].StagingSrv;
}

// Measures the stored format and not the specified one: RGB8 counts as 4 here because it is stored
// as RGBA8.
uint32_t D3D12Texture2D::BytesPerPixel() const
{
	return m_Format == DXGI_FORMAT_R32G32B32A32_FLOAT ? 16 : m_Format == DXGI_FORMAT_R16G16B16A16_FLOAT ? 8 : 4;
}

// Without a device this leaves the members empty, and Upload then returns false.
void D3D12Texture2D::CreateResources()
{
	D3D12Context* context = D3D12Context::Get();
	if (!context || !context->GetDevice())
		return;
	const D3D12_RESOURCE_DESC desc{ D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, m_Width, m_Height, 1, 1, m_Format, { 1, 0 },
		D3D12_TEXTURE_LAYOUT_UNKNOWN, D3D12_RESOURCE_FLAG_NONE };
	// The initial state must match the before state of the first barrier in Upload.
	m_Resource = context->CreateResource(D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, &m_Allocation);
	if (!m_Resource)
		return;
	D3D12_SHADER_RESOURCE_VIEW_DESC view{ m_Format, D3D12_SRV_DIMENSION_TEXTURE2D, D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING };
	view.Texture2D = { 0, 1, 0, 0.0f };
	m_Srv = context->GetSrvHeap().Allocate();
	if (!m_Srv.IsNull())
		context->GetDevice()->CreateShaderResourceView(m_Resource.Get(), &view, m_Srv.CpuHandle);
	// A second view of the same resource sits in the CPU heap, because descriptors may not be
	// copied out of a shader-visible heap. If either heap returns no slot, that view is skipped
	// and the texture remains.
	m_StagingSrv = context->GetCpuSrvHeap().Allocate();
	if (m_StagingSrv.ptr)
		context->GetDevice()->CreateShaderResourceView(m_Resource.Get(), &view, m_StagingSrv);
}

// Copies a whole tightly packed image, already in the stored format, into the single mip level.
// Returns true only if the copy was submitted successfully.
bool D3D12Texture2D::Upload(const void* data)
{
	D3D12Context* context = D3D12Context::Get();
	if (!context || !m_Resource || !data)
		return false;
	const D3D12_RESOURCE_DESC desc = m_Resource->GetDesc();
	D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint{};
	UINT rows = 0;
	UINT64 total = 0;
	// Supplies the row pitch the copy requires, which is a multiple of 256 bytes and often wider
	// than the pixel data.
	context->GetDevice()->GetCopyableFootprints(&desc, 0, 1, 0, &footprint, &rows, nullptr, &total);
	D3D12MA::Allocation* allocation = nullptr;
	uint8_t* mapped = nullptr;
	D3D12ResourceRef staging = CreateUploadBuffer(total, &mapped, &allocation);
	bool done = false;
	if (!mapped)
		ZV_CORE_ERROR("[D3D12] The staging copy of texture '{0}' could not be mapped; its upload is refused", m_Name);
	else
	{
		const size_t rowBytes = size_t(m_Width) * BytesPerPixel();
		// Rows are copied one at a time because the strides differ. At 100 RGBA8 pixels a row has
		// 400 bytes but a pitch of 512, so row 2 is read from byte 800 and written at 1024.
		for (UINT row = 0; row < rows; ++row)
			std::memcpy(mapped + footprint.Offset + size_t(row) * footprint.Footprint.RowPitch, static_cast<const uint8_t*>(data) + row * rowBytes, rowBytes);
		staging->Unmap(0, nullptr);
		ID3D12Resource* resource = m_Resource.Get();
		done = context->ImmediateSubmit([&](ID3D12GraphicsCommandList* list) {
			Transition(list, resource, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_COPY_DEST);
			D3D12_TEXTURE_COPY_LOCATION to{ resource, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX };
			to.SubresourceIndex = 0;
			D3D12_TEXTURE_COPY_LOCATION from{ staging.Get(), D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT };
			from.PlacedFootprint = footprint;
			list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
			Transition(list, resource, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
		});
	}
	// The last argument is false only when the buffer was mapped but the submit failed; a buffer
	// that was never mapped was never given to the GPU.
	ReleaseStaging(std::move(staging), allocation, done || !mapped);
	return done;
}

// Widens RGB8 input to the stored RGBA8 with opaque alpha and passes other formats on unchanged.
// No length is known here, so data must cover the whole image.
void D3D12Texture2D::UploadImage(const void* data)
{
	if (m_Specification.Format == TextureFormat::RGB8 && m_Format == DXGI_FORMAT_R8G8B8A8_UNORM)
	{
		const auto* rgb = static_cast<const uint8_t*>(data);
		std::vector<uint8_t> wide(size_t(m_Width) * m_Height * 4);
		for (size_t i = 0; i < size_t(m_Width) * m_Height; ++i)
			wide[i * 4] = rgb[i * 3], wide[i * 4 + 1] = rgb[i * 3 + 1], wide[i * 4 + 2] = rgb[i * 3 + 2], wide[i * 4 + 3] = 255;
		Upload(wide.data());
		return;
	}
	Upload(data);
}

void D3D12Texture2D::SetData(const void* data, uint32_t size)
{
	// Counts the caller's bytes, so RGB8 needs 3 per pixel although 4 are stored: a 64x64 image
	// needs 12288 bytes.
	const uint64_t pixelBytes = m_Specification.Format == TextureFormat::RGB8 && m_Format == DXGI_FORMAT_R8G8B8A8_UNORM ? 3 : BytesPerPixel();
	// The product is taken in 64 bits. A 16384x16384 RGBA32F image needs 2^32 bytes, which would
	// wrap to 0 in 32 bits and let any size pass.
	const uint64_t needed = uint64_t(m_Width) * m_Height * pixelBytes;
	// The upload reads a whole image; a shorter buffer would be read past its end.
	if (size < needed)
	{
		ZV_CORE_ERROR("[D3D12] SetData of texture '{0}' gave {1} bytes for a {2}x{3} image of {4}; refused", m_Name, size, m_Width, m_Height, needed);
		return;
	}
	UploadImage(data);
}

// Takes no size, so the caller must guarantee a full image in the specified format.
void D3D12Texture2D::SetData(const void* data)
{
	UploadImage(data);
}

// The value is copied as it lies in memory, so on a little-endian machine the lowest byte is red:
// 0xFF0000FF is opaque red. Textures with wider pixels are left unchanged.
void D3D12Texture2D::Fill(uint32_t rgba)
{
	std::vector<uint32_t> image(size_t(m_Width) * m_Height, rgba);
	if (BytesPerPixel() == 4)
		Upload(image.data());
}

// ---- cube textures

D3D12TextureCube::D3D12TextureCube(uint32_t size, FramebufferTextureFormat format, uint32_t mipLevels)
	: m_Size(size), m_MipLevels(mipLevels == 0 ? 1 : mipLevels),
	  m_Format(format == FramebufferTextureFormat::RGBA8 ? DXGI_FORMAT_R8G8B8A8_UNORM : DXGI_FORMAT_R16G16B16A16_FLOAT)
{
	D3D12Context* context = D3D12Context::Get();
	if (!context || !context->GetDevice())
		return;
	// A cube is a 2D array of six slices, each with its own mip chain. A requested mip count of 0
	// has already become 1, and formats other than RGBA8 are stored as RGBA16F.
	const D3D12_RESOURCE_DESC desc{ D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, m_Size, m_Size, 6, UINT16(m_MipLevels), m_Format, { 1, 0 },
		D3D12_TEXTURE_LAYOUT_UNKNOWN, D3D12_RESOURCE_FLAG_NONE };
	m_Resource = context->CreateResource(D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, &m_Allocation);
	D3D12_SHADER_RESOURCE_VIEW_DESC view{ m_Format, D3D12_SRV_DIMENSION_TEXTURECUBE, D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING };
	view.TextureCube = { 0, m_MipLevels, 0.0f };
	m_StagingSrv = context->GetCpuSrvHeap().Allocate();
	if (m_StagingSrv.ptr)
		context->GetDevice()->CreateShaderResourceView(m_Resource.Get(), &view, m_StagingSrv);
}

D3D12TextureCube::~D3D12TextureCube()
{
	if (!m_Resource && !m_Allocation && m_StagingSrv.ptr == 0)
		return;
	// The third list is empty because a cube has only the staging descriptor.
	DeferRelease({ std::move(m_Resource) }, { m_Allocation }, {}, { m_StagingSrv });
}

// Records a copy of the first colour attachment into one face and mip level. The copy runs when
// the command list does, so the attachment must be drawn earlier on that list or in earlier work,
// in a format compatible with the cube's.
void D3D12TextureCube::CopyFaceFromFramebuffer(const Ref<Framebuffer>& framebuffer, uint32_t face, uint32_t mipLevel)
{
	const auto* source = dynamic_cast<const D3D12Framebuffer*>(framebuffer.Raw());
	D3D12Context* context = D3D12Context::Get();
	if (!source || source->GetColorAttachments().empty() || face >= 6 || mipLevel >= m_MipLevels || !context)
		return;
	const D3D12FramebufferAttachment& attachment = source->GetColorAttachments()[0];
	// Without either texture there is nothing to copy, and a barrier would name no resource.
	if (!attachment.Resource || !m_Resource)
		return;
	ID3D12GraphicsCommandList* list = context->GetCommandList();
	ID3D12Resource* from = attachment.Resource.Get();
	// Remembered so that the attachment can be returned to this state, which keeps its tracked
	// State correct without writing to it.
	const D3D12_RESOURCE_STATES sourceState = attachment.State;

	const D3D12_RESOURCE_BARRIER toCopy[2] = { TransitionBarrier(from, sourceState, D3D12_RESOURCE_STATE_COPY_SOURCE),
		TransitionBarrier(m_Resource.Get(), m_State, D3D12_RESOURCE_STATE_COPY_DEST) };
	list->ResourceBarrier(2, toCopy);
	D3D12_TEXTURE_COPY_LOCATION to{ m_Resource.Get(), D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX };
	// Subresources run through all the mips of one face before the next face: with 5 mips, face 2
	// at mip 1 is 1 + 2 * 5 = 11.
	to.SubresourceIndex = mipLevel + face * m_MipLevels;
	D3D12_TEXTURE_COPY_LOCATION copyFrom{ from, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX };
	copyFrom.SubresourceIndex = 0;
	// The edge halves with each level and stops at 1: a cube of size 128 has 16 at mip 3. The box
	// takes that square from the attachment's top left corner without scaling, so the face must
	// have been drawn at that size.
	const UINT edge = std::max(m_Size >> mipLevel, 1u);
	const D3D12_BOX box{ 0, 0, 0, edge, edge, 1 };
	list->CopyTextureRegion(&to, 0, 0, 0, &copyFrom, &box);
	const D3D12_RESOURCE_BARRIER back[2] = { TransitionBarrier(m_Resource.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE),
		TransitionBarrier(from, D3D12_RESOURCE_STATE_COPY_SOURCE, sourceState) };
	list->ResourceBarrier(2, back);
	// Matches the barrier just recorded; the next copy uses it as its before state.
	m_State = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
}

}
