#pragma once

#include "Renderer/RendererAPI.h"
#include "Renderer/RendererCapabilities.h"

namespace Zelvane {

// Vulkan keeps no global device state: viewports, clears and line widths belong to each render
// pass and pipeline, so the global calls have nothing to set.
class VulkanRendererAPI : public RendererAPI
{
public:
	// This back end's conventions; the code above it reads them through GetRendererCapabilities().
	static const RendererCapabilities Capabilities;

	void Init() override {}
	void SetViewport(uint32_t, uint32_t, uint32_t, uint32_t) override {}
	void SetClearColor(const glm::vec4&) override {}
	void Clear() override {}
	void SetLineWidth(float) override {}
};

}
