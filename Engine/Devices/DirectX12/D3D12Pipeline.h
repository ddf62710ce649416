#pragma once

#include "D3D12StandIn/D3D12.h"
#include "Renderer/Pipeline.h"
#include "Renderer/ShaderReflection.h"

#include <wrl/client.h>

#include <cstdint>
#include <vector>

namespace Zelvane {

// A root signature built from the shader's reflection by fixed rules (uniform buffers as root
// CBVs, storage buffers as root UAVs, all textures in one table mirrored by one sampler table)
// and a graphics pipeline state of the shader's DXIL.
class D3D12Pipeline : public Pipeline
{
public:
	struct RootParam
	{
		uint32_t Binding;
		uint32_t Index;
	};
	struct TableEntry
	{
		uint32_t Binding;
		uint32_t Count;
		uint32_t Offset;
	};

	explicit D3D12Pipeline(const PipelineSpecification& specification);
	~D3D12Pipeline() override;

	void Bind() override {}
	const PipelineSpecification& GetSpecification() const override { return m_Specification; }

	ID3D12RootSignature* GetRootSignature() const { return m_RootSignature.Get(); }
	ID3D12PipelineState* GetPipelineState() const { return m_PipelineState.Get(); }
	// The state to draw with into a target with or without a depth view: a pipeline made for a
	// depth format draws without depth testing where there is none (the overlay UI into the post
	// target), made on first use.
	ID3D12PipelineState* GetPipelineStateFor(bool targetHasDepth);
	D3D_PRIMITIVE_TOPOLOGY GetTopology() const { return m_Topology; }
	const std::vector<RootParam>& GetUniformBufferRootParams() const { return m_UniformBufferRootParams; }
	const std::vector<RootParam>& GetStorageBufferRootParams() const { return m_StorageBufferRootParams; }
	int32_t GetTextureTableIndex() const { return m_TextureTableIndex; }
	const std::vector<TableEntry>& GetTextureTableEntries() const { return m_TextureTableEntries; }
	uint32_t GetTextureTableSize() const { return m_TextureTableSize; }
	int32_t GetSamplerTableIndex() const { return m_SamplerTableIndex; }

	static DXGI_FORMAT ColorFormat(FramebufferTextureFormat format);
	static DXGI_FORMAT DepthFormat(FramebufferTextureFormat format);

private:
	void BuildRootSignature();
	Microsoft::WRL::ComPtr<ID3D12PipelineState> BuildPipelineState(bool withDepth) const;

	PipelineSpecification m_Specification;
	std::vector<ShaderUniformBuffer> m_UniformBuffers;
	std::vector<ShaderSampledImage> m_SampledImages;
	std::vector<ShaderStorageBuffer> m_StorageBuffers;
	std::vector<ShaderPushConstantRange> m_PushConstants;
	Microsoft::WRL::ComPtr<ID3D12RootSignature> m_RootSignature;
	Microsoft::WRL::ComPtr<ID3D12PipelineState> m_PipelineState;
	Microsoft::WRL::ComPtr<ID3D12PipelineState> m_PipelineStateWithoutDepth;
	D3D_PRIMITIVE_TOPOLOGY m_Topology = D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
	std::vector<RootParam> m_UniformBufferRootParams;
	std::vector<RootParam> m_StorageBufferRootParams;
	int32_t m_TextureTableIndex = -1;
	std::vector<TableEntry> m_TextureTableEntries;
	uint32_t m_TextureTableSize = 0;
	int32_t m_SamplerTableIndex = -1;
};

// A compute pipeline as the command buffer reads it. The engine records no compute work, so this
// back end builds none; whoever makes one fills the root signature, the state and the layout.
class D3D12ComputePipeline : public ComputePipeline
{
public:
	explicit D3D12ComputePipeline(Ref<Zelvane::Shader> shader) : ComputePipeline(std::move(shader)) {}
	~D3D12ComputePipeline() override;

	Microsoft::WRL::ComPtr<ID3D12RootSignature> RootSignature;
	Microsoft::WRL::ComPtr<ID3D12PipelineState> PipelineState;
	std::vector<D3D12Pipeline::RootParam> UniformBufferRootParams;
	std::vector<D3D12Pipeline::RootParam> StorageBufferRootParams;
	std::vector<D3D12Pipeline::TableEntry> TextureTableEntries;
	int32_t TextureTableIndex = -1;
	int32_t SamplerTableIndex = -1;
	uint32_t TextureTableSize = 0;
};

}
