#pragma once

#include "Devices/DirectX12/D3D12DescriptorHeap.h"
#include "D3D12StandIn/D3D12MemAlloc.h"
#include "Renderer/Framebuffer.h"

#include <wrl/client.h>

#include <cstdint>
#include <vector>

namespace Zelvane {

struct D3D12FramebufferAttachment
{
	Microsoft::WRL::ComPtr<ID3D12Resource> Resource;
	D3D12MA::Allocation* Allocation = nullptr;
	FramebufferTextureFormat Format = FramebufferTextureFormat::None;
	bool IsDepth = false;
	uint32_t Index = 0; // position among the colour attachments; 0 for depth
	D3D12DescriptorAllocation Srv;              // persistent region of the shader-visible heap
	D3D12_CPU_DESCRIPTOR_HANDLE StagingSrv{};   // the same view in the CPU-only heap, copied into tables
	// The state once the work recorded so far has run.
	D3D12_RESOURCE_STATES State = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
};

// Render targets of one size, each a committed texture with a view in both descriptor heaps so it
// can be drawn into, sampled, shown by the GUI and read back. Outside render passes attachments
// rest in PIXEL_SHADER_RESOURCE; the command buffer moves them to the target states and back.
// Texture row 0 is the top of the picture; read-backs count y from the bottom.
class D3D12Framebuffer : public Framebuffer
{
public:
	explicit D3D12Framebuffer(const FramebufferSpecification& specification);
	~D3D12Framebuffer() override;

	// Clears happen in the render pass, which clears entity ids to -1.
	void Bind() override {}
	void Unbind() override {}
	void ClearAttachment(uint32_t, int) override {}
	void Resize(uint32_t width, uint32_t height) override;
	int ReadPixel(uint32_t attachmentIndex, int x, int y) override;
	// RGBA16F and RGBA32F attachments; (0, 0, 0, 0) for any other format.
	glm::vec4 ReadPixelFloat(uint32_t attachmentIndex, int x, int y) override;
	bool ReadColorAttachment(uint32_t attachmentIndex, std::vector<uint8_t>& out) override;
	uint64_t GetColorAttachmentRendererID(uint32_t index) const override;
	const FramebufferSpecification& GetSpecification() const override { return m_Specification; }

	D3D12_CPU_DESCRIPTOR_HANDLE GetRTV(uint32_t i) const;
	D3D12_CPU_DESCRIPTOR_HANDLE GetDSV() const;
	bool HasDepthAttachment() const { return m_DepthAttachment.Resource != nullptr; }
	// One ResourceBarrier call for the attachments not yet in the wanted state, none when all are.
	void TransitionToRenderTarget(ID3D12GraphicsCommandList* list);
	void TransitionToShaderResource(ID3D12GraphicsCommandList* list);
	const std::vector<D3D12FramebufferAttachment>& GetColorAttachments() const { return m_ColorAttachments; }
	const D3D12FramebufferAttachment& GetDepthAttachment() const { return m_DepthAttachment; }

private:
	void Invalidate();
	void CreateAttachment(FramebufferTextureFormat format, uint32_t index);
	void Release();
	void Transition(ID3D12GraphicsCommandList* list, D3D12_RESOURCE_STATES colour, D3D12_RESOURCE_STATES depth);
	const D3D12FramebufferAttachment* ReadableAttachment(uint32_t index, int x, int y) const;

	FramebufferSpecification m_Specification;
	std::vector<D3D12FramebufferAttachment> m_ColorAttachments;
	D3D12FramebufferAttachment m_DepthAttachment;
	Microsoft::WRL::ComPtr<ID3D12DescriptorHeap> m_RtvHeap;
	Microsoft::WRL::ComPtr<ID3D12DescriptorHeap> m_DsvHeap;
	uint32_t m_RtvDescriptorSize = 0;
	uint32_t m_DsvDescriptorSize = 0;
	std::vector<D3D12_RESOURCE_BARRIER> m_Barriers; // reused by every transition
};

}
