/*
 * Checks pipeline descriptions and turns accepted ones into PipelineState objects. Both entry
 * points clear the output, let Injected fail the call, check the description and its shaders
 * against the root signature, and then build a PipelineRecord. The device's Pipelines list gets a
 * copy of the record under ControlMutex, and the new object gets the record itself. A refused
 * description is reported through Error and adds nothing to the list.
 */
#include "Device.h"

#include "Formats.h"
#include "ShaderCheck.h"

#include <fmt/format.h>

namespace Zelvane::D3D12StandIn {

namespace {

// Returns the first fault as text, or an empty string if the description passes. The order
// matters: the target count is bounded before the loop reads RTVFormats, which has 8 entries, and
// the element pointer is tested before it is followed.
std::string CheckGraphicsDesc(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc)
{
	if (!desc.pRootSignature)
		return "no root signature";
	if (!desc.VS.pShaderBytecode || desc.VS.BytecodeLength == 0)
		return "no vertex shader";
	if (desc.NumRenderTargets > D3D12_SIMULTANEOUS_RENDER_TARGET_COUNT)
		return "more than 8 render targets";
	for (UINT i = 0; i < desc.NumRenderTargets; ++i)
		if (FormatBytes(desc.RTVFormats[i]) == 0)
			return fmt::format("render target {} has no usable format", i);
	// UNKNOWN is accepted and means a pipeline without a depth target.
	if (desc.DSVFormat != DXGI_FORMAT_UNKNOWN && !IsDepthFormat(desc.DSVFormat))
		return "the depth format is not a depth format";
	if (desc.SampleDesc.Count != 1)
		return "multisampling is not served";
	if (desc.PrimitiveTopologyType == D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED)
		return "no primitive topology type";
	if (desc.InputLayout.NumElements && !desc.InputLayout.pInputElementDescs)
		return "an input layout without elements";
	for (UINT i = 0; i < desc.InputLayout.NumElements; ++i)
	{
		const auto& element = desc.InputLayout.pInputElementDescs[i];
		if (!element.SemanticName || FormatBytes(element.Format) == 0 || element.InputSlot >= D3D12_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT)
			return fmt::format("input element {} has no semantic name, format or slot", i);
	}
	return {};
}

} // namespace

HRESULT Device::CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID riid, void** out)
{
	if (!out || !desc)
		return E_POINTER;
	*out = nullptr;
	if (HRESULT hr = Injected("ID3D12Device::CreateGraphicsPipelineState"); FAILED(hr))
		return hr;
	if (std::string fault = CheckGraphicsDesc(*desc); !fault.empty())
	{
		Error("CreateGraphicsPipelineState: " + fault);
		return E_INVALIDARG;
	}
	PipelineRecord record;
	for (UINT i = 0; i < desc->InputLayout.NumElements; ++i)
	{
		const auto& element = desc->InputLayout.pInputElementDescs[i];
		record.InputLayout.push_back({ element.SemanticName, element.SemanticIndex, element.Format, element.InputSlot, element.AlignedByteOffset });
	}
	// The cast is unchecked, so the root signature must be one of this library's own objects.
	const auto& signature = static_cast<RootSignature*>(desc->pRootSignature)->Record;
	// Only the vertex stage gets the input layout, since it alone reads vertex attributes.
	std::string fault = CheckShaderStage(desc->VS, 0, signature, &record.InputLayout);
	// The pixel shader is optional, as in a depth-only pass, and is checked only once the vertex
	// stage has passed.
	if (fault.empty() && desc->PS.pShaderBytecode)
		fault = CheckShaderStage(desc->PS, 1, signature, nullptr);
	if (!fault.empty())
	{
		Error("CreateGraphicsPipelineState: " + fault);
		return E_INVALIDARG;
	}
	record.Blend = desc->BlendState;
	record.Rasterizer = desc->RasterizerState;
	record.DepthStencil = desc->DepthStencilState;
	record.TopologyType = desc->PrimitiveTopologyType;
	record.TargetFormats.assign(desc->RTVFormats, desc->RTVFormats + desc->NumRenderTargets);
	record.DepthFormat = desc->DSVFormat;
	record.SampleCount = desc->SampleDesc.Count;
	{
		// The copy must be taken before the record is moved below. It also goes in before Hand
		// looks at riid, so it stays listed even if Hand fails.
		std::lock_guard lock(ControlMutex);
		Pipelines.push_back(record);
	}
	return Hand(new PipelineState(this, std::move(record), static_cast<RootSignature*>(desc->pRootSignature)), riid, out);
}

HRESULT Device::CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC* desc, REFIID riid, void** out)
{
	if (!out || !desc)
		return E_POINTER;
	*out = nullptr;
	if (HRESULT hr = Injected("ID3D12Device::CreateComputePipelineState"); FAILED(hr))
		return hr;
	if (!desc->pRootSignature || !desc->CS.pShaderBytecode || desc->CS.BytecodeLength == 0)
	{
		Error("CreateComputePipelineState: no root signature or no compute shader");
		return E_INVALIDARG;
	}
	if (std::string fault = CheckShaderStage(desc->CS, 2, static_cast<RootSignature*>(desc->pRootSignature)->Record, nullptr); !fault.empty())
	{
		Error("CreateComputePipelineState: " + fault);
		return E_INVALIDARG;
	}
	PipelineRecord record;
	// The other fields keep their defaults, so readers of the list should look at Compute before
	// using graphics state.
	record.Compute = true;
	{
		std::lock_guard lock(ControlMutex);
		Pipelines.push_back(record);
	}
	return Hand(new PipelineState(this, std::move(record), static_cast<RootSignature*>(desc->pRootSignature)), riid, out);
}

} // namespace Zelvane::D3D12StandIn
