/*
 * Declares the OpenGL implementation of the RendererAPI interface: start-up, viewport, clearing
 * and line width.
 */
#pragma once

#include "Renderer/RendererAPI.h"

namespace Zelvane {

class GLRendererAPI : public RendererAPI
{
public:
	void Init() override;
	void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
	void SetClearColor(const glm::vec4& color) override;
	void Clear() override;
	void SetLineWidth(float width) override;
};

}
