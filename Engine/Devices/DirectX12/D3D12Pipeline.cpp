/*
 * Turns a pipeline specification and its shader's reflection into a Direct3D 12 root signature and
 * pipeline states. The constructor copies the reflection, builds the root signature, and then
 * builds the pipeline state that refers to it; GetPipelineStateFor adds a variant without depth
 * when a target first needs one. While laying out the root signature, BuildRootSignature notes
 * which root parameter or table offset serves each binding, so resources can later be bound by
 * binding number. A creation that fails leaves its member null, and the destructors hand the
 * objects to the renderer to free.
 */
#include "Devices/DirectX12/D3D12Pipeline.h"

#include "Core/Log.h"
#include "Devices/DirectX12/D3D12Check.h"
#include "Devices/DirectX12/D3D12Context.h"
#include "Devices/DirectX12/D3D12Shader.h"
#include "Renderer/Renderer.h"

#include <algorithm>

namespace Zelvane {

namespace {
	// The exact topology, strip or list, is set on the command list. The pipeline state takes just
	// the broader class from TopologyTypeOf, and the two must agree, so a new topology needs a
	// case in both.
	D3D_PRIMITIVE_TOPOLOGY TopologyOf(PrimitiveTopology topology)
	{
		switch (topology)
		{
			case PrimitiveTopology::Lines: return D3D_PRIMITIVE_TOPOLOGY_LINELIST;
			case PrimitiveTopology::Points: return D3D_PRIMITIVE_TOPOLOGY_POINTLIST;
			case PrimitiveTopology::TriangleStrip: return D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;
			case PrimitiveTopology::LineStrip: return D3D_PRIMITIVE_TOPOLOGY_LINESTRIP;
			default: return D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
		}
	}

	// Lists and strips share a class: Lines and LineStrip are both LINE, and the triangle kinds
	// fall to the default.
	D3D12_PRIMITIVE_TOPOLOGY_TYPE TopologyTypeOf(PrimitiveTopology topology)
	{
		switch (topology)
		{
			case PrimitiveTopology::Lines:
			case PrimitiveTopology::LineStrip: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE;
			case PrimitiveTopology::Points: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT;
			default: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
		}
	}

	// Types without a case, four floats among them, are read as four 32-bit floats.
	DXGI_FORMAT AttributeFormat(VertexAttributeType type)
	{
		switch (type)
		{
			case VertexAttributeType::Float: return DXGI_FORMAT_R32_FLOAT;
			case VertexAttributeType::Float2: return DXGI_FORMAT_R32G32_FLOAT;
			case VertexAttributeType::Float3: return DXGI_FORMAT_R32G32B32_FLOAT;
			case VertexAttributeType::Int: return DXGI_FORMAT_R32_SINT;
			case VertexAttributeType::Int2: return DXGI_FORMAT_R32G32_SINT;
			case VertexAttributeType::Int3: return DXGI_FORMAT_R32G32B32_SINT;
			case VertexAttributeType::Int4: return DXGI_FORMAT_R32G32B32A32_SINT;
			default: return DXGI_FORMAT_R32G32B32A32_FLOAT;
		}
	}

	// Direct3D 12 can't blend integer targets, so these keep the plain overwrite row whatever mode
	// is asked for.
	D3D12_RENDER_TARGET_BLEND_DESC BlendOf(BlendMode mode, bool integerTarget)
	{
		struct Row { BOOL On; D3D12_BLEND Source, Destination, SourceAlpha, DestinationAlpha; };
		Row row{ FALSE, D3D12_BLEND_ONE, D3D12_BLEND_ZERO, D3D12_BLEND_ONE, D3D12_BLEND_ZERO };
		if (!integerTarget)
		{
			switch (mode)
			{
				// Colour 0.8 with alpha 0.25 over 0.4 gives 0.8 * 0.25 + 0.4 * 0.75 = 0.5. Alpha
				// uses ONE for its source so that it isn't multiplied by itself: 0.5 over 0.5
				// gives 0.75.
				case BlendMode::Alpha: row = { TRUE, D3D12_BLEND_SRC_ALPHA, D3D12_BLEND_INV_SRC_ALPHA, D3D12_BLEND_ONE, D3D12_BLEND_INV_SRC_ALPHA }; break;
				case BlendMode::AdditiveAlpha: row = { TRUE, D3D12_BLEND_SRC_ALPHA, D3D12_BLEND_ONE, D3D12_BLEND_ONE, D3D12_BLEND_ONE }; break;
				case BlendMode::Additive: row = { TRUE, D3D12_BLEND_ONE, D3D12_BLEND_ONE, D3D12_BLEND_ONE, D3D12_BLEND_ONE }; break;
				// The source only dims what is there: 0.25 drawn over 0.8 leaves 0.8 * 0.75 = 0.6.
				case BlendMode::ZeroOneMinusSrcColor: row = { TRUE, D3D12_BLEND_ZERO, D3D12_BLEND_INV_SRC_COLOR, D3D12_BLEND_ZERO, D3D12_BLEND_INV_SRC_ALPHA }; break;
				default: break;
			}
		}
		return { row.On, FALSE, row.Source, row.Destination, D3D12_BLEND_OP_ADD, row.SourceAlpha, row.DestinationAlpha, D3D12_BLEND_OP_ADD,
			D3D12_LOGIC_OP_NOOP, D3D12_COLOR_WRITE_ENABLE_ALL };
	}

	D3D12_COMPARISON_FUNC CompareOf(DepthCompareOp op)
	{
		switch (op)
		{
			case DepthCompareOp::Never: return D3D12_COMPARISON_FUNC_NEVER;
			case DepthCompareOp::Equal: return D3D12_COMPARISON_FUNC_EQUAL;
			case DepthCompareOp::LessOrEqual: return D3D12_COMPARISON_FUNC_LESS_EQUAL;
			case DepthCompareOp::Greater: return D3D12_COMPARISON_FUNC_GREATER;
			case DepthCompareOp::NotEqual: return D3D12_COMPARISON_FUNC_NOT_EQUAL;
			case DepthCompareOp::GreaterOrEqual: return D3D12_COMPARISON_FUNC_GREATER_EQUAL;
			case DepthCompareOp::Always: return D3D12_COMPARISON_FUNC_ALWAYS;
			default: return D3D12_COMPARISON_FUNC_LESS;
		}
	}
}

// Has to give the same formats as the framebuffer's target views, since a pipeline state must
// match the targets it draws into.
DXGI_FORMAT D3D12Pipeline::ColorFormat(FramebufferTextureFormat format)
{
	switch (format)
	{
		case FramebufferTextureFormat::RED_INTEGER: return DXGI_FORMAT_R32_SINT;
		case FramebufferTextureFormat::RGBA16F: return DXGI_FORMAT_R16G16B16A16_FLOAT;
		default: return DXGI_FORMAT_R8G8B8A8_UNORM;
	}
}

// UNKNOWN means that the pipeline uses no depth target; GetPipelineStateFor relies on this to skip
// the second variant.
DXGI_FORMAT D3D12Pipeline::DepthFormat(FramebufferTextureFormat format)
{
	switch (format)
	{
		case FramebufferTextureFormat::DEPTH24STENCIL8: return DXGI_FORMAT_D24_UNORM_S8_UINT;
		case FramebufferTextureFormat::DEPTH32F: return DXGI_FORMAT_D32_FLOAT;
		default: return DXGI_FORMAT_UNKNOWN;
	}
}

D3D12Pipeline::D3D12Pipeline(const PipelineSpecification& specification) : m_Specification(specification)
{
	// Without a shader the lists stay empty and the root signature gets no parameters.
	if (m_Specification.Shader)
	{
		const ShaderReflection& reflection = m_Specification.Shader->GetReflection();
		m_UniformBuffers = reflection.UniformBuffers;
		m_SampledImages = reflection.SampledImages;
		m_StorageBuffers = reflection.StorageBuffers;
		m_PushConstants = reflection.PushConstants;
	}
	m_Topology = TopologyOf(m_Specification.Topology);
	// Has to come before BuildPipelineState, which puts m_RootSignature into its description.
	BuildRootSignature();
	m_PipelineState = BuildPipelineState(true);
}

D3D12Pipeline::~D3D12Pipeline()
{
	// Frames in flight may still run with these objects.
	if (m_RootSignature || m_PipelineState || m_PipelineStateWithoutDepth)
		Renderer::SubmitResourceFree([signature = m_RootSignature, state = m_PipelineState, depthless = m_PipelineStateWithoutDepth]() mutable {
			// The lambda holds references of its own, so the objects outlive this pipeline until
			// it runs. The states go before the signature they were built with.
			depthless.Reset();
			state.Reset();
			signature.Reset();
		});
}

D3D12ComputePipeline::~D3D12ComputePipeline()
{
	// The references are moved into the lambda, leaving none behind in the dying object.
	if (RootSignature || PipelineState)
		Renderer::SubmitResourceFree([signature = std::move(RootSignature), state = std::move(PipelineState)]() mutable {
			state.Reset();
			signature.Reset();
		});
}

// Lays out the root parameters in a fixed order: uniform buffers, storage buffers, the texture
// table, the sampler table. Within a kind they follow the binding number. It appends to the lookup
// lists, so it is meant to run once per pipeline.
void D3D12Pipeline::BuildRootSignature()
{
	std::vector<D3D12_ROOT_PARAMETER> params;
	auto byBinding = [](const auto& a, const auto& b) { return a.Binding < b.Binding; };

	// Sorts a copy, so the member keeps the order of the reflection.
	auto uniformBuffers = m_UniformBuffers;
	std::stable_sort(uniformBuffers.begin(), uniformBuffers.end(), byBinding);
	for (const auto& buffer : uniformBuffers)
	{
		// The index is taken before the push, so it is that of the parameter added below. Uniform
		// buffers at bindings 2 and 0 give binding 0 parameter 0 and binding 2 parameter 1.
		m_UniformBufferRootParams.push_back({ buffer.Binding, uint32_t(params.size()) });
		// A root descriptor takes the buffer's GPU address directly and needs no slot in a
		// descriptor heap.
		D3D12_ROOT_PARAMETER param{ D3D12_ROOT_PARAMETER_TYPE_CBV };
		param.Descriptor = { buffer.Binding, 0 };
		param.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
		params.push_back(param);
	}
	auto storageBuffers = m_StorageBuffers;
	std::stable_sort(storageBuffers.begin(), storageBuffers.end(), byBinding);
	for (const auto& buffer : storageBuffers)
	{
		m_StorageBufferRootParams.push_back({ buffer.Binding, uint32_t(params.size()) });
		// Storage buffers are bound as unordered access views, so their bindings are u registers
		// and can't clash with a uniform buffer of the same number.
		D3D12_ROOT_PARAMETER param{ D3D12_ROOT_PARAMETER_TYPE_UAV };
		param.Descriptor = { buffer.Binding, 0 };
		param.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
		params.push_back(param);
	}
	auto images = m_SampledImages;
	std::stable_sort(images.begin(), images.end(), byBinding);
	std::vector<D3D12_DESCRIPTOR_RANGE> textureRanges, samplerRanges;
	uint32_t offset = 0;
	for (const auto& image : images)
	{
		// A count of 0 stands for a single image, which still takes one slot.
		const uint32_t count = image.ArrayCount == 0 ? 1 : image.ArrayCount;
		// Offsets run on from image to image. Binding 1 with count 0 and binding 3 with an array
		// of 4 give offsets 0 and 1 and a table size of 5. The sampler range repeats the same
		// numbers, so a texture and its sampler sit at equal offsets.
		textureRanges.push_back({ D3D12_DESCRIPTOR_RANGE_TYPE_SRV, count, image.Binding, 0, offset });
		samplerRanges.push_back({ D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, count, image.Binding, 0, offset });
		m_TextureTableEntries.push_back({ image.Binding, count, offset });
		offset += count;
	}
	m_TextureTableSize = offset;
	// Texture t is sampled with sampler t of the context's fixed sampler heap, which has no more.
	if (m_TextureTableSize > D3D12Context::SamplerCount)
	{
		ZV_CORE_ERROR("[D3D12] root signature refused for '{0}': {1} textures need more than the {2} samplers",
			m_Specification.DebugName, m_TextureTableSize, D3D12Context::SamplerCount);
		return;
	}
	if (!images.empty())
	{
		D3D12_ROOT_PARAMETER textures{ D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE };
		// The description points into the range vectors, so they must not grow after this and must
		// live until the signature is serialized.
		textures.DescriptorTable = { UINT(textureRanges.size()), textureRanges.data() };
		textures.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
		m_TextureTableIndex = int32_t(params.size());
		params.push_back(textures);
		// Samplers need a table of their own because Direct3D 12 keeps them in a separate kind of
		// heap from textures.
		D3D12_ROOT_PARAMETER samplers{ D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE };
		samplers.DescriptorTable = { UINT(samplerRanges.size()), samplerRanges.data() };
		samplers.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
		m_SamplerTableIndex = int32_t(params.size());
		params.push_back(samplers);
	}

	const D3D12_ROOT_SIGNATURE_DESC desc{ UINT(params.size()), params.empty() ? nullptr : params.data(), 0, nullptr,
		D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT };
	Microsoft::WRL::ComPtr<ID3DBlob> blob, error;
	if (FAILED(D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &error)))
	{
		// The message may carry a terminating zero within its size; going through c_str() cuts the
		// text there.
		const std::string text = error ? std::string(static_cast<const char*>(error->GetBufferPointer()), error->GetBufferSize()).c_str() : "";
		ZV_CORE_ERROR("[D3D12] root signature serialize failed for '{0}': {1}", m_Specification.DebugName, text);
		return;
	}
	D3D12Context* context = D3D12Context::Get();
	if (context && context->GetDevice())
		D3D12_CHECK(context->GetDevice()->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_ID3D12RootSignature, &m_RootSignature));
}

// A pipeline state's depth format has to match the bound target, so a pipeline made for depth
// needs its variant when the target has none. With a depth target, or a pipeline without a depth
// format, the first state is returned.
ID3D12PipelineState* D3D12Pipeline::GetPipelineStateFor(bool targetHasDepth)
{
	if (targetHasDepth || DepthFormat(m_Specification.DepthFormat) == DXGI_FORMAT_UNKNOWN || !m_PipelineState)
		return m_PipelineState.Get();
	// Built on first use and then kept. A failed build leaves it null, so the next call tries
	// again.
	if (!m_PipelineStateWithoutDepth)
		m_PipelineStateWithoutDepth = BuildPipelineState(false);
	return m_PipelineStateWithoutDepth.Get();
}

// Builds from the specification and the root signature without changing the pipeline. The flag
// withDepth switches off the depth test, depth writes and the depth format together. Returns null
// when there is no device or creation fails.
Microsoft::WRL::ComPtr<ID3D12PipelineState> D3D12Pipeline::BuildPipelineState(bool withDepth) const
{
	D3D12Context* context = D3D12Context::Get();
	if (!context || !context->GetDevice())
		return nullptr;
	std::vector<D3D12_INPUT_ELEMENT_DESC> input;
	for (size_t k = 0; k < m_Specification.Layout.Attributes.size(); ++k)
	{
		const auto& attribute = m_Specification.Layout.Attributes[k];
		// The semantic index is the attribute's position in the layout, so the third attribute is
		// TEXCOORD2 in the shader. The attributes share input slot 0 and thus come interleaved
		// from one vertex buffer.
		input.push_back({ "TEXCOORD", UINT(k), AttributeFormat(attribute.Type), 0, attribute.Offset, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0 });
	}
	D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
	desc.pRootSignature = m_RootSignature.Get();
	// The description points at bytes the shader owns, which stay in place until the state is
	// created. A shader of another API fails the cast and leaves the stages empty.
	if (const auto* shader = m_Specification.Shader ? dynamic_cast<const D3D12Shader*>(m_Specification.Shader.Raw()) : nullptr)
	{
		desc.VS = { shader->GetVertexDxil().data(), shader->GetVertexDxil().size() };
		if (!shader->GetPixelDxil().empty())
			desc.PS = { shader->GetPixelDxil().data(), shader->GetPixelDxil().size() };
	}
	desc.BlendState.AlphaToCoverageEnable = FALSE;
	// Without this flag, target 0's blending would apply to all targets and the per-attachment
	// modes would be lost.
	desc.BlendState.IndependentBlendEnable = TRUE;
	std::vector<FramebufferTextureFormat> formats = m_Specification.ColorFormats;
	// An empty format list means one RGBA8 target, unless the pipeline is marked as depth only.
	if (formats.empty() && !m_Specification.DepthOnly)
		formats.push_back(FramebufferTextureFormat::RGBA8);
	// Direct3D 12 allows at most 8 render targets at once, and the description's arrays have that
	// size.
	desc.NumRenderTargets = UINT(std::min<size_t>(formats.size(), 8));
	for (UINT i = 0; i < desc.NumRenderTargets; ++i)
	{
		// Attachments past the end of AttachmentBlends use the pipeline's common blend mode.
		const BlendMode mode = i < m_Specification.AttachmentBlends.size() ? m_Specification.AttachmentBlends[i] : m_Specification.Blend;
		desc.RTVFormats[i] = ColorFormat(formats[i]);
		desc.BlendState.RenderTarget[i] = BlendOf(mode, formats[i] == FramebufferTextureFormat::RED_INTEGER);
	}
	// The zeroed description would mask out every sample and draw nothing.
	desc.SampleMask = UINT_MAX;
	desc.SampleDesc = { 1, 0 };
	desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
	desc.RasterizerState.CullMode = m_Specification.Cull == CullMode::None ? D3D12_CULL_MODE_NONE
		: m_Specification.Cull == CullMode::Front ? D3D12_CULL_MODE_FRONT : D3D12_CULL_MODE_BACK;
	desc.RasterizerState.FrontCounterClockwise = m_Specification.FrontFace == FrontFace::CounterClockwise;
	// Also zero by default, which would clamp depth instead of clipping at the near and far
	// planes.
	desc.RasterizerState.DepthClipEnable = TRUE;
	desc.DepthStencilState.DepthEnable = withDepth && m_Specification.DepthTest;
	desc.DepthStencilState.DepthWriteMask = withDepth && m_Specification.DepthWrite ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
	desc.DepthStencilState.DepthFunc = CompareOf(m_Specification.DepthCompare);
	desc.DSVFormat = withDepth ? DepthFormat(m_Specification.DepthFormat) : DXGI_FORMAT_UNKNOWN;
	desc.PrimitiveTopologyType = TopologyTypeOf(m_Specification.Topology);
	desc.InputLayout = { input.data(), UINT(input.size()) };

	Microsoft::WRL::ComPtr<ID3D12PipelineState> state;
	const HRESULT hr = context->GetDevice()->CreateGraphicsPipelineState(&desc, IID_ID3D12PipelineState, &state);
	if (FAILED(hr))
	{
		ZV_CORE_ERROR("[D3D12] CreateGraphicsPipelineState failed for '{0}' (0x{1:08x})", m_Specification.DebugName, static_cast<uint32_t>(hr));
		// Prints the debug layer's messages, which tell more about a refused description than the
		// result code does.
		context->DumpDebugMessages();
		return nullptr;
	}
	std::wstring name(m_Specification.DebugName.begin(), m_Specification.DebugName.end());
	state->SetName(name.c_str());
	return state;
}

}
