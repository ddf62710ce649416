#pragma once

#include "Renderer/RendererAPI.h"
#include "Renderer/RendererCapabilities.h"

namespace Zelvane {

// Direct3D 12 keeps viewports in the command buffer and clears in the passes; only the back
// buffer's clear colour is global, and it lives in the context.
class D3D12RendererAPI : public RendererAPI
{
public:
	// This back end's conventions; the code above it reads them through GetRendererCapabilities().
	static const RendererCapabilities Capabilities;

	void Init() override {}
	void SetViewport(uint32_t, uint32_t, uint32_t, uint32_t) override {}
	void SetClearColor(const glm::vec4& color) override;
	void Clear() override {}
	void SetLineWidth(float) override {}
};

// Rewrites the samplers of the live context for a texture-filter setting; nothing without one.
void D3D12RebuildSamplers(uint32_t filter);

}
