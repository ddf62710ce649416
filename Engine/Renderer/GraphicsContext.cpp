#include "Renderer/GraphicsContext.h"
#include "Renderer/RendererAPI.h"

namespace Zelvane {

std::unique_ptr<GraphicsContext> GraphicsContext::Create(void* nativeWindow)
{
	switch (CurrentRendererAPI)
	{
		default: return nullptr;
	}
}

}
