#pragma once

#include <cstdint>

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

}
