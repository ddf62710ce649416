#pragma once

#include "Devices/DirectX12/D3D12DescriptorHeap.h"
#include "D3D12StandIn/D3D12MemAlloc.h"
#include "Renderer/Texture.h"

#include <wrl/client.h>

#include <cstdint>
#include <string>

namespace Zelvane {

class D3D12Framebuffer;

// A one-mip texture in GPU memory with its view in the persistent region of the shader-visible
// heap (its renderer ID) and a copy in the CPU-only heap (the source of per-draw tables). Pixels
// arrive through a staging buffer and a one-shot copy. A view of a framebuffer's colour attachment
// holds no GPU objects: it resolves the attachment when asked, so it follows the framebuffer's
// resizes, while its width and height stay those read at creation.
class D3D12Texture2D : public Texture2D
{
public:
	D3D12Texture2D(uint32_t width, uint32_t height, const TextureSpecification& specification, const TextureOptions& options);
	D3D12Texture2D(const std::string& name, const std::string& path, const DecodedImage& image, const TextureSpecification& specification,
		const TextureOptions& options);
	D3D12Texture2D(uint32_t width, uint32_t height, const float* data, const TextureSpecification& specification);
	D3D12Texture2D(const Ref<Framebuffer>& framebuffer, uint32_t attachmentIndex);
	~D3D12Texture2D() override;

	void Bind(uint32_t = 0) const override {}
	void Unbind(uint32_t = 0) const override {}
	const std::string& GetName() const override { return m_Name; }
	const std::string& GetPath() const override { return m_Path; }
	uint64_t GetRendererID() const override;
	bool operator==(const Texture2D& other) const override { return GetRendererID() == other.GetRendererID(); }
	// Takes a whole image; a shorter one is refused with an error.
	void SetData(const void* data, uint32_t size) override;
	void SetData(const void* data) override;
	void Fill(uint32_t rgba) override;
	uint32_t GetWidth() const override { return m_Width; }
	uint32_t GetHeight() const override { return m_Height; }

	// For a view, the attachment's at the time of the call; null when the index is not below the
	// framebuffer's colour count.
	D3D12_CPU_DESCRIPTOR_HANDLE GetStagingSrv() const;
	ID3D12Resource* GetResource() const { return m_Resource.Get(); } // null for a view
	DXGI_FORMAT GetFormat() const { return m_Format; }
	uint32_t BytesPerPixel() const;

private:
	void CreateResources();
	bool Upload(const void* data);
	void UploadImage(const void* data);

	std::string m_Name;
	std::string m_Path;
	uint32_t m_Width = 0;
	uint32_t m_Height = 0;
	DXGI_FORMAT m_Format = DXGI_FORMAT_R8G8B8A8_UNORM;
	TextureSpecification m_Specification;
	Microsoft::WRL::ComPtr<ID3D12Resource> m_Resource;
	D3D12MA::Allocation* m_Allocation = nullptr;
	D3D12DescriptorAllocation m_Srv;
	D3D12_CPU_DESCRIPTOR_HANDLE m_StagingSrv{};
	bool m_IsView = false;
	Ref<Framebuffer> m_Framebuffer;
	const D3D12Framebuffer* m_ViewedFramebuffer = nullptr; // m_Framebuffer as this back end's class
	uint32_t m_AttachmentIndex = 0;
};

// Six faces (+X, -X, +Y, -Y, +Z, -Z) with a mip chain, filled by copying framebuffer attachments
// on the frame command list. Sampled through its view in the CPU-only heap only.
class D3D12TextureCube : public TextureCube
{
public:
	D3D12TextureCube(uint32_t size, FramebufferTextureFormat format, uint32_t mipLevels);
	~D3D12TextureCube() override;

	// Copies the top-left max(size >> mipLevel, 1) square texels of colour attachment 0.
	void CopyFaceFromFramebuffer(const Ref<Framebuffer>& framebuffer, uint32_t face, uint32_t mipLevel) override;
	uint32_t GetSize() const override { return m_Size; }
	uint32_t GetMipLevelCount() const override { return m_MipLevels; }

	D3D12_CPU_DESCRIPTOR_HANDLE GetStagingSrv() const { return m_StagingSrv; }
	ID3D12Resource* GetResource() const { return m_Resource.Get(); }
	DXGI_FORMAT GetFormat() const { return m_Format; }

private:
	uint32_t m_Size;
	uint32_t m_MipLevels;
	DXGI_FORMAT m_Format;
	Microsoft::WRL::ComPtr<ID3D12Resource> m_Resource;
	D3D12MA::Allocation* m_Allocation = nullptr;
	D3D12_CPU_DESCRIPTOR_HANDLE m_StagingSrv{};
	D3D12_RESOURCE_STATES m_State = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
};

}
