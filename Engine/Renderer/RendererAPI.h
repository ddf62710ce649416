#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>

namespace Zelvane {

enum class RendererAPIType : int32_t
{
	None = 0,
	OpenGL = 1,
	Vulkan = 2,
	DirectX12 = 3,
};

// The process-wide renderer API; written by the Application constructor before the window exists.
extern RendererAPIType CurrentRendererAPI;

// Filter copied into textures created from files: 1 linear, 2 point.
extern int32_t GlobalTextureFilter;

// Global device state of the selected back end; one instance, held by the Renderer.
class RendererAPI
{
public:
	virtual ~RendererAPI() = default;
	virtual void Init() = 0;
	virtual void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) = 0;
	virtual void SetClearColor(const glm::vec4& color) = 0;
	virtual void Clear() = 0;
	virtual void SetLineWidth(float width) = 0;

	// Null for API None, an unknown value or a back end that is not built.
	static std::unique_ptr<RendererAPI> Create();
};

}
