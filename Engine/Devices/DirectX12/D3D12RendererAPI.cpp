#include "Devices/DirectX12/D3D12RendererAPI.h"

#include "Devices/DirectX12/D3D12Context.h"
#include "Devices/DirectX12/D3D12Gui.h"

namespace Zelvane {

// Samplers sit in a heap built from the filter setting, so a new setting rebuilds them.
const RendererCapabilities D3D12RendererAPI::Capabilities = {
	.HasDevice = true,
	.MeshFrontFace = FrontFace::CounterClockwise,
	.DepthRangeMinusOneToOne = false,
	.RemapsClipSpace = true,
	.TargetRowZeroIsTop = true,
	.CreatesTexturesOnWorkers = true,
	.RebuildSamplers = D3D12RebuildSamplers,
	.Gui = &D3D12GuiBackend,
};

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
