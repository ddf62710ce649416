#include "Renderer/GraphicsContext.h"
#include "Renderer/RendererAPI.h"
#include "Platform/OpenGL/GLGraphicsContext.h"

namespace Zelvane {

std::unique_ptr<GraphicsContext> GraphicsContext::Create(void* nativeWindow)
{
	switch (CurrentRendererAPI)
	{
		case RendererAPIType::OpenGL: return std::make_unique<GLGraphicsContext>(nativeWindow);
		default: return nullptr;
	}
}

}
