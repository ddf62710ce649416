#pragma once

#include "Renderer/RendererAPI.h"
#include "Renderer/RendererCapabilities.h"

namespace Zelvane {

class GLRendererAPI : public RendererAPI
{
public:
	// This back end's conventions; the code above it reads them through GetRendererCapabilities().
	static const RendererCapabilities Capabilities;

	void Init() override;
	void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
	void SetClearColor(const glm::vec4& color) override;
	void Clear() override;
	void SetLineWidth(float width) override;
};

}
