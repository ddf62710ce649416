#include "Renderer/RendererAPI.h"
#include "Platform/OpenGL/GLRendererAPI.h"

namespace Zelvane {

std::unique_ptr<RendererAPI> RendererAPI::Create()
{
	switch (CurrentRendererAPI)
	{
		case RendererAPIType::OpenGL: return std::make_unique<GLRendererAPI>();
		default: return nullptr;
	}
}

}
