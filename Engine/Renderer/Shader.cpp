/*
 * Chooses the shader class by CurrentRendererAPI at each call, so that must be set first.
 */
#include "Renderer/Shader.h"
#include "Renderer/RendererAPI.h"

#include "Platform/OpenGL/GLShader.h"

namespace Zelvane {

Ref<Shader> Shader::Create(const std::string& filePath)
{
	switch (CurrentRendererAPI)
	{
		case RendererAPIType::OpenGL: return Ref<GLShader>::Create(filePath);
		default: return nullptr;
	}
}

}
