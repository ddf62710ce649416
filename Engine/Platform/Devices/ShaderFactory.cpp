/*
 * Creates a shader from a file path for the selected API; Vulkan and Direct3D 12 need their
 * context to exist first and give null without it, while OpenGL is not checked here.
 */
#include "Renderer/Shader.h"
#include "Renderer/RendererAPI.h"

#include "Platform/DirectX12/D3D12Context.h"
#include "Platform/DirectX12/D3D12Shader.h"
#include "Platform/OpenGL/GLShader.h"
#include "Platform/Vulkan/VulkanContext.h"
#include "Platform/Vulkan/VulkanShader.h"

namespace Zelvane {

Ref<Shader> Shader::Create(const std::string& filePath)
{
	switch (CurrentRendererAPI)
	{
		case RendererAPIType::OpenGL: return Ref<GLShader>::Create(filePath);
		case RendererAPIType::Vulkan: return VulkanContext::Get() ? Ref<VulkanShader>::Create(filePath) : nullptr;
		case RendererAPIType::DirectX12: return D3D12Context::Get() ? Ref<D3D12Shader>::Create(filePath) : nullptr;
		default: return nullptr;
	}
}

}
