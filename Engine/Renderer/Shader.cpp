#include "Renderer/Shader.h"
#include "Renderer/RendererAPI.h"

namespace Zelvane {

Ref<Shader> Shader::Create(const std::string& filePath)
{
	switch (CurrentRendererAPI)
	{
		default: return nullptr;
	}
}

}
