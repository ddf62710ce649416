/*
 * Passes the clear color and sampler filter changes to the current Direct3D 12 context; without a
 * context, both calls do nothing.
 */
#include "Platform/DirectX12/D3D12RendererAPI.h"

#include "Platform/DirectX12/D3D12Context.h"

namespace Zelvane {

void D3D12RendererAPI::SetClearColor(const glm::vec4& color)
{
	if (D3D12Context* context = D3D12Context::Get())
		context->SetClearColor(color);
}

void D3D12RebuildSamplers(uint32_t filter)
{
	if (D3D12Context* context = D3D12Context::Get())
		context->RebuildSamplers(filter);
}

}
